// The title scene on the real scene file, against a loopback HTTPS server that answers its calls:
// the login roads, the getInfo decision, the content check, the data repair and the transfer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cSceneTitle.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "support/PageFlags.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

namespace fs = std::filesystem;
using engine::Ref;
using nlohmann::json;

namespace {

// Stand-ins for the scenes the title leads to, so that a change to them is accepted.
std::string Assets() {
  const auto folder = fs::temp_directory_path() / ("zefra-title-" + std::to_string(::getpid()));
  fs::create_directories(folder / "Scenes");
  for (const char* name : {"Home", "Maintenance"})
    std::ofstream(folder / "Scenes" / (std::string(name) + ".yaml")) << "objects: [{name: " << name << "Marker}]\n";
  return folder.string();
}

json Reply(json data) { return json{{"resultData", std::move(data)}, {"resultCode", 0}}; }

json Info(json overrides = json::object()) {
  json data = {{"maintenanceStatus", 0},
               {"appVersion", "1.0.0"},
               {"resourceVersion", "1.0.0"},
               {"termsOfService", 1},
               {"nowDateTime", "20240101090000"},
               {"userName", ""},
               {"totalLogin", 3},
               {"zefraPoint", 120},
               {"newArrivalNews", 2},
               {"maintenanceTime", ""},
               {"responseDate", "20240101090000"}};
  data.update(overrides);
  return Reply(data);
}

std::string TextOf(const Ref<engine::SceneObject>& part) {
  if (!part) return "<none>";
  const auto texts = part->GetComponentsInChildren<engine::Text>(true);
  return texts.empty() ? std::string("<none>") : texts.front()->text;
}

struct Title : ::testing::Test {
  Title() : server(authority.Issue({"127.0.0.1", "localhost"})) {
    const auto route = [this](const std::string& name) {
      server.Route("/api/" + name, [this, name](const test::TestRequest& request) {
        std::unique_lock lock(mutex);
        calls.push_back(name);
        bodies.push_back(request.body.empty() ? json() : json::parse(request.body, nullptr, false));
        released.wait(lock, [&] { return !held.count(name); });
        if (unavailable.count(name)) return test::TestReply{503, "text/plain", "unavailable"};
        const json& reply = replies.contains(name) ? replies[name] : Reply(json::object());
        return test::TestReply{200, "application/json", reply.dump()};
      });
    };
    for (const char* name : {"getInfo", "registration", "authentication", "getBaseUrl", "updateTermsOfService",
                             "UserEntry", "SaveUserInfo", "UserChange", "GetNewsInfo/1"})
      route(name);
    replies["getInfo"] = Info();
    replies["registration"] =
        Reply({{"userId", 1}, {"uuid", "u-new"}, {"userStatus", 1}, {"responseDate", "20240101090000"}});
    replies["authentication"] = Reply({{"userName", "ゆうき"},
                                       {"gender", 0},
                                       {"age", 0},
                                       {"userStatus", 1},
                                       {"contactId", "Z1"},
                                       {"inheritanceCode", ""},
                                       {"responseDate", "20240101090000"}});
    replies["getBaseUrl"] = Reply({{"baseUrl", "/content/"}, {"responseDate", "20240101090000"}});
    for (const char* old : {"UserEntry", "SaveUserInfo", "UserChange"})
      replies[old] = json{{"result", 1}, {"code", 1}, {"message", ""}, {"current_time", "20240101090000"}};
    replies["GetNewsInfo/1"] = json{{"result", 1},
                                    {"code", 1},
                                    {"news_num", 2},
                                    {"news_data",
                                     {{{"news_id", 1},
                                       {"news_text", "古いお知らせ"},
                                       {"news_start_date", "2019/01/02"},
                                       {"news_url", "a"},
                                       {"param", "0"}},
                                      {{"news_id", 2},
                                       {"news_text", "新しいお知らせ"},
                                       {"news_start_date", "2019/01/10"},
                                       {"news_url", "b"},
                                       {"param", "1"}}}}};
    EXPECT_TRUE(server.Start());
    const std::string ca = host.dataDirectory() + "/ca.pem";
    authority.WritePem(ca);
    host.runtime().platform().device.extraCaFile = ca;
    CVal::URL = server.Url("");
    CVal::URL_RESOURCE = server.Url("");
    host.Start();
    engine::SceneObject::Create("System")->AddComponent<cSystem>();
    EXPECT_TRUE(host.RunUntil([] { return cSystem::PrefMgr->IsLoadedSaveData; }));
    cSystem::ConnectMgr->AutoRetryCount = 0;
    cSystem::ServerMgr->m_TimeoutTime = -1;  // virtual seconds run far ahead of the real network
  }
  ~Title() override {
    Release();
    CVal::URL = CVal::URL_REL;
    CVal::URL_RESOURCE = CVal::URL_REL_RESOURCE;
    cSystem::m_UrlResource.clear();
    cSystem::m_ResourceVer.clear();
  }

