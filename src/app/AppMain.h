#pragma once
// Where the app joins the engine: main calls zefra_app_start once, after the runtime exists and
// before the first scene starts. No Qt and no host types here; the app sees only the engine.
#include <string>

namespace engine {
class Runtime;
}

struct AppOptions {
  // API and resource base of every environment (--server); empty: the compiled-in endpoints.
  std::string server;
};

void zefra_app_start(engine::Runtime& runtime, const AppOptions& options);
