// The title scene: hooks, the observer callback with the getInfo decision, and scene changes.
#include "app/scenes/cSceneTitle.h"

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cVersionCheck.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/ui/cText.h"
#include "base/DottedVersion.h"
#include "engine/core/Application.h"
#include "engine/platform/Platform.h"
#include "engine/ui/InputField.h"

ZEFRA_TYPE(cSceneTitle, cScene) {
  // The strings are the names under which the members are exposed, unusual spellings such as
  // "OnHideWabViewPopUp" included. Changing one cuts off whatever refers to it by that name.
  type.Field("m_version", &cSceneTitle::m_version)
      .Field("m_RegistCode", &cSceneTitle::m_RegistCode)
      .Field("m_PassWord", &cSceneTitle::m_PassWord)
      .Field("m_PassWordReSet", &cSceneTitle::m_PassWordReSet)
      .Field("m_TitleLogoIcon", &cSceneTitle::m_TitleLogoIcon)
      .Field("m_NextButton", &cSceneTitle::m_NextButton)
      .Field("m_PopText", &cSceneTitle::m_PopText)
      .Operation("OnChangeScene_Main", &cSceneTitle::OnChangeScene_Main)
      .Operation("OnChangeScene_Update", &cSceneTitle::OnChangeScene_Update)
      .Operation("OnChangeScene_TitleUpdate", &cSceneTitle::OnChangeScene_TitleUpdate)
      .Operation("OnChangeLogo", &cSceneTitle::OnChangeLogo)
      .Operation("OnAppEnd", &cSceneTitle::OnAppEnd)
      .Operation("OnQuit", &cSceneTitle::OnQuit)
      .Operation("CheckFirstStart", &cSceneTitle::CheckFirstStart)
      .Operation("Action_ToSetUserInfo", &cSceneTitle::Action_ToSetUserInfo)
      .Operation("Action_ToUpdateUserInfo", &cSceneTitle::Action_ToUpdateUserInfo)
      .Operation("SetRegistCode", &cSceneTitle::SetRegistCode)
      .Operation("OnClickRegistSendButton", &cSceneTitle::OnClickRegistSendButton)
      .Operation("Action_ToSetRegistInfo", &cSceneTitle::Action_ToSetRegistInfo)
      .Operation("IsLoginReady", &cSceneTitle::IsLoginReady)
      .Operation("ResumeLogin", &cSceneTitle::ResumeLogin)
      .Operation("OnInitPopup", &cSceneTitle::OnInitPopup)
      .Operation("OnInitWebView", &cSceneTitle::OnInitWebView)
      .Operation("OnShowWebView", &cSceneTitle::OnShowWebView)
      .Operation("OnHideWabViewPopUp", &cSceneTitle::OnHideWabViewPopUp)
      .Operation("ChangePopTex", &cSceneTitle::ChangePopTex)
      .Operation("ReAgreementCheck", &cSceneTitle::ReAgreementCheck)
      .Operation("Action_GetNews", &cSceneTitle::Action_GetNews)
      .Operation("OnTouchStart", &cSceneTitle::OnTouchStart)
      .Operation("ResourceForceRepair", &cSceneTitle::ResourceForceRepair)
      .Operation("OnCacheDelete", &cSceneTitle::OnCacheDelete)
      .Operation("CacheDelete", &cSceneTitle::CacheDelete)
      .Operation("CacheDirectoryDelete", &cSceneTitle::CacheDirectoryDelete)
      .Operation("CacheFileDelete", &cSceneTitle::CacheFileDelete)
      .Operation("StartUpdateResouceCheck", &cSceneTitle::StartUpdateResouceCheck);
}

using Library::Common::qbzDefine;
using S = cServerConnectManager;

// Asks whether the server's version is newer than the app's own, so the order of the arguments
// matters. An absent version is treated as an empty one, so a reply without a version does not
// raise the update popup.
bool cSceneTitle::IsNewerVersion(const std::optional<std::string>& own, const std::optional<std::string>& server) {
  // The weighted-sum rule; an empty version is never newer, and nothing is newer than it.
  return base::IsNewerByWeight(own.value_or(""), server.value_or(""));
}

// An empty result can mean that no UUID is saved or that the save data is not there yet;
// IsLoadedSaveData tells the two apart.
std::string cSceneTitle::SavedUuid() {
  return cSystem::PrefMgr && cSystem::PrefMgr->SaveData ? cSystem::PrefMgr->SaveData->UUID : std::string();
}

