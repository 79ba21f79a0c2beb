// zefra-pack --catalogue FILE --assets DIR [--assets DIR...] --out DIR [--app-catalogue FILE] [--revise PACKAGE]
#include <cstdio>
#include <string>
#include <string_view>

#include "Pack.h"

namespace {

// Returns the exit code, so that callers can write "return Usage()". 2 means a wrong command line,
// 1 that the work itself failed.
int Usage() {
  std::fputs(
      "usage: zefra-pack --catalogue FILE --assets DIR [--assets DIR...] --out DIR [--app-catalogue FILE]\n"
      "                  [--revise PACKAGE]\n"
      "  Packs the asset folders into the packages that the catalogue names, writes the dependency-manifest\n"
      "  package and packages.json (each package file with its size, CRC-32 and 128-bit hash) into DIR.\n"
      "  --revise writes the catalogue's next version: one version higher, PACKAGE alone changed.\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  pack::Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Every option takes a value, so a last argument without one leads to the usage text, whatever
    // its name.
    if (i + 1 >= argc) return Usage();
    // The value is taken as it stands, even when it looks like an option. A repeated --assets adds
    // a folder, and their order is the search order; for the other options the last one wins.
    std::string value = argv[++i];
    if (arg == "--catalogue")
      options.catalogue = value;
    else if (arg == "--assets")
      options.assetFolders.push_back(value);
    else if (arg == "--out")
      options.outFolder = value;
    else if (arg == "--app-catalogue")
      options.appCatalogue = value;
    else if (arg == "--revise")
      options.revise = value;
    else
      return Usage();
  }
  if (options.catalogue.empty() || options.assetFolders.empty() || options.outFolder.empty()) return Usage();
  auto list = pack::Run(options);
  if (!list) {
    std::fprintf(stderr, "zefra-pack: error: %s\n", list.error().c_str());
    return 1;
  }
  // Reached only when every package and packages.json have been written.
  for (const auto& p : list->packages)
    std::printf("%s  %lld bytes  %s\n", p.fileName.c_str(), static_cast<long long>(p.fileSize), p.hash.ToHex().c_str());
  std::printf("%s  %lld bytes  (dependency manifest)\n", list->manifestPackage.fileName.c_str(),
              static_cast<long long>(list->manifestPackage.fileSize));
  if (!options.appCatalogue.empty()) {
    // Needs the sizes and hashes from Run, so it comes after it. If it fails, the exit code is 1
    // although the packages are already in place.
    if (auto written = pack::WriteAppCatalogue(*list, options.appCatalogue, options.assetFolders); !written) {
      std::fprintf(stderr, "zefra-pack: error: %s\n", written.error().c_str());
      return 1;
    }
  }
  return 0;
}
