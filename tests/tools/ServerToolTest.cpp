// zefra-server end to end: the real program on a free port, its main calls over HTTPS, what it keeps
// across a restart, its content folder's confinement and its settings file. The content it serves is
// packed by zefra-pack from the built assets, the app's catalogue "manifest.bytes" included.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/story/cStoryScript.h"
#include "base/Files.h"
#include "base/Hmac.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Template.h"
#include "support/TestHost.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kBin = fs::read_symlink("/proc/self/exe").parent_path();

// One run of zefra-server; stopped (by its own process id) when it goes.
struct ServerProcess {
  ServerProcess(const fs::path& data, const fs::path& content) {
    // Everything the child needs is made before the fork: between fork and exec it only calls exec.
    const std::string tool = (kBin / "zefra-server").string(), dataArg = data.string(), contentArg = content.string();
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(tool.c_str(), tool.c_str(), "--data-dir", dataArg.c_str(), "--content-dir", contentArg.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    // The first line names the address and the authority; it comes once the port is bound.
    FILE* stream = fdopen(out[0], "r");
    char line[512] = {};
    if (stream && std::fgets(line, sizeof line, stream)) first = line;
    if (stream) std::fclose(stream);
    const auto at = first.find("https://127.0.0.1:");
    const auto ca = first.find(" ca=");
    if (first.rfind("listening ", 0) != 0 || at == std::string::npos || ca == std::string::npos) return;
    port = std::stoi(first.substr(at + 18, ca - at - 18));
    caFile = first.substr(ca + 4);
    while (!caFile.empty() && (caFile.back() == '\n' || caFile.back() == '\r')) caFile.pop_back();
  }
  ~ServerProcess() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  std::unique_ptr<httplib::SSLClient> Client() const {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(caFile.c_str());
    client->enable_server_certificate_verification(true);
    return client;
  }
  // The reply body of a new-style call as JSON (null when the call failed).
  json Call(const std::string& name, const json& body) const {
    auto reply = Client()->Post("/api/" + name, body.dump(), "application/json");
    if (!reply || reply->status != 200) return nullptr;
    return json::parse(reply->body, nullptr, false);
  }
  int Status(const std::string& path) const {
    auto reply = Client()->Get(path);
    return reply ? reply->status : -1;
  }
  pid_t pid = -1;
  int port = 0;
  std::string first, caFile;
};

struct ServerTool : ::testing::Test {
  ServerTool() {
    host.Start();
    cSystem::LoadGlobalSetting();  // the catalogue's cipher key and vector
    root = fs::path(host.dataDirectory()) / "server-tool";
    data = root / "data";
    content = root / "content";
    fs::create_directories(root);
    std::ofstream(root / "catalogue.yaml") << R"(platform: Android
version: 3
packages:
  - name: texture/ui
    folders: [Texture/UI]
    scenes: [Home, Main]
  - name: texture/tips
    folders: [Texture/Tips]
)";
    const std::string command = (kBin / "zefra-pack").string() + " --catalogue " + (root / "catalogue.yaml").string() +
                                " --assets " + std::string(ZEFRA_SOURCE_DIR) + "/assets --assets " +
                                ZEFRA_GENERATED_ASSETS + " --out " + (content / "Android").string() +
                                " --app-catalogue " + (content / "Android/manifest.bytes").string() + " > " +
                                (root / "pack.txt").string() + " 2>&1";
    packed = std::system(command.c_str()) == 0;
  }
  test::TestHost host;
  fs::path root, data, content;
  bool packed = false;
};