// Behaviour-log entries are built and dropped (nothing is sent); the log line names the action
// only, so a typed code or password never reaches it.
void cSceneTitle::BehaviorLog(int action_id, const std::string& options) {
  cSystem::SetBehaviorLog(action_id, options, false);
  Debug::Log("[cSceneTitle] behaviour " + std::to_string(action_id) + " " + options);
}

// ---- Hooks --------------------------------------------------------------------------------------

void cSceneTitle::OnFirstFrame() {
  // The base goes first because it sets the server domains, which the getInfo request sent from
  // OnFrame needs.
  cScene::OnFirstFrame();
  m_Setuzoku = false;
  if (m_version) m_version->SetMessage("Ver." + cSystem::ApplicationVersion);
  // When the title music is already the current type, it plays on without a restart, for example
  // when the title is loaded again from itself.
  if (cSystem::now_bgm_type != cSystem::eBgmType::Title) {
    cSystem::now_bgm_type = cSystem::eBgmType::Title;
    if (cSystem::AudioMgr) cSystem::AudioMgr->PlayBGM(std::string(TITLE_BGM), 0, 0);
  }
  TransitionFSM("TRANSITION");
}

// SaveData is dereferenced without a check, so this may run only once the save has loaded; OnFrame
// waits for IsLoadedSaveData before calling it. Without a UUID an empty one is sent. The closeness
// values are cleared in that case and for a UserStatus of 0, and kept otherwise.
void cSceneTitle::RequestGetInfo() {
  if (!cSystem::ServerMgr || !cSystem::PrefMgr) return;
  auto& save = *cSystem::PrefMgr->SaveData;
  if (!save.UUID.empty()) {
    cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), save.UUID);
    if (save.UserStatus == 0) save.ClosenessLv = save.ClosenessPoint = 0;
  } else {
    cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), "");
    save.ClosenessLv = save.ClosenessPoint = 0;
  }
}

void cSceneTitle::OnFrame() {
  UpdateTapEffect();
  if (cSystem::m_OnChangeDate) {
    // Cleared before the popup opens, so one date change opens it once and not on each frame.
    cSystem::m_OnChangeDate = false;
    OnInitPopup(5);
  }
  // The saved UUID decides between authentication and registration: asking before the save has
  // loaded would register the user anew.
  if (!m_Setuzoku && cSystem::PrefMgr && cSystem::PrefMgr->IsLoadedSaveData) {
    // Set before the request goes out, so later frames do not send it again; OnFirstFrame clears
    // it when the scene starts.
    m_Setuzoku = true;
    cSystem::SetServerResponseDate("");
    RequestGetInfo();
    // Remote debugging of pages is for development builds only; a release never opens the port.
    if (engine::Application::IsDevelopmentBuild())
      engine::Application::RunOnUiThread([] {
        engine::Application::PlatformCall(engine::platform_call::kWebDebug, engine::platform_call::kSetWebDebug);
      });
  }
  // This only ever switches the button on; hiding the logo icon later does not switch it off here.
  if (m_TitleLogoIcon && m_NextButton && m_TitleLogoIcon->ActiveInHierarchy()) m_NextButton->SetActive(true);
  m_NotificationFlag = false;
  // Both web view values are polled. A 2 is handled once, because it is set back to 0 straight
  // away; other values are left as they are.
  if (cSystem::m_WebViewCloseNext == 2) {
    cSystem::m_WebViewCloseNext = 0;
    cSystem::m_WebViewEnable = false;
  }
  if (cSystem::m_WebViewError == 2) {
    cSystem::m_WebViewError = 0;
    OnInitPopup(6);
  }
}

// ---- Observer -----------------------------------------------------------------------------------

