// The app's catalogue step of zefra-pack: "manifest.bytes", the catalogue record enciphered as a
// record file (a 4-byte little-endian length, then the cipher text of the record's MessagePack
// bytes), with the key and vector of the app's settings "Settings/GlobalSetting".
#include <filesystem>

#include "Pack.h"
#include "app/storage/cContentCatalogue.h"
#include "base/Cipher.h"
#include "base/Files.h"
#include "base/MsgPack.h"
#include "engine/core/DataNode.h"

namespace pack {

namespace {

// The first asset folder's "Settings/GlobalSetting.yaml", as the app reads it.
base::Result<std::pair<std::string, std::string>> CipherSettings(const std::vector<std::string>& assetFolders) {
  // The first folder that has the file decides. If that file cannot be read or parsed, or lacks a
  // setting, the search ends with an error instead of going on to a later folder.
  for (const auto& folder : assetFolders) {
    const std::string path = folder + "/Settings/GlobalSetting.yaml";
    if (!base::FileExists(path)) continue;
    auto text = base::ReadTextFile(path);
    if (!text) return base::Error{text.error()};
    std::optional<std::string> key, iv;
    try {
      engine::DataNode root = engine::ParseYaml(*text, path);
      if (const auto* k = root.Find("CRYPTOGRAPHY_KEY")) key = k->scalar;
      if (const auto* v = root.Find("CRYPTOGRAPHY_IV")) iv = v->scalar;
    } catch (const engine::DataError& e) {
      // The YAML parser reports by exception, while callers of this function expect a Result.
      return base::Error{e.what()};
    }
    if (!key || !iv) return base::Error{path + " has no CRYPTOGRAPHY_KEY or CRYPTOGRAPHY_IV"};
    return std::pair{*key, *iv};
  }
  return base::Error{"no asset folder has Settings/GlobalSetting.yaml, which holds the catalogue's cipher settings"};
}

}  // namespace

cContentPackageManifestInfo AppCatalogueRecord(const PackList& list) {
  cContentPackageManifestInfo catalogue;
  catalogue.Version = list.version;
  // The three lists are created before the loop, so with no packages they are present and empty
  // rather than unset.
  catalogue.Data.emplace();
  catalogue.DownloadList.emplace();
  catalogue.SceneInfo.emplace();
  for (const auto& p : list.packages) {
    catalogue.Data->push_back(std::make_shared<cContentPackageDataInfo>(p.hash, p.crc, p.fileName, p.fileSize));
    catalogue.DownloadList->push_back(p.fileName);
    // Only packages that name scenes get an entry. Three packages of which one has scenes give
    // three data records, three downloads and one scene record.
    if (!p.scenes.empty())
      catalogue.SceneInfo->push_back(std::make_shared<cContentPackageManifestInfo::cSceneInfo>(p.fileName, p.scenes));
  }
  return catalogue;
}

// `list` must come from a finished Run, which fills in the sizes, CRCs and hashes. The target is
// touched last, so a failure in the settings or the cipher leaves an existing file as it was.
base::Status WriteAppCatalogue(const PackList& list, const std::string& path,
                               const std::vector<std::string>& assetFolders) {
  auto settings = CipherSettings(assetFolders);
  if (!settings) return base::Status::Fail("cannot write " + path + ": " + settings.error());
  const auto plain = base::ToMsgPack(AppCatalogueRecord(list));
  auto cipher = base::EncryptCbc(base::AsBytes(settings->first), base::AsBytes(settings->second), plain);
  if (!cipher) return base::Status::Fail("cannot write " + path + ": " + cipher.error());
  std::vector<std::uint8_t> file;
  // The length counts the cipher text, not the plain bytes.
  const auto n = static_cast<std::uint32_t>(cipher->size());
  // Lowest byte first, whatever the machine's own order: a length of 304 is written as 48, 1, 0,
  // 0.
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  file.insert(file.end(), cipher->begin(), cipher->end());
  const auto folder = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, and then there is no folder to make.
  if (!folder.empty())
    if (auto made = base::CreateDirectories(folder.string()); !made) return made;
  return base::WriteFileAtomic(path, file);
}

}  // namespace pack
