#include "app/AppMain.h"

#include "engine/net/Network.h"

#ifndef ZEFRA_DEFAULT_SERVER
#define ZEFRA_DEFAULT_SERVER "https://localhost:8443"
#endif

// The app's start-up goes here: its components and actions register themselves by their static
// reflection, so this is left for what must happen once per run, such as applying options.server to
// the endpoints of every environment.
void zefra_app_start(engine::Runtime& runtime, const AppOptions& options) {
  // Reachability never says "none" while this server is on loopback (the stand-in server).
  engine::Network::SetServerUrl(options.server.empty() ? ZEFRA_DEFAULT_SERVER : options.server);
}
