// The home scene as authored: start-up to the idle home, the closeness gauge and the point roll-up,
// the server replies (also broken ones), the version check and the back key. Replies are handed to
// the home as the API client delivers them; the transfer queue stays paused, so nothing leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "AuthoredHome.h"
#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cWebViewController.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cChangeFace.h"
#include "app/story/cStoryScript.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/HeadlessGl.h"
#include "support/Png.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

using engine::Ref;
using engine::SceneObject;
using Kind = cServerConnectManager::eConnectType;
using Send = Library::Common::qbzDefine::eSendType;
using Api = cServerConnectManager;

namespace {

class HomeScene : public test::AuthoredHome {
 protected:
  // Loads the home of a returning user, whose tutorial is done and recorded by the server, and runs
  // its first frame; `before` fills the save and the login user first.
  void Start(const SetUp& before = {}) {
    Enter([&](cSaveDataInfo& save, cUserDataInfo::cUserInfo& user) {
      save.AddTutorialFlag(Library::Common::qbzDefine::eTutorialType::TutorialFinish);
      save.UserStatus = 1;
      if (before) before(save, user);
    });
    host.Frame();  // its first frame
  }
  std::string Label(std::string_view path) const { return Object(path)->GetComponent<engine::Text>()->text; }
  float Bar() const {
    return Object("EffectCanvas/Panel/Closeness/HeartBar")->GetComponent<engine::Image>()->fillAmount;
  }
  template <class Reply>
  void Finished(Kind kind, const typename Reply::cResultData& body) {
    auto reply = std::make_shared<Reply>();
    reply->resultData = body;
    AuthoredHome::Finished(kind, std::any(reply));
  }
  // After the login check's reply: the greeting she begins is read to its end, and the home rests.
  void Rest() {
    ASSERT_TRUE(host.RunUntil([&] { return State() == "TouchStart" || State() == "Talk"; }));
    if (State() == "Talk") ASSERT_TRUE(ReadTheTalkToItsEnd());
    ASSERT_TRUE(UntilState("TouchStart"));
  }
  void ReachIdleAfterLoginCheck() {
    ASSERT_TRUE(UntilState("LoginCheck"));
    Finished<Api::cReceiveConsecutiveLogin>(Kind::consecutiveLogin, {});
    Rest();
  }
  cSaveDataInfo& Save() { return *cSystem::PrefMgr->SaveData; }
  void press(bool down) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Key;
    e.key = engine::Key::Back;
    e.pressed = down;
    host.runtime().PushInput(e);
  }
  void backKey() {
    press(true);
    host.Frame();
    press(false);
    host.Frame();
  }
};

// Neither her pooled model (none on the built-in content) nor the built-in one (damaged here, in
// an asset folder searched first) can be made: the home stays in Boot under the popup that a failed
// load gets, and the save on disk is left as it was.
class HomeWithoutHerModel : public HomeScene {
 protected:
  HomeWithoutHerModel() {
    folder_ = std::filesystem::temp_directory_path() / ("home-damaged-model-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "Model");
    std::ofstream(folder_ / "Model" / "Nuvia_Model.glb") << "not a model";
    auto& folders = host.runtime().platform().device.assetDirectories;
    folders.insert(folders.begin(), folder_.string());
  }
  ~HomeWithoutHerModel() override { std::filesystem::remove_all(folder_); }
  void Repair() { std::filesystem::remove(folder_ / "Model" / "Nuvia_Model.glb"); }
  // The popup of the home that is current, once it has opened.
  engine::Ref<cPopup> OpenPopup() {
    EXPECT_TRUE(host.RunUntil([&] { return home->CurrentPopupCount() == 1; }));
    if (home->CurrentPopupCount() != 1) return nullptr;
    auto popup = home->PopupContainer().begin()->second;
    EXPECT_TRUE(host.RunUntil([&] { return popup->IsOpen(); }));
    return popup;
  }
  std::string SavedBytes() const {
    std::ifstream in(cPreferenceManager::SavePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string TextOf(const Ref<SceneObject>& part) {
    const auto texts = part ? part->GetComponentsInChildren<engine::Text>(true) : std::vector<Ref<engine::Text>>{};
    return texts.empty() ? std::string("<none>") : texts.front()->text;
  }
  // The home that the road leads to next, with its first frame run.
  void NextHome() {
    ASSERT_TRUE(host.RunUntil([&] {
      auto object = SceneObject::Find("SceneHome");
      return object && object->GetComponent<cSceneHome>().get() != home.get() &&
             engine::SceneManager::ActiveScene()->Name() == "Home";
    }));
    home = SceneObject::Find("SceneHome")->GetComponent<cSceneHome>();
    host.Frame();
  }

 private:
  std::filesystem::path folder_;
};

TEST_F(HomeWithoutHerModel, TheFailedLoadsPopupRetriesTheRoadToTheHome) {
  host.ExpectErrors(4);  // each home without her: the damaged file, then no model (the first home too)
  Start([](cSaveDataInfo& save, cUserDataInfo::cUserInfo&) { save.ClosenessPoint = 321; });
  const std::string saved = SavedBytes();
  EXPECT_FALSE(SceneObject::Find("Nuvia_Model_001"));
  auto popup = OpenPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), cSystem::LocalizeMgr->Localize("popup_network_error_caption"));
  EXPECT_EQ(TextOf(popup->m_LeftButton.m_Data), cSystem::LocalizeMgr->Localize("button_retry"));
  EXPECT_EQ(TextOf(popup->m_RightButton.m_Data), cSystem::LocalizeMgr->Localize("button_title"));
  host.Frame(30);
  EXPECT_EQ(State(), "Boot");

  // Retried while the file is still damaged: the road comes back to the same popup.
  host.ExpectErrors(2);
  popup->OnClick_LeftButton();
  NextHome();
  popup = OpenPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(SavedBytes(), saved);
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ClosenessPoint, 321);

