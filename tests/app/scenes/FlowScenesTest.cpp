// The logo, transition, maintenance and message scenes in their real scene files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cFirstStart.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cSceneLogo.h"
#include "app/scenes/cSceneMaintenance.h"
#include "app/scenes/cSceneMessage.h"
#include "app/scenes/cSceneTransition.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"

using engine::SceneManager;

namespace {

// Stand-ins for the scenes the flow leads to, in a folder searched after assets/.
std::string Assets() {
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-flow-scenes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Scenes");
  for (const char* name : {"Title", "Home", "Main"})
    std::ofstream(folder / "Scenes" / (std::string(name) + ".yaml")) << "objects: [{name: " << name << "Marker}]\n";
  return folder.string();
}

std::string ActiveScene() { return SceneManager::ActiveScene()->Name(); }

engine::Ref<cSceneLogo> Logo() {
  auto object = engine::SceneObject::Find("SceneLogo");
  return object ? object->GetComponent<cSceneLogo>() : nullptr;
}

}  // namespace

TEST(LogoScene, WaitsForTheSaveDataThenLoadsTheTitleAtOnce) {
  test::TestHost host{Assets()};
  host.Start("Logo");
  host.Frame();
  auto logo = Logo();
  ASSERT_TRUE(logo);
  // The logo leaves the domains to the title, so an environment button still decides them.
  ASSERT_TRUE(cSystem::ServerMgr);
  EXPECT_FALSE(cSystem::ServerMgr->IsInitDomain);
  ASSERT_TRUE(logo->m_MainFsm);
  // A development build offers the environments once the save data is in, and waits for one.
  auto* panelTransform = logo->sceneObject().transform().Find("Canvas/Environment");
  ASSERT_TRUE(panelTransform);
  engine::Ref<engine::SceneObject> panel(panelTransform->sceneObject());
  ASSERT_TRUE(panel);
  ASSERT_TRUE(host.RunUntil([&] { return panel->ActiveInHierarchy(); }, 600));
  EXPECT_TRUE(cSystem::PrefMgr->IsLoadedSaveData);
  host.Frame(30);
  EXPECT_EQ(ActiveScene(), "Logo");
  auto staging = engine::SceneObject::Find("SceneLogo/Canvas/Environment/Stg");
  ASSERT_TRUE(staging);
  staging->GetComponent<engine::Button>()->Press();
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Title"; }, 600));
  EXPECT_TRUE(cSystem::PrefMgr->IsLoadedSaveData);
  EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, "Title");
  EXPECT_EQ(cSystem::SceneCtrl->PrevSceneName(), "Logo");
}

namespace {

// A start from the logo through to a stand-in title, where the tests take over.
struct Flow : ::testing::Test {
  Flow() {
    host.Start("Logo");
    host.RunUntil([] { return cSceneLogo::IsSaveDataLoaded(); }, 600);
    cSystem::SceneCtrl->LoadLevel("Title", true);
    host.RunUntil([] { return ActiveScene() == "Title"; });
  }
  ~Flow() override {
    cSystem::m_ResourceVer.clear();
    cSystem::ContentPackageReset();
  }
  engine::Ref<cSceneTransition> Transition() {
    auto object = engine::SceneObject::Find("SceneTransition");
    return object ? object->GetComponent<cSceneTransition>() : nullptr;
  }
  test::TestHost host{Assets()};
};

}  // namespace

// The built-in content ("1.0.0"): no download, the model step counts its local load, the overall
// gauge fills and the home is loaded once it has shown full.
TEST_F(Flow, TheHomeRoadOnBuiltInContentFillsTheGaugeAndLoadsTheHome) {
  cSystem::m_ResourceVer = "1.0.0";
  cSystem::SceneCtrl->LoadScene("Home", true, true, false);
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Transition"; }));
  ASSERT_TRUE(host.RunUntil([&] { return Transition() && Transition()->m_GAnimFill >= 1; }));
  auto scene = Transition();
  EXPECT_EQ(scene->m_LocalLoadCount, 1);
  EXPECT_EQ(scene->m_AllGauge->FillAmount(), 1);
  EXPECT_EQ(scene->m_FirstWindow->ActiveSelf(), true);
  EXPECT_EQ(scene->m_LoadStates->text, "データをロードしてます。");
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Home"; }));
  EXPECT_EQ(cSystem::SceneCtrl->PrevSceneName(), "Title");
}

