// zefra-server: a small stand-in for the back end, the resource server and the web pages, on
// loopback only. See docs/server.md.
//   zefra-server --data-dir DIR [--port N] [--content-dir DIR]
// First line on standard output: "listening https://127.0.0.1:PORT ca=DIR/ca.pem".
#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>

#include "Certificates.h"
#include "Clock.h"
#include "Pages.h"
#include "Transfers.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A file that is missing and one that does not parse both give the fallback. The false argument
// makes the parser return a discarded value instead of throwing.
json ReadJson(const fs::path& path, json fallback) {
  std::ifstream in(path);
  if (!in) return fallback;
  json value = json::parse(in, nullptr, false);
  return value.is_discarded() ? fallback : value;
}

// Written beside and renamed over, so a crash never leaves half a file.
void WriteJsonAtomically(const fs::path& path, const json& value) {
  // In the same folder as the target, so the rename stays within one file system and replaces the
  // old file in one step.
  const fs::path temporary = path.string() + ".tmp";
  {
    // The inner block closes the stream before the rename. After a failed write the function
    // returns early and the previous file stays in place.
    std::ofstream out(temporary, std::ios::trunc);
    out << value.dump(2);
    out.flush();
    if (!out) return;
  }
  fs::rename(temporary, path);
}

std::string NewUuid() {
  // One generator for the whole run, with no lock of its own: the call in Handle is made while the
  // server's mutex is held.
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    // Dashes before digits 8, 12, 16 and 20 give the usual 8-4-4-4-12 grouping.
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += hex[random() % 16];
  }
  return out;
}

// The data behind the API: settings read at start, and the users in state, which Save writes to
// state.json. Handle takes the mutex for the whole call, and User, Save and ConsecutiveLogin run
// under it. None of them may lock it again, since std::mutex is not recursive.
struct Server {
  fs::path dataDir, contentDir;
  json settings, state;
  Clock clock;
  std::mutex mutex;

  std::string Stamp(const char* format) const { return clock.Stamp(format); }

  void Save() { WriteJsonAtomically(dataDir / "state.json", state); }

  // Wraps a successful answer. The data must be an object, because the response date is added as
  // one of its members.
  json Reply(json data) {
    data["responseDate"] = Stamp("%Y%m%d%H%M%S");
    return json{{"resultData", data}, {"resultCode", 0}};
  }
  // A failure carries just its code, without resultData; the HTTP status stays 200.
  static json Fail(int code) { return json{{"resultCode", code}}; }

  // Finds the caller's record by the uuid in the body. Null when the body is no object, has no
  // string uuid or names an unknown user. The pointer leads into state itself, so changes through
  // it are changes to the stored user and need a Save to last.
  json* User(const json& body) {
    if (!body.is_object() || !body.contains("uuid") || !body["uuid"].is_string()) return nullptr;
    auto& users = state["users"];
    auto it = users.find(body["uuid"].get<std::string>());
    return it == users.end() ? nullptr : &*it;
  }