bool cSceneTitle::Notify(engine::Ref<cBehaviourEx> subject) {
  // Reads the server manager's messages for the title's own steps, then passes the subject to the
  // base, so the shared handling sees the same queue. Nothing is removed from the queue here.
  // Other subjects go straight to the base.
  if (subject && dynamic_cast<cServerConnectManager*>(subject.get())) {
    auto& queue = subject->SubjectData();
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue.Item(i);
      switch (message.Command) {
        case qbzDefine::eSendType::ConnectError:
        case qbzDefine::eSendType::ConnectSystemError:
          // The type comes from m_ConnectInfo, not from this message, so the branch depends on
          // what was stored there before the error arrived.
          if (m_ConnectInfo.Type == eConnectType::GetNewsInfo)
            TransitionFSM("ERROR");
          else if (m_ConnectInfo.Type == eConnectType::UserChange)
            TransitionFSM("SWITCH_3");
          break;
        case qbzDefine::eSendType::ConnectFinished: {
          // Argument 0 is the connection type, 1 the reply and 2 the connected flag. A missing
          // flag counts as connected, and a missing reply leaves Data empty.
          const auto* kind = message.Get<eConnectType>(0);
          m_ConnectInfo.Type = kind ? *kind : eConnectType{};
          m_ConnectInfo.Data = message.ArgumentCount() > 1 ? message.Item(1) : std::any();
          const auto* connected = message.Get<bool>(2);
          m_ConnectInfo.IsConnect = connected ? *connected : true;
          // A reply that is a string containing an underscore is treated as an error text. The
          // continue moves on to the next message, so the typed handling below never sees such a
          // string.
          if (const auto* text = std::any_cast<std::string>(&m_ConnectInfo.Data)) {
            if (text->find('_') != std::string::npos) {
              OnServerErrorCode(*text);
              continue;
            }
          }
          // Each of these cases follows one pattern: the handler runs only with a non-null
          // resultData, so it may dereference the record freely. A reply without one opens popup
          // 10, but only when the connection itself succeeded.
          switch (m_ConnectInfo.Type) {
            case eConnectType::getInfo: {
              auto reply = m_ConnectInfo.As<S::cReceiveGetInfo>();
              if (reply && reply->resultData)
                OnGetInfo(reply);
              else if (m_ConnectInfo.IsConnect)
                OnInitPopup(10);  // a reply without its record
              break;
            }
            case eConnectType::registration: {
              auto reply = m_ConnectInfo.As<S::cReceiveRegistration>();
              if (reply && reply->resultData)
                OnRegistration(reply);
              else if (m_ConnectInfo.IsConnect)
                OnInitPopup(10);
              break;
            }
            case eConnectType::authentication: {
              auto reply = m_ConnectInfo.As<S::cReceiveAuthentication>();
              if (reply && reply->resultData)
                OnAuthentication(reply);
              else if (m_ConnectInfo.IsConnect)
                OnInitPopup(10);
              break;
            }
            case eConnectType::getBaseUrl: {
              auto reply = m_ConnectInfo.As<S::cReceiveGetBaseUrl>();
              if (reply && reply->resultData)
                OnGetBaseUrl(reply);
              else if (m_ConnectInfo.IsConnect)
                OnInitPopup(10);
              break;
            }
            case eConnectType::updateTermsOfService: {
              auto reply = m_ConnectInfo.As<S::cReceiveUpdateTermsOfService>();
              if (reply && reply->resultData)
                OnUpdateTermsOfService(reply);
              else if (m_ConnectInfo.IsConnect)
                OnInitPopup(10);
              break;
            }
            default:
              break;  // the polled steps read Data themselves
          }
          break;
        }
        case qbzDefine::eSendType::ServerError: {
          const auto* kind = message.Get<eConnectType>(0);
          if (kind && *kind == eConnectType::UserChange) {
            OnUserChangeServerError(message);
            // Returning here ends the scan as well: messages after this one are not read in this
            // call, and the base does not run.
            return true;  // the transfer form shows it; no shared popup
          }
          EndFailedStep();
          // The type is read from the message this time. GetNewsInfo leads to "ERROR"; other
          // types, and a message without a type, lead to "TRANSITION".
          TransitionFSM(kind && *kind == eConnectType::GetNewsInfo ? "ERROR" : "TRANSITION");
          break;
        }
        default:
          break;
      }
    }
  }
  return cScene::Notify(subject);
}

// "serror_5_x" has the prefix "serror" and the code field "5", which opens popup 7; "serror_10"
// opens popup 8. The whole field is compared, so "50" does not match "5" and opens popup 10. A
// text with another prefix is ignored.
void cSceneTitle::OnServerErrorCode(const std::string& text) {
  const auto split = text.find('_');
  if (text.substr(0, split) != "serror") return;
  const std::string code = text.substr(split + 1);
  const auto end = code.find('_');
  const std::string first = code.substr(0, end);
  if (first == "5")
    OnInitPopup(7);
  else if (first == "10")
    OnInitPopup(8);
  else
    OnInitPopup(10);
}

// ---- The getInfo decision -----------------------------------------------------------------------

