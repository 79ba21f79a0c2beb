#pragma once
// The title scene's behaviour (scene object "SceneTitle"): the second scene of the app.
//
// On its first frame it asks the server for the service information (getInfo). The reply decides,
// in this order: maintenance (the maintenance scene), an app update (popup 1), new terms (popup 4),
// whether content must be downloaded, and then the automatic login: authentication with the saved
// UUID, or registration of a new user. Either login leads to the resource base address
// (getBaseUrl). From there the scene's state machine calls the operations below by name; the long
// ones are polled steps (cActor::PlayRoutine) that send their request on their first call and then
// look once a frame at m_ConnectInfo, the last reply that reached the scene.
//
// Sources by topic: cSceneTitle.cpp (hooks, observer, getInfo decision, scene changes),
// cSceneTitle_Connect.cpp (login replies, user entry and update, account transfer),
// cSceneTitle_Popup.cpp (title popups, pages, news, terms), cSceneTitle_Resource.cpp (data repair,
// content-download check).
//
// Events sent to the scene's own machine: "TRANSITION", "SWITCH_1", "SWITCH_2", "SWITCH_3",
// "SWITCH_8", "SWITCH_9", "ERROR". Main thread only.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenes/cScene.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cContentCatalogue.h"

namespace engine {
class InputField;
}
class cText;
class cContentPackageManifestInfo;

class cSceneTitle : public cScene {
  ZEFRA_OBJECT(cSceneTitle)
  using eConnectType = cServerConnectManager::eConnectType;

  // The last server reply that reached the scene.
  struct cConnectInfo {
    eConnectType Type{};
    // The reply record (a std::shared_ptr of its type), a "serror_" text (std::string), the wrapped
    // server error of the account transfer, or empty.
    std::any Data;
    bool IsConnect = true;
    void Reset() {
      Data.reset();
      IsConnect = true;
    }
    bool Empty() const { return !Data.has_value(); }
    // The record when Data holds one of that type; null otherwise.
    template <class T>
    std::shared_ptr<T> As() const {
      const auto* held = std::any_cast<std::shared_ptr<T>>(&Data);
      return held ? *held : nullptr;
    }
  };

  static constexpr int API_USER_ERROR = 20000;
  static constexpr int API_INPUT_ERROR = 37001;  // the transfer code or password is wrong
  static constexpr int API_TAKEOVER = 37002;     // the account cannot be taken over
  static constexpr std::string_view WABVIEW_POPUP_OBJECT_NAME = "SceneMenuWabViewObject";
  static constexpr std::string_view TITLE_BGM = "Template/Audio/BGM/bgm1";
  // Shown by SetRegistCode while no transfer code is known.
  static constexpr std::string_view NO_TAKEOVER_CODE = "パスワードが未登録です";

  // ---- Fields (declaration order; editor references come from the scene file) ----
  int m_NowRoutineId = ROUTINE_ID_NONE;
  cConnectInfo m_ConnectInfo;
  bool m_FsmInvokeInit = true;
  bool m_NotificationFlag = true;
  engine::Ref<engine::SceneObject> m_WavViewObj;
  std::optional<std::string> m_WavViewURL;
  std::optional<std::string> osirase_url, title, start_at;
  bool m_OpenFirstNews = true;
  std::vector<api::cNewsSaveData> m_NewsSortList;
  std::vector<std::string> m_CachePath;
  bool m_text_or_web = false;
  bool m_webview_check = false;
  std::optional<std::string> m_cachePath;
  bool m_Setuzoku = false;
  std::string chace_pass;
  bool m_DownloadPopCheck = false;
  std::shared_ptr<cContentPackageManifestInfo> m_CurManifest, m_ConnectManifest;
  std::optional<std::string> m_DownloadContentPackageManifestPath;
  engine::Ref<cText> m_version;
  engine::Ref<cText> m_RegistCode;
  engine::Ref<engine::InputField> m_PassWord, m_PassWordReSet;
  engine::Ref<engine::SceneObject> m_TitleLogoIcon, m_NextButton;
  engine::Ref<cText> m_PopText;
  bool m_LoginOk = false;
  bool m_ResDownload = false;

  // ---- Scene changes and quitting ----
  void OnChangeScene_Main();
  void OnChangeScene_Update();
  void OnChangeScene_TitleUpdate();
  void OnChangeLogo();
  void OnAppEnd();
  void OnQuit();

