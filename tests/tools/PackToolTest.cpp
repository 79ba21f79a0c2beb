// zefra-pack end to end: a folder of assets and a catalogue in, packages and their list out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/storage/cContentCatalogue.h"
#include "base/Cipher.h"
#include "base/Files.h"
#include "base/Hmac.h"
#include "base/MsgPack.h"
#include "engine/assets/Package.h"
#include "engine/assets/PackageManifest.h"
#include "support/TestHost.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// An output stream doesn't create folders, so the parents are made first. Opening truncates, so
// putting a path a second time replaces its text, which Pack relies on for the catalogue.
void Put(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// gtest builds a new fixture for each test, so the constructor lays the asset tree out again each
// time. Runs within one test share `root`, which is why each gets its own `out` name when its
// result is compared later.
struct PackTool : ::testing::Test {
  PackTool() {
    host.Start();
    root = fs::path(host.dataDirectory()) / "pack";
    Put(root / "assets/Text/Home/greeting.txt", "hello");
    Put(root / "assets/Text/Home/Sub/more.csv", "a,b\n");
    Put(root / "assets/Texture/UI/card.svg", "<svg/>");  // a picture's source: never packed
    Put(root / "assets/Template/UI/Button.yaml", "object:\n  name: Button\n");
    // The text is no valid PNG, yet the runs below expect success: the test needs only the file's
    // path and bytes.
    Put(root / "generated/Texture/UI/card.png", "not really a picture");
  }
  // Runs the tool; its exit status.
  int Pack(const std::string& catalogue, const std::string& out, const std::string& extra = {}) {
    Put(root / "catalogue.yaml", catalogue);
    // The tool is looked up beside the running test's own executable, so the working directory
    // doesn't matter.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "zefra-pack";
    // `extra` is appended straight after the output path, so it must begin with a space. Both
    // output streams go to log.txt, which the shell empties on each run.
    const std::string command = tool.string() + " --catalogue " + (root / "catalogue.yaml").string() + " --assets " +
                                (root / "assets").string() + " --assets " + (root / "generated").string() + " --out " +
                                (root / out).string() + extra + " > " + (root / "log.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    // `log` holds the latest run only, so the checks on its text must come before the next Pack.
    log = base::ReadTextFile((root / "log.txt").string()).value();
    // std::system returns a wait status, not the exit code: on Linux an exit of 1 arrives as 256
    // and is unpacked here. A run that didn't exit normally gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  test::TestHost host;
  fs::path root;
  std::string log;
};

// Button.yaml goes into both packages without a clash, because its entry names differ:
// Template/UI/Button.yaml through the folder, plain Button.yaml through `files`. scene/home stands
// before the package it depends on, so catalogue order and sorted order can be told apart below.
constexpr const char* kCatalogue = R"(platform: Linux
version: 7
packages:
  - name: scene/home
    folders: [Text/Home, Template/UI]
    dependencies: [common/ui]
    scenes: [Home]
  - name: common/ui
    folders: [Texture/UI]
    files:
      Button.yaml: Template/UI/Button.yaml
)";

TEST_F(PackTool, PacksFoldersWritesTheManifestPackageAndTheList) {
  ASSERT_EQ(Pack(kCatalogue, "out"), 0) << log;
  const fs::path out = root / "out";
  auto json = nlohmann::json::parse(base::ReadTextFile((out / "packages.json").string()).value());
  EXPECT_EQ(json["platform"], "Linux");
  EXPECT_EQ(json["version"], 7);
  ASSERT_EQ(json["packages"].size(), 2u);
  // Size, checksum and hash are recomputed from the written package, so the list is checked
  // against the bytes on disk.
  for (const auto& entry : json["packages"]) {
    SCOPED_TRACE(entry["fileName"].get<std::string>());
    const auto bytes = base::ReadFile((out / entry["fileName"].get<std::string>()).string()).value();
    EXPECT_EQ(entry["fileSize"], bytes.size());
    EXPECT_EQ(entry["crc"], base::Crc32(bytes));
    EXPECT_EQ(entry["hash"], engine::Hash128::Of(bytes).ToHex());
  }
  // The list keeps the catalogue's order, so index 0 is scene/home; AllPackages further down is
  // expected sorted, with common/ui first.
  EXPECT_EQ(json["packages"][0]["dependencies"], Strings{"common/ui"});
  EXPECT_EQ(json["packages"][0]["scenes"], Strings{"Home"});

  auto home = engine::Package::FromFile((out / "scene/home").string());
  ASSERT_TRUE(home) << home.error();
  // The expected order is by byte value: "Template" before "Text" (m before x), and "Sub" before
  // "greeting" because capitals sort before small letters.
  EXPECT_EQ((*home)->FileNames(),
            (Strings{"Template/UI/Button.yaml", "Text/Home/Sub/more.csv", "Text/Home/greeting.txt"}));
  auto ui = engine::Package::FromFile((out / "common/ui").string());
  ASSERT_TRUE(ui) << ui.error();
  // From the second asset folder, SVG left out; the single file at the name it was given.
  EXPECT_EQ((*ui)->FileNames(), (Strings{"Button.yaml", "Texture/UI/card.png"}));

  // The manifest lies in an extra package named after the platform, which the list's count of two
  // leaves out.
  auto platform = engine::Package::FromFile((out / "Linux").string());
  ASSERT_TRUE(platform) << platform.error();
  auto request = (*platform)->LoadAssetAsync<engine::PackageManifest>(engine::PackageManifest::kAssetName);
  // The load is asynchronous, so the host has to run until the request is done before its result
  // is taken.
  ASSERT_TRUE(host.RunUntil([&] { return request->IsDone(); }));
  auto manifest = request->Get<engine::PackageManifest>();
  ASSERT_TRUE(manifest) << request->Error();
  EXPECT_EQ(manifest->AllPackages(), (Strings{"common/ui", "scene/home"}));
  EXPECT_EQ(manifest->DirectDependencies("scene/home"), Strings{"common/ui"});

  // Packing again gives the same files, so the hashes only change when the assets do.
  ASSERT_EQ(Pack(kCatalogue, "again"), 0) << log;
  EXPECT_EQ(base::ReadFile((root / "again/scene/home").string()).value(),
            base::ReadFile((out / "scene/home").string()).value());

  // The app's catalogue needs the cipher settings of the asset folders.
  EXPECT_EQ(Pack(kCatalogue, "with-app", " --app-catalogue " + (root / "manifest.bytes").string()), 1);
  // This refusal can only be seen while GlobalSetting.yaml doesn't exist, so it has to come before
  // the Put below.
  EXPECT_NE(log.find("GlobalSetting"), std::string::npos) << log;
  // Both are used as their 32 text characters, not decoded from hex into 16 bytes.
  const std::string key = "0123456789abcdef0123456789abcdef", iv = "fedcba9876543210fedcba9876543210";
  Put(root / "assets/Settings/GlobalSetting.yaml", "CRYPTOGRAPHY_KEY: " + key + "\nCRYPTOGRAPHY_IV: " + iv + "\n");
  ASSERT_EQ(Pack(kCatalogue, "with-app", " --app-catalogue " + (root / "manifest.bytes").string()), 0) << log;

  // A record file: the length, then the catalogue record enciphered.
  const auto file = base::ReadFile((root / "manifest.bytes").string()).value();
  ASSERT_GE(file.size(), 4u);
  // The length is little-endian: bytes 16, 1, 0, 0 give 16 + 256 = 272. The last byte is cast
  // first because it would otherwise be shifted as a signed int, where a value of 128 or more
  // reaches the sign bit.
  const std::uint32_t n = file[0] | file[1] << 8 | file[2] << 16 | static_cast<std::uint32_t>(file[3]) << 24;
  // The length counts the enciphered bytes without its own four, so a length of 272 means a file
  // of 276.
  ASSERT_EQ(n + 4, file.size());
  auto plain = base::DecryptCbc(base::AsBytes(key), base::AsBytes(iv), std::span(file).subspan(4));
  ASSERT_TRUE(plain) << plain.error();
  auto catalogue = base::FromMsgPack<cContentPackageManifestInfo>(*plain);
  ASSERT_TRUE(catalogue) << catalogue.error();
  EXPECT_EQ(catalogue->Version, 7u);
  EXPECT_EQ(*catalogue->DownloadList, (Strings{"scene/home", "common/ui"}));
  auto list = nlohmann::json::parse(base::ReadTextFile((root / "with-app/packages.json").string()).value());
  ASSERT_EQ(catalogue->Data->size(), 2u);
  // Both lists follow the catalogue's order, so the same index names the same package in each.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& entry = *(*catalogue->Data)[i];
    const auto& listed = list["packages"][i];
    EXPECT_EQ(*entry.FileName, listed["fileName"].get<std::string>());
    EXPECT_EQ(entry.CRC, listed["crc"].get<std::uint32_t>());
    EXPECT_EQ(entry.FileSize, listed["fileSize"].get<std::int64_t>());
    EXPECT_EQ(entry.Hash.ToHash().ToHex(), listed["hash"].get<std::string>());
  }
  // Only scene/home declares scenes; common/ui adds no entry.
  ASSERT_EQ(catalogue->SceneInfo->size(), 1u);
  EXPECT_EQ(*(*catalogue->SceneInfo)[0]->ContentPackageName, "scene/home");
  EXPECT_TRUE((*catalogue->SceneInfo)[0]->IsContain("Home"));
}

// The next version of a catalogue: one version higher, and exactly the named package changed.
TEST_F(PackTool, RevisesOnePackageForTheNextVersion) {
  ASSERT_EQ(Pack(kCatalogue, "out"), 0) << log;
  ASSERT_EQ(Pack(kCatalogue, "next", " --revise common/ui"), 0) << log;
  auto read = [&](const char* folder) {
    return nlohmann::json::parse(base::ReadTextFile((root / folder / "packages.json").string()).value());
  };
  const auto before = read("out"), after = read("next");
  // Both runs read the same catalogue text with version 7, so the 8 comes from --revise alone.
  EXPECT_EQ(after["version"], 8);
  ASSERT_EQ(after["packages"].size(), 2u);
  EXPECT_EQ(after["packages"][0], before["packages"][0]);  // scene/home as it was
  const auto &was = before["packages"][1], &is = after["packages"][1];
  EXPECT_EQ(is["fileName"], "common/ui");
  // The added Revision.txt entry is what makes the size differ as well as the checksum and hash.
  for (const char* field : {"fileSize", "crc", "hash"}) EXPECT_NE(is[field], was[field]) << field;
  auto ui = engine::Package::FromFile((root / "next/common/ui").string());
  ASSERT_TRUE(ui) << ui.error();
  EXPECT_EQ((*ui)->FileNames(), (Strings{"Button.yaml", "Revision.txt", "Texture/UI/card.png"}));

  EXPECT_EQ(Pack(kCatalogue, "bad", " --revise common/none"), 1);
  EXPECT_NE(log.find("common/none"), std::string::npos) << log;
  // The unknown name is refused before the output folder is even created.
  EXPECT_FALSE(fs::exists(root / "bad"));
}

TEST_F(PackTool, RefusesCataloguesThatCannotBeRight) {
  // Each refusal exits with 1, so `says` ties it to its own reason. In the first case folder Text
  // already takes in Text/Home, so greeting.txt falls to both packages. In the last, `files` gives
  // more.csv the entry name that greeting.txt already has: names clash, not sources.
  const struct {
    const char* name;
    std::string catalogue;
    const char* says;
  } cases[] = {
      {"a file in two packages",
       "platform: Linux\npackages:\n  - {name: a, folders: [Text]}\n  - {name: b, folders: [Text/Home]}\n", "both"},
      {"an unknown dependency", "platform: Linux\npackages:\n  - {name: a, folders: [Text], dependencies: [zzz]}\n",
       "zzz"},
      {"a missing folder", "platform: Linux\npackages:\n  - {name: a, folders: [Nowhere]}\n", "Nowhere"},
      {"an upper-case name", "platform: Linux\npackages:\n  - {name: Scene/A, folders: [Text]}\n", "lower case"},
      {"a name leaving the folder", "platform: Linux\npackages:\n  - {name: ../a, folders: [Text]}\n", "../a"},
      {"the platform's name", "platform: linux\npackages:\n  - {name: linux, folders: [Text]}\n", "manifest"},
      {"a missing single file", "platform: Linux\npackages:\n  - {name: a, files: {x.txt: Text/none.txt}}\n",
       "Text/none.txt"},
      {"a single file in two packages",
       "platform: Linux\npackages:\n  - {name: a, folders: [Text]}\n  - {name: b, files: {Text/Home/greeting.txt: "
       "Text/Home/Sub/more.csv}}\n",
       "both"},
      {"an entry name given twice",
       "platform: Linux\npackages:\n  - {name: a, folders: [Text], files: {Text/Home/greeting.txt: "
       "Text/Home/Sub/more.csv}}\n",
       "twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pack(c.catalogue, "bad"), 1);
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
    // The cases share this folder, so one that wrote something would make the later ones fail here
    // too.
    EXPECT_FALSE(fs::exists(root / "bad"));  // nothing written
  }
}

}  // namespace
