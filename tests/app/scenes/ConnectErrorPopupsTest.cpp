// The shared connection-error popups, each raised by a real failing transfer to a loopback HTTPS
// server, and each button doing what it says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/frame/cUtility.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cScene.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cUiSound.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "support/PopupTemplate.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

using engine::Ref;
using engine::SceneObject;
using S = cServerConnectManager;

// The scene of these tests: the base only.
class cErrorScene : public cScene {
  ZEFRA_OBJECT(cErrorScene)
};
ZEFRA_TYPE(cErrorScene, cScene) {}

namespace {

// "SceneLobby": a name the controller knows, so the first scene is found at start-up. Its machine
// records the last event in "last".
constexpr const char* kScene = R"(
objects:
  - name: SceneLobby
    components:
      - type: cErrorScene
        m_GeneralPurposePopup: Template/ErrorTest/Popup
        m_PopupTarget: ./PopupCanvas#Canvas
      - type: StateMachine
        graph:
          start: Idle
          variables: {last: string}
          globalTransitions: {BACK: Back, SERVER_ERROR: ServerError, TO_TITLE: ToTitle}
          states:
            Idle: {}
            Back: {actions: [{type: SetVariable, variable: {var: last}, value: BACK}]}
            ServerError: {actions: [{type: SetVariable, variable: {var: last}, value: SERVER_ERROR}]}
            ToTitle: {actions: [{type: SetVariable, variable: {var: last}, value: TO_TITLE}]}
    children:
      - name: Fade
        template: Template/UI/Fade
      - name: PopupCanvas
        components: [{type: RectTransform}, {type: Canvas}, {type: GraphicRaycaster}]
)";

std::string Assets() {
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-connect-errors-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Scenes");
  std::filesystem::create_directories(folder / "Template" / "ErrorTest");
  std::ofstream(folder / "Template" / "ErrorTest" / "Popup.yaml") << test::kPopupTemplate;
  std::ofstream(folder / "Scenes" / "Lobby.yaml") << kScene;
  std::ofstream(folder / "Scenes" / "Maintenance.yaml") << "objects: [{name: MaintenanceMarker}]\n";
  return folder.string();
}

std::string TextOf(const Ref<SceneObject>& part) {
  if (!part) return "<none>";
  const auto texts = part->GetComponentsInChildren<engine::Text>(true);
  return texts.empty() ? std::string("<none>") : texts.front()->text;
}

std::string L(const char* key) { return cSystem::LocalizeMgr->Localize(key); }

// What the API route answers.
enum class Reply { Ok, NotFound, Fail, Stall, ServerCode, AppUpdate };