  // Once it reads again, the retry brings her home and the home goes on.
  Repair();
  popup->OnClick_LeftButton();
  NextHome();
  EXPECT_TRUE(home->m_VeskaModel);
  EXPECT_TRUE(host.RunUntil([&] { return State() != "Boot" && State() != "Load"; }));
  EXPECT_EQ(home->CurrentPopupCount(), 0);
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ClosenessPoint, 321);
}

TEST_F(HomeWithoutHerModel, TheFailedLoadsPopupLeadsToTheTitle) {
  host.ExpectErrors(4);
  Start();
  const std::string saved = SavedBytes();
  auto popup = OpenPopup();
  ASSERT_TRUE(popup);
  popup->OnClick_RightButton();
  ASSERT_TRUE(host.RunUntil([] { return engine::SceneManager::ActiveScene()->Name() == "Title"; }, 600));
  EXPECT_EQ(SavedBytes(), saved);
}

TEST_F(HomeScene, AReturningUserReachesTheIdleHomeWithHerPointsAndCloseness) {
  Start([](cSaveDataInfo& save, cUserDataInfo::cUserInfo& user) {
    save.ClosenessLv = 2;  // threshold 2000
    save.ClosenessPoint = 1500;
    user.ZefraPoint = 1234;
    user.TotalLogin = 12;
  });
  auto model = SceneObject::Find("Nuvia_Model_001");
  ASSERT_TRUE(model);
  EXPECT_TRUE(home->anim);
  auto face = model->GetComponentInChildren<cChangeFace>(true);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->goHome.get(), &home->sceneObject());
  EXPECT_EQ(home->m_LookPos->transform().Parent(), &model->transform());

  EXPECT_FLOAT_EQ(Bar(), 0.75f);
  EXPECT_EQ(Label("HomeCanvas/Panel/UI/Buttons/ButtonZefra/Text"), "1,234");
  EXPECT_EQ(Label("HomeCanvas/Panel/UI/Date/TextProgressDate"), "12");
  const base::DateTime today = cSystem::GetServerDate();
  EXPECT_EQ(Label("HomeCanvas/Panel/UI/Date/TextYear"), std::to_string(today.Year()));
  EXPECT_EQ(Label("HomeCanvas/Panel/UI/Date/TextMonthDay"),
            std::to_string(today.Month()) + "/" + std::to_string(today.Day()));

  // Idle once faded in: the daily login check is asked once, its reply (and her greeting) lets the
  // home rest.
  ASSERT_TRUE(UntilState("LoginCheck"));
  EXPECT_FALSE(home->m_LoginBonusCheck);
  // Being home cancelled the reminder notification, once.
  EXPECT_EQ(std::count(host.services().platformCalls.begin(), host.services().platformCalls.end(),
                       std::vector<std::string>{"LocalNotification", "cancelNotification", "2"}),
            1);
  host.Frame(5);
  EXPECT_EQ(State(), "LoginCheck");
  Finished<Api::cReceiveConsecutiveLogin>(Kind::consecutiveLogin, {});
  Rest();
  EXPECT_TRUE(cSystem::m_CameraControllerFlag);
  host.Frame();
  for (auto name : {"ButtonHelp", "ButtonConfig", "ButtonNews", "ButtonZefra", "ButtonFund", "ButtonMenu",
                    "ButtonDerby", "ButtonSim"})
    EXPECT_TRUE(
        Object(std::string("HomeCanvas/Panel/UI/Buttons/") + name)->GetComponent<engine::Button>()->IsInteractable())
        << name;
  EXPECT_EQ(cSystem::now_bgm_type, cSystem::eBgmType::Home);
}

// Her greeting begins with the login check's reply. Until it ends the home is busy: the buttons
// stay off, and touching her neither replaces the talk nor moves the saved rotation.
TEST_F(HomeScene, WhileSheTalksTouchesAndTheButtonsWaitForTheEnd) {
  Start();
  ASSERT_TRUE(UntilState("LoginCheck"));
  Finished<Api::cReceiveConsecutiveLogin>(Kind::consecutiveLogin, {});
  ASSERT_TRUE(home->m_goMessage->ActiveSelf()) << "no greeting began";
  auto story = home->m_goMessage->GetComponent<cStoryScript>();
  const std::string greeting = story->m_StoryScriptFileName;
  const auto buttonsOn = [&] {
    int on = 0;
    for (auto name : {"ButtonHelp", "ButtonConfig", "ButtonNews", "ButtonZefra", "ButtonFund", "ButtonMenu",
                      "ButtonDerby", "ButtonSim"})
      on +=
          Object(std::string("HomeCanvas/Panel/UI/Buttons/") + name)->GetComponent<engine::Button>()->IsInteractable();
    return on;
  };
  const auto rotation = [&] {
    const auto& v = Save();
    return std::vector<int>{v.FlavorChatSeed,     v.FlavorChatCount,     v.FlavorSelfSeed,     v.FlavorSelfCount,
                            v.FlavorQuestionSeed, v.FlavorQuestionCount, v.FlavorLearningSeed, v.FlavorLearningCount};
  };
  const auto savedRotation = rotation();
  for (int i = 0; i < 3; ++i) {
    host.Frame(10);
    EXPECT_EQ(buttonsOn(), 0) << "frame " << 10 * (i + 1) << " of her greeting";
    home->GetTouchMessage();
    EXPECT_EQ(story->m_StoryScriptFileName, greeting);
  }
  EXPECT_EQ(rotation(), savedRotation);
  EXPECT_EQ(home->m_MesseSelect, 0);

  ASSERT_TRUE(ReadTheTalkToItsEnd());
  ASSERT_TRUE(UntilState("TouchStart"));
  host.Frame();
  EXPECT_EQ(buttonsOn(), 8);
  home->GetTouchMessage();
  EXPECT_EQ(State(), "Talk") << "once she is idle a touch begins a talk";
  EXPECT_NE(rotation(), savedRotation);
}