  // Loads the title as a fresh scene and runs until it exists.
  Ref<cSceneTitle> Load() {
    Ref<cScene> old = cSystem::SceneCtrl->Scene;
    cSystem::SceneCtrl->LoadLevel("Title", false);
    EXPECT_TRUE(host.RunUntil([&] { return !old && cSystem::SceneCtrl->GetScene<cSceneTitle>(); }));
    return cSystem::SceneCtrl->GetScene<cSceneTitle>();
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  json Body(const std::string& name) {
    std::lock_guard lock(mutex);
    for (std::size_t i = calls.size(); i-- > 0;)
      if (calls[i] == name) return bodies[i];
    return json();
  }
  std::vector<Ref<cPopup>> Open(const Ref<cSceneTitle>& scene) {
    std::vector<Ref<cPopup>> open;
    for (const auto& [id, popup] : scene->PopupContainer())
      if (popup && popup->IsOpen()) open.push_back(popup);
    return open;
  }
  // Runs until the server has answered everything asked and no reply waits for delivery.
  void Settle() {
    ASSERT_TRUE(host.RunUntil(
        [] { return cSystem::ServerMgr->RequestCount() == 0 && cSystem::ServerMgr->NotifyCount() == 0; }, 100000));
    host.Frame(3);
  }
  std::string State(const Ref<cSceneTitle>& scene) { return scene->m_MainFsm->ActiveStateName(); }
  // Lets every held call have its reply.
  void Release() {
    {
      std::lock_guard lock(mutex);
      held.clear();
    }
    released.notify_all();
  }

  test::TestAuthority authority;
  test::TestTlsServer server;
  test::TestHost host{Assets()};
  std::mutex mutex;
  std::map<std::string, json> replies;  // set before the call goes out
  std::set<std::string> held;           // calls whose reply waits for Release
  std::set<std::string> unavailable;    // calls answered 503
  std::condition_variable released;
  std::vector<std::string> calls;
  std::vector<json> bodies;
};

TEST_F(Title, FirstStartRegistersAndATapDuringTheLoginIsKeptUntilTheHome) {
  auto& save = *cSystem::PrefMgr->SaveData;
  save.ClosenessLv = 4;
  save.ClosenessPoint = 900;
  auto scene = Load();
  ASSERT_TRUE(scene);
  // The tap comes before any reply: it is kept, and the way on starts once the login is through.
  host.Frame();
  EXPECT_EQ(TextOf(Ref<engine::SceneObject>(&scene->m_version->sceneObject())), "Ver.1.0.0");
  scene->m_MainFsm->SendEvent("DECIDE");
  EXPECT_EQ(State(scene), "WaitLogin");
  ASSERT_TRUE(host.RunUntil([] { return cSystem::SceneCtrl->NextSceneName == "Home"; }, 100000)) << State(scene);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"getInfo", "registration", "getBaseUrl", "UserEntry"}));
  EXPECT_EQ(Body("getInfo")["uuid"], "");
  EXPECT_EQ(save.UUID, "u-new");
  EXPECT_EQ(save.UserID, 1);
  EXPECT_EQ(save.UserStatus, 1);
  EXPECT_EQ(save.ClosenessLv, 0);
  EXPECT_EQ(save.ClosenessPoint, 0);
  EXPECT_EQ(cSystem::PrefMgr->UserData->Basic->ZefraPoint, 120);
  EXPECT_EQ(cSystem::m_NewArrivelNews, 2);
  EXPECT_EQ(cSystem::m_UrlResource, server.Url("") + "/content/");

  // The second start of the same user authenticates with the saved UUID.
  host.Frame(3);
  auto again = Load();
  ASSERT_TRUE(host.RunUntil([&] { return again && again->IsLoginReady(); }, 100000));
  const auto calls = Calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
            (std::vector<std::string>{"getInfo", "authentication", "getBaseUrl"}));
  EXPECT_EQ(Body("getInfo")["uuid"], "u-new");
  EXPECT_EQ(Body("authentication")["uuid"], "u-new");
}