struct ConnectErrors : ::testing::Test {
  ConnectErrors() : server(authority.Issue({"127.0.0.1", "localhost"})) {
    server.Route("/api/UserEntry", [this](const test::TestRequest&) {
      ++hits;
      switch (reply.load()) {
        case Reply::Ok:
          return test::TestReply{200, "application/json", R"({"result":1,"code":1})"};
        case Reply::NotFound:
          return test::TestReply{404, "text/plain", "missing"};
        case Reply::Fail:
          return test::TestReply{500, "text/plain", "down"};
        case Reply::Stall:
          while (!released) std::this_thread::yield();
          return test::TestReply{200, "application/json", R"({"result":1,"code":1})"};
        case Reply::ServerCode:
          return test::TestReply{
              200, "application/json",
              R"({"result":0,"code":)" + std::to_string(code.load()) + R"(,"message":"サーバーからのお知らせです"})"};
        case Reply::AppUpdate:
          return test::TestReply{200, "application/json", R"({"Android":{"Latest":"99.0.0"},"result":1,"code":1})"};
      }
      return test::TestReply{500, "text/plain", ""};
    });
    // The app-version reply: the announced resource base, and the review switch when asked for.
    server.Route("/api/GlobalAppVersion/0", [this](const test::TestRequest&) {
      return test::TestReply{200, "application/json",
                             std::string(R"({"Android":{"Demand":"0.1","Apply_Demand":)") + (review ? "1" : "0") +
                                 R"(},"ContentPackages":{"BaseURL":"https://cdn.example.test/"}})"};
    });
    server.Route("/res/Android/Android",
                 [](const test::TestRequest&) { return test::TestReply{404, "text/plain", "missing"}; });
    EXPECT_TRUE(server.Start());
    const std::string ca = host.dataDirectory() + "/ca.pem";
    authority.WritePem(ca);
    host.runtime().platform().device.extraCaFile = ca;
    host.Start("Lobby");  // the scene creates the root and every manager
    host.Frame();
    // The save's language is chosen once the save has loaded; popups show their texts in it.
    EXPECT_TRUE(host.RunUntil([] { return cSystem::PrefMgr->IsLoadedSaveData; }));
    scene = engine::RefCast<cErrorScene>(cSystem::SceneCtrl->Scene);
    EXPECT_TRUE(scene);
    cSystem::ApplicationVersion = "1.0.0";
    cSystem::ConnectMgr->AutoRetryCount = 0;
    cSystem::ServerMgr->m_TimeoutTime = -1;  // virtual seconds run far ahead of the real network
    cSystem::ServerMgr->SetDomain(S::eUrlType::Domain, server.Url(""));
    cSystem::ServerMgr->SetDomain(S::eUrlType::Resource, server.Url(""));
    cSystem::m_UrlResource = server.Url("/res/");
  }
  ~ConnectErrors() override { released = true; }

  // The scene's popups that are open, oldest first.
  std::vector<Ref<cPopup>> Open() {
    std::vector<Ref<cPopup>> open;
    for (const auto& [id, popup] : scene->PopupContainer())
      if (popup && popup->IsOpen()) open.push_back(popup);
    return open;
  }
  void Request() { cSystem::ServerMgr->Connect_UserEntry(engine::Ref<cBehaviourEx>(scene), 1, "ゆうき", 1, 1); }
  // Frames until `count` popups are open. The network runs in real time while frames cost
  // nothing, so these frames take no game time (no transfer times out early) unless `gameTime`.
  void UntilOpen(std::size_t count, bool gameTime = false) {
    const auto condition = [&] { return Open().size() >= count; };
    if (gameTime) {
      ASSERT_TRUE(host.RunUntil(condition, 100000));
      return;
    }
    ASSERT_TRUE(host.RunUntilInRealTime(condition));
  }
  bool Visible(const cPopup::cInfoBase& part) { return part.m_Data && part.m_Data->ActiveSelf(); }
  std::string Last() { return scene->GetStringFSM("last"); }

  test::TestAuthority authority;
  test::TestTlsServer server;
  test::TestHost host{Assets()};
  Ref<cErrorScene> scene;
  std::atomic<Reply> reply{Reply::Ok};
  std::atomic<int> code{0};
  std::atomic<int> hits{0};
  std::atomic<bool> released{false};
  std::atomic<bool> review{false};
};

TEST_F(ConnectErrors, ANetworkFailureOffersARetryThatResendsAndATitleButtonThatDropsEverything) {
  reply = Reply::NotFound;
  Request();
  UntilOpen(1);
  auto popup = Open().at(0);
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), L("popup_network_error_caption"));
  EXPECT_EQ(TextOf(popup->m_Message.m_Data), L("popup_network_error_body"));
  EXPECT_EQ(TextOf(popup->m_LeftButton.m_Data), L("button_retry"));
  EXPECT_EQ(TextOf(popup->m_RightButton.m_Data), L("button_title"));
  EXPECT_TRUE(Visible(popup->m_RightButton));
  EXPECT_TRUE(cSystem::ConnectMgr->PauseNetwork);

  // Retry: the same request goes out again and now succeeds; the queue runs again.
  reply = Reply::Ok;
  popup->OnClick_LeftButton();
  host.Frame();
  EXPECT_FALSE(popup);  // closed and gone
  ASSERT_TRUE(host.RunUntil([&] { return hits == 2 && cSystem::ServerMgr->RequestCount() == 0; }, 100000));
  host.Frame(5);
  EXPECT_TRUE(Open().empty());
  EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);

  // On the title the popup has no title button; its title button elsewhere clears every request.
  reply = Reply::NotFound;
  cSystem::SceneCtrl->NextSceneName = "Title";
  Request();
  UntilOpen(1);
  EXPECT_FALSE(Visible(Open().at(0)->m_RightButton));
  cSystem::SceneCtrl->NextSceneName = "Lobby";
  Open().at(0)->OnClick_LeftButton();  // retry, and fail again
  UntilOpen(1);
  popup = Open().at(0);
  ASSERT_TRUE(Visible(popup->m_RightButton));
  popup->OnClick_RightButton();
  EXPECT_EQ(Last(), "SERVER_ERROR");
  EXPECT_EQ(cSystem::ServerMgr->RequestCount(), 0);
  EXPECT_EQ(cSystem::ConnectMgr->RequestCount(), 0);
  EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);
}

TEST_F(ConnectErrors, AServerFailureQuitsFromTheSystemErrorPopup) {
  reply = Reply::Fail;
  Request();
  UntilOpen(1);
  auto popup = Open().at(0);
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), "エラー");
  EXPECT_EQ(TextOf(popup->m_Message.m_Data), "システムエラーが発生しました\n\nアプリケーションを終了します。");
  EXPECT_EQ(TextOf(popup->m_LeftButton.m_Data), "終了");
  EXPECT_FALSE(Visible(popup->m_RightButton));
  EXPECT_FALSE(engine::Application::IsQuitting());
  popup->OnClick_LeftButton();
  EXPECT_TRUE(engine::Application::IsQuitting());
}

