#include <gtest/gtest.h>

#include "base/Hmac.h"
#include "base/MsgPack.h"

namespace {

enum class Lang : std::int32_t { English = 10, Japanese = 22 };

struct Hash128 {
  std::uint32_t m_u32_0 = 0, m_u32_1 = 0, m_u32_2 = 0, m_u32_3 = 0;
  ZEFRA_RECORD(Hash128, m_u32_0, m_u32_1, m_u32_2, m_u32_3)
};

struct Small {
  std::int32_t Version = 0;
  std::uint32_t ManageFlag = 0;
  std::optional<std::string> Hash;
  Lang Language = Lang::English;
  float Volume = 0;
  double Ratio = 0;
  bool Mute = false;
  std::optional<Hash128> Pack;
  std::vector<std::int32_t> List;
  ZEFRA_RECORD(Small, Version, ManageFlag, Hash, Language, Volume, Ratio, Mute, Pack, List)
};

std::string Hex(const std::vector<std::uint8_t>& b) { return base::ToHex(b); }

TEST(MsgPack, ExactBytesOfASmallRecord) {
  Small s;
  s.Version = 200;  // a signed 200 is int 16
  s.ManageFlag = 1;
  s.Language = Lang::Japanese;
  s.Volume = 0.5f;
  s.Ratio = -2.0;
  s.List = {-1, -33, 128, -32769, 70000};
  EXPECT_EQ(Hex(base::ToMsgPack(s)),
            "89"  // map of 9
            "A756657273696F6E"
            "D100C8"  // "Version": int16 200
            "AA4D616E616765466C6167"
            "01"  // "ManageFlag": 1
            "A448617368"
            "C0"  // "Hash": nil
            "A84C616E6775616765"
            "81A776616C75655F5F16"  // "Language": {"value__": 22}
            "A6566F6C756D65"
            "CA3F000000"  // "Volume": float 32
            "A5526174696F"
            "CBC000000000000000"  // "Ratio": float 64
            "A44D757465"
            "C2"  // "Mute": false
            "A45061636B"
            "C0"  // "Pack": nil
            "A44C697374"
            "95"
            "FF"
            "D0DF"
            "D10080"
            "D2FFFF7FFF"
            "D200011170");
  // Strings of 32 bytes and more use DA, never D9; counts past 15 use DC and DE.
  EXPECT_EQ(Hex(base::ToMsgPack(std::string(32, 'x'))).substr(0, 6), "DA0020");
  EXPECT_EQ(Hex(base::ToMsgPack(std::vector<std::uint8_t>(16, 200))).substr(0, 10), "DC0010CCC8");
  EXPECT_EQ(Hex(base::ToMsgPack(std::uint64_t{1} << 40)), "CF0000010000000000");
  EXPECT_EQ(Hex(base::ToMsgPack(std::int64_t{-1} << 40)), "D3FFFFFF0000000000");
}

TEST(MsgPack, RoundTripAndTolerantReading) {
  Small s;
  s.Version = -7;
  s.Hash = "日本";
  s.Pack = Hash128{1, 0xFFFFFFFF, 3, 4};
  s.List = {1, 2, 3};
  s.Volume = 0.25f;
  auto back = base::FromMsgPack<Small>(base::ToMsgPack(s));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(base::ToMsgPack(*back), base::ToMsgPack(s));

  // Another writer's choices: keys in another order, a missing member, uint 8 for a signed field, a plain
  // integer for the enum, float 64 for the float, nil for the vector; trailing bytes are ignored.
  const std::vector<std::uint8_t> theirs = {0x84, 0xA4, 'L',  'i',  's',  't',  0xC0, 0xA7, 'V', 'e', 'r',  's',
                                            'i',  'o',  'n',  0xCC, 0xC8, 0xA8, 'L',  'a',  'n', 'g', 'u',  'a',
                                            'g',  'e',  0x0A, 0xA6, 'V',  'o',  'l',  'u',  'm', 'e', 0xCB, 0x3F,
                                            0xE0, 0,    0,    0,    0,    0,    0,    0x00, 0x00};
  auto r = base::FromMsgPack<Small>(theirs);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->Version, 200);
  EXPECT_EQ(r->Language, Lang::English);
  EXPECT_EQ(r->Volume, 0.5f);
  EXPECT_FALSE(r->Hash);
  EXPECT_TRUE(r->List.empty());

  auto none = base::FromMsgPack<std::optional<Small>>(std::vector<std::uint8_t>{0xC0});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(*none);
  EXPECT_FALSE(base::FromMsgPack<Small>(std::vector<std::uint8_t>{0xC0}).ok());
}

TEST(MsgPack, BadInputIsAnErrorResult) {
  const auto good = base::ToMsgPack(Small{});
  std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {0x81, 0xA3, 'x', 'y', 'z', 0x01},                                              // unknown key
      {0x81, 0xA7, 'V', 'e', 'r', 's', 'i', 'o', 'n', 0xCE, 0xFF, 0xFF, 0xFF, 0xFF},  // beyond int32
      {0x81, 0xA7, 'V', 'e', 'r', 's', 'i', 'o', 'n', 0xA1, '1'},                     // string for int
      {0x81, 0xA7, 'V', 'e', 'r', 's', 'i', 'o', 'n', 0xC0},                          // nil for int
      {0x81, 0xAA, 'M', 'a', 'n', 'a', 'g', 'e', 'F', 'l', 'a', 'g', 0xFF},           // -1 for uint
      {0x81, 0xA4, 'H', 'a', 's', 'h', 0xA2, 0xC3, 0x28},                             // not UTF-8
      {0x81, 0xA8, 'L', 'a', 'n', 'g', 'u', 'a', 'g', 'e', 0x81, 0xA1, 'v', 0x01},    // enum map key
      {0x81, 0xA4, 'L', 'i', 's', 't', 0xDD, 0xFF, 0xFF, 0xFF, 0xFF},                 // claims 4G elements
      {0xDF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x81, 0xA4, 'H', 'a', 's', 'h', 0xDB, 0xFF, 0xFF, 0xFF, 0xF0, 'a'},  // string past the end
      {0x81, 0x01, 0x01},                                                   // non-string key
      {0xC1},
      {0x91, 0x01},  // array for a record
  };
  cases.emplace_back(good.begin(), good.end() - 1);  // truncated
  for (const auto& bytes : cases) {
    auto r = base::FromMsgPack<Small>(bytes);
    EXPECT_FALSE(r.ok()) << Hex(bytes);
    EXPECT_FALSE(r.error().empty());
  }
  auto wrong = base::FromMsgPack<Small>(cases[2]);
  EXPECT_NE(wrong.error().find("Version"), std::string::npos) << wrong.error();
}

}  // namespace