// What a getInfo reply leads to, for a user known from an earlier start.
struct Decision {
  const char* name;
  json reply;
  const char* body;       // the start of the one popup that opens, or "" for none
  const char* nextScene;  // after the reply
  bool login;             // authentication follows
};

TEST_F(Title, TheGetInfoReplyDecidesInItsFixedOrder) {
  const Decision cases[] = {
      {"normal", Info(), "", "Title", true},
      {"maintenance", Info({{"maintenanceStatus", 1}, {"maintenanceTime", "12:00"}}), "", "Maintenance", false},
      {"app update", Info({{"appVersion", "1.0.1"}}), "新しいアプリがあります", "Title", false},
      {"update counts the first parts only", Info({{"appVersion", "1.0"}}), "", "Title", true},
      {"new terms", Info({{"termsOfService", 0}}), "利用規約が更新されています", "Title", false},
      {"date changed", json{{"resultCode", 5}}, "日付が変わりました", "Title", false},
      {"login refused", json{{"resultCode", 10}}, "ログインできませんでした", "Title", false},
      {"a reply without its record", json{{"resultCode", 0}}, "システムエラーが発生しました", "Title", false},
  };
  cSystem::PrefMgr->SaveData->UUID = "u-known";
  cSystem::PrefMgr->SaveData->UserStatus = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex);
      replies["getInfo"] = c.reply;
      calls.clear();
    }
    auto scene = Load();
    ASSERT_TRUE(scene);
    ASSERT_TRUE(host.RunUntil([&] { return !Calls().empty(); }, 100000));
    Settle();
    const auto calls = Calls();
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "authentication") != calls.end(), c.login);
    EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, c.nextScene);
    if (std::string(c.nextScene) == "Maintenance") {
      EXPECT_EQ(cSystem::MaintenanceEndTime, "12:00");
      continue;
    }
    const auto open = Open(scene);
    ASSERT_EQ(open.size(), std::string(c.body).empty() ? 0u : 1u);
    if (!open.empty())
      EXPECT_EQ(TextOf(open[0]->m_Message.m_Data).rfind(c.body, 0), 0u) << TextOf(open[0]->m_Message.m_Data);
  }
}