TEST_F(ConnectErrors, ATimeOutOffersItsOwnRetry) {
  reply = Reply::Stall;
  cSystem::ServerMgr->m_TimeoutTime = 1;
  Request();
  UntilOpen(1, true);
  auto popup = Open().at(0);
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), L("popup_network_timeout_caption"));
  EXPECT_EQ(TextOf(popup->m_Message.m_Data), L("popup_network_timeout_body"));
  EXPECT_TRUE(cSystem::ConnectMgr->PauseNetwork);
  // Retry: the request is queued again at once and the queue runs.
  popup->OnClick_LeftButton();
  EXPECT_EQ(cSystem::ConnectMgr->RequestCount(), 1);
  EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);
  released = true;
}

TEST_F(ConnectErrors, ServerCodesOpenTheServerErrorOrTheSessionPopupOrGoToMaintenance) {
  // An ordinary code: its message in the popup; OK goes back.
  reply = Reply::ServerCode;
  code = 4321;
  Request();
  UntilOpen(1);
  auto popup = Open().at(0);
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), L("popup_network_error_caption"));
  EXPECT_EQ(TextOf(popup->m_Message.m_Data), "サーバーからのお知らせです");
  EXPECT_FALSE(Visible(popup->m_LeftButton));
  EXPECT_EQ(TextOf(popup->m_RightButton.m_Data), L("button_ok"));
  popup->OnClick_RightButton();
  EXPECT_EQ(Last(), "BACK");
  EXPECT_FALSE(scene->IsSessionError());

  // The session code: one popup however often it comes; its button leads to a fresh start.
  code = cSystem::GlobalInt("SESSION_ERROR_CODE").value();
  Request();
  UntilOpen(1);
  Request();
  ASSERT_TRUE(host.RunUntil([&] { return cSystem::ServerMgr->RequestCount() == 0; }, 100000));
  host.Frame(5);
  ASSERT_EQ(Open().size(), 1u);
  popup = Open().at(0);
  EXPECT_EQ(popup->UniqueKey, "POPUP_SESSION_ERROR");
  EXPECT_EQ(TextOf(popup->m_Message.m_Data), "セッションが切れました\n再ログインします");
  EXPECT_TRUE(scene->IsSessionError());
  popup->OnClick_RightButton();
  EXPECT_EQ(Last(), "SERVER_ERROR");

  // The maintenance code: the scene fades out and the maintenance scene follows with the message.
  code = cSystem::GlobalInt("MAINTENANCE_SERVER_CODE").value();
  Request();
  ASSERT_TRUE(host.RunUntil([&] { return engine::SceneManager::ActiveScene()->Name() == "Maintenance"; }, 100000));
  EXPECT_EQ(cSystem::MaintenanceText, "サーバーからのお知らせです");
  EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, "Maintenance");
}

TEST_F(ConnectErrors, TheRootObjectsFailedCallsOpenTheCurrentScenesPopups) {
  // The root object as the requester: it hands the failures on to the current scene.
  const Ref<cBehaviourEx> root(scene->m_System);
  ASSERT_TRUE(root);
  reply = Reply::NotFound;
  cSystem::ServerMgr->Connect_UserEntry(root, 1, "ゆうき", 1, 1);
  UntilOpen(1);
  EXPECT_EQ(TextOf(Open().at(0)->m_Caption.m_Data), L("popup_network_error_caption"));
  reply = Reply::Ok;
  Open().at(0)->OnClick_LeftButton();
  ASSERT_TRUE(host.RunUntil([&] { return hits == 2 && cSystem::ServerMgr->RequestCount() == 0; }, 100000));
  host.Frame(5);
  EXPECT_TRUE(Open().empty());

  reply = Reply::ServerCode;
  code = 4321;
  cSystem::ServerMgr->Connect_UserEntry(root, 1, "ゆうき", 1, 1);
  UntilOpen(1);
  ASSERT_EQ(Open().size(), 1u);  // one popup for the one message
  EXPECT_EQ(TextOf(Open().at(0)->m_Message.m_Data), "サーバーからのお知らせです");
}