  // Answers one call by name. The order matters: registration and getBaseUrl need no user, getInfo
  // accepts a missing one, and the calls below the null check rely on a known user.
  json Handle(const std::string& name, const json& body) {
    std::lock_guard lock(mutex);
    if (name == "registration") {
      // A new user starts under the terms in force; raising termsVersion asks everyone again.
      const std::string uuid = NewUuid();
      // The counter is kept in state, so numbering goes on after a restart: the first user gets 1
      // and 2 is stored for the next.
      const int id = state.value("nextUserId", 1);
      state["nextUserId"] = id + 1;
      state["users"][uuid] = {{"userId", id},
                              {"userName", ""},
                              {"points", 0},
                              {"totalLogin", 0},
                              {"lastLogin", ""},
                              {"consecutive", 0},
                              {"terms", settings.value("termsVersion", 1)},
                              {"readNews", json::array()}};
      // Saved before the reply, so the new uuid is written out before the app learns it.
      Save();
      return Reply({{"userId", id}, {"uuid", uuid}, {"userStatus", 1}});
    }
    if (name == "getBaseUrl") return Reply({{"baseUrl", "/content/"}});
    json* user = User(body);
    if (name == "getInfo") {
      const bool maintenance = settings.value("maintenance", false);
      int unread = 0;
      // Counts the news whose id is not in the user's readNews; without a user each item counts.
      // With news 1 and 2 and readNews [1], the result is 1.
      for (auto& n : settings["news"])
        if (!user || std::find((*user)["readNews"].begin(), (*user)["readNews"].end(), json(n.value("id", 0))) ==
                         (*user)["readNews"].end())
          ++unread;
      // termsOfService is 1 while the version the user accepted is at least the one in force. A
      // user who accepted 1 gets 0 once termsVersion is 2, until updateTermsOfService stores the
      // 2. An unknown user gets 0, an empty name and zero points.
      return Reply(
          {{"maintenanceStatus", maintenance ? 1 : 0},
           {"appVersion", settings.value("appVersion", "1.0.0")},
           {"resourceVersion", settings.value("resourceVersion", "1.1.0")},
           {"termsOfService", user && (*user)["terms"].get<int>() >= settings.value("termsVersion", 1) ? 1 : 0},
           {"nowDateTime", Stamp("%Y%m%d%H%M%S")},
           {"userName", user ? (*user)["userName"] : json("")},
           {"totalLogin", user ? (*user)["totalLogin"] : json(0)},
           {"zefraPoint", user ? (*user)["points"] : json(0)},
           {"newArrivalNews", unread},
           {"maintenanceTime", settings.value("maintenanceEnd", "")}});
    }
    if (!user) return Fail(2);  // unknown user
    auto& u = *user;
    if (name == "authentication")
      return Reply({{"userName", u["userName"]},
                    {"gender", 0},
                    {"age", 0},
                    {"userStatus", 1},
                    {"contactId", "Z" + std::to_string(u["userId"].get<int>())},
                    {"inheritanceCode", ""}});
    if (name == "updateTermsOfService") {
      u["terms"] = settings.value("termsVersion", 1);
      Save();
      return Reply(json::object());
    }
    if (name == "putTutorial") {
      // A body without a string userName keeps the present name, and the call still succeeds.
      if (body.contains("userName") && body["userName"].is_string()) u["userName"] = body["userName"];
      Save();
      return Reply(json::object());
    }
    if (name == "consecutiveLogin") return ConsecutiveLogin(u);
    if (name == "putReadNewsUpdate") {
      // Marks all news in the settings as read, whatever the app has shown. Ids already listed are
      // skipped, so repeated calls do not make the list grow.
      for (auto& n : settings["news"])
        if (std::find(u["readNews"].begin(), u["readNews"].end(), json(n.value("id", 0))) == u["readNews"].end())
          u["readNews"].push_back(n.value("id", 0));
      Save();
      return Reply(json::object());
    }
    if (name == "derbyOutline")
      return Reply({{"derbyId", 1},
                    {"derbyStartDate", "20240101"},
                    {"derbyEndDate", "20240331"},
                    {"derbyName", "見本コンテスト（架空）"},
                    {"derbyNotes", "数値はすべて架空です。"},
                    {"derbyStatus", 1}});
    // The caller's own row has a fixed place, rank 3 with 4.1 %, the same as in the page's contest
    // view and in getHoldFund below. The figures fit together: 1,041,000 less a profit of 41,000
    // is 1,000,000, and 41,000 of that is 4.1 %. Change them together.
    if (name == "getRanking")
      return Reply({{"derbyId", 1},
                    {"derbyRecordList",
                     {{{"rank", 1},
                       {"rankBeforeRatio", 0},
                       {"userId", 9001},
                       {"userName", "みどり"},
                       {"rateReturn", 8.2},
                       {"totalAsset", 1082000.0}},
                      {{"rank", 3},
                       {"rankBeforeRatio", 1},
                       {"userId", u["userId"]},
                       {"userName", u["userName"]},
                       {"rateReturn", 4.1},
                       {"totalAsset", 1041000.0}}}},
                    {"nextPage", 0},
                    {"backPage", 0}});
    if (name == "getHoldFund")
      return Reply({{"fundList",
                     {{{"fundId", 1},
                       {"fundSeries", 1},
                       {"evalutionPrice", 1041000.0},
                       {"holdingRatio", 100.0},
                       {"unrealizedProfitLoss", 41000.0}}}},
                    {"totalAssets", 1041000.0},
                    {"previousDayRatio", 1200.0},
                    {"totalProfitLoss", 41000.0},
                    {"rateReturn", 4.1},
                    {"derbyTotalProfitLoss", 41000.0},
                    {"cash", 0.0},
                    {"cashRatio", 0.0},
                    {"basePriceDate", Stamp("%Y%m%d")}});
    return Fail(9);  // a call this stand-in does not serve
  }

