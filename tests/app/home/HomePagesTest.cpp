// The home's web pages, popups, login-bonus steps with the box selection, and the debug panel, on a
// small home scene built from the real popup and home templates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/CVal.h"
#include "app/frame/SceneObjectExt.h"
#include "app/frame/cSystem.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cWebViewController.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/ui/cTweenKinds.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "support/PageFlags.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Kind = cServerConnectManager::eConnectType;
using Page = cSystem::eWebViewlType;

namespace {

// "SceneLobby" is a scene name the controller knows, so the home is found as the current scene. The
// machine starts in "TouchStart" (the idle state) and moves to a state named after each event.
constexpr const char* kScene = R"(
objects:
  - name: SceneLobby
    components:
      - type: cSceneHome
        m_GeneralPurposePopup: Template/UI/GeneralPurposePopup
        m_PopupTarget: ./PopupCanvas#Canvas
        m_goMessage: ./Message
        m_tfNewLoginPop: ./PopupCanvas/NewLoginPop
        m_cgNewLoginPop: ./PopupCanvas/NewLoginPop#CanvasGroup
        m_TPL_SellectButton: Template/Home/LoginBox
        m_DebugMotion: ./PopupCanvas/HomeDebug/Motion
        DebugActionText: ./PopupCanvas/HomeDebug/Motion/ActionText#Text
        m_goDebugScript: ./PopupCanvas/HomeDebug/Script
      - type: StateMachine
        graph:
          start: TouchStart
          globalTransitions: {TRANSITION: TRANSITION, SWITCH_1: SWITCH_1, SWITCH_2: SWITCH_2, IDLE: TouchStart}
          states:
            TouchStart: {}
            TRANSITION: {}
            SWITCH_1: {}
            SWITCH_2: {}
    children:
      - name: Message
        active: false
      - name: PopupCanvas
        components:
          - {type: RectTransform}
          - {type: Canvas}
          - {type: CanvasScaler, scaleMode: ScaleWithScreenSize, referenceResolution: [1080, 1920], matchWidthOrHeight: 0.5}
          - {type: GraphicRaycaster}
        children:
          - name: PopupGuard
            active: false
            components: [{type: RectTransform}]
          - name: Panel
            components: [{type: RectTransform, anchorMin: [0, 0], anchorMax: [1, 1], sizeDelta: [0, 0]}]
          - name: NewLoginPop
            template: Template/Home/LoginBoxPopup
          - name: HomeDebug
            template: Template/Home/DebugPanel
)";

// Writes the scene into a folder named after the process id, so test processes running side by
// side do not overwrite each other's file. The temporary stream closes at the end of its
// statement, so the scene is complete on disk before the path is returned.
std::string Assets() {
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-home-pages-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Scenes");
  std::ofstream(folder / "Scenes" / "Lobby.yaml") << kScene;
  return folder.string();
}

// The cSystem fields are static and outlive a fixture, so they are put back both before a test and
// after it. A leftover page object or a held lock would otherwise change what the next test sees.
void ResetShared() {
  if (cSystem::m_WavViewObj) engine::Object::DestroyNow(cSystem::m_WavViewObj);
  test::ResetPageFlags();
  cSystem::m_ConnectWait = false;
  // True means the home is unlocked; opening a page or popup sets it to false.
  cSystem::m_CameraControllerFlag = true;
  cSystem::LoginBonusID = cSystem::LoginBonusType = cSystem::LoginBonusRemainNum = 0;
}

std::string TextOf(const Ref<SceneObject>& part) {
  if (!part) return "<none>";
  const auto texts = part->GetComponentsInChildren<engine::Text>(true);
  return texts.empty() ? std::string("<none>") : texts.front()->text;
}