TEST_F(ServerTool, ServesTheCallsKeepsUsersAcrossARestartAndConfinesItsContent) {
  ASSERT_TRUE(packed) << base::ReadTextFile((root / "pack.txt").string()).value();
  std::string uuid;
  {
    ServerProcess server(data, content);
    ASSERT_GT(server.port, 0) << server.first;
    // Registration, then one login day with its points; a second login the same day adds nothing.
    json registered = server.Call("registration", {{"requestDate", ""}});
    ASSERT_EQ(registered["resultCode"], 0) << registered;
    uuid = registered["resultData"]["uuid"];
    EXPECT_EQ(registered["resultData"]["userId"], 1);
    json login = server.Call("consecutiveLogin", {{"uuid", uuid}, {"requestDate", ""}});
    EXPECT_EQ(login["resultData"]["todayLoginFlag"], 1);
    EXPECT_EQ(server.Call("consecutiveLogin", {{"uuid", uuid}, {"requestDate", ""}})["resultData"]["todayLoginFlag"],
              0);
    EXPECT_EQ(
        server.Call("updateTermsOfService", {{"uuid", uuid}, {"termsOfService", 1}, {"requestDate", ""}})["resultCode"],
        0);
    EXPECT_EQ(server.Call("authentication", {{"uuid", "nobody"}, {"requestDate", ""}})["resultCode"], 2);
    json info = server.Call("getInfo", {{"uuid", uuid}, {"requestDate", ""}})["resultData"];
    EXPECT_EQ(info["zefraPoint"], 10);
    EXPECT_EQ(info["totalLogin"], 1);
    EXPECT_EQ(info["termsOfService"], 1);
    EXPECT_EQ(info["maintenanceStatus"], 0);

    // The catalogue is zefra-pack's, readable by the app, and matches the package it serves.
    auto manifest = server.Client()->Get("/content/Android/manifest.bytes");
    ASSERT_TRUE(manifest && manifest->status == 200);
    std::string error;
    const std::vector<std::uint8_t> bytes(manifest->body.begin(), manifest->body.end());
    auto record = cDatabaseManager::ReadCatalogue(bytes, error);
    ASSERT_TRUE(record.has_value()) << error;
    auto catalogue = std::any_cast<std::shared_ptr<cContentPackageManifestInfo>>(record);
    EXPECT_EQ(catalogue->Version, 3u);
    ASSERT_EQ(catalogue->Data->size(), 2u);
    const auto& ui = *(*catalogue->Data)[0];
    EXPECT_EQ(*ui.FileName, "texture/ui");
    auto package = server.Client()->Get("/content/Android/texture/ui");
    ASSERT_TRUE(package && package->status == 200);
    const std::vector<std::uint8_t> packageBytes(package->body.begin(), package->body.end());
    EXPECT_EQ(ui.CRC, base::Crc32(packageBytes));
    EXPECT_EQ(ui.FileSize, static_cast<std::int64_t>(packageBytes.size()));
    ASSERT_EQ(catalogue->SceneInfo->size(), 1u);
    EXPECT_TRUE((*catalogue->SceneInfo)[0]->IsContain("Main"));

    // Nothing outside the content folder is served, however the path is written.
    ASSERT_TRUE(fs::exists(data / "state.json"));
    std::ofstream(root / "beside.txt") << "outside";
    for (const char* path :
         {"/content/../beside.txt", "/content/%2e%2e/beside.txt", "/content/Android/../../beside.txt",
          "/content/..%2fbeside.txt", "/content//etc/passwd", "/content/%2fetc%2fpasswd", "/content/Android/missing"})
      EXPECT_EQ(server.Status(path), 404) << path;
  }

  // The settings file is read at start: maintenance, the newest app version and new terms.
  json settings = json::parse(base::ReadTextFile((data / "settings.json").string()).value());
  settings["maintenance"] = true;
  settings["maintenanceEnd"] = "2024/01/01 12:00";
  settings["appVersion"] = "2.0.0";
  settings["termsVersion"] = 2;
  std::ofstream(data / "settings.json", std::ios::trunc) << settings.dump();

  ServerProcess again(data, content);
  ASSERT_GT(again.port, 0) << again.first;
  json info = again.Call("getInfo", {{"uuid", uuid}, {"requestDate", ""}})["resultData"];
  EXPECT_EQ(info["zefraPoint"], 10);  // kept across the restart
  EXPECT_EQ(info["totalLogin"], 1);
  EXPECT_EQ(info["maintenanceStatus"], 1);
  EXPECT_EQ(info["maintenanceTime"], "2024/01/01 12:00");
  EXPECT_EQ(info["appVersion"], "2.0.0");
  EXPECT_EQ(info["termsOfService"], 0);  // agreed to the old terms only
  EXPECT_EQ(again.Call("consecutiveLogin", {{"uuid", uuid}, {"requestDate", ""}})["resultData"]["todayLoginFlag"], 0);
  EXPECT_EQ(again.Call("registration", {{"requestDate", ""}})["resultData"]["userId"], 2);  // ids go on
}

