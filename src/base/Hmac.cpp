/*
 * Thin wrappers turn OpenSSL's one-call digests into fixed-size arrays, while the CRC-32 and the
 * hexadecimal text are worked out here without the library.
 */
#include "base/Hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

namespace base {

Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Sha256Digest out{};
  unsigned int length = 0;
  // An empty span may hold a null pointer, and OpenSSL gives a null key a meaning of its own, so a
  // valid address goes with length 0.
  static const std::uint8_t empty = 0;
  HMAC(EVP_sha256(), key.empty() ? &empty : key.data(), static_cast<int>(key.size()),
       data.empty() ? &empty : data.data(), data.size(), out.data(), &length);
  return out;
}

std::string HmacSha256Hex(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  return ToHex(HmacSha256(key, data));
}

Sha256Digest Sha256(std::span<const std::uint8_t> data) {
  Sha256Digest out{};
  SHA256(data.data(), data.size(), out.data());
  return out;
}

Md5Digest Md5(std::span<const std::uint8_t> data) {
  Md5Digest out{};
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_md5(), nullptr);
  return out;
}

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Undoes the final inversion of the previous piece, so Crc32(b, Crc32(a)) equals the CRC of a
  // followed by b; the default 0 becomes 0xFFFFFFFF.
  crc = ~crc;
  for (std::uint8_t b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string ToHex(std::span<const std::uint8_t> bytes, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first: 0xAF gives "AF".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace base