// Brings the home up once per test and leaves it idle, unlocked and with its save loaded. The host
// member is built before the constructor body runs, so the scene file is already written when
// Start asks for "Lobby".
struct HomePages : ::testing::Test {
  HomePages() {
    ResetShared();
    cSystem::m_ResourceVer = "1.0.0";  // the built-in content: the character model is a resource
    host.Start("Lobby");
    host.Frame();
    home = engine::RefCast<cSceneHome>(cSystem::SceneCtrl->Scene);
    EXPECT_TRUE(home);
    // The save arrives some frames after the start, and the tests write to it through PrefMgr, so
    // they must not begin earlier.
    EXPECT_TRUE(host.RunUntil([] { return cSystem::PrefMgr->IsLoadedSaveData; }));
    // The home as after its daily login check: idle and unlocked.
    home->m_LoginBonusCheck = false;
    // IDLE is a global transition to TouchStart, so this works from whatever state the start-up
    // has reached. The frame after it lets the machine take the event.
    home->m_MainFsm->SendEvent("IDLE");
    host.Frame();
    // Set once more because the start-up frames since ResetShared may have taken the lock.
    cSystem::m_CameraControllerFlag = true;
  }
  // The destructor body runs before the members are destroyed, so the page object is removed while
  // the host still exists.
  ~HomePages() override { ResetShared(); }

  // Collects the popups that still exist, skipping container entries whose popup is gone. The
  // result is a copy, so callers can destroy popups while looping over it.
  std::vector<Ref<cPopup>> Popups() {
    std::vector<Ref<cPopup>> open;
    for (const auto& [id, popup] : home->PopupContainer())
      if (popup) open.push_back(popup);
    return open;
  }
  // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. With no popup
  // it returns an empty Ref, which callers have to check before using it.
  Ref<cPopup> OnlyPopup() {
    auto popups = Popups();
    EXPECT_EQ(popups.size(), 1u);
    return popups.empty() ? Ref<cPopup>() : popups.back();
  }
  // Steps until the popup's presentation has finished opening.
  void UntilOpen(const Ref<cPopup>& popup) {
    ASSERT_TRUE(popup);
    // Waits for the fade as well as for the open flag, for at most 60 frames, or two seconds. A
    // failed assertion leaves this helper but not the test that called it.
    ASSERT_TRUE(host.RunUntil([&] { return popup->IsOpen() && popup->m_CanvasGroup->Alpha() >= 1; }, 60));
  }
  // The page reports itself ready, as the web application does once it has loaded.
  void PageReady() {
    // The page object is created some frames after its popup, so a test has to wait for it before
    // calling this.
    ASSERT_TRUE(cSystem::m_WavViewObj);
    cSystem::m_WavViewObj->GetComponent<cWebViewController2>()->OnMessage("initialized");
  }
  std::string State() const { return home->m_MainFsm->ActiveStateName(); }
  // The parent of the selectable boxes, which are named by their number: "0", "1" and so on.
  Ref<SceneObject> Boxes() const { return SceneObjectExt::Child(home->m_tfNewLoginPop, "Buttons"); }

  test::TestHost host{Assets()};
  Ref<cSceneHome> home;
};

// ---- Web pages --------------------------------------------------------------------------------

TEST_F(HomePages, TheSimulationPageShowsAfterItsPopupAsksForHoldingsAndHoldsItsCloseUntilTheReply) {
  home->OnInitWebView(1);
  // Opening the page takes the lock, and it is held until the close is accepted at the end.
  EXPECT_FALSE(cSystem::m_CameraControllerFlag);
  EXPECT_EQ(cSystem::m_WebViewType, Page::simulator);
  EXPECT_EQ(home->m_WavViewURL, CVal::WV_BASE_URL);
  EXPECT_TRUE(SceneObjectExt::Child(Ref<SceneObject>(&home->sceneObject()), "PopupCanvas/PopupGuard")->ActiveSelf());
  auto popup = OnlyPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->m_Caption.m_Data->GetComponentsInChildren<engine::Text>(true).front()->text, "シミュレーション");
  EXPECT_EQ(popup->IconType, cPopup::eIconType::Pie_chart);

  host.Frame(8);  // 0.27 s: the page is not loaded yet
  EXPECT_FALSE(cSystem::m_WavViewObj);
  // Together with the eight frames before, the page has to appear between about 0.27 and 0.43
  // seconds after the popup.
  ASSERT_TRUE(host.RunUntil([] { return static_cast<bool>(cSystem::m_WavViewObj); }, 5));
  PageReady();
  host.Frame(13);  // under 0.8 s after the popup: nothing asked yet
  EXPECT_FALSE(cSystem::m_ConnectWait);
  // The page's request for holdings marks itself by raising this flag; it has to come within five
  // more frames.
  ASSERT_TRUE(host.RunUntil([] { return cSystem::m_ConnectWait; }, 5));

  // The close mark waits for the page's request.
  popup->OnClick_CloseButton();
  EXPECT_FALSE(cSystem::m_CameraControllerFlag);
  cSystem::m_ConnectWait = false;  // the reply has arrived
  popup->OnClick_CloseButton();
  EXPECT_TRUE(cSystem::m_CameraControllerFlag);
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 1);  // the page was asked to close
}

