#pragma once
// One runtime for the whole fuzzing process: the test host's (no display, a virtual clock), with
// the app's global settings read, so that the cipher key and the asset folders are the app's, and
// one more asset folder of this process (ScratchAssets()) for inputs that the app reads as
// resources. It is never destroyed: the process ends without unwinding, and the host's own
// end-of-test check does not apply here.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/frame/cSystem.h"
#include "support/TestHost.h"

namespace fuzz {

inline const std::string& ScratchAssets() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("zefra-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "Story");
    return path.string();
  }();
  return folder;
}

inline test::TestHost& Host() {
  static test::TestHost* host = [] {
    auto* made = new test::TestHost(ScratchAssets());
    made->Start();
    cSystem::LoadGlobalSetting();
    return made;
  }();
  return *host;
}

}  // namespace fuzz
