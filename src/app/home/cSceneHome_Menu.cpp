// The home menu, sounds and background music, the model binder, the back-log, quitting, the wait
// routines, the banner picture and the count badge of a button.
#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cPopup.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cStoryScript.h"
#include "app/ui/cAutoBind.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Template.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

// ---- Menu ----------------------------------------------------------------------------------------

void cSceneHome::OnChangeMenu() {
  if (!IsHomeIdleAndLoginChecked()) return;
  cExtensions::SafeSetActivate(Child("HomeCanvas/Menu"), true);
  cExtensions::SafeSetActivate(Child("BGCanvas/BGTouch"), false);
  OnCloseMenu();
  cSystem::m_CameraControllerFlag = false;
}

void cSceneHome::OnCloseMenu() {
  cExtensions::SafeSetActivate(Child("HomeCanvas/Panel/MenuGuard"), false);
  if (m_UIMenu)
    if (auto animator = m_UIMenu->GetComponent<engine::Animator>()) animator->SetTrigger("EndTrigger");
}

void cSceneHome::OnClickMenuEnd() {
  if (auto menu = Child("HomeCanvas/Menu"))
    if (auto animator = menu->GetComponent<engine::Animator>()) animator->SetTrigger("End");
  cExtensions::SafeSetActivate(Child("BGCanvas/BGTouch"), true);
  if (cSystem::ConnectMgr) cSystem::ConnectMgr->PauseNetwork = false;
  if (cSystem::ServerMgr && cSystem::PrefMgr)
    cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), cSystem::PrefMgr->SaveData->UUID);
  cSystem::m_CameraControllerFlag = true;
}

void cSceneHome::OnAskQuit() {
  if (cSystem::m_WebViewEnable) return;
  auto ask = CreateGeneralPurposePopup();
  if (!ask) return;
  ask->UniqueKey = "HomeQuit";
  ask->SetCaptionMessage("アプリの終了");
  ask->SetBodyMessage("ゼフラを終了しますか？");
  ask->SetLeftButtonMessage("やめる");
  ask->SetRightButtonMessage("終了する");
  ask->SetVisibleCloseButton(false);
  // A one-line question: the short frame of the home's other notices, not the template's height.
  ask->IsManualHeightChange = true;
  ask->SetFrameHeight(600);
  const bool cameraControl = cSystem::m_CameraControllerFlag;
  cSystem::m_CameraControllerFlag = false;
  engine::Ref<cSceneHome> self(this);
  ask->SetLeftButtonEvent([cameraControl] { cSystem::m_CameraControllerFlag = cameraControl; });
  ask->SetRightButtonEvent([self] {
    if (self) self->OnQuit();
  });
  ask->Open();
}

void cSceneHome::OnBackKey() {
  // The machine hears "BACK" every frame the key is held; one press acts once.
  if (!engine::Input::GetKeyDown(engine::Key::Back)) return;
  for (auto it = PopupContainer().rbegin(); it != PopupContainer().rend(); ++it) {
    const engine::Ref<cPopup>& open = it->second;
    if (!open || !open->IsOpen()) continue;
    // What the popup shows (its visibility flags are spent once it opened). The close mark acts as
    // the left button when that shows.
    const bool left = open->m_LeftButton.Enabled(), right = open->m_RightButton.Enabled();
    const bool close = open->m_CloseButton.Enabled();
    if (!open->WavViewURL().empty() && left && right) {
      // A page that asks for one of two answers (the terms) waits for a deliberate tap; other
      // pages close as their own close control does, with its conditions (loaded, no request
      // waiting).
      return;
    }
    // The close mark, else a lone button, else the left (declining) one.
    if (close)
      open->OnClick_CloseButton();
    else if (right && !left)
      open->OnClick_RightButton();
    else
      open->OnClick_LeftButton();
    return;
  }
  if (cSystem::m_WebViewEnable) {
    // The plain page over the home's page area: the key closes it, the hand-off follows.
    OnWebViewClose();
    return;
  }
  if (auto menu = Child("HomeCanvas/Menu"); menu && menu->ActiveInHierarchy()) {
    OnClickMenuEnd();
    return;
  }
  OnAskQuit();
}

// ---- Sounds --------------------------------------------------------------------------------------

void cSceneHome::OnPlaySE() {
  if (!m_SoundTemplateOk || !cSystem::AudioMgr) return;
  cSystem::AudioMgr->Play("Template/Audio/SE/se1", 0);
}

int cSceneHome::OnPlaySEResources(const std::string& name) {
  m_SoundId = cSystem::AudioMgr ? cSystem::AudioMgr->Play("Template/Audio/SE/" + name, 0) : -1;
  return m_SoundId;
}

void cSceneHome::StopSEResources(int id) {
  if (id >= 0 && cSystem::AudioMgr) cSystem::AudioMgr->Stop(id);
}

void cSceneHome::PlaySound(const std::string& name) {
  if (cSystem::AudioMgr) cSystem::AudioMgr->Play(name, 0);
}