  // The day's login: the first call of a calendar day (by the stand-in's clock) counts a login day and
  // adds that day's points of the cycle ("loginBonusPoints" in the settings); the run of consecutive
  // days goes on from a login yesterday and starts again at 1 after a gap, and the cycle repeats.
  json ConsecutiveLogin(json& u) {
    static const json kCycle = {10, 10, 20, 20, 30, 30, 50};
    json cycle = settings.value("loginBonusPoints", kCycle);
    // One wrong entry rejects the whole list in favour of the default. An empty list must not get
    // through, because its length is the divisor of the modulo below.
    bool valid = cycle.is_array() && !cycle.empty();
    for (const auto& points : cycle) valid = valid && points.is_number_integer();
    if (!valid) cycle = kCycle;
    const int length = static_cast<int>(cycle.size());
    const std::string today = Stamp("%Y%m%d");
    int flag = 0;
    // A second call on the same day changes and saves nothing, and answers with flag 0 and the
    // same day of the cycle. The test is for equality, so a clock set back to an earlier date also
    // counts as a new login.
    if (u["lastLogin"] != today) {
      flag = 1;
      // Reads lastLogin, so this must come before it is set to today.
      const int run = u["lastLogin"] == clock.Yesterday() ? u["consecutive"].get<int>() : 0;
      // With 7 days in the cycle, a run of 6 becomes 7, a run of 7 wraps to 1, and a gap (0) also
      // gives 1.
      u["consecutive"] = run % length + 1;
      u["totalLogin"] = u["totalLogin"].get<int>() + 1;
      // Uses the day just stored: day 7 of the default cycle adds kCycle[6], which is 50 points.
      u["points"] = u["points"].get<int>() + cycle[u["consecutive"].get<int>() - 1].get<int>();
      u["lastLogin"] = today;
      Save();
    }
    // A day of the run beyond a shortened cycle shows as the cycle's last day.
    const int day = std::clamp(u["consecutive"].get<int>(), 1, length);
    return Reply({{"getPresent", std::to_string(cycle[day - 1].get<int>()) + "ポイント"},
                  {"consecutiveLogin", day},
                  {"todayLoginFlag", flag},
                  {"consecutiveLoginPointList", cycle}});
  }

  // Old-style calls of the scenes: the header fields and the call's members.
  json Old(json members) {
    // Reads the clock and no other server data, so it works without the lock. The news route calls
    // it with the lock held, so it must not take the mutex itself.
    members["result"] = 1;
    members["code"] = 1;
    members["message"] = "";
    members["current_time"] = Stamp("%Y%m%d%H%M%S");
    members["day_type"] = 0;
    members["master_update"] = 0;
    return members;
  }
};

