// zefra-bench-window: the floor of zefra-bench's start and memory figures. The same host as zefra
// (Qt, the GL widget, the runtime with its engine systems) and the same libraries, app included, but
// the runtime runs its empty scene and the app is never started. Takes zefra's options.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppMain.h"
#include "engine/core/Runtime.h"
#include "host/Host.h"
#include "host/Options.h"

// Keeps the app's library a dependency of this program, as it is of zefra, though nothing calls it.
void (*volatile gAppStart)(engine::Runtime&, const AppOptions&) = &zefra_app_start;

int main(int argc, char** argv) {
  host::Options options;
  std::string error;
  if (host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error) != host::ParseOutcome::Run) {
    std::fprintf(stderr, "zefra-bench-window: %s\n", error.c_str());
    return 2;
  }
  auto app = host::Host::Create(argc, argv, options, error);
  if (!app) {
    std::fprintf(stderr, "zefra-bench-window: %s\n", error.c_str());
    return 1;
  }
  app->runtime().Start("");
  return app->Run();
}