TEST_F(HomePages, InHomePagesOpenOnlyWhenTheHomeIsIdleAndUnlockedAndInTheTutorialOnlyTheTerms) {
  // The four flags are in the order tutorial, login check due, locked, busy. The rows differ in
  // few of them, so a failing row points to the condition that broke.
  struct Case {
    const char* what;
    int type;
    bool tutorial, loginCheckDue, locked, busy;
    bool opens;
  };
  const Case cases[] = {
      {"points, idle", 3, false, false, false, false, true},
      {"points, login check due", 3, false, true, false, false, false},
      {"news, locked", 4, false, false, true, false, false},
      {"help, machine not in TouchStart", 6, false, false, false, true, false},
      {"terms skip the idle test", 0, false, true, false, true, true},
      {"terms still need the lock outside the tutorial", 0, false, false, true, false, false},
      {"points in the tutorial", 3, true, false, false, false, false},
      {"terms in the tutorial, even locked", 0, true, false, true, true, true},
      {"no such page", 7, false, false, false, false, false},
  };
  // Sets the four conditions anew for each row, so no row depends on what the one before left
  // behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    home->m_IsTutorial = c.tutorial;
    home->m_LoginBonusCheck = c.loginCheckDue;
    // The table says locked while the flag says unlocked, hence the negation.
    cSystem::m_CameraControllerFlag = !c.locked;
    // SWITCH_1 moves the machine to a state other than TouchStart, which is what busy means here;
    // IDLE brings it back.
    home->m_MainFsm->SendEvent(c.busy ? "SWITCH_1" : "IDLE");
    host.Frame();
    const auto before = Popups().size();
    home->OnInitWebView(c.type);
    EXPECT_EQ(Popups().size(), before + (c.opens ? 1 : 0));
    // An opened popup is removed at once, because the lock it took and its place in the container
    // would disturb the next row.
    for (auto& popup : Popups()) engine::Object::DestroyNow(&popup->sceneObject());
    host.Frame();
  }
}

TEST_F(HomePages, TheTermsPageAgreesOrQuitsOnlyOnceItHasOpened) {
  home->m_IsTutorial = true;
  home->OnInitWebView(0);
  auto popup = OnlyPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(cSystem::m_WebViewType, Page::contract);
  // The page object does not exist yet, so the agreement must not be recorded for terms that
  // nobody could have read.
  popup->OnClick_RightButton();  // before the page is open: nothing
  EXPECT_FALSE(home->m_ContractFlag);
  // Twenty frames are 0.67 seconds, enough for a page that is created a little after 0.27 seconds.
  ASSERT_TRUE(host.RunUntil([] { return static_cast<bool>(cSystem::m_WavViewObj); }, 20));
  PageReady();
  popup->OnClick_RightButton();
  EXPECT_TRUE(home->m_ContractFlag);
  // Agreeing and quitting are separate buttons; checked before the left one is pressed, since the
  // quit flag stays set afterwards.
  EXPECT_FALSE(engine::Application::IsQuitting());
  popup->OnClick_LeftButton();
  EXPECT_TRUE(engine::Application::IsQuitting());
}

TEST_F(HomePages, MenuEntriesOpenTheirPageOrTheBrowserAndInTheTutorialOnlySupportOpens) {
  home->m_IsTutorial = true;
  // None of these entries may open a popup or reach the browser while the tutorial runs.
  for (int entry = 1; entry <= 7; ++entry) home->OnInitMenuWebView(entry);
  EXPECT_TRUE(Popups().empty());
  EXPECT_TRUE(host.services().openedUrls.empty());

  home->m_IsTutorial = false;
  home->OnInitMenuWebView(static_cast<int>(cSceneHome::ePOPUP_TYPE::WEB_MORVO));
  home->OnInitMenuWebView(static_cast<int>(cSceneHome::ePOPUP_TYPE::WEB_TORLA));
  // These entries go straight to the browser: the addresses arrive in the order of the calls and
  // no popup is made.
  EXPECT_EQ(host.services().openedUrls, (std::vector<std::string>{CVal::WEB_MORVO, CVal::WEB_TORLA}));
  EXPECT_TRUE(Popups().empty());

  cSystem::m_CameraControllerFlag = false;  // menu pages do not check the lock
  home->OnInitMenuWebView(static_cast<int>(cSceneHome::ePOPUP_TYPE::WEB_QA));
  auto popup = OnlyPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(cSystem::m_WebViewType, Page::faq);
  EXPECT_EQ(popup->IconType, cPopup::eIconType::Bubbles);
  ASSERT_TRUE(host.RunUntil([] { return static_cast<bool>(cSystem::m_WavViewObj); }, 20));
  PageReady();
  // Closing gives the lock back although the test had taken it by hand before the page opened, so
  // the flag ends up true.
  popup->OnClick_LeftButton();
  EXPECT_TRUE(cSystem::m_CameraControllerFlag);
}

