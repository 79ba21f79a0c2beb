#include "app/AppMain.h"

#include "app/frame/CVal.h"
#include "engine/net/Network.h"

#ifndef ZEFRA_DEFAULT_SERVER
#define ZEFRA_DEFAULT_SERVER "https://localhost:8443"
#endif

// Components and actions register themselves by their static reflection, and the first scene
// ("Logo", started by main) creates the root object and every manager; what is left here is what
// must happen once per run before that scene: the server of --server becomes every environment's
// endpoint pair, so the environment buttons and the release default all reach it.
void zefra_app_start(engine::Runtime&, const AppOptions& options) {
  const std::string server = options.server.empty() ? ZEFRA_DEFAULT_SERVER : options.server;
  CVal::UseServer(server);
  // Reachability never says "none" while this server is on loopback (the stand-in server).
  engine::Network::SetServerUrl(server);
}
