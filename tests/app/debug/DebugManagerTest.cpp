// The debug manager's windows, force flags, request queue and texts, and the debug displays.
#include <gtest/gtest.h>

#include "app/debug/DebugDisplays.h"
#include "app/debug/cDebugManager.h"
#include "app/frame/cSystem.h"
#include "app/frame/cUnixTimeUtility.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "support/TestHost.h"

using Library::Common::cUnixTimeUtility;
using F = cDebugManager::eForceFlag;

namespace {

// Starts the host in the constructor, before a test body creates scene objects or asks for the
// managers.
struct DebugFixture : ::testing::Test {
  DebugFixture() { host.Start(); }
  engine::Ref<engine::Toggle> NewToggle(const char* name, bool on) {
    auto t = engine::SceneObject::Create(name)->AddComponent<engine::Toggle>();
    t->isOn = on;
    return t;
  }
  test::TestHost host;
};

}  // namespace

TEST_F(DebugFixture, TheLogWindowShiftsRowsDownAndKeepsTheNewestOnTop) {
  cDebugManager::cWindowSetting window;
  auto log = engine::SceneObject::Create("DebugLog");
  // The window is given only the log's transform, so it reaches the labels through the hierarchy:
  // Rows under DebugLog, and the twenty labels under Rows.
  auto rows = engine::SceneObject::Create("Rows", &log->transform());
  std::vector<engine::Ref<engine::Text>> labels;
  for (int i = 0; i < 20; ++i)
    labels.push_back(engine::SceneObject::Create("Row", &rows->transform())->AddComponent<engine::Text>());
  // m_DebugLog is not set yet, so this call must return without touching a label, and its text
  // must not turn up in the rows later.
  window.AddLog("nothing happens without the window");
  window.m_DebugLog = engine::Ref<engine::Transform>(&log->transform());
  for (int i = 1; i <= 21; ++i) {
    if (i == 20)
      window.AddLogWarning("line 20");
    else if (i == 21)
      window.AddLogError("line 21");
    else
      window.AddLog("line " + std::to_string(i));
  }
  EXPECT_EQ(labels[0]->text, "line 21");
  EXPECT_EQ(labels[0]->color, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(labels[1]->text, "line 20");
  EXPECT_EQ(labels[2]->color, (engine::Color{0, 1, 0, 1}));
  EXPECT_EQ(labels[19]->text, "line 2");  // line 1 dropped off the bottom

  window.m_FreeText4 = engine::SceneObject::Create("Free4")->AddComponent<engine::Text>();
  window.m_FreeText5 = engine::SceneObject::Create("Free5")->AddComponent<engine::Text>();
  // The index counts from zero, so 3 fills m_FreeText4. Index 4 leaves m_FreeText5 empty although
  // that label is set, and -1 is ignored.
  window.SetFreeText(3, "fourth");
  window.SetFreeText(4, "fifth");
  window.SetFreeText(-1, "none");
  EXPECT_EQ(window.m_FreeText4->text, "fourth");
  EXPECT_EQ(window.m_FreeText5->text, "");
}

TEST_F(DebugFixture, ForceFlagsAreOneShotUnlessMultiAndTheNetworkChoiceMaps) {
  cDebugManager::cForceFlagSetting flags;
  EXPECT_FALSE(flags.CheckToggleFlag(F::MaintenanceSimulation));  // missing toggle
  flags.m_ForceFlagMaintenance = NewToggle("Maintenance", true);
  // Reading a flag uses it up: the first check answers true and the second false, with nobody
  // touching the toggle in between.
  EXPECT_TRUE(flags.CheckToggleFlag(F::MaintenanceSimulation));
  EXPECT_FALSE(flags.CheckToggleFlag(F::MaintenanceSimulation));

  flags.m_ForceFlagOwnEvent = NewToggle("Own", true);
  flags.m_ForceFlagOwnEventMulti = NewToggle("OwnMulti", true);
  // With the multi toggle on, checks do not use the flag up; a one-shot flag would fail on the
  // second pass.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(flags.CheckToggleFlag(F::OwnNextEvent));
  EXPECT_TRUE(flags.m_ForceFlagOwnEventTemp);
  // Switching multi off does not end the flag at once. The next check still answers true and uses
  // it up, and the one after that answers false and finds the Temp mark cleared.
  flags.m_ForceFlagOwnEventMulti->isOn = false;
  EXPECT_TRUE(flags.CheckToggleFlag(F::OwnNextEvent));
  EXPECT_FALSE(flags.CheckToggleFlag(F::OwnNextEvent));
  EXPECT_FALSE(flags.m_ForceFlagOwnEventTemp);
  flags.m_ForceFlagComEvent = NewToggle("Com", true);  // no multi toggle: one shot
  EXPECT_TRUE(flags.CheckToggleFlag(F::ComNextEvent));
  EXPECT_FALSE(flags.CheckToggleFlag(F::ComNextEvent));
  EXPECT_FALSE(flags.CheckToggleFlag(F::RemoveTutorialArea));

  const auto real = engine::Application::InternetReachability();
  EXPECT_EQ(flags.GetForceFlagValue(F::NetworkSimulation), real);  // no drop-down
  // Only the network flag has a value here; a plain on/off flag gives nullopt, which callers must
  // tell apart from a reachability.
  EXPECT_EQ(flags.GetForceFlagValue(F::OwnNextEvent), std::nullopt);
  flags.m_ForceFlagNetwork = engine::SceneObject::Create("Network")->AddComponent<engine::Dropdown>();
  // Index 0 simulates nothing, and an index beyond the choices, such as 7, is treated the same
  // way: both give the device's real reachability.
  const std::pair<int, engine::Reachability> choices[] = {{0, real},
                                                          {1, engine::Reachability::None},
                                                          {2, engine::Reachability::LocalArea},
                                                          {3, engine::Reachability::CarrierData},
                                                          {7, real}};
  for (auto [index, expected] : choices) {
    flags.m_ForceFlagNetwork->value = index;
    EXPECT_EQ(flags.GetForceFlagValue(F::NetworkSimulation), expected) << index;
  }
  EXPECT_EQ(cDebugManager::ReachabilityLabel(engine::Reachability::None), "圏外");
  EXPECT_EQ(cDebugManager::ReachabilityLabel(engine::Reachability::CarrierData), "Carrier");
  EXPECT_EQ(cDebugManager::ReachabilityLabel(engine::Reachability::LocalArea), "Wi-Fi");
}

TEST_F(DebugFixture, TheScreensDelayLabelWindowTogglesAndTexts) {
  EXPECT_EQ(cDebugManager::ReplaceNumbers("0.5秒", 2), "2秒");
  // Every number in the text is replaced, each with its decimal point as one unit: both 1.5 and 12
  // become 0.25. A label passed here must therefore hold no number that has to survive.
  EXPECT_EQ(cDebugManager::ReplaceNumbers("待ち 1.5秒 (12)", 0.25f), "待ち 0.25秒 (0.25)");
  EXPECT_EQ(FormatStorage(5.0 * 1024 * 1024 * 1024), "5.000GB");
  EXPECT_EQ(FormatStorage(1023), "1,023.000B");
  // TB is the largest unit, so 1024 to the fifth power times 3 is shown as 3,072 TB. The steps are
  // 1024, which is why 1023 above stays in bytes.
  EXPECT_EQ(FormatStorage(3.0 * 1024 * 1024 * 1024 * 1024 * 1024), "3,072.000TB");

  // In a development build the manager carries its screen; the delay label sits in its
  // "ForceFlag" section.
  ASSERT_TRUE(engine::Application::IsDevelopmentBuild());
  auto manager = cDebugManager::Instance();
  manager->OnActive_ForceFlag();
  ASSERT_TRUE(manager->_tmForceFlag);
  auto* block = manager->_tmForceFlag->Find("BLK_読み込み焦らし時間/TXT_XSec");
  ASSERT_TRUE(block);
  auto label = block->sceneObject().GetComponent<engine::Text>();
  EXPECT_EQ(label->text, "待ち時間 0秒");
  manager->OnForceFlag(0.5f);
  EXPECT_EQ(label->text, "待ち時間 0.5秒");
  // The earlier 0.5 must go as a whole, and the new value is written without decimals it does not
  // need.
  manager->OnForceFlag(2);
  EXPECT_EQ(label->text, "待ち時間 2秒");
  EXPECT_EQ(cContentPackageManager::s_secTantalize, 2.0f);
  // The delay is static and outlives this test, so it is put back to 0 for tests that run later in
  // the same process.
  cContentPackageManager::s_secTantalize = 0;

  // A window toggle names its window by its row; the user window waits for the login data.
  auto& w = manager->m_WindowSetting;
  ASSERT_TRUE(w.m_ShowUserInfo && w.m_UserInfo && w.m_UserUserID && w.m_Allocator && w.m_AllocFPS);
  // The handler receives only the new state, not the toggle, and takes the toggle from the event
  // system's selection. The selection must therefore be set before the call.
  engine::EventSystem::Current()->SetSelectedGameObject(&w.m_ShowUserInfo->sceneObject());
  manager->OnToggleChange_Window(true);
  EXPECT_TRUE(w.m_UserInfo->ActiveSelf());
  EXPECT_FALSE(w.m_Allocator->ActiveSelf());
  cSystem::PrefMgr = cPreferenceManager::Instance();
  host.Frame();
  EXPECT_EQ(w.m_UserUserID->text, "");
  cSystem::PrefMgr->UserData->Login = std::make_shared<cUserDataInfo::cLoginInfo>();
  cSystem::PrefMgr->UserData->Login->UserId = 4021;
  host.Frame();
  EXPECT_EQ(w.m_UserUserID->text, "4021");
}

TEST_F(DebugFixture, AHeadNotYetDueLetsTheOthersGoFirst) {
  cSystem::ConnectMgr = cConnectionManager::Instance();
  cSystem::ConnectMgr->PauseNetwork = true;  // nothing is sent
  auto manager = cDebugManager::Instance();
  // All three entries are due an hour from now, so none may be sent and only their order can
  // change.
  const auto later = cUnixTimeUtility::AddDateTime(cUnixTimeUtility::GetDateTimeNow(), 3600);
  std::vector<std::shared_ptr<cDebugManager::cConnectInfo>> entries;
  for (int i = 0; i < 3; ++i) {
    entries.push_back(std::make_shared<cDebugManager::cConnectInfo>());
    entries.back()->StartTime = later;
    manager->RequestConnect(entries.back());
  }
  host.Frame();  // the loop starts and finds the head not due
  host.Frame();
  ASSERT_EQ(manager->m_ConnectInfo.size(), 3u);
  // The order 0, 1, 2 has become 1, 2, 0: the head went to the back and was not dropped. The new
  // head is not due either, yet these two frames make just one move.
  EXPECT_EQ(manager->m_ConnectInfo[0], entries[1]);
  EXPECT_EQ(manager->m_ConnectInfo[1], entries[2]);
  EXPECT_EQ(manager->m_ConnectInfo[2], entries[0]);
  EXPECT_TRUE(manager->m_MoveNext);
}

TEST_F(DebugFixture, ATransferClearedBeforeItReportsDoesNotStopTheQueue) {
  cSystem::ConnectMgr = cConnectionManager::Instance();
  cSystem::ConnectMgr->PauseNetwork = true;  // the transfer waits in the queue
  auto manager = cDebugManager::Instance();
  auto entry = std::make_shared<cDebugManager::cConnectInfo>();
  // A start time at the Unix epoch is long past, so the entry is due at once.
  entry->StartTime = base::DateTime::FromUnixMilliseconds(0).ToLocal();
  manager->RequestConnect(entry);
  host.Frame(2);
  // While a transfer is outstanding m_MoveNext is false, and the queue takes no further entry.
  ASSERT_FALSE(manager->m_MoveNext);
  // Clearing removes the transfer before it has reported a result. The queue has to notice this by
  // itself, or m_MoveNext would stay false and later entries would never go out.
  cSystem::ConnectMgr->ClearRequest();
  host.Frame(2);
  EXPECT_TRUE(manager->m_MoveNext);
  ASSERT_EQ(manager->m_ConnectInfo.size(), 1u);
  // The lost transfer counts as a failed attempt: the entry stays queued, and its start time moves
  // from the epoch into the future.
  EXPECT_EQ(entry->Attempts, 1);
  EXPECT_TRUE(cUnixTimeUtility::GetDateTimeNow() < entry->StartTime);  // tried again later
}

TEST(DebugTexts, FormValuesAndMaskedIds) {
  // A space becomes a plus, so a real plus must be escaped as %2B. The tilde is escaped while * -
  // . _ stay, and the Japanese letter gives three escapes, one for each of its UTF-8 bytes.
  EXPECT_EQ(FormEncode("a&b=c+d e*-._~ゼ\n"), "a%26b%3Dc%2Bd+e*-._%7E%E3%82%BC%0A");
  const std::string uuid = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
  EXPECT_EQ(MaskUserIds("id=" + uuid + ", again " + uuid, {}), "id=********, again ********");
  // The second argument names further ids to mask, for those that do not have the shape of a UUID.
  EXPECT_EQ(MaskUserIds("user u-12345 logged", {"u-12345", ""}), "user ******** logged");
  // Longer hexadecimal runs are not ids; the digits without their dashes are.
  EXPECT_EQ(MaskUserIds("a" + uuid, {}), "a" + uuid);
  EXPECT_EQ(MaskUserIds("id=1b4e28ba2fa111d2883f0016d3cca427.", {}), "id=********.");
}

TEST_F(DebugFixture, DisplaysConvergeBuildTheirGridAndKeepTwentyLines) {
  auto object = engine::SceneObject::Create("Displays");
  auto fps = object->AddComponent<FPSDisplay>();
  // Enough frames for the shown value to settle on the host's step of 1/30 s, which is 33.3 ms.
  for (int i = 0; i < 200; ++i) host.Frame();
  EXPECT_EQ(fps->Text(), "33.3 ms (30 fps)");

  object->AddComponent<engine::MeshFilter>();
  object->AddComponent<engine::MeshRenderer>();
  auto grid = object->AddComponent<Grid>();
  grid->size = 2;
  host.Frame();
  ASSERT_TRUE(grid->mesh);
  const auto& v = grid->mesh->vertices;
  // Size 2 needs three lines in each of two directions, and each line has two ends: 3 * 2 * 2 =
  // 12.
  ASSERT_EQ(v.size(), 12u);
  for (int k = 0; k <= 2; ++k) {
    // Each k adds one vertical line at x = t and one horizontal line at y = -t. For k = 0, t is
    // -1, which gives the left edge and the top edge; the lines then run rightwards and downwards.
    const float t = static_cast<float>(k) - 1;
    EXPECT_EQ(v[4 * k], (engine::Vector3{t, -1, 0}));
    EXPECT_EQ(v[4 * k + 1], (engine::Vector3{t, 1, 0}));
    EXPECT_EQ(v[4 * k + 2], (engine::Vector3{-1, -t, 0}));
    EXPECT_EQ(v[4 * k + 3], (engine::Vector3{1, -t, 0}));
  }
  EXPECT_EQ(grid->mesh->subMeshes.at(0).topology, engine::MeshTopology::Lines);
  grid->color = {0, 0, 1, 1};
  // A changed colour or face reaches the mesh with the next frame, so each change is followed by
  // one.
  host.Frame();
  EXPECT_EQ(grid->mesh->colors.at(5), engine::Color32::From({0, 0, 1, 1}));
  grid->face = Grid::Face::zx;
  host.Frame();
  // This vertex had y = -1 on the first face. The tolerance leaves room for rounding when the grid
  // is turned.
  EXPECT_NEAR(grid->mesh->vertices[0].y, 0, 1e-5);  // the grid now lies in the ground plane

  cShowDebug::Init();
  for (int i = 1; i <= 21; ++i) cShowDebug::PushLog("line " + std::to_string(i), false);
  ASSERT_EQ(cShowDebug::logQueue->size(), 20u);
  // The 21st push drops the oldest line. Here the oldest is at the front and the newest at the
  // back, the reverse of the log window's rows.
  EXPECT_EQ(cShowDebug::logQueue->front(), "line 2");
  EXPECT_EQ(cShowDebug::logQueue->back(), "line 21");
}
