// Content packages. An even first byte: the rest is a package file (ZIP), opened under small limits;
// what opens must hold only resource-path names, and its files written again must open again to
// the same names. An odd one: the rest is the dependency manifest's text, which either fails with a
// DataError or gives dependency lists that walk without looping and write back to the same lists.
// (The catalogue, "manifest.bytes", is a record file: fuzz_records reads it.)
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/Package.h"
#include "engine/assets/PackageManifest.h"
#include "engine/assets/PackageZip.h"
#include "engine/core/DataNode.h"
#include "fuzz/FuzzHost.h"

namespace {

void OpenPackage(std::vector<std::uint8_t> bytes) {
  engine::PackageLimits limits;
  limits.maxEntries = 64;
  limits.maxEntryBytes = 1 << 20;
  limits.maxTotalBytes = 4 << 20;
  auto archive = engine::internal::ZipReader::Open(bytes, limits);
  auto opened = engine::Package::FromBytes(std::move(bytes), limits);
  if (archive.ok() != opened.ok()) std::abort();
  if (!opened.ok()) return;
  const auto package = *opened;
  const auto names = package->FileNames();
  for (const auto& name : names)
    if (!engine::internal::IsPackageEntryName(name)) std::abort();
  for (const auto& path : package->AssetNames())
    if (!package->Contains(path)) std::abort();
  std::vector<engine::PackageFile> files;
  for (const auto& entry : (*archive)->Entries()) {
    auto read = (*archive)->Read(entry);
    if (!read.ok() || read->size() != entry.size) std::abort();  // verified when it opened
    files.push_back({entry.name, std::move(*read)});
  }
  if (files.empty()) {  // an empty archive opens; a package is only written with files
    package->Unload(true);
    return;
  }
  auto written = engine::Package::Write(std::move(files));
  if (!written.ok()) std::abort();
  auto reopened = engine::Package::FromBytes(std::move(*written), limits);
  if (!reopened.ok() || (*reopened)->FileNames() != names) std::abort();
  (*reopened)->Unload(true);
  package->Unload(true);
}

void ReadManifest(std::string_view text) {
  std::shared_ptr<engine::PackageManifest> manifest;
  try {
    manifest = engine::PackageManifest::FromYaml(text, "ContentPackageManifest.yaml");
  } catch (const engine::DataError&) {
    return;
  }
  if (!manifest) return;
  for (const auto& package : manifest->AllPackages()) {
    for (const auto& needed : manifest->AllDependencies(package))
      if (needed == package) std::abort();
  }
  const auto again = engine::PackageManifest::FromYaml(manifest->ToYaml(), "again.yaml");
  if (!again || again->dependencies != manifest->dependencies) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Host();
  if (size == 0) return 0;
  if (data[0] & 1)
    ReadManifest(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  else
    OpenPackage(std::vector<std::uint8_t>(data + 1, data + size));
  return 0;
}
