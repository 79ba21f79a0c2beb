#pragma once
// Whether the network can be reached, as Application::InternetReachability reports it.
//
// The real state comes from the machine: a non-loopback interface that is up and has a route is a
// local area network (a mobile-broadband "ww*" interface counts as carrier data when it is the only
// one). A server on this machine (loopback) is always reachable, whatever the interfaces say, so
// the app works offline against a stand-in server.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Application.h"

namespace engine {

struct Network {
  // The API server the app talks to (its base URL); main thread. Kept by the current runtime.
  static void SetServerUrl(std::string_view url);
  static std::string ServerUrl();
  // Main thread; the machine's tables are read at most once a second.
  static Reachability CurrentReachability();

  // True for "localhost" (and names under ".localhost"), 127.0.0.0/8 and ::1, in a URL or bare.
  static bool IsLoopbackHost(std::string_view urlOrHost);

  // The machine's state as reported while talking to `serverUrl`: never None for a loopback server.
  static Reachability ForServer(Reachability machine, std::string_view serverUrl);

  // The machine's state from its tables (pure, for tests): `interfacesUp` are the names of the
  // interfaces that are up and running; the route tables are the texts of /proc/net/route and
  // /proc/net/ipv6_route.
  static Reachability FromTables(const std::vector<std::string>& interfacesUp, std::string_view ipv4Routes,
                                 std::string_view ipv6Routes);
};

}  // namespace engine
