#pragma once
// The home scene: the 3D character in her room, the closeness gauge, the home buttons and the
// talks. This header holds what the scenario player calls; the rest of the home joins it.
//
// Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/Timer.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cScene.h"
#include "app/server/cServerConnectManager.h"
#include "app/story/cChangeFace.h"

namespace engine {
class Animator;
class InputField;
class RawImage;
class CanvasGroup;
class RectTransform;
class StateMachine;
class Template;
class Text;
}  // namespace engine

class cPopup;
class cStoryScript;

class cSceneHome : public cScene {
  ZEFRA_OBJECT(cSceneHome)

  // One row of a talk table ("Story/m/FlavorData" + level).
  struct FlavorDatas {
    std::int32_t id = 0, lv = 0, action = 0, sub_flag1 = 0, sub_flag2 = 0, sub_flag3 = 0;
  };

  // ---- Objects (scene data) ----
  engine::Ref<engine::SceneObject> m_goMessage;     // the message object with the scenario player
  engine::Ref<engine::SceneObject> m_goButtons;     // parent of the eight home buttons
  engine::Ref<engine::SceneObject> m_goCloseness;   // the closeness heart and bar
  engine::Ref<engine::SceneObject> m_goMainCamera;  // the home camera (perspective)
  engine::Ref<engine::SceneObject> m_goTutorial;    // the tutorial highlight
  engine::Ref<engine::SceneObject> m_VisibleItem;   // its frame
  engine::Ref<engine::StateMachine> m_ItemFsm;      // its arrow: "SWITCH_1".."SWITCH_4"
  engine::Ref<engine::SceneObject> m_VeskaModel;    // the character model
  engine::Ref<engine::Animator> anim;               // the character's animator

  // ---- Animation and camera ----
  std::string m_AnimStateWaitPre = "Wait1";  // the last "Wait" trigger fired
  float m_TalkAdd = -0.1f;                   // change of "TalkParam" a frame
  Timer m_ChangeCameraTimer;

  // ---- Closeness ----
  // Gauge values in closeness points within the level drawn: the animation runs from m_ClosenessPoint
  // to m_ClosenessPointTarget; m_ClosenessPointNow is shown; the gauge is settled when the two last
  // are equal. m_ClosenessPointAdd is the announced gain that starts 2 s after SetClosenessPoint.
  float m_ClosenessPoint = 0, m_ClosenessPointNow = 0, m_ClosenessPointTarget = 0, m_ClosenessPointAdd = 0;
  std::int32_t m_ClosenessLv = 0;
  bool m_ClosenessLvUp = false;
  bool m_ClosenessLvUpOk = false;
  Timer m_ClosenessTimer;  // 1.5 s gauge animation
  int m_SoundId = -1;

  bool m_LoginBonusCheck = false;
  std::vector<FlavorDatas> m_FlavorData;

  // ---- Tutorial ----
  int m_TutorialImageIndex = 0;
  int m_TutorialImageCount = 0;

  // ---- Operations the scenario player calls ----
  float ChangeAnimator(const std::string& trigger);
  void ChangeAnimatorTalk() { m_TalkAdd = 0.05f; }
  void ChangeAnimatorBack() { m_TalkAdd = -0.05f; }
  void ChangeAnimatorState(const std::string& name, float time);
  bool CheckAnimatorFlag() const;
  void ResetTriggers();
  void ResetTrigger(const std::string& trigger);
  void ChangeCameraRect(int index);
  void SetCangeFace(cChangeFace::eFaceType type);
  void SetButtonEnable(bool flag);
  // The home is idle: gauge settled, no heart effect, the scene's machine in "TouchStart".
  bool IsHomeIdle() const;
  void SetClosenessPoint(int points);
  void SetClosenessPointStart();
  void LoadFlavorData(int index);
  void SetTutorialItem(float position_x, float position_y, float scale_x, float scale_y, int type,
                       const std::string& obj_name);
  void SetTutorialItemOff();
  void SetVisibleArrow(int type);
  void SetTutorialImage(int index, bool flag);
  void SetActiveObj(const std::string& obj_name, bool flag);
  void SetInteractableButton(const std::string& obj_name, bool flag);