// Title to title, and logo to title: no server phase, the title is loaded at once through the held load.
TEST_F(Flow, TheTitleRoadsLoadTheTitleWithoutAServerPhase) {
  cSystem::SceneCtrl->LoadScene("Title", true, true, true);
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Transition"; }));
  ASSERT_TRUE(host.RunUntil([&] { return Transition() && Transition()->m_TitleUpdate; }));
  // "1.0.0" is not set: the update waits for nothing and finishes the phase itself.
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Title"; }));
}

// A download list that names a path outside the cache: refused whole, nothing deleted or
// requested, the system-error popup open; the road goes no further.
TEST_F(Flow, AnUnsafeDownloadListIsRefusedWithTheSystemErrorPopup) {
  const std::string cache = cIOManager::GetDirectory(cIOManager::eDirectory::Cache);
  std::filesystem::create_directories(cache + "scene");
  std::ofstream(cache + "scene/home") << "kept";
  cSystem::m_ResourceVer = "2.0.0";
  cSystem::m_dlFiles = {"scene/home", "../../outside"};
  cSystem::m_ManifestData = std::make_shared<cContentPackageManifestInfo>(
      cContentPackageManifestInfo::DataList{}, 2, cSystem::m_dlFiles, cContentPackageManifestInfo::SceneList{});
  host.ExpectErrors(1);
  cSystem::SceneCtrl->LoadScene("Home", true, true, false);
  ASSERT_TRUE(host.RunUntil([&] { return Transition() && Transition()->CurrentPopupCount() == 1; }));
  host.Frame(30);
  auto scene = Transition();
  EXPECT_TRUE(std::filesystem::exists(cache + "scene/home"));
  EXPECT_EQ(cSystem::ContentPackageMgr->RequestCount(), 0);
  EXPECT_EQ(ActiveScene(), "Transition");
  auto popup = scene->PopupContainer().begin()->second;
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->IsOpen());
}

TEST(TransitionScene, ServerValueSteps) {
  test::TestHost host{Assets()};
  host.Start();
  auto object = engine::SceneObject::Create("Probe");
  auto scene = object->AddComponent<cSceneTransition>();
  // From -1 the marker is not kept: -1 + 0.7 / 8.
  scene->AddConnectValue(false);
  EXPECT_FLOAT_EQ(scene->m_ServerConnectValue, -0.9125f);
  EXPECT_FALSE(scene->m_IsLoadedFinished);
  // A partition divides the step; the value never passes the share, and a finishing step sets it.
  scene->m_ServerConnectValue = 0;
  scene->AddConnectValue(false, 2);
  EXPECT_FLOAT_EQ(scene->m_ServerConnectValue, 0.04375f);
  scene->m_ServerConnectValue = 0.69f;
  scene->AddConnectValue(false);
  EXPECT_FLOAT_EQ(scene->m_ServerConnectValue, 0.7f);
  scene->m_ServerConnectValue = 0;
  scene->m_UsageFirstAwakePerth = 0;  // no steps count as one
  scene->AddConnectValue(true);
  EXPECT_FLOAT_EQ(scene->m_ServerConnectValue, 0.7f);
  EXPECT_EQ(scene->m_UsageFirstAwakePerth, 1);
  EXPECT_TRUE(scene->m_IsLoadedFinished);
}

TEST(TransitionScene, RemainingTimeTextAndEstimates) {
  EXPECT_EQ(cSceneTransition::RemainTimeText(0), "ダウンロード完了まで推定あと0分0秒");
  EXPECT_EQ(cSceneTransition::RemainTimeText(125.9), "ダウンロード完了まで推定あと2分5秒");
  EXPECT_EQ(cSceneTransition::RemainTimeText(3600 + 61), "ダウンロード完了まで推定あと1分1秒");  // hours not shown
  // 1.5 MiB at the default 640 KiB a second, plus the set-up time.
  EXPECT_DOUBLE_EQ(cSceneTransition::cDownloadInfo(1572864, 0).Second, 2.4 + 0.2);
  EXPECT_DOUBLE_EQ(cSceneTransition::cDownloadInfo(1000, 500).Second, 2.2);
}