// A second tap on a popup's close button, given while it scales out, lands on her once it has
// gone: that tap was meant for the popup and begins no talk. A touch a moment later does.
TEST_F(HomeScene, ATapMeantForAClosingPopupBeginsNoTalk) {
  Start();
  ReachIdleAfterLoginCheck();
  home->OnInitPopup(0);
  ASSERT_TRUE(host.RunUntil([&] { return home->CurrentPopupCount() == 1; }));
  auto popup = home->PopupContainer().begin()->second;
  ASSERT_TRUE(host.RunUntil([&] { return popup->IsOpen() && popup->m_CanvasGroup->Alpha() >= 1; }, 60));
  popup->OnClick_RightButton();
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }, 60));
  EXPECT_TRUE(cSystem::m_CameraControllerFlag);
  ASSERT_EQ(State(), "TouchStart");
  home->GetTouchMessage();
  EXPECT_EQ(State(), "TouchStart") << "the tap on the gone popup began a talk";
  EXPECT_FALSE(home->m_goMessage->ActiveSelf());

  host.Frame(30);  // 1 s
  home->GetTouchMessage();
  EXPECT_EQ(State(), "Talk") << "a touch after the popup has gone begins a talk";
}

// The box-selection bonus, driven by the home's machine after the start: the bonus is asked for and
// received, the boxes appear with the count-down, and a tapped box (or, once the count-down has
// gone, the first box) opens; then the popup fades and the home goes on to its daily login check.
// With ZEFRA_HOME_SHEET=folder the popup is also written there as a PNG.
TEST_F(HomeScene, TheBoxSelectionBonusRunsFromTheHomesMachine) {
  test::HeadlessGl gl;
  for (const bool tapped : {true, false}) {
    SCOPED_TRACE(tapped ? "a box tapped" : "the count-down ran out");
    Start([](cSaveDataInfo&, cUserDataInfo::cUserInfo&) {
      auto login = std::make_shared<cUserDataInfo::cLoginInfo>();
      login->ProgressNum = 99;
      cSystem::PrefMgr->UserData->Login = login;
    });
    if (gl.Available()) {
      host.runtime().SetScreen(540, 960, 96);
      host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
    }
    cSystem::LoginBonusRemainNum = 2;
    cSystem::LoginBonusID = 0;
    ASSERT_TRUE(host.RunUntil([&] { return State() == "LoginBonus" && !home->m_FsmInvokeInit; }));
    auto info = std::make_shared<Api::cReceiveGetLoginBonusInfo>();
    info->login_bonus_id = 5;
    info->login_bonus_type = 1;
    AuthoredHome::Finished(Kind::GetLoginBonusInfo, std::any(info));
    // The receipt is asked for.
    ASSERT_TRUE(host.RunUntil([&] { return cSystem::LoginBonusID == 5 && !home->m_FsmInvokeInit; }));
    EXPECT_EQ(State(), "LoginBonus");
    AuthoredHome::Finished(Kind::LoginBonusReceive, std::any(std::make_shared<Api::cReceiveLoginBonusReceive>()));
    ASSERT_TRUE(host.RunUntil([&] { return State() == "BoxChoose"; }));
    host.Frame(3);  // the boxes 0.02 s apart
    ASSERT_TRUE(Shown("PopupCanvas/NewLoginPop"));
    for (const char* box : {"0", "1", "2"}) EXPECT_TRUE(Shown(std::string("PopupCanvas/NewLoginPop/Buttons/") + box));
    EXPECT_FALSE(Object("PopupCanvas/NewLoginPop/Buttons/3"));
    EXPECT_EQ(cSystem::LoginBonusRemainNum, 0);

    // The count-down's label is redrawn as it counts: two digits, then one.
    auto count = Object("PopupCanvas/NewLoginPop/CountBG/Text")->GetComponent<engine::Text>();
    EXPECT_EQ(count->text, "10");
    const std::size_t tenVertices = count->Mesh().vertices.size();
    host.Frame(31);
    EXPECT_EQ(count->text, "9");
    EXPECT_LT(count->Mesh().vertices.size(), tenVertices);
    if (const char* folder = std::getenv("ZEFRA_HOME_SHEET"); folder && gl.Available() && tapped) {
      host.runtime().Draw(540, 960);
      int w = 0, h = 0;
      const auto pixels = host.runtime().ReadPixels(w, h);
      EXPECT_TRUE(test::WritePng(std::string(folder) + "/Home_box_bonus.png", w, h, pixels));
    }

    const std::string chosen = tapped ? "1" : "0";
    if (tapped) home->OnClickLoginButton(Object("PopupCanvas/NewLoginPop/Buttons/1"));
    ASSERT_TRUE(host.RunUntil([&] { return State() == "BoxOpen"; }, 400));
    EXPECT_EQ(home->m_LoginButtonNum, tapped ? 1 : 0);
    ASSERT_TRUE(UntilState("LoginCheck", 120));
    EXPECT_FALSE(Shown("PopupCanvas/NewLoginPop"));
    EXPECT_FALSE(Object("PopupCanvas/NewLoginPop/Buttons/" + chosen));
    EXPECT_EQ(home->m_LoginButtonNum, 0);
  }
  cSystem::PrefMgr->UserData->Login = nullptr;
}