  // ==== Talks, character moves, tutorial and name entry (cSceneHome_Talk.cpp,
  // cSceneHome_Tutorial.cpp, cSceneHome_NameEntry.cpp) ====

  // Registers this block's operations; called from the home's type description.
  static void DescribeTalks(engine::TypeBuilder<cSceneHome>& type);

  // ---- Talk selection ----
  // The touch rotation: five chat talks, one about herself, one question, one learning talk a cycle
  // (values of cSaveDataInfo::eFlavorCategory).
  std::vector<int> m_MesseSelectSet{1, 1, 1, 1, 1, 2, 3, 4};
  std::vector<int> m_MesseSelectRand = m_MesseSelectSet;  // this cycle's order
  int m_MesseSelect = 0;                                  // position in the cycle
  // Positions of the page talks (their seeds m_SimSeed and m_DerbySeed are drawn at creation).
  int m_Simcount = 0, m_Derbycount = 0;
  // Bound on the window retries of one touch (each retry looks at the next row of the category).
  static constexpr int kTouchRetryLimit = 64;

  // The greeting after the daily login check: special day, else now and then the season, else the
  // time of day. Does nothing without a matching row.
  void GetHomeMessage();
  // A touch of the idle character: the next category of the rotation, the next row of its seeded
  // order. Saves the category's count and seed.
  void GetTouchMessage();
  // A reaction when the simulation page (type simulator, index 0 rose / 1 fell) or the contest page
  // (type derby, index m_DerbyMessageIndex) closes.
  void GetRatioMessage(cSystem::eWebViewlType type, int index);
  // Plays "story" + saved level + "_" + id and switches the home buttons off until it ends.
  void StartTalk(const FlavorDatas& row);
  // Starts the talk script `name` in the message window and switches the home buttons off; the
  // talk, the tutorial's script and the debug panel's script all begin here. Sends "TALK" to the
  // scene's machine.
  void PlayScript(const std::string& name);
  // Each frame: once the message window of a talk begun here has closed, sends "TALK_END".
  void WatchTalkEnd();
  bool m_TalkRunning = false;  // a talk begun by PlayScript has not ended yet
  // "story" + level + "_" + id: the script of a talk-table row at a closeness level.
  static std::string TalkScriptName(int level, int id);
  // The saved closeness level (0 before the save exists), which names the talk scripts.
  static int SavedClosenessLevel();

  // The rows of a talk table text (CR removed, LF lines, comma fields, lines of fewer than five
  // fields skipped). A field that is not a whole number stops the reading there: the rows before it
  // are kept and `error` tells the line.
  static std::vector<FlavorDatas> ParseFlavorData(std::string_view text, std::string* error = nullptr);

  // Pure parts of the selection (dates MMDD = 100 x month + day).
  static int TimeSlotOfHour(int hour);                    // 1: 5-10 h, 2: 11-15, 3: 16-18, 4: 19-23, 5: 0-4
  static bool IsInWindow(int today, int start, int end);  // inclusive, may run over the year end
  // Puts rows in the order of the engine's general-purpose generator as it stands (a swap per
  // position): the touch and page talks seed it first, so that a seed always gives the same order;
  // the greeting draws from it as the rest of the app has left it.
  static void ShuffleRows(std::vector<FlavorDatas>& rows);

  // ---- Character ----
  // A one-shot animation has ended: straight to "ACTION001", then the last idle trigger again.
  void OnEndAnimation();

  // ---- Tutorial ----
  // m_IsTutorial (declared with the start-up) holds from CheckFirst until OnTutorialEnd.
  Timer m_TutorialTimer;  // the opening's bloom (5 s), then its zoom (1 s)
  static constexpr int TUTORIAL_IMAGE_MAX_SIM = 4;
  static constexpr int TUTORIAL_IMAGE_MAX_DUB = 3;
  static constexpr float kBloomStart = 20;  // bloom intensity when the opening begins