// ---- Popups -----------------------------------------------------------------------------------

TEST_F(HomePages, SettingsControlsMuteSaveAndBringValuesIntoRange) {
  auto& save = *cSystem::PrefMgr->SaveData;
  auto& audio = *cSystem::AudioMgr;
  using Sound = cAudioManager::eSoundType;
  // MUTE_NONE marks a channel that is not muted; a channel counts as muted with whatever other
  // value is stored.
  const auto muted = [&](Sound type) {
    return audio.m_MuteVolume[static_cast<std::size_t>(type)] != cAudioManager::MUTE_NONE;
  };

  // The second argument selects the setting: 0 music, 1 effects, 2 notifications, 3 message speed.
  // Switching the music off also mutes the effects channel in the audio manager, while the save
  // records the music alone.
  home->SetConfig(0, 0);
  EXPECT_TRUE(save.MuteBGM);
  EXPECT_FALSE(save.MuteSE);
  EXPECT_TRUE(muted(Sound::BGM));
  EXPECT_TRUE(muted(Sound::SE));
  // Lifts the mute of the effects channel and leaves the music muted.
  home->SetConfig(1, 1);
  EXPECT_FALSE(muted(Sound::SE));
  EXPECT_TRUE(muted(Sound::BGM));
  EXPECT_FALSE(save.MuteSE);

  // For the notification switch 0.5 still counts as off and 1 as on.
  home->SetConfig(0.5f, 2);
  EXPECT_FALSE(save.NotificationFlag);
  home->SetConfig(1, 2);
  EXPECT_TRUE(save.NotificationFlag);
  // The speed is cut to a whole number and held between 1 and 5: 2.9 becomes 2, 40 becomes 5 and
  // -3 becomes 1.
  const std::pair<float, int> speeds[] = {{2.9f, 2}, {5, 5}, {40, 5}, {-3, 1}};
  for (auto [value, expected] : speeds) {
    home->SetConfig(value, 3);
    EXPECT_EQ(save.MessageSpeed, expected) << value;
  }

  // The popup starts from the saved values.
  home->OnInitPopup(0);
  auto popup = OnlyPopup();
  ASSERT_TRUE(popup);
  ASSERT_EQ(popup->m_SliderObj.size(), 4u);
  EXPECT_EQ(popup->m_SliderObj[0]->value, 0);
  EXPECT_EQ(popup->m_SliderObj[2]->value, 1);
  // Still 1 from the last row above, where -3 was raised to the lower limit.
  EXPECT_EQ(popup->m_SliderObj[3]->value, 1);
  // Goes through the slider's own change handling, so it also proves that the popup is wired to
  // SetConfig's saved value.
  popup->m_SliderObj[3]->SetValue(4);  // the user moves the speed
  EXPECT_EQ(save.MessageSpeed, 4);
}

