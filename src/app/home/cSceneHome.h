#pragma once
// The home scene: the 3D character in her room, the closeness gauge, the home buttons and the
// talks. This header holds what the scenario player calls; the rest of the home joins it.
//
// Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "app/frame/Timer.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cScene.h"
#include "app/server/cServerConnectManager.h"
#include "app/story/cChangeFace.h"

namespace engine {
class Animator;
class CanvasGroup;
class RectTransform;
class Template;
class Text;
class StateMachine;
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
  std::int32_t m_ClosenessPoint = 0, m_ClosenessPointNow = 0, m_ClosenessPointTarget = 0, m_ClosenessPointAdd = 0;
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

  // ==== Web pages, home popups, login bonus and the debug panel (cSceneHome_Pages.cpp,
  // cSceneHome_Popups.cpp, cSceneHome_LoginBonus.cpp, cSceneHome_Debug.cpp) ====

  // Registers this block's fields and operations; called from the home's type description.
  static void DescribePages(engine::TypeBuilder<cSceneHome>& type);

  // ---- State shared with the other home topics (the start-up and reply handling fill it) ----
  struct cConnectInfo {
    cServerConnectManager::eConnectType Type = cServerConnectManager::eConnectType::GlobalDomain;
    std::any Data;          // a reply record, a "serror_" text, a URL, or empty
    bool IsConnect = true;  // the connected flag of a finished reply
    void Reset() {
      Data.reset();
      IsConnect = true;
    }
  };
  cConnectInfo m_ConnectInfo;             // the last server notification kept by Notify
  int m_NowRoutineId = ROUTINE_ID_NONE;   // the step started by the state machine, or -1
  bool m_FsmInvokeInit = true;            // the next state-machine step sends its request first
  engine::Ref<engine::SceneObject> m_UIMenu;  // the menu panel (scene data)
  bool m_IsTutorial = false;              // the tutorial runs
  bool m_ContractFlag = false;            // the terms were agreed on the tutorial's terms page
  bool m_QuitFlag = false;                // the page-error popup quits the app when closed
  int m_LoginBonusNum = 0;                // consecutive login days (consecutive-login reply)
  std::string m_LoginBonusStr;            // today's present
  std::vector<std::int32_t> m_LoginBonusList;  // points of each day of the cycle
  std::shared_ptr<engine::Template> m_SoundTemplateOk, m_SoundTemplateCancel;  // se1, se2

  // ---- Web pages ----
  // Menu entries of OnInitMenuWebView.
  enum class ePOPUP_TYPE : std::int32_t {
    WEB_SUPPORT = 0, WEB_CONTRACT = 1, WEB_FUND = 2, WEB_QA = 3, WEB_HELP = 4, WEB_CREDIT = 5,
    WEB_MORVO = 6, WEB_TORLA = 7,
  };
  static constexpr std::string_view WABVIEW_POPUP_OBJECT_NAME = "SceneMenuWabViewObject";
  // Seconds from a page popup's opening to the page load, and from the load to the page's request.
  static constexpr float WEB_VIEW_SHOW_DELAY = 0.3f;
  static constexpr float WEB_VIEW_REQUEST_DELAY = 0.5f;

  std::string m_WavViewURL;                       // address of the last page opened ("" when none opened)
  std::string m_URL;                              // address for the plain web view
  engine::Ref<engine::RectTransform> m_rtWebViewTgt;  // the plain web view's area (scene data)
  engine::Ref<engine::SceneObject> m_WavViewObj;  // the home's own page host, or none
  bool m_webview_check = false;                   // true blocks the home's own page host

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
  engine::Ref<engine::SceneObject> m_tfNewLoginPop;  // the box popup (children "Buttons", "CountBG")
  engine::Ref<engine::CanvasGroup> m_cgNewLoginPop;  // its canvas group
  std::shared_ptr<engine::Template> m_TPL_SellectButton;  // one box
  int login_bonus_id = 0;
  int m_LoginButtonNum = 0;       // the chosen box, 0 when none
  int m_login_count_down = 10;    // seconds shown by the count-down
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
  static constexpr int MinDebugId = 23, MaxDebugId = 46;  // motion numbers
  static constexpr int MinDebugTalk = 1, MaxDebugTalk = 6;  // talk animation numbers
  engine::Ref<engine::SceneObject> m_DebugMotion;    // the motion panel
  engine::Ref<engine::Text> DebugActionText;         // the current motion's name
  engine::Ref<engine::SceneObject> m_goDebugScript;  // the script panel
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
  // An operation of another home topic by name (menu, sounds, talks); logged when it is missing.
  void CallHomeTopic(std::string_view operation, const engine::Value& argument = {});
  engine::Ref<cPopup> OpenPagePopup(int index);
  void ShowPageLater(engine::Ref<cPopup> popup, std::function<void()> after);
  void HidePage(const engine::Ref<cPopup>& popup);
  engine::Ref<cPopup> CreateHomeConfigPopup();
  engine::Ref<cPopup> TakeGeneralPopup(bool manual_height);
  void FillPopup(const engine::Ref<cPopup>& popup, int type);
  void OpenWhenPageGone(int type);
  // A login-bonus reply of kind T in m_ConnectInfo, or null.
  template <class T>
  const T* ConnectReply() const;
  int m_PendingPopupType = -1;  // a forced popup waiting for the page to go, or -1
  // ==== end of web pages, popups, login bonus and debug panel ====

 private:
  engine::Routine CameraMove(int index);
  engine::RoutineHandle m_CameraRoutine;
};