  void CheckFirstUI();
  void CheckFirst();
  bool IsPlayingTutorial() const { return m_IsTutorial; }
  void OnTutorialStart();
  void SetTutorialMessage();
  void OnClickTutorialImage(bool Next);
  void TutoCheck(int tutorial_num);
  void OnTutorialEnd();
  // Whether the saved progress says the tutorial is done (finished and recorded by the server).
  static bool IsTutorialDone();
  // Kept for the state machine; they do nothing.
  void SetNextTutorial() {}
  void NextTutoChange() {}
  void TransitionTutorial() {}
  void TransitionTutorial(const std::string&) {}
  void OnCheckTutorial() {}
  void OnCheckChallengeTutorial() {}
  void TutorialSkip() {}
  void SetTutorialText(engine::Ref<engine::SceneObject>, int) {}

  // ---- Name entry ----
  engine::Ref<engine::InputField> m_InputName;  // the name input; the check reads and may clear it
  // Checks the name: allowed blocks, at most 10 UTF-16 units, not empty, no banned word. Sends
  // "TUTORIAL" and keeps the name when it passes; opens the input-error popup otherwise.
  void NameInputCheck();
  // The input-error popup with body `str` and one close button.
  void SetErrorPop(const std::string& str);
  // The message for a refused name, or nothing when it passes (the label text as typed).
  static std::optional<std::string> NameRefusal(const std::string& text);

  // ==== end of the talks block ====
  // =============================================================================================
  // Start-up, per-frame work, scene changes, server replies, closeness and points, menu and sounds
  // (cSceneHome_Main.cpp, cSceneHome_Server.cpp, cSceneHome_Closeness.cpp, cSceneHome_Menu.cpp).
  // =============================================================================================
  using eConnectType = cServerConnectManager::eConnectType;

  // The last server notification kept by Notify; the polled steps read it and Reset it.
  struct cConnectInfo {
    eConnectType Type = eConnectType::GlobalDomain;
    std::any Data;          // a reply record, a "serror_" text, a URL, or empty
    bool IsConnect = true;  // the connected flag of a finished reply
    void Reset() {
      Data.reset();
      IsConnect = true;
    }
  };
  // Destinations passed to the state machine with "GOTO" (written into m_AllocateValue).
  enum class eAllocationType : std::int32_t {
    Home = 0,
    Challenge = 1,
    Garage = 2,
    Green = 3,
    Avatar = 4,
    Diary = 5,
    StationMaster = 6,
    Multi = 7,
  };
  using eBgmType = cSystem::eBgmType;

  // ---- Scene data ----
  std::string m_AllocateValue;                  // name of the main machine's int variable "GOTO" reads
  engine::Ref<cPopup> popup;                    // reopened after a connection failure, when set
  engine::Ref<engine::SceneObject> m_LoginPop;  // root of the login-bonus animation
  engine::Ref<engine::SceneObject> m_goDate;    // parent of the date texts
  engine::Ref<engine::SceneObject> m_UIMenu;    // the menu with an animator ("EndTrigger")
  engine::Ref<engine::SceneObject> m_LogArea;   // the talk back-log area
  engine::Ref<engine::SceneObject> m_LookPos;   // her look target, moved under the model
  std::string m_Next_scene;                     // target of NextSceneCheck

