// The app's catalogue step of zefra-pack.
//
// To be filled in by the app's storage layer: build the catalogue record from `list` (one entry per
// package with its file name, hash words, CRC and size; the version; the download list; which scenes
// preload which package) and write it as an enciphered record file at `path`. The packing itself does
// not depend on it, so it runs only when --app-catalogue is given.
#include "Pack.h"

namespace pack {

base::Status WriteAppCatalogue(const PackList& list, const std::string& path) {
  return base::Status::Fail("cannot write " + path +
                            ": the app's catalogue record is not part of the build yet (tools/pack/AppCatalogue.cpp)");
}

}  // namespace pack