// The page by the settings' "webview": "ready" (the page), "refuse" (503, as a server that is down
// for a while) or "neverReady" (the page, which never reports itself ready). With "webviewMoved" set
// to an address, the page address sends the browser there instead (302), as a page that moved to
// another host would.
void ServeWebView(const std::string& mode, const std::string& moved, httplib::Response& response) {
  // The redirect is checked first and so wins over any mode.
  if (!moved.empty()) {
    response.set_redirect(moved, 302);
    return;
  }
  if (mode == "refuse") {
    response.status = 503;
    response.set_content("<!doctype html><title>503</title><p>しばらくお待ちください。</p>",
                         "text/html; charset=utf-8");
    return;
  }
  // A mode other than "refuse" and "neverReady", even a misspelt one, serves the ready page.
  response.set_content(WebViewPage(mode != "neverReady"), "text/html; charset=utf-8");
}

const char* const kUsage =
    "usage: zefra-server --data-dir DIR [--port N] [--content-dir DIR]\n"
    "  --data-dir DIR     its certificates, settings.json, state.json and requests.log (made when missing)\n"
    "  --port N           the port on 127.0.0.1, 1 to 65535 (default: a free one)\n"
    "  --content-dir DIR  the files served under /content/ (default: DIR/content)\n"
    "  --help             show this text\n";