TEST_F(HomePages, TheLockRefusesOrdinaryPopupsButNotThoseThatMustReachTheUser) {
  cSystem::m_CameraControllerFlag = false;
  // Refused while the lock is held, the unknown type 42 included.
  for (int type : {0, 2, 3, 42}) home->OnInitPopup(type);
  EXPECT_TRUE(Popups().empty());
  // These types open in spite of the lock, and also beside each other: five calls leave five
  // popups.
  for (int type : {1, 6, 7, 8, 10}) home->OnInitPopup(type);
  EXPECT_EQ(Popups().size(), 5u);
  // Cleared so that the error popup opened next is the one that OnlyPopup finds.
  for (auto& popup : Popups()) engine::Object::DestroyNow(&popup->sceneObject());

  // A server-error popup while a page shows waits for the page to go.
  cSystem::m_WebViewEnable = true;
  home->OnInitPopup(8);
  host.Frame(3);
  EXPECT_TRUE(Popups().empty());
  cSystem::m_WebViewEnable = false;
  ASSERT_TRUE(host.RunUntil([&] { return !Popups().empty(); }, 5));
  auto popup = OnlyPopup();
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), "エラー");
  UntilOpen(popup);
  popup->OnClick_RightButton();
  // The quit follows the closing of the popup, so it is awaited over some frames and not expected
  // at once.
  ASSERT_TRUE(host.RunUntil([] { return engine::Application::IsQuitting(); }, 60));
}

TEST_F(HomePages, AnUnknownPopupShowsTheCaptionOnlyAndClosingItUnlocksTheHome) {
  // An unlocked home still opens a popup for a type it does not know, so its closing path can be
  // tested without a special action behind it.
  home->OnInitPopup(42);
  auto popup = OnlyPopup();
  UntilOpen(popup);
  EXPECT_FALSE(cSystem::m_CameraControllerFlag);
  popup->OnClick_CloseButton();
  // The Ref turns empty when the popup object is destroyed, so this waits for the closing to
  // finish.
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }, 60));
  EXPECT_TRUE(cSystem::m_CameraControllerFlag);
  EXPECT_FALSE(engine::Application::IsQuitting());
}

// ---- Login bonus --------------------------------------------------------------------------------

TEST_F(HomePages, TheLoginStepsStoreTheBonusReceiveItAndLetTheGraphGoOn) {
  // Starts the first of two requests. The test plays the server by filling m_ConnectInfo, and the
  // machine must stay in TouchStart until the second reply has been taken.
  home->Action_ToLogin();
  host.Frame(2);
  EXPECT_EQ(State(), "TouchStart");  // waiting for the reply
  auto info = std::make_shared<cServerConnectManager::cReceiveGetLoginBonusInfo>();
  info->login_bonus_id = 5;
  info->login_bonus_type = 2;
  // Type has to name the awaited call, and both fields are set before the next frame looks at
  // them.
  home->m_ConnectInfo.Type = Kind::GetLoginBonusInfo;
  home->m_ConnectInfo.Data = info;
  host.Frame();
  EXPECT_EQ(cSystem::LoginBonusID, 5);
  EXPECT_EQ(cSystem::LoginBonusType, 2);
  // The reply is emptied once it is used, so the receive step that follows cannot mistake it for
  // its own.
  EXPECT_FALSE(home->m_ConnectInfo.Data.has_value());
  EXPECT_EQ(State(), "TouchStart");  // the receive step runs now
  // A running routine shows that the receive step has begun although the state has not changed.
  EXPECT_NE(home->m_NowRoutineId, cActor::ROUTINE_ID_NONE);
  host.Frame(2);
  // The second reply ends the sequence: the routine id returns to none and TRANSITION moves the
  // graph on.
  home->m_ConnectInfo.Type = Kind::LoginBonusReceive;
  home->m_ConnectInfo.Data = std::make_shared<cServerConnectManager::cReceiveLoginBonusReceive>();
  host.Frame();
  EXPECT_EQ(State(), "TRANSITION");
  EXPECT_TRUE(home->m_FsmInvokeInit);
  EXPECT_EQ(home->m_NowRoutineId, cActor::ROUTINE_ID_NONE);
}

TEST_F(HomePages, ALoginReplyWithoutRecordMeansNoBonusAndAReplyAlreadyThereEndsSilently) {
  // The call switched off: no record, not connected.
  home->Action_ToLogin();
  host.Frame();
  // Data is left empty and IsConnect is false, which the home must take as no bonus: the id is 0
  // and the graph still moves on instead of waiting.
  home->m_ConnectInfo.Type = Kind::GetLoginBonusInfo;
  home->m_ConnectInfo.IsConnect = false;
  host.Frame();
  EXPECT_EQ(cSystem::LoginBonusID, 0);
  EXPECT_EQ(State(), "TRANSITION");

  // A reply present at the first call is taken without an event and without a new handshake.
  home->m_MainFsm->SendEvent("IDLE");
  host.Frame();
  // Cleared by hand so that the last check can tell whether the call set it again.
  home->m_FsmInvokeInit = false;
  auto info = std::make_shared<cServerConnectManager::cReceiveGetLoginBonusInfo>();
  info->login_bonus_id = 9;
  home->m_ConnectInfo.Type = Kind::GetLoginBonusInfo;
  home->m_ConnectInfo.Data = info;
  // The reply is already in place here, so the id is stored, but no event is sent and the state
  // remains TouchStart.
  home->Action_ToLogin();
  host.Frame(2);
  EXPECT_EQ(cSystem::LoginBonusID, 9);
  EXPECT_EQ(State(), "TouchStart");
  EXPECT_FALSE(home->m_FsmInvokeInit);
}

