// Joins the host and the app: reads the options, opens the window and starts the first scene.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppMain.h"
#include "engine/core/Runtime.h"
#include "host/Host.h"
#include "host/Options.h"

int main(int argc, char** argv) {
  host::Options options;
  std::string error;
  // The program name in argv[0] is left out. Help prints the usage to stdout and exits with 0,
  // while bad options print it to stderr and exit with 2.
  switch (host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    case host::ParseOutcome::Help:
      std::fputs(host::Usage("zefra").c_str(), stdout);
      return 0;
    case host::ParseOutcome::Error:
      std::fprintf(stderr, "zefra: %s\n%s", error.c_str(), host::Usage("zefra").c_str());
      return 2;
    case host::ParseOutcome::Run:
      break;
  }
  auto app = host::Host::Create(argc, argv, options, error);
  if (!app) {
    std::fprintf(stderr, "zefra: %s\n", error.c_str());
    return 1;
  }
  // The app gets the runtime before the first scene starts, and Run's result becomes the exit
  // status.
  zefra_app_start(app->runtime(), AppOptions{options.server});
  app->runtime().Start("Logo");
  return app->Run();
}