void cSceneHome::ChangeSound(eBgmType bgm) {
  if (bgm == cSystem::now_bgm_type) return;
  cSystem::now_bgm_type = bgm;
  if (!cSystem::AudioMgr) return;
  if (bgm == eBgmType::Home)
    cSystem::AudioMgr->PlayBGM("Template/Audio/BGM/bgm2", 0, 0);
  else if (bgm == eBgmType::Title)
    cSystem::AudioMgr->PlayBGM("Template/Audio/BGM/bgm1", 0, 0);
}

void cSceneHome::FadeBGM(float time, float volume) {
  if (cSystem::AudioMgr) cSystem::AudioMgr->FadeBGM(time, volume);
}

// ---- Utilities -----------------------------------------------------------------------------------

void cSceneHome::CreateModel(const std::string& package, const std::string& asset,
                             engine::Ref<engine::SceneObject> target) {
  if (package.empty() || !target) return;
  auto binder = target->AddComponent<cModelAutoBind>();
  binder->SetContentPackageName(package);
  binder->SetAssetName(asset);
  binder->IsResetTransform = true;
  engine::Ref<cModelAutoBind> weakBinder = binder;
  engine::Ref<cSceneHome> self(this);
  binder->SetOnLoadFinished([self, weakBinder, target] {
    if (!weakBinder || !target) return;
    auto& transform = target->transform();
    transform.SetLocalEulerAngles(transform.LocalEulerAngles() + weakBinder->LoadedLocalEulerAngle);
    const engine::Vector3 scale = transform.LocalScale(), loaded = weakBinder->LoadedLocalScale;
    transform.SetLocalScale({scale.x * loaded.x, scale.y * loaded.y, scale.z * loaded.z});
    if (!self) return;
    auto fade = self->Child("Fade/Image");
    if (auto screenFade = fade ? fade->GetComponent<cFade>() : engine::Ref<cFade>()) {
      screenFade->ClearEvent(cFade::eFadeEvent::InComplete);
      screenFade->AttachFadeInCompleteEvent([] {});
      screenFade->FadeIn();
    }
  });
}

void cSceneHome::DrawLogArea(bool flag) {
  if (!m_LogArea) return;
  m_LogArea->SetActive(flag);
  if (!flag || !m_goMessage) return;
  auto story = m_goMessage->GetComponent<cStoryScript>();
  if (auto* text = m_LogArea->transform().Find("LogContent/LogText"); text && story)
    if (auto label = text->sceneObject().GetComponent<engine::Text>()) label->SetText(story->GetDrawLogMsg(-1));
}

void cSceneHome::OnClickLogBack() {
  if (!m_goMessage) return;
  if (auto story = m_goMessage->GetComponent<cStoryScript>()) story->SetDrawLogBackMsg();
}

// The app schedules no local notification on this platform, so there is none to cancel; the call
// stays so that a phone port has its place.
// Local notification 2 is the reminder scheduled for a user who stays away; coming home cancels it.
// The id goes as a decimal 32-bit integer, as the platform call takes it.
void cSceneHome::CancelNotification() {
  constexpr std::int32_t kReminder = 2;
  namespace call = engine::platform_call;
  engine::Application::PlatformCall(call::kLocalNotification, call::kCancelNotification, {std::to_string(kReminder)});
}

void cSceneHome::OnQuit() { engine::Application::Quit(); }

engine::Routine cSceneHome::DelayMethod(float waitTime, std::function<void()> action) {
  co_await engine::Seconds{waitTime};
  if (action) action();
}

engine::Routine cSceneHome::Action_WaitTutorial(std::vector<std::function<void()>> callbacks) {
  co_await engine::NextFrame{};
  for (auto& callback : callbacks)
    if (callback) callback();
}

std::string cSceneHome::BannerUrl(int id) {
  // The bases are kept without a trailing slash, but one set by hand may carry it: exactly one
  // slash between the base and the folder either way.
  std::string base = CVal::ResourceDomain();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/HomeAdBanner/" + std::to_string(id) + ".png";
}

engine::Routine cSceneHome::DownloadTexture(engine::Ref<engine::RawImage> image, int id) {
  auto request = engine::WebRequest::Get(BannerUrl(id));
  request->Send();
  co_await engine::Until{[&request] { return request->IsDone(); }};
  if (request->IsNetworkError() || request->IsHttpError() || !image) co_return;
  const auto& bytes = request->Bytes();
  auto texture = engine::Texture::FromPng(bytes.data(), bytes.size());
  if (!texture) co_return;
  image->SetTexture(texture);
  image->SetNativeSize();
  image->raycastTarget = true;
  image->SetColor(engine::Color::White());
}

void cSceneHome::SetTopButtonCount(engine::Ref<engine::SceneObject> button, int count) {
  if (!button) return;
  auto* badge = button->transform().Find("count");
  if (!badge) return;
  badge->sceneObject().SetActive(count > 0);
  if (count <= 0) return;
  if (auto* text = badge->Find("Text"))
    if (auto label = text->sceneObject().GetComponent<engine::Text>()) label->SetText(std::to_string(count));
}