  // ---- Run-time state ----
  cConnectInfo m_ConnectInfo;
  int m_NowRoutineId = ROUTINE_ID_NONE;  // the step started by the state machine, or -1
  bool m_FsmInvokeInit = true;           // handshake of the state-machine-started steps
  bool login_bonus_animation = false;    // set by the scene while the bonus animation plays
  std::shared_ptr<engine::Template> m_SoundTemplateOk, m_SoundTemplateCancel;  // se1, se2
  bool m_IsTutorial = false;                                                   // the tutorial runs
  bool m_ContractFlag = false;   // the terms were agreed on the tutorial's terms page
  bool m_QuitFlag = false;       // the page-error popup quits the app when closed
  bool m_Renjitu = false;        // this login follows one on the previous day (next holdings reply)
  bool m_HanteiCheck = false;    // the day change was noticed during this visit
  bool m_SimMessageFlag = true;  // the simulation page talk may still play in this visit
  int m_LoginBonusNum = 0;
  std::string m_LoginBonusStr;
  std::vector<std::int32_t> m_LoginBonusList;
  int m_RankBeforeRatio = 0;
  double m_PreviousDayRatio = 0;
  int m_DerbyMessageIndex = 0;  // 0 no contest, 1 a contest runs, 1 + rank change once read
  int m_SimSeed = 0, m_DerbySeed = 0;
  // Point roll-up: the balance to reach, the step (x10 every 30 calls), calls so far, its sound.
  std::int64_t ZefraPointTerget = 0;
  std::int64_t ZefraPointAdd = 1;
  int ZefraPointCount = 0;
  int ZefraPointSe = -1;

  cSceneHome();

  // ---- Engine hooks and the observer callback ----
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

  // ---- Idle and buttons ----
  // IsHomeIdle and also the daily login check done: what the menu, pages and enabling need.
  bool IsHomeIdleAndLoginChecked() const { return IsHomeIdle() && !m_LoginBonusCheck; }
  void SetDateTime();

  // ---- Scene changes ----
  void ProcGotoEvent(eAllocationType type);
  void StartTransition();
  void OnGotoHome();
  void OnGotoGarage() { ProcGotoEvent(eAllocationType::Garage); }
  void OnGotoGreen() { ProcGotoEvent(eAllocationType::Green); }
  void OnGotoChallenge() {}
  void OnGotoNews();
  void OnBtnBack();
  void NextSceneCheck();
  void OnSceneChangeMain();
  void OnSceneChangeTitle();
  void OnSceneChangeMainGame();
  void FadeOut_LoadLevel(const std::string& name);
  void OnNextScene_IC_Shop();
  void OnNextScene_StaminaRecovery() { FadeOut_LoadLevel("StaminaRecovery"); }
  // The back key ("BACK" in the idle state): closes the newest open popup, else the menu, else asks
  // before quitting (OnAskQuit).
  void OnBackKey();
  void OnAskQuit();

  // ---- Steps started by the state machine ----
  void ToActionHomeLoad();
  void CheckFirstProfile() { TransitionFSM("SWITCH_2"); }
  void Action_ToGetProfileInfo();
  void Action_ToUpdateProfileInfo();
  void changeProfileButton() {}
  void FirstProfileSet() {}
  void SetSexProfile() {}
  void OnLongTap() {}
  void OnClickHomeButton() {}
  void OnBGDrag(engine::Ref<engine::SceneObject> obj, engine::Vector2 position);
  void OnBGDragEnd(engine::Ref<engine::SceneObject>, engine::Vector2) {}

  // ---- Closeness gauge and point counter ----
  void UpdateCloseness(bool flag);
  void UpdateUIParam();
  // The shown balance (the login user's ZefraPoint), 0 without a login user.
  std::int64_t ShownPoints() const;

  // ---- Menu ----
  void OnChangeMenu();
  void OnCloseMenu();
  void OnClickMenuEnd();

  // ---- Sounds ----
  void OnPlaySE();
  int OnPlaySEResources(const std::string& name);
  void StopSEResources(int id);
  void PlaySound(const std::string& name);
  void ChangeSound(eBgmType bgm);
  void FadeBGM(float time, float volume);

  // ---- Utilities ----
  void CreateModel(const std::string& package, const std::string& asset, engine::Ref<engine::SceneObject> target);
  void DrawLogArea(bool flag);
  void OnClickLogBack();
  void CancelNotification();
  void OnQuit();
  engine::Routine DelayMethod(float waitTime, std::function<void()> action);
  engine::Routine Action_WaitTutorial(std::vector<std::function<void()>> callbacks);
  engine::Routine DownloadTexture(engine::Ref<engine::RawImage> image, int id);
  // The banner picture's address under the resource base.
  static std::string BannerUrl(int id);
  static void SetTopButtonCount(engine::Ref<engine::SceneObject> button, int count);