// A wrong command line: the reason as the first line of standard output (where ./run reads the
// server's first line), the usage on standard error.
int Refuse(const std::string& why) {
  // endl flushes, so a script waiting for the first line gets it at once.
  std::cout << "error: " << why << std::endl;
  std::cerr << kUsage;
  // Exit code 2 stands for a wrong command line or clock setting, 1 for certificates or a port
  // that could not be had.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Server s;
  // 0 means no port was given; the option accepts 1 and up, so the two cannot be confused.
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a != "--port" && a != "--data-dir" && a != "--content-dir") return Refuse("unknown option '" + a + "'");
    if (i + 1 >= argc) return Refuse(a + " needs a value");
    const std::string value = argv[++i];
    if (a == "--port") {
      // from_chars stops at the first character that is not part of the number, so the comparison
      // of end refuses "80x"; a number too large for int is reported through ec.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535)
        return Refuse("--port wants a number from 1 to 65535, not '" + value + "'");
    } else if (value.empty()) {
      return Refuse(a + " needs a folder name");
    } else if (a == "--data-dir") {
      s.dataDir = value;
    } else {
      s.contentDir = value;
    }
  }
  if (s.dataDir.empty()) return Refuse("--data-dir is required");
  fs::create_directories(s.dataDir);
  // Filled in after the loop, because --data-dir may follow the other options.
  if (s.contentDir.empty()) s.contentDir = s.dataDir / "content";
  fs::create_directories(s.contentDir);
  std::string error;
  // Must come before the SSL server is built, which loads these files.
  if (!EnsureCertificates(s.dataDir.string(), error)) {
    std::cout << "error: " << error << std::endl;
    return 1;
  }
  const json defaults = {
      {"maintenance", false},
      {"maintenanceEnd", ""},
      {"appVersion", "1.0.0"},
      {"resourceVersion", "1.1.0"},
      {"termsVersion", 1},
      {"news", {{{"id", 1}, {"date", "2024.01.01"}, {"text", "アプリをご利用いただきありがとうございます。"}}}}};
  // Written out on the first run so that there is a file to edit. An existing file is not merged
  // with the defaults: it replaces them whole, which is why the handlers give their own fallback
  // for the keys they read.
  if (!fs::exists(s.dataDir / "settings.json")) WriteJsonAtomically(s.dataDir / "settings.json", defaults);
  s.settings = ReadJson(s.dataDir / "settings.json", defaults);
  // state.json itself first appears with the first Save, such as a registration.
  s.state = ReadJson(s.dataDir / "state.json", json{{"nextUserId", 1}, {"users", json::object()}});
  if (!Clock::FromSettings(s.settings, s.clock, error)) {
    std::cout << "error: settings.json: " << error << std::endl;
    return 2;
  }

  httplib::SSLServer server((s.dataDir / "server.pem").c_str(), (s.dataDir / "server-key.pem").c_str());
  auto api = [&s](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    // An empty body, as a GET sends, is read as an empty object. One that does not parse is passed
    // on as null, in which User finds nobody, so calls that need a user answer with code 2.
    json body = json::parse(request.body.empty() ? "{}" : request.body, nullptr, false);
    response.set_content(s.Handle(name, body.is_discarded() ? json() : body).dump(), "application/json");
  };
  // The old-style calls first: the first route that matches answers, and the pattern below
  // matches them too.
  for (const char* name : {"/api/UserEntry", "/api/SaveUserInfo", "/api/UserChange", "/api/LoginBonusReceive"})
    server.Post(name, [&s](const httplib::Request&, httplib::Response& response) {
      response.set_content(s.Old(json::object()).dump(), "application/json");
    });
  server.Post(R"(/api/(\w+))", api);
  // The one call of this group that is also answered to a GET.
  server.Get(R"(/api/(getBaseUrl))", api);
  server.Get(R"(/api/GetNewsInfo/(\d+))", [&s](const httplib::Request&, httplib::Response& response) {
    // Indexing a non-const json adds a null entry when "news" is missing, so even this listing can
    // write and needs the lock. A null gives no rows.
    std::lock_guard lock(s.mutex);
    json rows = json::array();
    for (auto& n : s.settings["news"])
      rows.push_back({{"news_id", n.value("id", 0)},
                      {"news_category", 0},
                      {"news_text", n.value("text", "")},
                      {"news_start_date", n.value("date", "")},
                      {"news_url", ""},
                      {"param", "1"},
                      {"read_flag", 0}});
    response.set_content(s.Old({{"news_num", rows.size()}, {"news_data", rows}}).dump(), "application/json");
  });
  server.Get(R"(/api/GetLoginBonusInfo/(\d+))", [&s](const httplib::Request&, httplib::Response& response) {
    response.set_content(s.Old({{"login_bonus_id", 0}, {"login_bonus_type", 0}}).dump(), "application/json");
  });
  server.Get(R"(/webview/.*)", [&s](const httplib::Request&, httplib::Response& response) {
    ServeWebView(s.settings.value("webview", std::string("ready")), s.settings.value("webviewMoved", std::string()),
                 response);
  });
  // A file of the content folder, or a 404 for a path that is not one (or leaves the folder).
  server::ContentTransfers transfers(s.settings, s.dataDir / "requests.log");
  // ContentFile's empty path for a refused request goes straight to Serve, which answers 404. The
  // relative path goes along too, as the log and the package test use it.
  auto serveFile = [&s, &transfers](const std::string& relative, const char* type, httplib::Response& response) {
    transfers.Serve(server::ContentFile(s.settings, s.contentDir, relative), relative, type, response);
  };
  server.Get(R"(/content/(.+))", [serveFile](const httplib::Request& request, httplib::Response& response) {
    // The group takes in slashes, so "/content/Android/manifest.bytes" passes on
    // "Android/manifest.bytes".
    serveFile(request.matches[1], "application/octet-stream", response);
  });
  // The home's banner pictures, under the resource base.
  server.Get(R"(/(HomeAdBanner/\d+\.png))", [serveFile](const httplib::Request& request, httplib::Response& response) {
    // The group includes the folder name, so the picture is read from HomeAdBanner in the content
    // folder.
    serveFile(request.matches[1], "image/png", response);
  });

  // Brings both calls to one form: bind_to_port tells success as a bool, while bind_to_any_port
  // returns the port it chose, or a negative number on failure.
  const int bound =
      port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
  if (bound <= 0) {
    std::cout << "error: cannot listen on 127.0.0.1" << (port > 0 ? ":" + std::to_string(port) : "") << std::endl;
    return 1;
  }
  // Printed after the bind, when a port chosen by the system is known, and before the next call,
  // which blocks until the server stops.
  std::cout << "listening https://127.0.0.1:" << bound << " ca=" << (s.dataDir / "ca.pem").string() << std::endl;
  server.listen_after_bind();
  return 0;
}