TEST_F(ConnectErrors, TheAppVersionReplyToTheRootObjectMovesTheDomains) {
  const std::string url = CVal::URL, resource = CVal::URL_RESOURCE, base = CVal::URL_BASE_URL;
  auto& client = *cSystem::ServerMgr;
  const auto ask = [&] {
    cSystem::m_DomainDone = false;
    client.Connect_GlobalAppVersion(Ref<cBehaviourEx>(scene->m_System));
    ASSERT_TRUE(host.RunUntilInRealTime([] { return cSystem::m_DomainDone; }));
  };

  // The announced base becomes the resource domain and the packages' base; the API stays.
  ask();
  EXPECT_EQ(CVal::URL_BASE_URL, "https://cdn.example.test/");
  EXPECT_EQ(client.GetDomain(S::eUrlType::Resource), "https://cdn.example.test/");
  EXPECT_EQ(cSystem::ContentPackageMgr->BaseURL, "https://cdn.example.test/");
  EXPECT_EQ(client.GetDomain(S::eUrlType::Domain), CVal::URL);
  EXPECT_FALSE(cSystem::m_b審査環境);

  // Asked for the review environment: both domains and the packages' base move there.
  client.SetDomain(S::eUrlType::Domain, server.Url(""));
  review = true;
  ask();
  EXPECT_TRUE(cSystem::m_b審査環境);
  EXPECT_EQ(client.GetDomain(S::eUrlType::Domain), CVal::URL_RVW);
  EXPECT_EQ(client.GetDomain(S::eUrlType::Resource), CVal::URL_RVW_RESOURCE);
  EXPECT_EQ(cSystem::ContentPackageMgr->BaseURL, CVal::URL_RVW_RESOURCE);
  EXPECT_EQ(CVal::URL, CVal::URL_RVW);

  CVal::URL = url;
  CVal::URL_RESOURCE = resource;
  CVal::URL_BASE_URL = base;
  cSystem::m_b審査環境 = false;
}

TEST_F(ConnectErrors, AnAppUpdateShowsOnePopupThatLeadsBackToTheStart) {
  reply = Reply::AppUpdate;
  Request();
  UntilOpen(1);
  auto popup = Open().at(0);
  EXPECT_EQ(popup->UniqueKey, "POPUP_UPGRADE_ERROR");
  EXPECT_EQ(TextOf(popup->m_Message.m_Data), L("popup_network_update_body"));
  EXPECT_TRUE(scene->IsSessionError());  // outside the start-up scenes it means a fresh start
  popup->OnClick_RightButton();
  EXPECT_EQ(Last(), "SERVER_ERROR");
  EXPECT_EQ(cSystem::ServerMgr->RequestCount(), 0);
  // The machine's way back then starts from the logo, at once.
  scene->OnTransitionTitleOrLogo();
  EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, "Logo");
  EXPECT_EQ(cSystem::SceneCtrl->PrevSceneName(), "Lobby");
}

TEST_F(ConnectErrors, APackageFailureStopsTheSceneAndItsRetryResumesTheQueue) {
  auto& packages = *cSystem::ContentPackageMgr;
  host.ExpectErrors(2);  // the manager logs each failed transfer
  packages.RequestLoad("common/ui", cContentPackageManager::tagRequestConfig::Create(engine::Hash128{{1, 2, 3, 4}}, 0));
  UntilOpen(1);
  auto popup = Open().at(0);
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), L("popup_network_error_caption"));
  EXPECT_TRUE(cSystem::ConnectMgr->PauseNetwork);
  popup->OnClick_LeftButton();  // retry: the queue runs and the manifest is asked for again
  EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);
  UntilOpen(1);
  Open().at(0)->OnClick_RightButton();
  EXPECT_EQ(Last(), "TO_TITLE");
  EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);

  // The scene's own answer to such a notice is false: the sender stops there.
  packages.SubjectData().Add(Library::Common::qbzDefine::eSendType::ConnectTimeOut, {});
  packages.SubjectData().Add(Library::Common::qbzDefine::eSendType::ConnectError, {});
  EXPECT_FALSE(scene->Notify(Ref<cBehaviourEx>(&packages)));
  packages.SubjectData().Clear();
  ASSERT_EQ(Open().size(), 1u);  // one popup for the first failure only
  EXPECT_EQ(TextOf(Open().at(0)->m_Caption.m_Data), L("popup_network_timeout_caption"));
}

TEST_F(ConnectErrors, ASoundWhosePackageFailsOffersTheRetry) {
  // The sound component is the failed transfer's requester: it, not the scene, hears of it.
  auto& packages = *cSystem::ContentPackageMgr;
  auto holder = SceneObject::Create("Sound");
  auto sound = holder->AddComponent<cPlaySound>();
  packages.SubjectData().Add(Library::Common::qbzDefine::eSendType::ConnectError, {});
  EXPECT_FALSE(sound->Notify(Ref<cBehaviourEx>(&packages)));
  packages.SubjectData().Clear();
  UntilOpen(1);
  auto popup = Open().at(0);
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), L("popup_network_error_caption"));
  EXPECT_EQ(TextOf(popup->m_LeftButton.m_Data), L("button_retry"));
}

}  // namespace
