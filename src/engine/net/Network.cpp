/*
 * Answers whether the machine has a network, and of which kind, from its running interfaces and
 * the kernel's routing tables. CurrentReachability reads them through ReadMachine, and FromTables
 * does the judging on plain text, so it can be called with made-up tables. With a NetSystem
 * present, the reading is cached there and then adjusted by ForServer, which counts a loopback
 * server as reachable without any network.
 */
#include "engine/net/Network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/net/NetSystem.h"

namespace engine {

namespace {

// A file that cannot be opened gives an empty string, which FromTables treats as a table without
// routes.
std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> InterfacesUp() {
  // getifaddrs lists an interface once per address, so the set removes the repeats.
  std::set<std::string> names;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    unsigned flags = entry->ifa_flags;
    if (entry->ifa_name && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK))
      names.insert(entry->ifa_name);
  }
  freeifaddrs(list);
  return {names.begin(), names.end()};
}

Reachability ReadMachine() {
  return Network::FromTables(InterfacesUp(), ReadFile("/proc/net/route"), ReadFile("/proc/net/ipv6_route"));
}

// Text that is not hexadecimal gives 0, which has no flag set, so such a route is not counted.
unsigned long Hex(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 16); }

}  // namespace

void Network::SetServerUrl(std::string_view url) {
  if (auto* system = net::NetSystem::Current()) system->serverUrl = std::string(url);
}

std::string Network::ServerUrl() {
  auto* system = net::NetSystem::Current();
  return system ? system->serverUrl : std::string();
}

Reachability Network::CurrentReachability() {
  auto* system = net::NetSystem::Current();
  Reachability state;
  if (!system) {
    state = ReadMachine();
  } else {
    auto now = std::chrono::steady_clock::now();
    // The tables are read at most once a second; the flag forces the first reading, when there is
    // no earlier time to compare with.
    if (!system->reachabilityRead || now - system->reachabilityReadAt >= std::chrono::seconds(1)) {
      system->cachedReachability = ReadMachine();
      system->reachabilityReadAt = now;
      system->reachabilityRead = true;
    }
    state = system->cachedReachability;
  }
  // Applied after the cache, so a changed server address takes effect at once.
  return system ? ForServer(state, system->serverUrl) : state;
}

Reachability Network::ForServer(Reachability machine, std::string_view serverUrl) {
  // A server on this machine needs no network.
  return machine == Reachability::None && IsLoopbackHost(serverUrl) ? Reachability::LocalArea : machine;
}

bool Network::IsLoopbackHost(std::string_view text) {
  if (auto scheme = text.find("://"); scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
  text = text.substr(0, text.find_first_of("/?#"));
  if (auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
  std::string host;
  if (text.starts_with('[')) {
    auto close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(text.substr(1, close - 1));
  } else {
    // A bare IPv6 address has more than one colon; otherwise a colon starts the port.
    host = std::string(std::count(text.begin(), text.end(), ':') > 1 ? text : text.substr(0, text.find(':')));
  }
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host.ends_with('.')) host.pop_back();
  if (host.empty()) return false;
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

Reachability Network::FromTables(const std::vector<std::string>& interfacesUp, std::string_view ipv4Routes,
                                 std::string_view ipv6Routes) {
  constexpr unsigned long kRouteUp = 0x1, kRouteLocal = 0x80000000;  // RTF_UP; an own address's entry
  std::set<std::string> up(interfacesUp.begin(), interfacesUp.end());
  bool local = false, carrier = false;
  // A route counts only if its interface is also up. Names starting with "ww", such as "wwan0",
  // are mobile data; "wlan0" and "eth0" are local.
  auto count = [&](const std::string& name) {
    if (name == "lo" || !up.count(name)) return;
    (name.starts_with("ww") ? carrier : local) = true;
  };

  std::istringstream v4{std::string(ipv4Routes)};
  std::string line;
  std::getline(v4, line);  // column names
  while (std::getline(v4, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags;
    if (fields >> name >> destination >> gateway >> flags && (Hex(flags) & kRouteUp)) count(name);
  }

  std::istringstream v6{std::string(ipv6Routes)};
  while (std::getline(v6, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, references, use, flags, name;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> references >> use >>
          flags >> name))
      continue;
    unsigned long bits = Hex(flags);
    // Link-local and multicast routes exist on any link that is up, network or not.
    std::string head = destination.substr(0, 3);
    // The table prints addresses as 32 hex digits without colons. fe80::/10 fixes the first ten
    // bits, so the third digit runs from 8 to b.
    bool linkOnly = head == "fe8" || head == "fe9" || head == "fea" || head == "feb" || destination.starts_with("ff");
    if ((bits & kRouteUp) && !(bits & kRouteLocal) && !linkOnly) count(name);
  }
  // A local network wins when both kinds have a route.
  if (local) return Reachability::LocalArea;
  if (carrier) return Reachability::CarrierData;
  return Reachability::None;
}

}  // namespace engine