TEST_F(Title, VersionsCompareByTheSumOfTheirParts) {
  struct Case {
    const char *own, *server;
    bool newer;
  } cases[] = {
      {"1.2.10", "1.3.0", true}, {"1.3.0", "1.2.10", false},  {"1.1.0", "1.0.100", false},
      {"1.0.0", "1.0.0", false}, {"1.0.0", "1.0.0.5", false},  // parts beyond the shorter side do not count
      {"1.x.0", "1.0.1", true},                                // a part that is not a number counts 0
      {"1.0.0", "", false},      {"", "2.0.0", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cSceneTitle::IsNewerVersion(std::string(c.own), std::string(c.server)), c.newer)
        << c.own << " / " << c.server;
}

TEST_F(Title, TheSizeTextShowsTheQuotientToOneDecimalNeverRoundedUpToTheNextUnit) {
  const auto tail = [](std::int64_t bytes) {
    const std::string text = cSceneTitle::DownloadSizeText(bytes);
    return text.substr(text.rfind('\n') + 1);
  };
  const std::pair<std::int64_t, const char*> cases[] = {
      {1048576, "1.0MB"},
      {1572864, "1.5MB"},
      {1048575 - 1024 * 51, "972.9KB"},
      {512, "0.5KB"},
      {1048525, "1023.9KB"},
      {1048575, "1023.9KB"},
      {1023, "0.9KB"},
      {1024, "1.0KB"},
      {1048576 * 2 - 1, "1.9MB"},
      {1048576LL * 1024, "1024.0MB"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(tail(bytes), shown) << bytes;
}

std::shared_ptr<cContentPackageDataInfo> Entry(const char* name, std::uint32_t crc, std::int64_t size) {
  return std::make_shared<cContentPackageDataInfo>(engine::Hash128{}, crc, name, size);
}

// The content check before the login asks for getInfo again and keeps the closeness of a user it
// can name: unlike the first frame, a saved UUID never resets it.
TEST_F(Title, TheContentCheckBeforeTheLoginResetsTheClosenessOnlyOfAnUnrecordedUserWithoutUuid) {
  held = {"getInfo"};  // the login never completes here
  auto scene = Load();
  ASSERT_TRUE(scene);
  cSystem::m_UrlResource = server.Url("/content/");
  struct Case {
    const char* uuid;
    int userStatus;
    bool reset;
  } cases[] = {{"u-1", 0, false}, {"u-1", 1, false}, {"", 1, false}, {"", 0, true}};
  auto& save = *cSystem::PrefMgr->SaveData;
  for (const auto& c : cases) {
    save.UUID = c.uuid;
    save.UserStatus = c.userStatus;
    save.ClosenessLv = 4;
    save.ClosenessPoint = 900;
    scene->m_LoginOk = false;
    scene->StartUpdateResouceCheck();
    EXPECT_EQ(save.ClosenessLv, c.reset ? 0 : 4) << "uuid '" << c.uuid << "', status " << c.userStatus;
    EXPECT_EQ(save.ClosenessPoint, c.reset ? 0 : 900) << "uuid '" << c.uuid << "', status " << c.userStatus;
  }
}

TEST_F(Title, TheDownloadListHoldsMissingAndChangedFilesOnly) {
  auto scene = Load();
  ASSERT_TRUE(scene);
  const std::string cache = cIOManager::GetCacheDirectory();
  fs::create_directories(cache + "/scene");
  for (const char* file : {"scene/same", "scene/changed", "scene/unlisted"}) std::ofstream(cache + "/" + file) << "x";
  std::ofstream(fs::temp_directory_path() / "outside-zefra-title") << "x";

  const std::vector<std::string> names = {"scene/same", "scene/changed", "scene/missing", "scene/unlisted",
                                          "../outside-zefra-title"};
  scene->m_ConnectManifest = std::make_shared<cContentPackageManifestInfo>(
      cContentPackageManifestInfo::DataList{Entry("scene\\same", 7, 100), Entry("scene/changed", 8, 200),
                                            Entry("scene/missing", 9, 400)},
      2, names, cContentPackageManifestInfo::SceneList{});
  scene->m_DownloadContentPackageManifestPath = cache + "/manifest.bytes";

  // No cached catalogue: everything listed is fetched.
  cSystem::m_dlFiles.clear();
  EXPECT_EQ(scene->DownloadFileSize(names), 700);
  EXPECT_EQ(cSystem::m_dlFiles, names);

  // Against the cached one: a present file of the same CRC stays, as does a name no catalogue has;
  // a name that would leave the cache counts as missing.
  cContentPackageManifestInfo cached(
      cContentPackageManifestInfo::DataList{Entry("scene/same", 7, 100), Entry("scene/changed", 1, 200)}, 1,
      std::vector<std::string>{}, cContentPackageManifestInfo::SceneList{});
  cIOManager::Write(cache + "/manifest.bytes", cached, true);
  cSystem::m_dlFiles.clear();
  EXPECT_EQ(scene->DownloadFileSize(names), 600);
  EXPECT_EQ(cSystem::m_dlFiles, (std::vector<std::string>{"scene/changed", "scene/missing", "../outside-zefra-title"}));

  // The same catalogue version: nothing to fetch.
  cached.Version = 2;
  cIOManager::Write(cache + "/manifest.bytes", cached, true);
  cSystem::m_dlFiles.clear();
  EXPECT_EQ(scene->DownloadFileSize(names), 0);
  EXPECT_TRUE(cSystem::m_dlFiles.empty());
}

// A catalogue that gives no sizes (-1) still has files to fetch: the question comes all the same,
// and the unknown sizes count nothing rather than making the total negative.
TEST_F(Title, ACatalogueOfUnknownSizesStillAsksBeforeDownloading) {
  auto scene = Load();
  ASSERT_TRUE(host.RunUntil([&] { return scene->IsLoginReady(); }, 100000));
  Settle();
  const std::vector<std::string> names = {"scene/a", "scene/b"};
  auto catalogue = std::make_shared<cContentPackageManifestInfo>(
      cContentPackageManifestInfo::DataList{Entry("scene/a", 1, -1), Entry("scene/b", 2, -1)}, 2, names,
      cContentPackageManifestInfo::SceneList{});
  scene->m_ResDownload = true;
  scene->StartUpdateResouceCheck();
  scene->m_ConnectInfo.Data = catalogue;
  auto asked = [&] {
    for (const auto& popup : Open(scene))
      if (TextOf(popup->m_Message.m_Data).find("ダウンロードサイズ\n0.0KB") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(host.RunUntil(asked, 30));
  EXPECT_EQ(cSystem::m_dlFiles, names);
  EXPECT_FALSE(cSystem::m_ResouceDownload);  // nothing starts before the answer
}

TEST_F(Title, DataRepairEmptiesTheCacheWithoutFollowingLinksOutAndGoesOnToTheHome) {
  auto scene = Load();
  ASSERT_TRUE(host.RunUntil([&] { return scene->IsLoginReady(); }, 100000));
  Settle();
  const std::string cache = cIOManager::GetCacheDirectory();
  const fs::path outside = fs::path(host.dataDirectory()) / "keep";
  fs::create_directories(outside);
  std::ofstream(outside / "precious") << "keep me";
  fs::create_directories(cache + "/model/nuvia/deep");
  std::ofstream(cache + "/model/nuvia/deep/body.glb") << "x";
  std::ofstream(cache + "/model/readonly") << "x";
  fs::permissions(cache + "/model/readonly", fs::perms::owner_read);
  fs::create_directory_symlink(outside, cache + "/model/link");
  std::ofstream(cache + "/Android") << "x";
  std::ofstream(cache + "/manifest.bytes") << "x";
  cSystem::PrefMgr->SaveData->IsFinishedInit = true;

  scene->CacheFileDelete(outside.string() + "/precious");  // refused: not in the cache
  scene->CacheDirectoryDelete(cache + "/../" + fs::path(host.dataDirectory()).filename().string());
  EXPECT_TRUE(fs::exists(outside / "precious"));

  // The close mark answers as the left button: cancelled, nothing deleted.
  scene->m_MainFsm->SendEvent("REPAIR");
  ASSERT_EQ(Open(scene).size(), 1u);
  host.Frame(30);  // the popup has scaled in
  Open(scene)[0]->OnClick_CloseButton();
  ASSERT_TRUE(host.RunUntil([&] { return scene->PopupContainer().empty(); }, 100));
  EXPECT_EQ(State(scene), "Title");
  EXPECT_FALSE(cSystem::m_DataRepair);
  EXPECT_TRUE(fs::exists(cache + "/manifest.bytes"));

  scene->m_MainFsm->SendEvent("REPAIR");
  ASSERT_EQ(Open(scene).size(), 1u);
  host.Frame(30);
  Open(scene)[0]->OnClick_RightButton();
  ASSERT_TRUE(host.RunUntil([] { return cSystem::SceneCtrl->NextSceneName == "Home"; }, 100000)) << State(scene);
  EXPECT_TRUE(cSystem::m_DataRepair);
  EXPECT_FALSE(fs::exists(cache + "/model"));
  EXPECT_FALSE(fs::exists(cache + "/Android"));
  EXPECT_FALSE(fs::exists(cache + "/manifest.bytes"));
  EXPECT_TRUE(fs::exists(outside / "precious"));
  EXPECT_FALSE(cSystem::PrefMgr->SaveData->IsFinishedInit);
  cSystem::m_DataRepair = false;
}

TEST_F(Title, TheTransferSendsTheTypedCodeAndAServerErrorStaysInTheForm) {
  auto scene = Load();
  ASSERT_TRUE(host.RunUntil([&] { return scene->IsLoginReady(); }, 100000));
  Settle();
  scene->m_MainFsm->SendEvent("TRANSFER");
  EXPECT_EQ(TextOf(Ref<engine::SceneObject>(&scene->m_RegistCode->sceneObject())), "パスワードが未登録です");

  // Different entries: no request, the form says so.
  scene->m_PassWord->text = "ABCD1234";
  scene->m_PassWordReSet->text = "ABCD1235";
  scene->m_MainFsm->SendEvent("SEND");
  EXPECT_EQ(State(scene), "TransferError");

  // A server error: the form again, no popup, the queue runs, and the next step still sends.
  {
    std::lock_guard lock(mutex);
    replies["UserChange"] = json{{"result", 0}, {"code", 4321}, {"message", "引継ぎできません"}};
  }
  scene->m_PassWordReSet->text = "ABCD1234";
  scene->m_MainFsm->SendEvent("SEND");
  ASSERT_TRUE(host.RunUntil([&] { return State(scene) == "TransferError"; }, 100000));
  EXPECT_EQ(Body("UserChange")["takeover_code"], "ABCD1234");
  EXPECT_EQ(Body("UserChange")["takeover_password"], "ABCD1234");
  EXPECT_TRUE(Open(scene).empty());
  EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);
  EXPECT_TRUE(scene->m_FsmInvokeInit);

  scene->m_MainFsm->SendEvent("CANCEL");
  scene->m_MainFsm->SendEvent("NEWS");
  ASSERT_TRUE(host.RunUntil([&] { return scene->osirase_url.has_value(); }, 100000));
  EXPECT_EQ(*scene->osirase_url, "b");
  EXPECT_EQ(scene->title.value_or(""), "新しいお知らせ");
  EXPECT_EQ(scene->start_at.value_or(""), "2019/01/10");
  EXPECT_TRUE(scene->m_text_or_web);
}

// A server error ends the polled step that sent the call: left running it would keep the shared send
// flag cleared, and every later step (the news here) would wait for ever without sending.
TEST_F(Title, AServerErrorEndsItsStepSoThatTheNextStepStillSends) {
  auto scene = Load();
  ASSERT_TRUE(host.RunUntil([&] { return scene->IsLoginReady(); }, 100000));
  Settle();
  {
    std::lock_guard lock(mutex);
    replies["GetNewsInfo/1"] = json{{"result", 0}, {"code", 4321}, {"message", "ただいま表示できません"}};
  }
  scene->m_MainFsm->SendEvent("NEWS");
  ASSERT_TRUE(host.RunUntil([&] { return Open(scene).size() == 1; }, 100000));
  EXPECT_EQ(State(scene), "Title");
  EXPECT_TRUE(scene->m_FsmInvokeInit);
  Ref<cPopup> popup = Open(scene).front();
  popup->OnClick_RightButton();  // OK: its action runs once the popup has closed
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }));
  Settle();

  {
    std::lock_guard lock(mutex);
    replies["GetNewsInfo/1"] = json{{"result", 1}, {"code", 1}, {"news_num", 0}, {"news_data", json::array()}};
  }
  const auto before = Calls().size();
  scene->m_MainFsm->SendEvent("NEWS");
  ASSERT_TRUE(host.RunUntil([&] { return Calls().size() > before; }, 100000)) << "the news step never sent";
  EXPECT_EQ(Calls().back(), "GetNewsInfo/1");
  ASSERT_TRUE(host.RunUntil([&] { return State(scene) != "News"; }, 100000));
}

// A refused login step (its popup has only OK) leaves the login unfinished: the next start tap asks
// for it again instead of waiting for it for good, and the news does the same.
TEST_F(Title, AStartTapAfterARefusedLoginAsksForTheLoginAgain) {
  {
    std::lock_guard lock(mutex);
    replies["getBaseUrl"] = json{{"resultCode", 9}, {"resultData", json::object()}};
  }
  auto scene = Load();
  scene->m_MainFsm->SendEvent("DECIDE");
  ASSERT_TRUE(host.RunUntil([&] { return Open(scene).size() == 1; }, 100000));
  Ref<cPopup> popup = Open(scene).front();
  popup->OnClick_RightButton();  // OK
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }));
  Settle();
  EXPECT_EQ(State(scene), "Title");
  EXPECT_FALSE(scene->IsLoginReady());
  {
    std::lock_guard lock(mutex);
    replies["getBaseUrl"] = Reply({{"baseUrl", "/content/"}, {"responseDate", "20240101090000"}});
  }
  scene->m_MainFsm->SendEvent("DECIDE");
  ASSERT_TRUE(host.RunUntil([] { return cSystem::SceneCtrl->NextSceneName == "Home"; }, 100000)) << State(scene);
  const auto calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "getBaseUrl"), 2);

  // The news of a title whose login was refused (the second start authenticates).
  json authentication;
  {
    std::lock_guard lock(mutex);
    authentication = replies["authentication"];
    replies["authentication"] = json{{"resultCode", 9}, {"resultData", json::object()}};
  }
  host.Frame(3);
  auto again = Load();
  ASSERT_TRUE(host.RunUntil([&] { return Open(again).size() == 1; }, 100000));
  popup = Open(again).front();
  popup->OnClick_RightButton();
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }));
  Settle();
  EXPECT_FALSE(again->IsLoginReady());
  {
    std::lock_guard lock(mutex);
    replies["authentication"] = authentication;
  }
  again->m_MainFsm->SendEvent("NEWS");
  ASSERT_TRUE(host.RunUntil([&] { return State(again) != "News"; }, 100000)) << "the news waited for the login";
  // The news needs only the login's user id: the base address may still be on its way.
  EXPECT_TRUE(host.RunUntil([&] { return again->IsLoginReady(); }, 100000)) << State(again);
}