// The next resource version from its own folder, a package transfer cut once, throttled slices that
// still add up to the whole file, and the log of every content transfer.
TEST_F(ServerTool, ServesTheNextCatalogueCutsOneTransferOnceAndLogsThem) {
  ASSERT_TRUE(packed) << base::ReadTextFile((root / "pack.txt").string()).value();
  const std::string next = (kBin / "zefra-pack").string() + " --catalogue " + (root / "catalogue.yaml").string() +
                           " --assets " + std::string(ZEFRA_SOURCE_DIR) + "/assets --assets " + ZEFRA_GENERATED_ASSETS +
                           " --out " + (content / "next/Android").string() + " --app-catalogue " +
                           (content / "next/Android/manifest.bytes").string() + " --revise texture/tips > " +
                           (root / "pack.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(next.c_str()), 0) << base::ReadTextFile((root / "pack.txt").string()).value();
  const auto tips = base::ReadFile((content / "next/Android/texture/tips").string()).value();
  ASSERT_GT(tips.size(), 200u);
  auto start = [&](json changes) {
    fs::create_directories(data);
    auto text = base::ReadTextFile((data / "settings.json").string());
    json settings = json::parse(text ? *text : std::string("{}"), nullptr, false);
    if (!settings.is_object()) settings = json::object();
    settings.update(changes);
    std::ofstream(data / "settings.json", std::ios::trunc) << settings.dump();
    fs::remove(data / "requests.log");
    return std::make_unique<ServerProcess>(data, content);
  };

  {
    // A quarter of a second for the whole file, in slices of a twentieth of its size.
    auto server = start({{"catalogue", "next"},
                         {"dropAfterBytes", 100},
                         {"bytesPerSecond", static_cast<std::int64_t>(tips.size()) * 4}});
    ASSERT_GT(server->port, 0) << server->first;
    auto manifest = server->Client()->Get("/content/Android/manifest.bytes");
    ASSERT_TRUE(manifest && manifest->status == 200);
    std::string error;
    auto record =
        cDatabaseManager::ReadCatalogue(std::vector<std::uint8_t>(manifest->body.begin(), manifest->body.end()), error);
    ASSERT_TRUE(record.has_value()) << error;
    EXPECT_EQ(std::any_cast<std::shared_ptr<cContentPackageManifestInfo>>(record)->Version, 4u);
    // The catalogue is never cut; the first package is, once; the banners stay at the content root.
    auto cut = server->Client()->Get("/content/Android/texture/tips");
    EXPECT_TRUE(!cut || cut->body.size() < tips.size());
    auto whole = server->Client()->Get("/content/Android/texture/tips");
    ASSERT_TRUE(whole && whole->status == 200);
    EXPECT_EQ(std::vector<std::uint8_t>(whole->body.begin(), whole->body.end()), tips);
    EXPECT_EQ(server->Status("/content/Android/texture/ui"), 200);
    // A transfer's line is written as the server ends it, which can be just after the client has
    // the last byte.
    auto logged = [&] {
      std::ifstream in(data / "requests.log");
      return std::count(std::istreambuf_iterator<char>(in), {}, '\n');
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (logged() < 4 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One line a transfer, as each ends (the order of two that end together is open).
  auto sizeOf = [&](const char* file) { return std::to_string(fs::file_size(content / "next/Android" / file)); };
  auto whole = [&](const char* file) {
    return std::string("Android/") + file + " " + sizeOf(file) + "/" + sizeOf(file) + " complete";
  };
  std::vector<std::string> logged;
  auto text = base::ReadTextFile((data / "requests.log").string());
  std::istringstream log(text ? *text : std::string());
  for (std::string line; std::getline(log, line);) logged.push_back(line);
  std::sort(logged.begin(), logged.end());
  std::vector<std::string> expected{whole("manifest.bytes"),
                                    "Android/texture/tips 100/" + sizeOf("texture/tips") + " cut",
                                    whole("texture/tips"), whole("texture/ui")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(logged, expected);

  // A catalogue setting that is not a plain folder name serves nothing of the platform folder.
  for (const char* bad : {"..", "../content", "/tmp", "next/Android"}) {
    auto server = start({{"catalogue", bad}, {"dropAfterBytes", 0}, {"bytesPerSecond", 0}});
    ASSERT_GT(server->port, 0) << server->first;
    EXPECT_EQ(server->Status("/content/Android/manifest.bytes"), 404) << bad;
  }
}

// The settings that journeys use: a clock moved by days or started at a fixed time, the points of
// the login cycle, and pages that fail.
TEST(ServerToolSettings, ItsClockSetsTheLoginDaysAndThePagesCanFail) {
  const fs::path root = fs::temp_directory_path() / ("server-clock-" + std::to_string(getpid()));
  const fs::path data = root / "data", content = root / "content";
  fs::create_directories(data);
  fs::create_directories(content);
  auto settings = [&data](const json& values) {
    std::ofstream(data / "settings.json", std::ios::trunc) << values.dump();
  };
  std::string uuid;
  // A day's login as the server tells it: the day of the run and the user's points.
  auto login = [&uuid](const ServerProcess& server) {
    json reply = server.Call("consecutiveLogin", {{"uuid", uuid}, {"requestDate", ""}})["resultData"];
    json info = server.Call("getInfo", {{"uuid", uuid}, {"requestDate", ""}})["resultData"];
    return std::make_tuple(reply["consecutiveLogin"].get<int>(), reply["getPresent"].get<std::string>(),
                           info["zefraPoint"].get<int>(), info["nowDateTime"].get<std::string>().substr(0, 8));
  };
  const json points = {10, 25, 40};
  settings({{"clockStart", "20270315120000"}, {"loginBonusPoints", points}});
  {
    ServerProcess server(data, content);
    ASSERT_GT(server.port, 0) << server.first;
    uuid = server.Call("registration", {{"requestDate", ""}})["resultData"]["uuid"];
    EXPECT_EQ(login(server), std::make_tuple(1, std::string("10ポイント"), 10, std::string("20270315")));
    EXPECT_EQ(server.Call("consecutiveLogin",
                          {{"uuid", uuid}, {"requestDate", ""}})["resultData"]["consecutiveLoginPointList"],
              points);
  }
  // The next day goes on with the run; after a day without a login it starts again.
  settings({{"clockStart", "20270315120000"}, {"clockOffsetDays", 1}, {"loginBonusPoints", points}});
  {
    ServerProcess server(data, content);
    EXPECT_EQ(login(server), std::make_tuple(2, std::string("25ポイント"), 35, std::string("20270316")));
  }
  settings({{"clockStart", "20270318080000"}, {"loginBonusPoints", points}});
  {
    ServerProcess server(data, content);
    EXPECT_EQ(login(server), std::make_tuple(1, std::string("10ポイント"), 45, std::string("20270318")));
  }
  // A clock that is no time at all stops the server at its start.
  for (const json& wrong : {json("20270230120000"), json("2027-03-15"), json(20270315120000)}) {
    settings({{"clockStart", wrong}});
    ServerProcess server(data, content);
    EXPECT_EQ(server.port, 0) << wrong;
    EXPECT_EQ(server.first.rfind("error: settings.json: clockStart", 0), 0u) << server.first;
  }
  // The page: ready, refused, or never ready.
  for (const auto& [mode, status, marked] :
       {std::make_tuple("ready", 200, false), std::make_tuple("refuse", 503, false),
        std::make_tuple("neverReady", 200, true)}) {
    settings({{"webview", mode}});
    ServerProcess server(data, content);
    auto page = server.Client()->Get("/webview/");
    ASSERT_TRUE(page) << mode;
    EXPECT_EQ(page->status, status) << mode;
    EXPECT_EQ(page->body.find("data-ready=\"never\"") != std::string::npos, marked) << mode;
  }
  // A page moved to another host: its address sends the browser there, whatever the page's mode.
  settings({{"webview", "refuse"}, {"webviewMoved", "https://127.0.0.1:9/webview/"}});
  {
    ServerProcess server(data, content);
    auto page = server.Client()->Get("/webview/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 302);
    EXPECT_EQ(page->get_header_value("Location"), "https://127.0.0.1:9/webview/");
  }
  fs::remove_all(root);
}

// What one command line made of zefra-server: its exit status, and what it wrote before it ended
// or before it announced that it listens (then it is stopped, and `listened` is set).
struct CommandLineRun {
  int status = -1;
  bool listened = false;
  std::string out, err;
};

CommandLineRun RunServer(const std::vector<std::string>& arguments) {
  CommandLineRun run;
  const std::string tool = (kBin / "zefra-server").string();
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(n));
    if (run.out.find("listening ") != std::string::npos) {
      run.listened = true;
      kill(pid, SIGTERM);
      break;
    }
  }
  close(out[0]);
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// --help answers with the usage; a wrong command line is refused with its reason (the first line
// of standard output, which ./run shows) and the usage, and the server never starts.
TEST(ServerToolOptions, HelpAnswersAndAWrongCommandLineIsRefused) {
  const fs::path data = fs::temp_directory_path() / ("server-options-" + std::to_string(getpid()));
  const std::string dir = data.string();
  const CommandLineRun help = RunServer({"--help"});
  EXPECT_EQ(help.status, 0) << help.out << help.err;
  EXPECT_NE(help.out.find("usage: zefra-server --data-dir DIR"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--content-dir"), std::string::npos) << help.out;

  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{}, "error: --data-dir is required"},
      {{"--data-dir", dir, "--prot", "9000"}, "error: unknown option '--prot'"},
      {{"--data-dir", dir, "--port"}, "error: --port needs a value"},
      {{"--data-dir", dir, "--port", "80x"}, "error: --port wants a number from 1 to 65535, not '80x'"},
      {{"--data-dir", dir, "--port", "70000"}, "error: --port wants a number from 1 to 65535, not '70000'"},
      {{"--data-dir", ""}, "error: --data-dir needs a folder name"},
      {{"--data-dir", dir, "--content-dir", ""}, "error: --content-dir needs a folder name"},
  };
  for (const auto& [arguments, reason] : wrong) {
    std::string line;
    for (const auto& a : arguments) line += " " + a;
    const CommandLineRun run = RunServer(arguments);
    EXPECT_FALSE(run.listened) << line;
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), reason) << line;
    EXPECT_NE(run.err.find("usage: zefra-server"), std::string::npos) << line << ": " << run.err;
  }
  fs::remove_all(data);
}

}  // namespace

// Takes what the content-package manager delivers to it.
class cDeliveryRecorder : public cBehaviourEx {
  ZEFRA_OBJECT(cDeliveryRecorder)
 public:
  bool done = false;
  std::shared_ptr<engine::Asset> asset;
  std::string error;
  bool Notify(engine::Ref<cBehaviourEx> subject) override {
    for (const auto& message : subject->SubjectData().m_pData) {
      if (message.Command == Library::Common::qbzDefine::eSendType::GetContentPackage) {
        if (const auto* held = message.Get<std::shared_ptr<engine::Asset>>(0)) asset = *held;
        done = true;
      } else if (message.Command == Library::Common::qbzDefine::eSendType::ConnectError) {
        if (const auto* text = message.Get<std::string>(0)) error = *text;
        done = true;
      }
    }
    return cBehaviourEx::Notify(subject);
  }
};

ZEFRA_TYPE(cDeliveryRecorder, cBehaviourEx) {}

namespace {

// Package names written out in the app's code (not in its comments) and in its scene data.
std::set<std::string> PackageNamesInSources() {
  static const std::regex literal(
      R"re("((?:scene|story|model|common|chara|sound|texture)/[a-z0-9_]+(?:/[a-z0-9_]+)*)")re");
  static const std::regex field(R"re(ContentPackage(?:Name)?:\s*"?([a-z0-9_/]+)"?)re");
  std::set<std::string> names;
  auto scan = [&](const fs::path& folder, const std::regex& pattern, std::initializer_list<const char*> extensions) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string extension = entry.path().extension().string();
      if (std::none_of(extensions.begin(), extensions.end(), [&](const char* e) { return extension == e; })) continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        const auto code = line.substr(0, line.find("//"));
        // The label table of the scene-package names lists every name a build may carry, not
        // what this app asks for.
        if (code.find("{cContentPackageNameEnum::") != std::string::npos) continue;
        for (std::sregex_iterator it(code.begin(), code.end(), pattern), end; it != end; ++it) names.insert((*it)[1]);
      }
    }
  };
  scan(fs::path(ZEFRA_SOURCE_DIR) / "src/app", literal, {".cpp", ".h"});
  scan(fs::path(ZEFRA_SOURCE_DIR) / "assets", field, {".yaml"});
  return names;
}