  // ---- Login, user information and account transfer ----
  void CheckFirstStart();
  void Action_ToSetUserInfo();
  void Action_ToUpdateUserInfo();
  void SetRegistCode();
  void OnClickRegistSendButton();
  void Action_ToSetRegistInfo();
  // Whether the login of this scene has finished: logged in and the resource base address known.
  // The start label's tap waits for it, so a tap during the login is kept.
  bool IsLoginReady() const { return m_LoginOk && m_BaseUrlOk; }
  // Asks for the login again when it ended without success and nothing leads on from that: no call
  // running or waiting for a retry, no popup and no page open (a refused call's popup has only OK,
  // and without this a later start tap or news tap would wait for the login for good).
  void ResumeLogin();

  // ---- Popups, pages, news and terms ----
  void OnInitPopup(int type);
  void OnInitWebView(int type);
  void OnShowWebView(engine::Ref<engine::SceneObject> obj);
  void OnHideWabViewPopUp(engine::Ref<engine::SceneObject> obj);
  engine::Ref<cPopup> CreatePopup_TwinButton(const std::string& caption, const std::string& body,
                                             const std::string& left_button, const std::string& right_button,
                                             std::function<void()> left_action, std::function<void()> right_action);
  void ChangePopTex(int type);
  void ReAgreementCheck();
  void Action_GetNews();
  void OnTouchStart() { m_OpenFirstNews = false; }

  // ---- Data repair and content check ----
  void ResourceForceRepair();
  void OnCacheDelete();
  void CacheDelete(const std::string& path);
  void CacheDirectoryDelete(const std::string& path);
  void CacheFileDelete(const std::string& path);
  void StartUpdateResouceCheck();
  // Bytes to download for the names of the server catalogue; fills cSystem::m_dlFiles.
  std::int64_t DownloadFileSize(const std::vector<std::string>& DownloadList);
  // An entry's size as counted into the download size: a negative (unknown) size counts 0.
  static std::int64_t KnownSize(const cContentPackageDataInfo& entry);
  // The size popup's body for that many bytes (whole KB below 1 MiB, else whole MB, shown with ".0").
  static std::string DownloadSizeText(std::int64_t bytes);

  // Dotted versions compared part by part as sum(part(i) * 100^(n-1-i)) over the parts both have;
  // a part that is not a decimal number counts 0. True when `server` is the greater.
  static bool IsNewerVersion(const std::optional<std::string>& own, const std::optional<std::string>& server);

  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void RequestGetInfo();  // getInfo with the saved UUID (or ""), closeness reset for an unknown user
  void OnGetInfo(const std::shared_ptr<cServerConnectManager::cReceiveGetInfo>& reply);
  void OnRegistration(const std::shared_ptr<cServerConnectManager::cReceiveRegistration>& reply);
  void OnAuthentication(const std::shared_ptr<cServerConnectManager::cReceiveAuthentication>& reply);
  void OnGetBaseUrl(const std::shared_ptr<cServerConnectManager::cReceiveGetBaseUrl>& reply);
  void OnUpdateTermsOfService(const std::shared_ptr<cServerConnectManager::cReceiveUpdateTermsOfService>& reply);
  void OnServerErrorCode(const std::string& code);  // "serror_<code>": popup 7, 8 or 10
  void OnUserChangeServerError(const Library::DesignPattern::cSubjectData::cData& message);
  // A server error ended the call of the running polled step (if its first call is over): the step
  // stops, and the next step sends its own request.
  void EndFailedStep();
  // Ends a polled step: the flag back for the next step, no step current, the event.
  bool FinishStep(bool firstCall, const std::string& event);
  bool UserEntryStep(int id);
  bool UpdateUserInfoStep(int id);
  bool TransferStep(int id);
  bool NewsStep(int id);
  bool DeleteCheckStep();
  engine::Routine UpdateResouceCheck();
  engine::Routine ShowPageLater(engine::Ref<cPopup> popup);
  engine::Routine QuitLater(float seconds);
  void SortNews();
  void ApplyDownloadAll(std::int64_t& total);
  static void BehaviorLog(int action_id, const std::string& options);
  static std::string SavedUuid();
  static int BasicUserId();  // the basic record's user id as a decimal int

  bool m_BaseUrlOk = false;  // the getBaseUrl reply of this scene has arrived
};
