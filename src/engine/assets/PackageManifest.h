#pragma once
// The dependency manifest: which packages each package needs loaded first. It is the asset
// "ContentPackageManifest" inside the platform's own package (named after the platform), a YAML file
// "ContentPackageManifest.yaml" that zefra-pack writes:
//
//   packageDependencies:          # every package, with the packages it uses directly
//     scene/s_l_init: [common/ui, common/font]
//     common/ui: [common/font]
//     common/font: []
//
// Loaded as a PackageManifest, a YAML file is one only when its top key is `packageDependencies`; any
// other top key, a list that is not of names, or a package listed twice is a DataError at its line.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class PackageManifest : public Asset {
  ZEFRA_OBJECT(PackageManifest)
  static constexpr std::string_view kAssetName = "ContentPackageManifest";

  // Direct dependencies by package name, each list in the file's order.
  std::map<std::string, std::vector<std::string>, std::less<>> dependencies;

  // Every package named, sorted.
  std::vector<std::string> AllPackages() const;
  // What the package uses directly; empty for a package not listed.
  std::vector<std::string> DirectDependencies(std::string_view package) const;
  // Everything the package needs, dependencies of dependencies too, each once, in the order a depth-
  // first walk of the lists meets them; the package itself is never among them, even in a cycle.
  std::vector<std::string> AllDependencies(std::string_view package) const;

  // The file's text (what zefra-pack writes).
  std::string ToYaml() const;
  // Reads the file's text; a DataError when it is not a manifest.
  static std::shared_ptr<PackageManifest> FromYaml(std::string_view text, const std::string& fileName);
};

}  // namespace engine