// The debug panel's labels are drawn anew when their texts change.
TEST_F(HomeScene, TheDebugPanelsLabelsAreRedrawnWhenTheyChange) {
  Start();
  home->DebugOpen();
  home->DebugScriptOpen();
  auto number = Object("PopupCanvas/HomeDebug/Script/bg/Text")->GetComponent<engine::Text>();
  struct Case {
    engine::Ref<engine::Text> label;
    std::function<void()> change;
    const char* shown;
  } cases[] = {
      {home->DebugActionText, [&] { home->DebugActionChange(2); }, "Wait2"},
      {home->DebugActionText, [&] { home->DebugActionChange(0); }, "ACTION024"},
      {number, [&] { home->DebugScriptNumber(123); }, "123"},
  };
  for (const auto& c : cases) {
    // Each text has another length than the one before it, so its glyphs are another number of quads.
    const auto before = c.label->Mesh().vertices.size();
    c.change();
    EXPECT_EQ(c.label->text, c.shown);
    EXPECT_NE(c.label->Mesh().vertices.size(), before) << c.shown;
  }
}

// A talk's screen fades run on the home's story fade, in the colour the script gives, and the talk
// waits for each; the scene's own fade keeps its colour. The talk's buttons play the decide sound.
TEST_F(HomeScene, ATalkFadesTheScreenAndWaitsForIt) {
  Start([](cSaveDataInfo& save, cUserDataInfo::cUserInfo&) { save.MessageSpeed = 5; });
  ReachIdleAfterLoginCheck();
  std::filesystem::create_directories(test::EmptyTalkTables() + "/Story");
  std::ofstream(test::EmptyTalkTables() + "/Story/fading.txt", std::ios::binary)
      << "設定完了\nフェードアウト,0.5\nフェードイン,0.5,255,122,138\nテキスト,shown\n終了\n";
  auto storyFade = Object("StoryFade/Image")->GetComponent<cFade>();
  auto sceneFade = Object("Fade/Image")->GetComponent<cFade>();
  ASSERT_TRUE(storyFade && sceneFade);
  const engine::Color sceneColour = sceneFade->FadeColor();
  auto machine = home->m_goMessage->GetComponent<engine::StateMachine>();
  const engine::Color pink{1, 122 / 255.0f, 138 / 255.0f, 1};

  home->PlayScript("fading");
  ASSERT_TRUE(host.RunUntil([&] { return machine->ActiveStateName() == "Wait"; }));
  EXPECT_EQ(storyFade->FadeColor(), (engine::Color{0, 0, 0, 1})) << "no colour given: black";
  host.Frame(6);
  EXPECT_EQ(machine->ActiveStateName(), "Wait") << "the talk waits for the fade";
  EXPECT_GT(storyFade->Alpha(), 0.2f);
  EXPECT_LT(storyFade->Alpha(), 0.8f);
  ASSERT_TRUE(host.RunUntil([&] { return storyFade->FadeColor() == pink; }, 30)) << "then the fade-in";
  EXPECT_EQ(machine->ActiveStateName(), "Wait");
  host.Frame(6);
  EXPECT_GT(storyFade->Alpha(), 0.2f);
  EXPECT_LT(storyFade->Alpha(), 0.8f);
  ASSERT_TRUE(host.RunUntil([&] { return machine->ActiveStateName() == "Message"; }, 30));
  ASSERT_TRUE(host.RunUntil([&] { return storyFade->Alpha() == 0; }, 5));
  EXPECT_EQ(sceneFade->FadeColor(), sceneColour);

  const int sounds = cSystem::AudioMgr->Count();
  Object("HomeCanvas/MessageObject/Window/Log")->GetComponent<engine::Button>()->Press();
  ASSERT_EQ(cSystem::AudioMgr->Count(), sounds + 1);
  auto played = cSystem::AudioMgr->mInfos.back().second.Object;
  ASSERT_TRUE(played && played->clip);
  EXPECT_TRUE(played->IsPlaying());
  EXPECT_EQ(played->clip, Object("HomeCanvas/MessageObject/Sounds/Ok")->GetComponent<engine::AudioSource>()->clip);
  EXPECT_FALSE(Object("HomeCanvas/MessageObject/Sounds/Ok")->GetComponent<engine::AudioSource>()->IsPlaying())
      << "the template itself stays silent";
}

TEST_F(HomeScene, AClosenessLevelOutsideTheTableIsClamped) {
  for (int level : {-4, 99}) {
    Start([level](cSaveDataInfo& save, cUserDataInfo::cUserInfo&) {
      save.ClosenessLv = level;
      save.ClosenessPoint = 500;
    });
    EXPECT_GE(Bar(), 0.0f) << level;
    EXPECT_LE(Bar(), 1.0f) << level;
  }
}

