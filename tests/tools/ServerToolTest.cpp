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

#include "app/frame/cSystem.h"
#include "app/storage/cDatabaseManager.h"
#include "base/Hmac.h"
#include "base/Files.h"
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
    EXPECT_EQ(server.Call("consecutiveLogin", {{"uuid", uuid}, {"requestDate", ""}})["resultData"]["todayLoginFlag"], 0);
    EXPECT_EQ(server.Call("updateTermsOfService", {{"uuid", uuid}, {"termsOfService", 1}, {"requestDate", ""}})["resultCode"], 0);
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
    for (const char* path : {"/content/../beside.txt", "/content/%2e%2e/beside.txt", "/content/Android/../../beside.txt",
                             "/content/..%2fbeside.txt", "/content//etc/passwd", "/content/%2fetc%2fpasswd",
                             "/content/Android/missing"})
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

}  // namespace
