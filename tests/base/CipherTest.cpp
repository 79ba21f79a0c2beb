/*
 * Checks sealing, opening and hashing against fixed answers and broken input. The cipher tests
 * share one key and IV, and sealed bytes go back through DecryptCbc, so both directions must agree
 * as well as match the known hex. Failures come back as results whose ok() is false.
 */
#include <gtest/gtest.h>

#include "base/Cipher.h"
#include "base/Hmac.h"

namespace {

// Both strings are used as raw characters, not decoded as hex, so each gives 32 bytes. A length of
// 16 or 31 is refused further down.
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
constexpr std::string_view kIv = "fedcba9876543210fedcba9876543210";

TEST(Cipher, KnownAnswerAndRoundTrip) {
  auto sealed = base::EncryptCbc(base::AsBytes(kKey), base::AsBytes(kIv), base::AsBytes("abc"));
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  EXPECT_EQ(base::ToHex(*sealed, false), "ec53da9dca72b20a494adb06e1e78f6af067f311e2294e70b03ff5ec83f08f9d");
  auto opened = base::DecryptCbc(base::AsBytes(kKey), base::AsBytes(kIv), *sealed);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(std::string(opened->begin(), opened->end()), "abc");

  // Lengths around the block size: whole blocks get a whole block of padding.
  for (std::size_t length : {0u, 1u, 31u, 32u, 33u, 64u, 100u}) {
    base::Bytes plain(length);
    // The cast keeps the low 8 bits: index 99 gives 694, stored as 182.
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 1);
    auto c = base::EncryptCbc(base::AsBytes(kKey), base::AsBytes(kIv), plain);
    ASSERT_TRUE(c.ok());
    // Padding is added even to full blocks: 31 bytes seal to 32, 32 to 64 and 100 to 128.
    EXPECT_EQ(c->size(), 32 * (length / 32 + 1)) << length;
    auto p = base::DecryptCbc(base::AsBytes(kKey), base::AsBytes(kIv), *c);
    ASSERT_TRUE(p.ok()) << length;
    EXPECT_EQ(*p, plain);
  }
}

TEST(Cipher, BadInputIsAnError) {
  auto sealed = base::EncryptCbc(base::AsBytes(kKey), base::AsBytes(kIv), base::AsBytes("abc"));
  ASSERT_TRUE(sealed.ok());
  const base::Bytes good = *sealed;
  const auto key = base::AsBytes(kKey);
  const auto iv = base::AsBytes(kIv);

  // The text is valid in these calls, so the short key or IV alone must cause the error.
  EXPECT_FALSE(base::EncryptCbc(key.first(31), iv, good).ok());
  EXPECT_FALSE(base::EncryptCbc(key, iv.first(16), good).ok());
  EXPECT_FALSE(base::DecryptCbc(key.first(16), iv, good).ok());
  // Even an empty text seals to 32 bytes, so empty input cannot be a sealed message.
  EXPECT_FALSE(base::DecryptCbc(key, iv, {}).ok());
  EXPECT_FALSE(base::DecryptCbc(key, iv, std::span(good).first(31)).ok());
  base::Bytes longer = good;
  longer.push_back(0);
  EXPECT_FALSE(base::DecryptCbc(key, iv, longer).ok());
  // A wrong key almost always leaves bad padding behind.
  EXPECT_FALSE(base::DecryptCbc(base::AsBytes("00000000000000000000000000000000"), iv, good).ok());
  // Damaged last byte: the padding no longer reads as 29 bytes of 29.
  base::Bytes damaged = good;
  // The sealed "abc" is a single block, which makes index 31 its last byte.
  damaged[31] ^= 0x01;
  EXPECT_FALSE(base::DecryptCbc(key, iv, damaged).ok());
}

TEST(Hash, KnownAnswers) {
  // RFC 4231 test case 2.
  EXPECT_EQ(base::HmacSha256Hex(base::AsBytes("Jefe"), base::AsBytes("what do ya want for nothing?")),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  EXPECT_EQ(base::ToHex(base::Sha256(base::AsBytes("abc")), false),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(base::ToHex(base::Md5(base::AsBytes("abc")), false), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(base::Crc32(base::AsBytes("123456789")), 0xCBF43926u);
  // The second argument carries on an earlier checksum, so "1234" followed by "56789" must equal
  // the whole string in one call.
  EXPECT_EQ(base::Crc32(base::AsBytes("56789"), base::Crc32(base::AsBytes("1234"))), 0xCBF43926u);
}

}  // namespace