void cSceneTitle::OnGetInfo(const std::shared_ptr<S::cReceiveGetInfo>& reply) {
  // Stores what the server reported, then decides whether the login may go on. Obstacles clear a
  // local flag instead of returning at once, so m_ResourceVer is stored even when the login stops.
  // Notify has already checked resultData; the preference manager with its UserData and SaveData
  // must exist.
  const auto& data = *reply->resultData;
  cSystem::SetServerResponseDate(data.responseDate.value_or(""));
  try {
    cSystem::SetServerTime(data.nowDateTime.value_or(""));
  } catch (const cServerTimeFormatError&) {
    Debug::LogWarning("[cSceneTitle] getInfo: server time not readable; the local clock stays");
  }
  // Taken after SetServerTime, so it reflects the server's clock whenever that time could be read.
  cSystem::m_HanteiTime = cSystem::GetServerDate();

  auto& user = *cSystem::PrefMgr->UserData;
  // The login has not happened yet, so the record may not exist; it is created here to hold the
  // values from this reply.
  if (!user.Basic) user.Basic = std::make_shared<cUserDataInfo::cUserInfo>();
  auto& basic = *user.Basic;
  auto& save = *cSystem::PrefMgr->SaveData;
  basic.ZefraPoint = data.zefraPoint;
  basic.TotalLogin = data.totalLogin;
  cSystem::m_NewArrivelNews = data.newArrivalNews;

  bool login = true;
  const bool maintenance = data.maintenanceStatus == 1;
  if (maintenance) {
    cSystem::MaintenanceEndTime = data.maintenanceTime.value_or("");
    // The load takes effect at the end of the frame, so the rest of this method still runs;
    // clearing the flag is what keeps the login request from being sent.
    if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Maintenance", true);
    login = false;
  }
  // The app version is checked during maintenance too, so popup 1 can open in either case. The
  // terms are looked at only when neither applies, and they hold up the login only for a
  // UserStatus of 1; with other values it goes on.
  if (IsNewerVersion(cSystem::ApplicationVersion, data.appVersion)) {
    OnInitPopup(1);
    login = false;
  } else if (!maintenance) {
    basic.termsOfService = data.termsOfService;
    if (data.termsOfService == 0 && save.UserStatus == 1) {
      OnInitPopup(4);
      login = false;
    }
  }
  cSystem::m_ResourceVer = data.resourceVersion.value_or("");
  if (!login) return;

  if (!cSystem::m_ResourceVer.empty()) {
    // Any server version other than "1.0.0" requests the download, even one equal to the saved
    // version. "1.0.0" does so only when it counts as newer than the saved one. The flag is not
    // cleared here.
    if (IsNewerVersion(save.ResourceVersion, cSystem::m_ResourceVer)) m_ResDownload = true;
    if (cSystem::m_ResourceVer != "1.0.0") m_ResDownload = true;
  }
  // The saved UUID picks the request: authentication with it, registration without it. The answer
  // comes back through Notify as a message of the matching type.
  if (!save.UUID.empty())
    cSystem::ServerMgr->Connect_Authentication(engine::Ref<cBehaviourEx>(this), save.UUID);
  else
    cSystem::ServerMgr->Connect_Registration(engine::Ref<cBehaviourEx>(this));
}

// ---- Scene changes ------------------------------------------------------------------------------

void cSceneTitle::OnChangeScene_Main() {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadScene("Main", true, true, false);
}

void cSceneTitle::OnChangeScene_Update() {
  if (!cSystem::SceneCtrl) return;
  // With "1.0.0" the home scene replaces the title directly. With other values, an empty one
  // included, the way leads through the transition scene, where content is updated.
  if (cSystem::m_ResourceVer == "1.0.0")
    cSystem::SceneCtrl->LoadLevel("Home", true);
  else
    cSystem::SceneCtrl->LoadScene("Home", true, true, false);
}

void cSceneTitle::OnChangeScene_TitleUpdate() {
  // The last argument forces the way through "Transition". NextSceneName is normally "Title"
  // already, and equal names would otherwise load the title directly.
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadScene("Title", true, true, true);
}

void cSceneTitle::OnChangeLogo() {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Logo", true);
}

void cSceneTitle::OnAppEnd() { engine::Application::Quit(); }
void cSceneTitle::OnQuit() { engine::Application::Quit(); }

// The delay is passed by value and so lives in the coroutine's own frame. The scene is used again
// after the wait, so it must still exist then.
engine::Routine cSceneTitle::QuitLater(float seconds) {
  co_await engine::Seconds{seconds};
  OnQuit();
}