TEST_F(HomePages, TheBonusCheckNeedsProgressAndABonus) {
  struct Case {
    bool login;
    int progress, bonus;
    const char* event;
  };
  // Progress must be at least 99 and the bonus id not zero: 99 with 5 passes, 98 with 5 does not,
  // and neither does 120 with 0. The last row has no login record at all.
  const Case cases[] = {{true, 99, 5, "SWITCH_1"},
                        {true, 98, 5, "TRANSITION"},
                        {true, 120, 0, "TRANSITION"},
                        {false, 0, 5, "TRANSITION"}};
  for (const auto& c : cases) {
    // The last row makes the record null, so the progress on the next line is written only when
    // there is one.
    cSystem::PrefMgr->UserData->Login = c.login ? std::make_shared<cUserDataInfo::cLoginInfo>() : nullptr;
    if (c.login) cSystem::PrefMgr->UserData->Login->ProgressNum = c.progress;
    cSystem::LoginBonusID = c.bonus;
    // The row before has left TouchStart, so the machine is brought back before the next check.
    home->m_MainFsm->SendEvent("IDLE");
    host.Frame();
    home->OnCheckLoginBonus();
    host.Frame();
    // The scene names its states after the events, so the event in the table is also the state to
    // expect.
    EXPECT_EQ(State(), c.event) << c.progress << " " << c.bonus;
  }
}

TEST_F(HomePages, TheBoxPopupMakesOneBoxMoreThanTheRemainderAndTakesOneChoice) {
  // A remainder of 4 makes the five boxes "0" to "4".
  cSystem::LoginBonusRemainNum = 4;
  home->SetNewLoginPop();
  EXPECT_TRUE(home->m_tfNewLoginPop->ActiveSelf());
  // The remainder is taken over by the popup and cleared in the shared field, so a second opening
  // does not reuse it.
  EXPECT_EQ(cSystem::LoginBonusRemainNum, 0);
  EXPECT_EQ(Boxes()->transform().ChildCount(), 1);  // box "0" at once
  host.Frame(2);                                    // 0.067 s: boxes up to 3
  EXPECT_EQ(Boxes()->transform().ChildCount(), 4);
  // The fifth box comes with the third frame; the boxes are made over time and not together.
  host.Frame();
  ASSERT_EQ(Boxes()->transform().ChildCount(), 5);
  for (int i = 0; i < 5; ++i) {
    auto box = SceneObjectExt::Child(Boxes(), std::to_string(i));
    ASSERT_TRUE(box) << i;
    EXPECT_TRUE(box->ActiveSelf());
    EXPECT_FLOAT_EQ(box->transform().LocalScale().x, 0.65f);
    // The x position lies in a half-open range: -150 can occur and 150 cannot.
    EXPECT_GE(box->transform().LocalPosition().x, -150);
    EXPECT_LT(box->transform().LocalPosition().x, 150);
  }

  // The number is read from the object's name, so tapping box "3" stores 3.
  home->OnClickLoginButton(SceneObjectExt::Child(Boxes(), "3"));
  EXPECT_EQ(home->m_LoginButtonNum, 3);
  host.Frame();
  EXPECT_EQ(State(), "SWITCH_2");
  // The chosen box shows the choice by its scale animation.
  EXPECT_TRUE(SceneObjectExt::Child(Boxes(), "3")->GetComponent<cTweenScale>()->Enabled());
  // A choice other than 0 is standing, so the second tap must not replace it.
  home->OnClickLoginButton(SceneObjectExt::Child(Boxes(), "1"));  // ignored
  EXPECT_EQ(home->m_LoginButtonNum, 3);
  // Removes the chosen box and puts the choice back to 0, which opens the selection again.
  home->LoginButtonDelete();
  host.Frame();
  EXPECT_FALSE(SceneObjectExt::Child(Boxes(), "3"));
  EXPECT_EQ(home->m_LoginButtonNum, 0);

  // Box "0" keeps the choice at 0, so another tap is still taken; a name that is no number is not.
  home->OnLoginButtonSelect();
  home->OnClickLoginButton(SceneObjectExt::Child(Boxes(), "2"));
  EXPECT_EQ(home->m_LoginButtonNum, 2);
  // Reset by hand; otherwise the tap below could be ignored because of the standing choice and not
  // because of the name.
  home->m_LoginButtonNum = 0;
  auto odd = SceneObject::Create("box");
  home->OnClickLoginButton(odd);
  EXPECT_EQ(home->m_LoginButtonNum, 0);
}