TEST_F(HomeScene, AGainAnimatesOverTheLevelEndAndSettlesWithTheLevelUp) {
  Start([](cSaveDataInfo& save, cUserDataInfo::cUserInfo&) {
    save.ClosenessLv = 2;
    save.ClosenessPoint = 1500;
  });
  ReachIdleAfterLoginCheck();
  home->SetButtonEnable(false);
  // What the scenario player does for a gain of 800 that completes level 2.
  home->SetClosenessPoint(800);
  Save().ClosenessLv = 3;
  Save().ClosenessPoint = 300;
  home->m_ClosenessLvUpOk = true;
  EXPECT_TRUE(Object("EffectCanvas/Panel/Closeness/HeartEffect")->ActiveSelf());
  home->SetButtonEnable(true);  // refused: the gain is on its way
  auto menuButton = Object("HomeCanvas/Panel/UI/Buttons/ButtonMenu")->GetComponent<engine::Button>();
  EXPECT_FALSE(menuButton->IsInteractable());

  host.Frame(61);  // the animation starts 2 s after the announcement
  EXPECT_FLOAT_EQ(home->m_ClosenessPointTarget, 2300);
  float last = Bar();
  EXPECT_GE(last, 0.75f);
  bool wrapped = false;
  ASSERT_TRUE(host.RunUntil([&] {
    const float now = Bar();
    wrapped = wrapped || now < last;
    last = now;
    return home->m_ClosenessPointTarget == home->m_ClosenessPointNow;
  }));
  EXPECT_TRUE(wrapped) << "past 2000 the bar goes on from the start of level 3";
  EXPECT_FLOAT_EQ(Bar(), 0.1f);  // 300 of 3000
  EXPECT_EQ(home->m_ClosenessLv, 3);
  auto levelUp = Object("EffectCanvas/Panel/HeartText");
  EXPECT_TRUE(levelUp->ActiveSelf());
  // The effects hide themselves; the refused enabling is done once the home is idle again.
  ASSERT_TRUE(host.RunUntil([&] { return menuButton->IsInteractable() && !levelUp->ActiveSelf(); }));
  EXPECT_FALSE(Object("EffectCanvas/Panel/Closeness/HeartEffect")->ActiveSelf());
}

TEST_F(HomeScene, PointsRollUpAcceleratingAndNeverOverflow) {
  Start();
  auto& user = *cSystem::PrefMgr->UserData->Basic;
  Api::cGetInfoData info;
  info.zefraPoint = 1234;
  info.totalLogin = 3;
  info.newArrivalNews = 1;
  Finished<Api::cReceiveGetInfo>(Kind::getInfo, info);
  EXPECT_EQ(Label("HomeCanvas/Panel/UI/Date/TextProgressDate"), "3");
  EXPECT_TRUE(Object("HomeCanvas/Panel/UI/Buttons/ButtonNews/Notice")->ActiveSelf());
  std::set<int> steps;  // 1 every second call for 30 calls, then 10, then 100, clamped at the end
  int last = user.ZefraPoint;
  ASSERT_TRUE(host.RunUntil(
      [&] {
        if (user.ZefraPoint != last) steps.insert(user.ZefraPoint - last);
        last = user.ZefraPoint;
        return user.ZefraPoint == 1234;
      },
      200));
  EXPECT_TRUE(steps.contains(1) && steps.contains(10) && steps.contains(100)) << steps.size();
  EXPECT_EQ(Label("HomeCanvas/Panel/UI/Buttons/ButtonZefra/Text"), "1,234");

  // A lower balance is shown at once; the largest one is reached without overflowing.
  info.zefraPoint = 1000;
  info.newArrivalNews = 2;
  Finished<Api::cReceiveGetInfo>(Kind::getInfo, info);
  host.Frame();
  EXPECT_EQ(user.ZefraPoint, 1000);
  EXPECT_FALSE(Object("HomeCanvas/Panel/UI/Buttons/ButtonNews/Notice")->ActiveSelf());
  info.zefraPoint = INT_MAX;
  Finished<Api::cReceiveGetInfo>(Kind::getInfo, info);
  ASSERT_TRUE(host.RunUntil([&] { return user.ZefraPoint == INT_MAX; }, 1000));
  host.Frame(3);
  EXPECT_EQ(user.ZefraPoint, INT_MAX);
  EXPECT_EQ(Label("HomeCanvas/Panel/UI/Buttons/ButtonZefra/Text"), "2,147,483,647");
}

