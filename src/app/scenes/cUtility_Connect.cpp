// The shared connection-error popups of cUtility (declared with the frame; they open scene popups,
// so they are defined here with the scenes).
#include "app/frame/cSystem.h"
#include "app/frame/cUtility.h"
#include "app/scenes/PopupTexts.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cScene.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"

namespace Library::Common {

namespace {

using eSendType = qbzDefine::eSendType;
using Message = Library::DesignPattern::cSubjectData::cData;

constexpr std::string_view kMaintenanceScene = "Maintenance";
constexpr std::string_view kSessionBody = "セッションが切れました\n再ログインします";
constexpr float kSystemErrorHeight = 600;
// The cover before the maintenance scene: the palette's navy (#22335A), the app's dark colour.
constexpr engine::Color kMaintenanceFadeColor{0x22 / 255.0f, 0x33 / 255.0f, 0x5A / 255.0f, 1};

std::string Localize(const std::string& key) { return cSystem::LocalizeMgr ? cSystem::LocalizeMgr->Localize(key) : ""; }

engine::Ref<cScene> CurrentScene() { return cSystem::SceneCtrl ? cSystem::SceneCtrl->Scene : engine::Ref<cScene>(); }

void ClearConnecting() {
  if (auto scene = CurrentScene()) scene->InvisibleConnect();
}

// Sent to the scene that is current when the button is pressed.
void SendToCurrentScene(const std::string& event) {
  if (auto scene = CurrentScene()) scene->TransitionFSM(event);
}

bool OnTitleScene() { return cSystem::SceneCtrl && cSystem::SceneCtrl->NextSceneName == "Title"; }

using Button = cPopup::cContentButton;
using PopupContent = cPopup::cContent;

// Whether an equal keyed popup stands in the way of this one. The content retry popup counts only
// while it is open: once closing it has had its answer (a title button abandons every load), and a
// failure after that answer is a new one.
bool AlreadyShown(const engine::Ref<cScene>& scene, const std::string& key) {
  if (key.empty()) return false;
  if (key != cUtility::POPUP_CONTENT_ERROR_KEY) return scene->IsShowingPopup(key);
  for (const auto& [id, popup] : scene->PopupContainer())
    if (popup && popup->IsOpen() && popup->UniqueKey == key) return true;
  return false;
}

// Opens a general-purpose popup of the current scene filled from `content`; nothing when the scene has
// no template. No popup may open over a page (cPopup::Open drops it), yet the call behind each of
// these waits for its answer: a retry or the title. One that comes while a page shows opens once the
// page has gone; otherwise the failed call would stay in flight for good, unseen, and a scene that
// waits for it (the title's start tap) would wait with it.
void OpenPopup(const PopupContent& content) {
  ClearConnecting();
  auto scene = CurrentScene();
  if (!scene) return;
  if (!cSystem::m_WebViewEnable) {
    // A keyed popup opens once: an equal one may be showing already.
    if (!AlreadyShown(scene, content.key)) cPopup::FillAndOpen(scene->CreateGeneralPurposePopup(), content);
    return;
  }
  // The step is the scene's: a scene that is left takes it along (its failed calls are dropped then).
  scene->PlayRoutine([scene, content] {
    if (cSystem::m_WebViewEnable) return false;
    // A keyed popup opens once: an equal one may have come meanwhile.
    if (scene && !AlreadyShown(scene, content.key)) {
      scene->InvisibleConnect();
      cPopup::FillAndOpen(scene->CreateGeneralPurposePopup(), content);
    }
    return true;
  });
}

// ---- Button actions ----

void ContentRetry() {
  if (cSystem::ContentPackageMgr) cSystem::ContentPackageMgr->RetryLastConnect();
}

void ApiRetry() {
  if (cSystem::ServerMgr) cSystem::ServerMgr->RetryLastConnect();
}

// Drops every request in flight and queued, and lets the queue run again. The content loads those
// transfers carried go with them, and the pool entries that waited for them: nothing would finish
// them, and the next way to the home would wait for its model for good instead of loading it anew.
void ClearAllRequests() {
  if (cSystem::ServerMgr) cSystem::ServerMgr->ClearRequest();
  if (cSystem::ConnectMgr) {
    cSystem::ConnectMgr->ClearRequest();
    cSystem::ConnectMgr->PauseNetwork = false;
  }
  if (cSystem::ContentPackageMgr) cSystem::ContentPackageMgr->AbandonUnfinishedLoads();
  if (cSystem::ObjPoolMgr) cSystem::ObjPoolMgr->ReleaseLoading();
}

void ContentTitle() {
  ClearAllRequests();
  SendToCurrentScene("TO_TITLE");
}

void ApiTitle() {
  ClearAllRequests();
  SendToCurrentScene("SERVER_ERROR");
}

// Keeps the queued transfers: the scene goes back to where it was before the request.
void ServerErrorOk() {
  if (cSystem::ServerMgr) cSystem::ServerMgr->ClearRequest();
  if (cSystem::ConnectMgr) cSystem::ConnectMgr->PauseNetwork = false;
  SendToCurrentScene("BACK");
}

void MasterUpdateAction() {
  ApiTitle();
  if (cSystem::PrefMgr && cSystem::PrefMgr->SaveData) cSystem::PrefMgr->SaveData->IsFinishedInit = false;
}

void Quit() { engine::Application::Quit(); }

// ---- Popups ----

PopupContent NetworkPopup(bool timeout, std::string body, std::function<void()> retry, std::function<void()> title) {
  PopupContent content;
  content.caption = Localize(timeout ? "popup_network_timeout_caption" : "popup_network_error_caption");
  content.body = std::move(body);
  content.left = Button::Show(Localize("button_retry"), std::move(retry));
  content.right = Button::ShowIf(!OnTitleScene(), Localize("button_title"), std::move(title));
  return content;
}

std::string DefaultNetworkBody(bool timeout) {
  return Localize(timeout ? "popup_network_timeout_body" : "popup_network_error_body");
}

void OpenUpdatePopup(bool master) {
  ClearConnecting();
  auto scene = CurrentScene();
  if (scene && scene->IsShowingPopup(std::string(cUtility::POPUP_UPGRADE_ERROR_KEY))) return;
  PopupContent content;
  content.caption = Localize("popup_network_update_caption");
  content.body = Localize("popup_network_update_body");
  content.left = Button::Hide();
  content.right = Button::Show(Localize("button_title"), master ? MasterUpdateAction : ApiTitle);
  content.close = Button::Hide();
  content.key = std::string(cUtility::POPUP_UPGRADE_ERROR_KEY);
  OpenPopup(content);
}

void LoadMaintenance() {
  if (cSystem::SceneCtrl)
    cSystem::SceneCtrl->LoadLevel(std::string(kMaintenanceScene), true);
  else
    engine::SceneManager::Load(kMaintenanceScene, engine::LoadSceneMode::Single);
}

void HandleServerError(const Message& message, const engine::Ref<cFade>& fade, bool is_maintenance) {
  ClearConnecting();
  // A code missing from the settings, or not a number there, matches no server code.
  const auto maintenanceCode = cSystem::GlobalInt("MAINTENANCE_SERVER_CODE");
  const auto sessionCode = cSystem::GlobalInt("SESSION_ERROR_CODE");
  const int* code = message.Get<int>(3);
  const std::string* text = message.Get<std::string>(1);
  if (code && maintenanceCode && *code == *maintenanceCode) {
    if (is_maintenance) return;
    cSystem::MaintenanceText = text ? *text : std::string();
    // A fade that cannot run (its object inactive) would never reach its end: load at once then.
    if (fade && fade->sceneObject().ActiveInHierarchy()) {
      fade->SetFadeColor(kMaintenanceFadeColor);
      fade->Set_fTime(0.1f);
      fade->SetDelay(0);
      fade->SetEaseType(engine::EaseType::Linear);
      fade->ClearFadeOutCompleteEvent();
      fade->AttachFadeOutCompleteEvent(LoadMaintenance);
      fade->FadeOut();
    } else {
      LoadMaintenance();
    }
    return;
  }
  if (code && sessionCode && *code == *sessionCode) {
    ClearConnecting();
    auto scene = CurrentScene();
    if (scene && scene->IsShowingPopup(std::string(cUtility::POPUP_SESSION_ERROR_KEY))) return;
    PopupContent content;
    content.caption = Localize("popup_network_update_caption");
    content.body = std::string(kSessionBody);
    content.left = Button::Hide();
    content.right = Button::Show(Localize("button_title"), ApiTitle);
    content.close = Button::Hide();
    content.key = std::string(cUtility::POPUP_SESSION_ERROR_KEY);
    OpenPopup(content);
    return;
  }
  PopupContent content;
  content.caption = Localize("popup_network_error_caption");
  content.body = text ? *text : std::string();
  content.left = Button::Hide();
  content.right = Button::Show(Localize("button_ok"), ServerErrorOk);
  OpenPopup(content);
}

}  // namespace

bool cUtility::CheckNotifyConnectError(const engine::Ref<cBehaviourEx>& subject, const engine::Ref<cFade>& fade_object,
                                       bool is_maintenance) {
  if (!CheckNotifyContentPackageConnectError(subject)) return false;
  CheckNotifyServerConnectError(subject, fade_object, is_maintenance);
  return true;
}

bool cUtility::CheckNotifyContentPackageConnectError(const engine::Ref<cBehaviourEx>& subject) {
  if (!subject || !dynamic_cast<cContentPackageManager*>(subject.get())) return true;
  const auto& queue = subject->SubjectData();
  for (int i = 0; i < queue.Count(); ++i) {
    const eSendType command = queue.Item(i).Command;
    if (command != eSendType::ConnectError && command != eSendType::ConnectSystemError &&
        command != eSendType::ConnectTimeOut)
      continue;
    const bool timeout = command == eSendType::ConnectTimeOut;
    PopupContent content = NetworkPopup(timeout, DefaultNetworkBody(timeout), ContentRetry, ContentTitle);
    content.key = std::string(cUtility::POPUP_CONTENT_ERROR_KEY);
    OpenPopup(content);
    return false;
  }
  return true;
}

void cUtility::OpenContentErrorPopup(std::function<void()> retry) {
  PopupContent content = NetworkPopup(false, DefaultNetworkBody(false), std::move(retry), ContentTitle);
  content.key = std::string(cUtility::POPUP_CONTENT_ERROR_KEY);
  OpenPopup(content);
}

bool cUtility::CheckNotifyServerConnectError(const engine::Ref<cBehaviourEx>& subject,
                                             const engine::Ref<cFade>& fade_object, bool is_maintenance) {
  if (!subject || !dynamic_cast<cServerConnectManager*>(subject.get())) return true;
  // A copy: a popup's or a fade's work may queue on the client while this walks.
  const auto& live = subject->SubjectData().m_pData;
  const std::vector<Message> messages(live.begin(), live.end());
  for (const Message& message : messages) {
    switch (message.Command) {
      case eSendType::ConnectError:
      case eSendType::ConnectTimeOut: {
        const bool timeout = message.Command == eSendType::ConnectTimeOut;
        const std::string* body = message.Get<std::string>(2);
        OpenPopup(NetworkPopup(timeout, body ? *body : DefaultNetworkBody(timeout), ApiRetry, ApiTitle));
        break;
      }
      case eSendType::ConnectSystemError: {
        PopupContent content;
        content.caption = popup_text::kErrorCaption;
        content.body = popup_text::kSystemError;
        content.left = Button::Show(popup_text::kQuitButton, Quit);
        content.right = Button::Hide();
        content.manualHeight = kSystemErrorHeight;
        OpenPopup(content);
        break;
      }
      case eSendType::ServerError:
        HandleServerError(message, fade_object, is_maintenance);
        break;
      case eSendType::MasterUpdate:
        OpenUpdatePopup(true);
        break;
      case eSendType::AppUpdate:
        OpenUpdatePopup(false);
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace Library::Common