  // Versions: whether `server` is newer than `local`, by the strict part-by-part rule of
  // base/DottedVersion.h: empty or non-numeric parts count as current (no update offered).
  static bool IsNewerVersion(std::string_view local, std::string_view server);

  // ==== Web pages, home popups, login bonus and the debug panel (cSceneHome_Pages.cpp,
  // cSceneHome_Popups.cpp, cSceneHome_LoginBonus.cpp, cSceneHome_Debug.cpp) ====

  // Registers this block's fields and operations; called from the home's type description.
  static void DescribePages(engine::TypeBuilder<cSceneHome>& type);

  // ---- Web pages ----
  // Menu entries of OnInitMenuWebView.
  enum class ePOPUP_TYPE : std::int32_t {
    WEB_SUPPORT = 0,
    WEB_CONTRACT = 1,
    WEB_FUND = 2,
    WEB_QA = 3,
    WEB_HELP = 4,
    WEB_CREDIT = 5,
    WEB_MORVO = 6,
    WEB_TORLA = 7,
  };
  static constexpr std::string_view WABVIEW_POPUP_OBJECT_NAME = "SceneMenuWabViewObject";
  // Seconds from a page popup's opening to the page load, and from the load to the page's request.
  static constexpr float WEB_VIEW_SHOW_DELAY = 0.3f;
  static constexpr float WEB_VIEW_REQUEST_DELAY = 0.5f;

  std::string m_WavViewURL;                           // address of the last page opened ("" when none opened)
  std::string m_URL;                                  // address for the plain web view
  engine::Ref<engine::RectTransform> m_rtWebViewTgt;  // the plain web view's area (scene data)
  engine::Ref<engine::SceneObject> m_WavViewObj;      // the home's own page host, or none
  bool m_webview_check = false;                       // true blocks the home's own page host

  // In-home pages 0 (terms agreement) to 6 (help); other values open nothing.
  void OnInitWebView(int type);
  void OnInitMenuWebView(int type);
  void SetWebViewURL(const std::string& url) { m_URL = url; }
  void OnWebViewOpen();
  void OnWebViewClose();
  void OnShowWebView(engine::Ref<engine::SceneObject> target);
  void OnHideWabViewPopUp(engine::Ref<engine::SceneObject> target);

  // ---- Home popups ----
  // Types: 0 settings, 1 date change, 2 login bonus, 3 app update, 4 resource update, 6 connection
  // error, 7 date change (server), 8 login failure, 9 connection failure, 10 system error; any other
  // value a general popup with the default caption only.
  void OnInitPopup(int type);
  // The settings controls: 0 sound, 1 effects, 2 notifications, 3 message speed. Saves every time.
  void SetConfig(float value, int index);
  engine::Ref<cPopup> CreatePopup_SingleButton(const std::string& caption, const std::string& body,
                                               const std::string& button, std::function<void()> action);
  engine::Ref<cPopup> CreatePopup_TwinButton(const std::string& caption, const std::string& body,
                                             const std::string& left_button, const std::string& right_button,
                                             std::function<void()> left_action, std::function<void()> right_action);
  void OnPlaySECancel();
  // Whether a popup type opens even while the touch lock is held (the page-close hand-off and the
  // server-error replies must reach the user).
  static bool IsForcedPopup(int type);
  // The settings popup's template (four controls).
  static constexpr std::string_view HOME_CONFIG_POPUP = "Template/Home/HomeConfigPopup";

  // ---- Login bonus steps and box selection ----
  engine::Ref<engine::SceneObject> m_tfNewLoginPop;       // the box popup (children "Buttons", "CountBG")
  engine::Ref<engine::CanvasGroup> m_cgNewLoginPop;       // its canvas group
  std::shared_ptr<engine::Template> m_TPL_SellectButton;  // one box
  int login_bonus_id = 0;
  int m_LoginButtonNum = 0;                              // the chosen box, 0 when none
  int m_login_count_down = 10;                           // seconds shown by the count-down
  static constexpr float LOGIN_BUTTON_INTERVAL = 0.02f;  // seconds between two boxes appearing