TEST_F(HomeScene, TheDailyLoginAndTheHoldingsKeepTheUpAndDownStreak) {
  Start();
  ReachIdleAfterLoginCheck();
  struct Case {
    const char* now;
    double lastLogin;  // OLE date of the saved last login; 0 = never
    double streak;
    double ratio;     // today's holdings change
    double expected;  // the streak afterwards
  };
  const double jan31 = base::DateTime::FromParts(2024, 1, 31, 10)->ToOADate();
  const double jan30 = base::DateTime::FromParts(2024, 1, 30, 8)->ToOADate();
  const Case cases[] = {
      {"20240201090000", jan31, -3, 0.5, 1},  // consecutive over the month's end
      {"20240201090000", jan31, -3, -0.2, -4}, {"20240201090000", jan31, 2, 0, 0}, {"20240201090000", jan31, 2, 0.1, 3},
      {"20240201090000", jan30, 5, 0.3, 0},  // two days later: the streak starts over
      {"20240201090000", 0, 4, 0.3, 0},      // the first daily login after installation
  };
  for (const Case& c : cases) {
    cSystem::SetServerTime(c.now);
    Save().TotalAssets = c.lastLogin;
    Save().previousDayRatio = c.streak;
    Api::cConsecutiveLoginData login;
    login.todayLoginFlag = 1;
    login.consecutiveLogin = 2;
    login.getPresent = "10ポイント";
    Finished<Api::cReceiveConsecutiveLogin>(Kind::consecutiveLogin, login);
    EXPECT_EQ(home->m_LoginBonusNum, 2);
    EXPECT_NEAR(Save().TotalAssets, cSystem::GetServerDate().ToOADate(), 1e-6);
    Api::cGetHoldFundData holdings;
    holdings.previousDayRatio = c.ratio;
    Finished<Api::cReceiveGetHoldFund>(Kind::getHoldFund, holdings);
    EXPECT_EQ(Save().previousDayRatio, c.expected) << c.lastLogin << " " << c.ratio;
    EXPECT_DOUBLE_EQ(home->m_PreviousDayRatio, c.ratio);
    EXPECT_FALSE(home->m_Renjitu);
  }
}

TEST_F(HomeScene, BrokenRepliesLeaveTheHomeGoingOn) {
  Start([](cSaveDataInfo& save, cUserDataInfo::cUserInfo&) { save.UserID = 77; });
  // A server error text, a record without its body, and a kind switched off: each lets the login
  // check end so that the home rests again.
  for (const std::any& data :
       {std::any(std::string("serror_5")), std::any(std::make_shared<Api::cReceiveConsecutiveLogin>()), std::any()}) {
    home->m_LoginBonusCheck = true;
    ASSERT_TRUE(UntilState("LoginCheck"));
    Deliver(Send::ConnectFinished, {Kind::consecutiveLogin, data, data.has_value()});
    Rest();
  }
  // A running contest waits for the ranking; a ranking without rows, or without its list, releases
  // the wait and keeps the index.
  Api::cDerbyOutlineData outline;
  outline.derbyStatus = 1;
  outline.derbyId = 9;
  Finished<Api::cReceiveDerbyOutline>(Kind::derbyOutline, outline);
  EXPECT_TRUE(cSystem::m_ConnectWait);
  EXPECT_EQ(home->m_DerbyMessageIndex, 1);
  Finished<Api::cReceiveGetRanking>(Kind::getRanking, {});
  EXPECT_FALSE(cSystem::m_ConnectWait);
  EXPECT_EQ(home->m_DerbyMessageIndex, 1);
  Api::cGetRankingData ranking;
  auto row = [](int rank, int change, std::int64_t user) {
    Api::cReceiveGetRanking::cDerbyRecordList r;
    r.rank = rank;
    r.rankBeforeRatio = change;
    r.userId = user;
    return r;
  };
  ranking.derbyRecordList = std::vector{row(3, 1, 5), row(4, -2, 77)};
  Finished<Api::cReceiveGetRanking>(Kind::getRanking, ranking);
  EXPECT_EQ(home->m_DerbyMessageIndex, -1);
  EXPECT_EQ(Save().DerbyRank, 4);
  // Replies without their body change nothing and break nothing.
  Deliver(Send::ConnectFinished, {Kind::getInfo, std::any(std::make_shared<Api::cReceiveGetInfo>()), true});
  Deliver(Send::ConnectFinished, {Kind::getHoldFund, std::any(std::make_shared<Api::cReceiveGetHoldFund>()), true});
  // A failure of a page's call releases the page-close wait as well.
  cSystem::m_ConnectWait = true;
  Deliver(Send::ConnectTimeOut,
          {Kind::getHoldFund, std::string("https://example.invalid/api/getHoldFund"), std::string("time-out")});
  EXPECT_FALSE(cSystem::m_ConnectWait);
}

