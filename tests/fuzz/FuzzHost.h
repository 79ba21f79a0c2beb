#pragma once
// One runtime for the whole fuzzing process: the test host's (no display, a virtual clock), with
// the app's global settings read, so that the cipher key and the asset folders are the app's. It is
// never destroyed: the process ends without unwinding, and the host's own end-of-test check does
// not apply here.
#include "app/frame/cSystem.h"
#include "support/TestHost.h"

namespace fuzz {

inline test::TestHost& Host() {
  static test::TestHost* host = [] {
    auto* made = new test::TestHost();
    made->Start();
    cSystem::LoadGlobalSetting();
    return made;
  }();
  return *host;
}

}  // namespace fuzz