  void Action_ToLogin();
  bool Action_Login();
  bool Action_LoginBonusReceive();
  void OnCheckLoginBonus();
  void SetNewLoginPop();
  void LoginButtonCreate(int num);
  void OnClickLoginButton(engine::Ref<engine::SceneObject> go);
  void OnLoginButtonSelect();
  void LoginButtonDelete();
  void OnCGAlphaTween();
  void SetAlpha(float alpha);
  void OnCountDownStart();
  void SetLoginPop() {}

  // ---- Debug panel (development builds) ----
  static constexpr int MinDebugId = 23, MaxDebugId = 46;    // motion numbers
  static constexpr int MinDebugTalk = 1, MaxDebugTalk = 6;  // talk animation numbers
  engine::Ref<engine::SceneObject> m_DebugMotion;           // the motion panel
  engine::Ref<engine::Text> DebugActionText;                // the current motion's name
  engine::Ref<engine::SceneObject> m_goDebugScript;         // the script panel
  bool m_DebugActive = false;
  int m_DebugActionTrigger = 1;
  int m_DebugActionId = MinDebugId;
  int m_DebugScriptNum = 0;

  void DebugOpen();
  void DebugActionChange(int command);
  void DebugScriptOpen();
  void DebugScriptClose();
  void DebugScriptNumber(int delta);
  void DebugScriptPlay();
  // The script the panel plays for a number at a closeness level.
  static std::string DebugScriptName(int level, int number);

 private:
  engine::Ref<cPopup> OpenPagePopup(int index);
  void ShowPageLater(engine::Ref<cPopup> popup, std::function<void()> after);
  void HidePage(const engine::Ref<cPopup>& popup);
  engine::Ref<cPopup> CreateHomeConfigPopup();
  void FillPopup(const engine::Ref<cPopup>& popup, int type);
  void OpenWhenPageGone(int type);
  // A login-bonus reply of kind T in m_ConnectInfo, or null.
  template <class T>
  const T* ConnectReply() const;
  int m_PendingPopupType = -1;  // a forced popup waiting for the page to go, or -1
                                // ==== end of web pages, popups, login bonus and debug panel ====

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // Talks block: the tutorial's opening.
  engine::Routine OpeningBloom();
  engine::Routine OpeningZoom();
  engine::RoutineHandle m_OpeningRoutine;

  void CopyWorkingDirectoryCatalogue();
  void MakeCharacterModel();
  // Steps started by the state machine; true when finished.
  bool Action_HomeModelLoad();
  bool Action_GetProfileInfo();
  bool Action_ProfileUpdate();
  void OnBackgroundLongPress();
  void PageCloseHandOff();
  void FitCameraBetweenTheBars();
  void PutTheRugUnderHerFeet(float designHeight, float feet);
  void FitTheMenuUnderTheBars(float designHeight);
  void OnFinishedReply(eConnectType kind, const std::any& data, bool connected);
  void OnGetInfo(const cServerConnectManager::cReceiveGetInfo& reply);
  void OnConsecutiveLogin(const cServerConnectManager::cReceiveConsecutiveLogin& reply);
  engine::Ref<engine::SceneObject> Child(std::string_view path) const;
  // When a popup was last up (engine::Time::TimeSinceStart, seconds). A touch on her within
  // kTouchAfterPopup of it was meant for the popup's buttons (a second tap on its close button as it
  // scales out lands on her once it has gone) and starts no talk.
  double m_PopupUpAt = -1e9;
  static constexpr double kTouchAfterPopup = 0.5;
  bool m_ButtonEnablePending = false;  // a refused SetButtonEnable(true) waits for the idle home

  engine::Routine CameraMove(int index);
  engine::RoutineHandle m_CameraRoutine;
};
