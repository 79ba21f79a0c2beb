#pragma once
// The work of zefra-pack, apart from its command line.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Result.h"
#include "engine/assets/Package.h"

namespace pack {

struct Options {
  std::string catalogue;                  // the catalogue file (YAML)
  std::vector<std::string> assetFolders;  // searched in order; the first that has a file decides
  std::string outFolder;
  std::string appCatalogue;  // where to write the app's "manifest.bytes"; empty: not asked
  // The catalogue's next version instead: its version plus one, and this package alone changed by
  // one more entry ("Revision.txt"), so that its content, size, CRC and hash differ. Empty: as written.
  std::string revise;
};

// One package of the catalogue, as written.
struct PackageInfo {
  std::string fileName;  // the package's name, a relative path under the output folder
  std::int64_t fileSize = 0;
  std::uint32_t crc = 0;  // CRC-32 of the file
  engine::Hash128 hash;   // MD5 of the file
  std::vector<std::string> dependencies;
  std::vector<std::string> scenes;  // scenes that preload it
};

// Everything written, in catalogue order; `manifestPackage` is the platform's dependency manifest.
struct PackList {
  std::string platform;
  std::uint64_t version = 0;
  std::vector<PackageInfo> packages;
  PackageInfo manifestPackage;
};

// Reads the catalogue, writes every package, the manifest package and "packages.json".
base::Result<PackList> Run(const Options& options);

// The app's catalogue "manifest.bytes" from the list: an enciphered record file of the app's
// catalogue record (every package with its hash, CRC and size, the version, every package in the
// download list, and the scenes that preload each). The cipher key and vector are those of
// "Settings/GlobalSetting.yaml" in the first asset folder that has it.
base::Status WriteAppCatalogue(const PackList& list, const std::string& path,
                               const std::vector<std::string>& assetFolders);

}  // namespace pack
