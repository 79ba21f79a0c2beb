// Record files: the cipher's known answer from an independent implementation, the framing, the
// MessagePack mapping as stored, and hostile input that must fail cleanly.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/storage/cIOManager.h"
#include "base/Files.h"
#include "base/Hmac.h"
#include "engine/core/Application.h"
#include "support/TestHost.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Small {
  std::int32_t Number = 0;
  std::optional<std::string> Text;
  ZEFRA_RECORD(Small, Number, Text)
};
struct SmallWider {
  std::int32_t Number = 0;
  std::optional<std::string> Text;
  std::int32_t Added = 0;  // not in older files: reads back as its zero value
  ZEFRA_RECORD(SmallWider, Number, Text, Added)
};
struct Narrow {
  std::int32_t Number = 0;
  ZEFRA_RECORD(Narrow, Number)
};

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct RecordFiles : ::testing::Test {
  RecordFiles() {
    host.Start();
    cSystem::LoadGlobalSetting();
    folder = cIOManager::GetDirectory(cIOManager::eDirectory::Persitent);
    EXPECT_TRUE(base::CreateDirectories(folder));
  }
  test::TestHost host;
  std::string folder;
};

TEST_F(RecordFiles, CipherMatchesTheIndependentKnownAnswer) {
  const std::string key = "0123456789abcdef0123456789abcdef", iv = "fedcba9876543210fedcba9876543210";
  const Bytes cipher = cIOManager::Encrypt(Of("abc"), key, iv);
  EXPECT_EQ(base::ToHex(cipher, false), "ec53da9dca72b20a494adb06e1e78f6af067f311e2294e70b03ff5ec83f08f9d");
  // Deciphering keeps the cipher text's length: the plain text, then zeros for the padding.
  Bytes expected = Of("abc");
  expected.resize(32, 0);
  EXPECT_EQ(cIOManager::Decrypt(cipher, key, iv), expected);
  // Lengths: a whole block of padding for an empty or block-sized text.
  EXPECT_EQ(cIOManager::Encrypt(Bytes{}).size(), 32u);
  EXPECT_EQ(cIOManager::Encrypt(Bytes(32, 7)).size(), 64u);
  EXPECT_EQ(cIOManager::Encrypt(Bytes(33, 7)).size(), 64u);
  EXPECT_THROW(cIOManager::Decrypt(Bytes(31, 0)), cIOError);           // not whole blocks
  EXPECT_THROW(cIOManager::Decrypt(Bytes(32, 0), key, iv), cIOError);  // bad padding
  EXPECT_THROW(cIOManager::Encrypt(Of("abc"), "short", iv), cIOError);
}

TEST_F(RecordFiles, RecordsRoundTripWithFramingAndMapping) {
  const std::string path = folder + "record.bytes";
  cIOManager::Write(path, Small{200, std::nullopt}, true);
  auto file = base::ReadFile(path);
  ASSERT_TRUE(file);
  const Bytes plain = base::ToMsgPack(Small{200, std::nullopt});
  // 82 A6 "Number" D1 00 C8 A4 "Text" C0: 200 in a signed field is int 16, a missing text is nil.
  EXPECT_EQ(base::ToHex(plain, false), "82a64e756d626572d100c8a454657874c0");
  ASSERT_EQ(file->size(), 4 + 32 * (plain.size() / 32 + 1));
  EXPECT_EQ((*file)[0], 32);  // little-endian length of the cipher text
  EXPECT_EQ((*file)[1] | (*file)[2] | (*file)[3], 0);

  auto back = cIOManager::Read<Small>(path, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Number, 200);
  EXPECT_FALSE(back->Text);
  // A member added after the file was written reads as its zero value.
  auto wider = cIOManager::Read<SmallWider>(path, true);
  ASSERT_TRUE(wider);
  EXPECT_EQ(wider->Added, 0);
  EXPECT_EQ(wider->Number, 200);
  // A key the record lacks is a format error.
  EXPECT_THROW(cIOManager::Read<Narrow>(path, true), cIOError);
  // A nil body is no record.
  cIOManager::WriteBytes(path, Bytes{0xC0}, true, true);
  EXPECT_FALSE(cIOManager::Read<Small>(path, true));

  // Raw files: a shorter file over a longer one leaves exactly the new bytes.
  cIOManager::WriteBytes(path, Bytes(100, 1), false, false);
  cIOManager::WriteBytes(path, Bytes(10, 2), false, false);
  EXPECT_EQ(cIOManager::ReadBytes(path, false, false), Bytes(10, 2));
}

TEST_F(RecordFiles, HostileFramingAndBodiesFailWithoutCrashing) {
  const std::string path = folder + "hostile.bytes";
  const Bytes twoFifty(50, 9);
  // The prefix says 100 but 50 bytes follow: without cipher the 50, with cipher an error.
  Bytes framed{100, 0, 0, 0};
  framed.insert(framed.end(), twoFifty.begin(), twoFifty.end());
  EXPECT_EQ(cIOManager::AnalyzeBytes(framed, false, true), twoFifty);
  EXPECT_THROW(cIOManager::AnalyzeBytes(framed, true, true), cIOError);
  // A prefix near 2 GiB allocates nothing; a negative one and a short file fail.
  EXPECT_EQ(cIOManager::AnalyzeBytes(Bytes{0xff, 0xff, 0xff, 0x7f, 1, 2}, false, true), (Bytes{1, 2}));
  EXPECT_THROW(cIOManager::AnalyzeBytes(Bytes{0xff, 0xff, 0xff, 0xff, 1}, false, true), cIOError);
  EXPECT_THROW(cIOManager::AnalyzeBytes(Bytes{1, 0}, false, true), cIOError);
  EXPECT_THROW(cIOManager::ReadBytes(folder + "missing.bytes", true, true), cIOError);
  EXPECT_THROW(cIOManager::WriteBytes(folder + "no/such/folder/x.bytes", Bytes{1}, false, false), cIOError);

  // Bodies with huge counts or deep nesting are errors, not allocations or stack overflows.
  const std::vector<Bytes> bodies = {
      {0xDD, 0xff, 0xff, 0xff, 0xff},       // array of 4 billion
      {0xDF, 0x7f, 0xff, 0xff, 0xff},       // map of 2 billion
      {0xDB, 0xff, 0xff, 0xff, 0xf0, 'a'},  // string of 4 GiB
      Bytes(100000, 0x91),                  // arrays nested 100000 deep
  };
  for (const Bytes& body : bodies) {
    cIOManager::WriteBytes(path, body, true, true);
    EXPECT_THROW(cIOManager::Read<Small>(path, true), cIOError);
  }
}

TEST_F(RecordFiles, DirectoriesAndHash) {
  EXPECT_EQ(cIOManager::GetDirectory(static_cast<cIOManager::eDirectory>(7)), "/");
  EXPECT_EQ(cIOManager::GetDirectory(cIOManager::eDirectory::Persitent),
            engine::Application::PersistentDataPath() + "/");
  EXPECT_EQ(cIOManager::GetDirectory(cIOManager::eDirectory::Cache), cIOManager::GetCacheDirectory() + "/");
  const std::string hash = cIOManager::GetHash(Small{1, std::string("x")});
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(hash, cIOManager::GetHash(Small{1, std::string("x")}));
  EXPECT_NE(hash, cIOManager::GetHash(Small{2, std::string("x")}));
}

}  // namespace