TEST(HomeVersions, TheServerVersionIsNewerOnlyWhenAComparedPartIs) {
  struct Case {
    const char* local;
    const char* server;
    bool newer;
  } cases[] = {
      {"1.2.3", "1.2.4", true},  {"1.9", "1.10", true},
      {"1.0.9", "1.0.10", true}, {"1.2.1", "1.2", false},
      {"1.2.3", "1.2.3", false}, {"2.0.0", "1.9.9", false},
      {"", "1.0.0", false},      {"1.0.0", "", false},
      {"1.x", "1.2", false},     {"1.0.0.0.0.0.1", "1.0.0.0.0.0.2", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cSceneHome::IsNewerVersion(c.local, c.server), c.newer) << c.local << " " << c.server;
}

// The open menu's sheet stops under the closeness gauge at every shape: at 3:4 it is drawn smaller,
// at 9:16 it keeps its size.
TEST_F(HomeScene, TheMenuSheetStopsUnderTheClosenessGauge) {
  Start();
  ReachIdleAfterLoginCheck();
  home->OnChangeMenu();
  auto sheet = Object("HomeCanvas/Menu/Sheet");
  auto gauge = Object("EffectCanvas/Panel/Closeness");
  ASSERT_TRUE(sheet && gauge);
  for (const auto [w, h, scale] :
       {std::tuple{600, 800, false}, std::tuple{540, 960, true}, std::tuple{412, 960, true}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    host.runtime().SetScreen(w, h, 96);
    host.Frame(20);  // the sheet has risen
    engine::Vector3 sheetCorners[4], gaugeCorners[4];
    sheet->GetComponent<engine::RectTransform>()->GetWorldCorners(sheetCorners);
    gauge->GetComponent<engine::RectTransform>()->GetWorldCorners(gaugeCorners);
    // Corners run from the bottom left, clockwise; y grows upwards.
    EXPECT_LT(sheetCorners[1].y, gaugeCorners[0].y);
    EXPECT_EQ(sheet->transform().LocalScale().x == 1, scale);
  }
}

// The open menu's veil lies over the whole home, the closeness gauge included: its canvas draws
// after the gauge's.
TEST_F(HomeScene, TheMenuVeilDrawsOverTheClosenessGauge) {
  Start();
  ReachIdleAfterLoginCheck();
  home->OnChangeMenu();
  host.Frame(20);
  auto canvasOf = [](engine::SceneObject& object) -> engine::Canvas* {
    for (engine::Transform* t = &object.transform(); t; t = t->Parent())
      if (auto canvas = t->sceneObject().GetComponent<engine::Canvas>(); canvas && canvas->Enabled())
        return canvas->DrawRoot();
    return nullptr;
  };
  auto veil = Object("HomeCanvas/Menu"), gauge = Object("EffectCanvas/Panel/Closeness/HeartBar");
  ASSERT_TRUE(veil && gauge && veil->ActiveInHierarchy());
  engine::Canvas *veilCanvas = canvasOf(*veil), *gaugeCanvas = canvasOf(*gauge);
  ASSERT_TRUE(veilCanvas && gaugeCanvas);
  EXPECT_GT(veilCanvas->EffectiveSortingOrder(), gaugeCanvas->EffectiveSortingOrder());
}

TEST_F(HomeScene, TheBackKeyClosesTheMenuAndOtherwiseAsksBeforeQuitting) {
  Start();
  ReachIdleAfterLoginCheck();
  home->OnChangeMenu();
  auto menu = Object("HomeCanvas/Menu");
  ASSERT_TRUE(menu->ActiveSelf());
  EXPECT_FALSE(cSystem::m_CameraControllerFlag);
  press(true);
  host.Frame();
  // Closing the menu resumed the queue for its getInfo, which no server here would answer.
  cSystem::ConnectMgr->PauseNetwork = true;
  cSystem::ServerMgr->ClearRequest();
  host.Frame(2);  // held: "BACK" every frame, one close
  press(false);
  ASSERT_TRUE(host.RunUntil([&] { return !menu->ActiveSelf(); }));
  EXPECT_TRUE(cSystem::m_CameraControllerFlag);
  EXPECT_TRUE(Object("BGCanvas/BGTouch")->ActiveSelf());
  EXPECT_EQ(home->CurrentPopupCount(), 0);

  press(true);
  host.Frame(3);
  press(false);
  host.Frame();
  ASSERT_EQ(home->CurrentPopupCount(), 1);
  EXPECT_TRUE(home->IsShowingPopup("HomeQuit"));
  // Back again closes the question and the home goes on.
  press(true);
  host.Frame();
  press(false);
  ASSERT_TRUE(host.RunUntil([&] { return home->CurrentPopupCount() == 0; }));
  EXPECT_FALSE(engine::Application::IsQuitting());
}

// With a page open the back key is the page's own close control, with that control's conditions;
// it never asks to quit over a page, and the terms page waits for an answer.
TEST_F(HomeScene, TheBackKeyClosesAShownPageAsItsCloseControlDoes) {
  Start();
  ReachIdleAfterLoginCheck();
  cSystem::ServerMgr->ClearRequest();  // the pages resume the queue: nothing of the start-up may go
  Save().UserStatus = 0;               // and their hand-off then asks for nothing
  struct Case {
    const char* page;
    std::function<void()> open;
    bool closes;
  } cases[] = {
      {"news", [&] { home->OnInitWebView(4); }, true},
      {"questions, from the menu", [&] { home->OnInitMenuWebView(static_cast<int>(cSceneHome::ePOPUP_TYPE::WEB_QA)); },
       true},
      {"terms, in the tutorial",
       [&] {
         home->m_IsTutorial = true;
         home->OnInitWebView(0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // The page before resumed the queue and its hand-off may have asked for getInfo; no server
    // here answers.
    cSystem::ConnectMgr->PauseNetwork = true;
    cSystem::ServerMgr->ClearRequest();
    cSystem::m_CameraControllerFlag = true;
    c.open();
    ASSERT_EQ(home->CurrentPopupCount(), 1);
    backKey();  // before the page has loaded its close does nothing
    EXPECT_EQ(home->CurrentPopupCount(), 1);
    EXPECT_EQ(cSystem::m_WebViewCloseNext, 0);
    ASSERT_TRUE(host.RunUntil([] { return cSystem::m_WavViewObj && cSystem::m_WebViewEnable; }, 30));
    cSystem::m_WavViewObj->GetComponent<cWebViewController2>()->OnMessage("initialized");
    ASSERT_TRUE(cSystem::m_WebViewOpenOk);
    backKey();
    EXPECT_FALSE(home->IsShowingPopup("HomeQuit"));
    EXPECT_FALSE(engine::Application::IsQuitting());
    EXPECT_EQ(cSystem::m_WebViewCloseNext, c.closes ? 1 : 0);
    EXPECT_EQ(cSystem::m_CameraControllerFlag, c.closes);
    if (!c.closes) break;
    // The page answers that it has closed; the popup goes and the home takes the page over.
    cSystem::m_WavViewObj->GetComponent<cWebViewController2>()->Close(false);
    ASSERT_TRUE(host.RunUntil([&] { return home->CurrentPopupCount() == 0 && !cSystem::m_WebViewEnable; }, 60));
  }
}

// She stands in front of her room at 3:4, 9:16 and 9:21: where she is, the picture differs from
// the room alone. With ZEFRA_HOME_SHEET=folder each size is also written there as a PNG.
TEST_F(HomeScene, SheIsDrawnOverHerRoomFromThreeByFourToNineByTwentyOne) {
  test::HeadlessGl gl;
  ZEFRA_REQUIRE_GL(gl);
  Start();
  host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
  ASSERT_TRUE(home->m_VeskaModel);
  host.Frame(90);  // the fade-in ends
  struct Size {
    const char* name;
    int w, h;
  };
  for (const Size size : {Size{"3x4", 720, 960}, Size{"9x16", 540, 960}, Size{"9x21", 412, 960}}) {
    SCOPED_TRACE(size.name);
    host.runtime().SetScreen(size.w, size.h, 96);
    auto draw = [&] {
      host.Frame(2);
      host.runtime().Draw(size.w, size.h);
      int w = 0, h = 0;
      auto pixels = host.runtime().ReadPixels(w, h);
      EXPECT_EQ(w, size.w);
      return pixels;
    };
    // Her chest: the middle of the screen's width, 40 % down from the top.
    const std::size_t at = (static_cast<std::size_t>(size.h * 4 / 10) * size.w + size.w / 2) * 4;
    home->m_VeskaModel->SetActive(true);
    const auto with = draw();
    if (const char* folder = std::getenv("ZEFRA_HOME_SHEET"))
      EXPECT_TRUE(test::WritePng(std::string(folder) + "/Home_" + size.name + ".png", size.w, size.h, with));
    home->m_VeskaModel->SetActive(false);
    const auto without = draw();
    home->m_VeskaModel->SetActive(true);
    EXPECT_NE(std::vector<std::uint8_t>(with.begin() + at, with.begin() + at + 3),
              std::vector<std::uint8_t>(without.begin() + at, without.begin() + at + 3));
    // She stands on the rug: the room under her lowest pixel (her shoes) is the rug's teal, not
    // the wooden floor's brown.
    int feet = -1;
    for (int y = 0; y < size.h; ++y)
      for (int x = size.w * 4 / 10; x < size.w * 6 / 10; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * size.w + x) * 4;
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference += std::abs(int(with[i + c]) - int(without[i + c]));
        if (difference > 30) feet = y;
      }
    ASSERT_GT(feet, size.h / 2);
    const std::size_t under = (static_cast<std::size_t>(feet) * size.w + size.w / 2) * 4;
    const int r = without[under], g = without[under + 1], b = without[under + 2];
    EXPECT_TRUE(g > r + 10 && b > r + 10) << "the room under her feet is " << r << "," << g << "," << b;
  }
}

// The banner comes from <base>/HomeAdBanner/<id>.png whether or not the base ends in a slash; a
// missing picture leaves the image as it was.
TEST_F(HomeScene, TheBannerIsFetchedFromOneAddressUnderTheBase) {
  Start();
  const std::string png = host.dataDirectory() + "/banner.png";
  ASSERT_TRUE(test::WritePng(png, 3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200)));
  std::ifstream in(png, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test::TestAuthority authority;
  test::TestTlsServer server(authority.Issue({"127.0.0.1"}));
  server.Route(R"(/HomeAdBanner/\d+\.png)", [bytes](const test::TestRequest& request) {
    return request.path == "/HomeAdBanner/7.png" ? test::TestReply{200, "image/png", bytes}
                                                 : test::TestReply{404, "text/plain", ""};
  });
  ASSERT_TRUE(server.Start());
  authority.WritePem(host.dataDirectory() + "/ca.pem");
  host.runtime().platform().device.extraCaFile = host.dataDirectory() + "/ca.pem";
  const std::string saved = CVal::URL_BASE_URL;

  for (const char* tail : {"", "/"}) {
    SCOPED_TRACE(std::string("base ending in \"") + tail + "\"");
    CVal::URL_BASE_URL = server.Url(tail);
    for (int id : {7, 8}) {
      auto object = SceneObject::Create("Banner", &home->sceneObject().transform());
      object->AddComponent<engine::RectTransform>();
      auto image = object->AddComponent<engine::RawImage>();
      image->SetColor(engine::Color::Clear());
      const auto download = home->StartRoutine(home->DownloadTexture(image, id));
      ASSERT_TRUE(host.RunUntil([&] { return !download.Running(); }));
      EXPECT_EQ(server.Requests().back().path, "/HomeAdBanner/" + std::to_string(id) + ".png");
      if (id == 7) {
        ASSERT_TRUE(image->texture);
        EXPECT_EQ(static_cast<engine::RectTransform&>(object->transform()).SizeDelta(), engine::Vector2(3, 2));
        EXPECT_TRUE(image->raycastTarget);
      } else {  // not on the server
        EXPECT_FALSE(image->texture);
        EXPECT_EQ(image->GetColor(), engine::Color::Clear());
      }
    }
  }
  CVal::URL_BASE_URL = saved;
}

}  // namespace