// The built content (<build>/content) through the stand-in server, fetched and loaded the way the
// app's content update and loads do: every package that the app asks for is in the catalogue, and
// holds the asset of the type asked of it.
TEST_F(ServerTool, ServesTheBuiltContentThatTheAppLoads) {
  const fs::path built = kBin.parent_path() / "content";
  ASSERT_TRUE(fs::exists(built / "Android/manifest.bytes")) << built;
  ServerProcess server(data, built);
  ASSERT_GT(server.port, 0) << server.first;
  host.runtime().platform().device.extraCaFile = server.caFile;
  // The home's banners lie under the resource base.
  for (const char* id : {"1", "2", "3"}) {
    auto banner = server.Client()->Get(std::string("/HomeAdBanner/") + id + ".png");
    ASSERT_TRUE(banner && banner->status == 200) << id;
    EXPECT_EQ(banner->body.substr(1, 3), "PNG");
  }

  // As the title does: the resource base from getBaseUrl, then the catalogue under it.
  json base = server.Call("getBaseUrl", json::object());
  ASSERT_EQ(base["resultCode"], 0) << base;
  cSystem::m_UrlResource =
      "https://127.0.0.1:" + std::to_string(server.port) + base["resultData"]["baseUrl"].get<std::string>();
  auto manifest = server.Client()->Get("/content/Android/manifest.bytes");
  ASSERT_TRUE(manifest && manifest->status == 200);
  std::string error;
  const std::vector<std::uint8_t> bytes(manifest->body.begin(), manifest->body.end());
  auto record = cDatabaseManager::ReadCatalogue(bytes, error);
  ASSERT_TRUE(record.has_value()) << error;
  auto database = cDatabaseManager::Instance();
  database->SetContentPackageInfo(std::any_cast<std::shared_ptr<cContentPackageManifestInfo>>(record));
  cSystem::DatabaseMgr = database;
  cThreadManager::Instance();
  cConnectionManager::Instance();
  auto manager = cContentPackageManager::Instance();

  struct Wanted {
    std::string package, asset;
    const engine::TypeInfo* type;
  };
  const auto& templ = engine::Template::StaticType();
  std::vector<Wanted> wanted{
      {"model/nuvia_model_001", "Nuvia_Model_001", &templ},  // the home's model, as the transition pools it
      {"model/nuvia_model_001", "Model/Nuvia_Model", &templ},
      {"model/nuvia_model_001", "Model/Nuvia_Animator", &engine::AnimatorController::StaticType()},
  };
  for (int n = 3; n <= 9; ++n) wanted.push_back({"scene/s_l_init", "se" + std::to_string(n), &templ});
  for (int n : {1, 2, 10, 11}) wanted.push_back({"story/se/se" + std::to_string(n), "se" + std::to_string(n), &templ});
  // The characters, backgrounds and sound effects of the shipped talks.
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZEFRA_SOURCE_DIR) / "assets/Story")) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      for (std::size_t at = 0, next; at <= line.size(); at = next + 1) {
        next = std::min(line.find(',', at), line.size());
        fields.push_back(line.substr(at, next - at));
      }
      if (fields.size() >= 3 && fields[0] == "キャラ設定")
        wanted.push_back({"story/chara/" + fields[2], cStoryScript::CharaAssetPath(fields[2]), &templ});
      if (fields.size() >= 3 && fields[0] == "背景設定")
        wanted.push_back({"story/bg/" + fields[2], cStoryScript::BackgroundAssetPath(fields[2]), &templ});
      if (fields.size() >= 2 && fields[0] == "SE再生" && !fields[1].empty()) {
        const std::string& se = fields[1];
        const bool shared = se.size() == 3 && se >= "se3" && se <= "se9";
        wanted.push_back({shared ? "scene/s_l_init" : "story/se/" + se, se, &templ});
      }
    }
  }

  std::set<std::string> catalogued;
  for (const auto& w : wanted) catalogued.insert(w.package);
  for (const auto& name : PackageNamesInSources())
    EXPECT_TRUE(database->GetContentPackageInfo(name)) << "the app names the package " << name;
  auto preload = database->GetDefaultReadContentPackageInfo("Main");
  ASSERT_TRUE(preload && !preload->empty());
  EXPECT_EQ(*(*preload)[0]->FileName, "scene/s_l_init");

  std::vector<engine::Ref<cDeliveryRecorder>> recorders;
  for (const auto& w : wanted) {
    auto entry = database->GetContentPackageInfo(w.package);
    ASSERT_TRUE(entry) << w.package << " is not in the catalogue";
    recorders.push_back(engine::SceneObject::Create(w.asset)->AddComponent<cDeliveryRecorder>());
    manager->RequestLoad(recorders.back(), w.package, w.asset, entry->Hash.ToHash(), entry->CRC, *w.type, false, false,
                         -1, false);
  }
  host.RunUntilInRealTime(
      [&] { return std::all_of(recorders.begin(), recorders.end(), [](auto& r) { return r->done; }); }, 60);
  // A failed transfer holds the queue (until a retry nobody makes here): name it first.
  for (std::size_t i = 0; i < wanted.size(); ++i)
    EXPECT_TRUE(recorders[i]->error.empty()) << wanted[i].package << ": " << recorders[i]->error;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto& w = wanted[i];
    const auto& r = recorders[i];
    ASSERT_TRUE(r->done) << w.package << " " << w.asset << " never came";
    ASSERT_TRUE(r->asset && &r->asset->Type() == w.type) << w.package << " holds no " << w.asset << " " << r->error;
    // A sound is a template whose source has its clip, out of the same package.
    if (w.asset.starts_with("se")) {
      auto copy = engine::SceneObject::Instantiate(*std::static_pointer_cast<engine::Template>(r->asset));
      auto source = copy ? copy->GetComponent<engine::AudioSource>() : nullptr;
      EXPECT_TRUE(source && source->clip) << w.package << " " << w.asset << " plays nothing";
    }
  }
  for (const auto& name : catalogued) manager->Release(name, true);
  cSystem::DatabaseMgr = {};
}

}  // namespace