// A page view that the test plays: it is ready, and answers the close, when the test says so.
struct PlayedPage : engine::WebView {
  explicit PlayedPage(std::shared_ptr<Callbacks> page) : page_(std::move(page)) {}
  void SetCallbacks(Callbacks callbacks) override { *page_ = std::move(callbacks); }
  void SetUserAgent(const std::string&) override {}
  void SetTransparent(bool) override {}
  void Load(const std::string&) override {}
  void RunScript(const std::string&, std::function<void(const std::string&)>) override {}
  void SetMargins(int, int, int, int) override {}
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }

 private:
  std::shared_ptr<Callbacks> page_;
  bool visible_ = false;
};

// No popup may cover a page: a login call that fails while the support page shows keeps its retry
// popup until the page has gone. Dropped instead, the failed call stayed in flight unseen, and the
// start tap waited for the login for good.
TEST_F(Title, ALoginThatFailsUnderAPageAsksForItsRetryOnceThePageHasGone) {
  test::ResetPageFlags();
  auto page = std::make_shared<engine::WebView::Callbacks>();
  host.services().webViews = [page] { return std::make_unique<PlayedPage>(page); };
  {
    std::lock_guard lock(mutex);
    held = {"getInfo"};
    unavailable = {"getInfo"};
  }
  auto scene = Load();
  ASSERT_TRUE(host.RunUntil([&] { return State(scene) == "Title"; }));
  scene->m_MainFsm->SendEvent("SUPPORT");
  ASSERT_TRUE(host.RunUntil([] { return cSystem::m_WebViewEnable; }));
  ASSERT_TRUE(page->message);
  page->message("initialized");
  ASSERT_TRUE(host.RunUntil([&] { return !Calls().empty(); }, 100000));
  Release();  // getInfo fails while the page shows
  ASSERT_TRUE(host.RunUntilInRealTime([] { return cSystem::ConnectMgr->RequestCount() == 0; }));
  host.Frame(3);
  ASSERT_EQ(Open(scene).size(), 1u);
  Ref<cPopup> pagePopup = Open(scene).front();
  EXPECT_FALSE(pagePopup->WavViewURL().empty()) << "a popup over the page";

  pagePopup->OnClick_LeftButton();  // 閉じる
  page->message("acceptClose");
  ASSERT_TRUE(host.RunUntil([&] { return !pagePopup && !cSystem::m_WebViewEnable; }));
  ASSERT_TRUE(host.RunUntil([&] { return Open(scene).size() == 1; })) << "no retry after the page, " << State(scene);
  Ref<cPopup> retry = Open(scene).front();
  EXPECT_EQ(TextOf(Ref<engine::SceneObject>(&retry->m_LeftButton.m_ButtonObj->sceneObject())),
            cSystem::LocalizeMgr->Localize("button_retry"));
  {
    std::lock_guard lock(mutex);
    unavailable.clear();
  }
  host.Frame(30);  // the popup has scaled in
  retry->OnClick_LeftButton();
  ASSERT_TRUE(host.RunUntil([&] { return !retry; }));
  scene->m_MainFsm->SendEvent("DECIDE");
  ASSERT_TRUE(host.RunUntil([] { return cSystem::SceneCtrl->NextSceneName == "Home"; }, 100000)) << State(scene);
  const auto calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "getInfo"), 2);
  host.services().webViews = nullptr;
  test::ResetPageFlags();
}

}  // namespace