TEST_F(HomePages, TheCountDownShowsTenToZeroAndGoesASecondLater) {
  auto count = SceneObjectExt::Child(home->m_tfNewLoginPop, "CountBG");
  home->SetNewLoginPop();
  home->OnCountDownStart();
  // The starting value is read before a frame runs, so "10" has to be on show as soon as the
  // countdown starts.
  std::vector<std::string> shown{TextOf(count)};
  for (int second = 0; second < 11; ++second) {
    // Thirty frames are one second on the test host. Eleven rounds and the starting value give the
    // twelve texts compared below.
    host.Frame(30);
    shown.push_back(TextOf(count));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "-1"}));
  // The count is already hidden when -1 is read, so 0 is the last number meant for the user.
  EXPECT_FALSE(count->ActiveSelf());
}

// ---- Debug panel ----------------------------------------------------------------------------------

TEST_F(HomePages, TheDebugPanelStepsMotionsWithinRangeCyclesIdlesAndNamesScripts) {
  // The same call opens and closes the panel: the second one near the end hides it again.
  home->DebugOpen();
  EXPECT_TRUE(home->m_DebugMotion->ActiveSelf());
  EXPECT_EQ(home->DebugActionText->text, "ACTION023");
  // Code 1 steps back, but 23 is the lowest motion, so the id stays where it is.
  home->DebugActionChange(1);
  EXPECT_EQ(home->m_DebugActionId, 23);
  // Code 0 steps forward. Thirty steps from 23 would reach 53, but the id stops at 46.
  for (int i = 0; i < 30; ++i) home->DebugActionChange(0);
  EXPECT_EQ(home->DebugActionText->text, "ACTION046");
  // Code 3 shows a talk motion instead of the numbered one.
  home->DebugActionChange(3);
  EXPECT_EQ(home->DebugActionText->text, "ACTION1TALK");

  std::vector<std::string> idles;
  for (int i = 0; i < 7; ++i) {
    // Code 2 walks through the idle motions, and after Wait6 it starts again at Wait1.
    home->DebugActionChange(2);
    idles.push_back(home->DebugActionText->text);
  }
  EXPECT_EQ(idles, (std::vector<std::string>{"Wait2", "Wait3", "Wait4", "Wait5", "Wait6", "Wait1", "Wait2"}));
  // A code without a meaning leaves the text empty instead of keeping the last name.
  home->DebugActionChange(9);
  EXPECT_EQ(home->DebugActionText->text, "");
  home->DebugOpen();
  EXPECT_FALSE(home->m_DebugMotion->ActiveSelf());

  // Joins the two numbers as they are, so a negative one gives story2_-1. The pair 4 and 0 is an
  // exception with a fixed name.
  EXPECT_EQ(cSceneHome::DebugScriptName(3, 12), "story3_12");
  EXPECT_EQ(cSceneHome::DebugScriptName(2, -1), "story2_-1");
  EXPECT_EQ(cSceneHome::DebugScriptName(4, 0), "story_test2");

  home->DebugScriptOpen();
  // The number may go below zero and is shown with its sign.
  home->DebugScriptNumber(-1);
  EXPECT_EQ(TextOf(SceneObjectExt::Child(home->m_goDebugScript, "bg")), "-1");
  // Playing brings up the message window and closes the script panel, so the two do not overlap.
  home->DebugScriptPlay();
  EXPECT_TRUE(home->m_goMessage->ActiveSelf());
  EXPECT_FALSE(home->m_goDebugScript->ActiveSelf());
}

}  // namespace