TEST(MaintenanceScene, EndTimeSplitsBeforeTheYear) {
  struct Case {
    std::string text, words, date;
  } cases[] = {
      {"メンテナンス終了予定 2030/04/01 15:00", "メンテナンス終了予定 ", "2030/04/01 15:00"},
      {"15:00頃", "", "15:00頃"},
      {"終了時刻未定です", "終了時刻未", "定です"},
      {"終了未定", "", "終了未定"},  // too short to split after five characters
      {"2030/04/01", "", "2030/04/01"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const auto [words, date] = cSceneMaintenance::SplitEndTime(c.text);
    EXPECT_EQ(words, c.words) << c.text;
    EXPECT_EQ(date, c.date) << c.text;
  }
}

TEST_F(Flow, TheMaintenanceSceneShowsTheMessageAndTheEndTime) {
  cSystem::MaintenanceText = "ただいまサーバーを調整しています。";
  cSystem::MaintenanceEndTime = "終了予定 2030/04/01 15:00";
  cSystem::SceneCtrl->LoadLevel("Maintenance", false);
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Maintenance"; }));
  host.Frame(3);
  auto root = engine::SceneObject::Find("SceneMaintenance");
  ASSERT_TRUE(root);
  auto text = [&](std::string_view path) {
    return root->transform().Find(path)->sceneObject().GetComponent<engine::Text>()->text;
  };
  EXPECT_EQ(text("Canvas/Card/Body"), "ただいまサーバーを調整しています。");
  EXPECT_EQ(text("Canvas/Card/EndTime/TextTimePlans"), "終了予定 ");
  EXPECT_EQ(text("Canvas/Card/EndTime/TextTime"), "2030/04/01 15:00");
  root->GetComponent<cSceneMaintenance>()->OnOfficialPage();
  EXPECT_EQ(host.services().openedUrls, (std::vector<std::string>{CVal::WEB_OFFICIAL}));
  EXPECT_FALSE(engine::Application::IsQuitting());
  host.Frame(20);  // 0.5 s later
  EXPECT_TRUE(engine::Application::IsQuitting());
}

// The cursor goes to the chooser's world position, through a moved and scaled parent; without a
// cursor nothing happens.
TEST(FirstStart, TheCursorMovesOntoTheChoice) {
  test::TestHost host;
  host.Start();
  auto row = engine::SceneObject::Create("Row");
  row->transform().SetPosition({100, 200, 0});
  row->transform().SetLocalScale({2, 2, 2});
  auto choice = engine::SceneObject::Create("Choice", &row->transform());
  choice->transform().SetLocalPosition({30, -10, 0});
  auto chooser = choice->AddComponent<cFirstStart>();
  chooser->AvatarSelectCheck();  // no cursor yet
  auto cursor = engine::SceneObject::Create("Cursor");
  cursor->transform().SetPosition({-5, -5, 0});
  chooser->m_Cursor = cursor;
  chooser->AvatarSelectCheck();
  const auto at = cursor->transform().Position();
  EXPECT_FLOAT_EQ(at.x, 160);
  EXPECT_FLOAT_EQ(at.y, 180);
  EXPECT_EQ(cFirstStart::m_avatar_max, 16);
}

// The login record decides the title and where OK leads.
TEST_F(Flow, TheMessageSceneLeadsByTheUserState) {
  struct Case {
    int state;
    std::string title, next;
  } cases[] = {{1, "お知らせ", "Main"}, {2, "警告", "Main"}, {-1, "アカウントロック", "Title"}};
  for (const Case& c : cases) {
    auto login = std::make_shared<cUserDataInfo::cLoginInfo>();
    login->UserState = c.state;
    login->Message = "メンテナンスのお知らせです。";
    cSystem::PrefMgr->UserData->Login = login;
    cSystem::SceneCtrl->LoadLevel("Message", true);
    ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Message"; }));
    host.Frame(2);
    auto root = engine::SceneObject::Find("SceneMessage");
    ASSERT_TRUE(root);
    auto message = root->GetComponent<cSceneMessage>();
    EXPECT_EQ(message->m_txTitle->text, c.title);
    EXPECT_EQ(message->m_txMessage->text, "メンテナンスのお知らせです。");
    message->m_btnOK->Press();
    ASSERT_TRUE(host.RunUntil([&] { return ActiveScene() == c.next; }, 900)) << c.state;
    EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, c.next);
  }
}
