// The home's modal popups: settings, date change, the daily login bonus, update offers and the
// connection, login and system errors, all filled on a copy of a popup template by OnInitPopup, and
// the two general one- and two-button builders.
//
// While a home popup is open the touch lock (cSystem::m_CameraControllerFlag) is off, which also
// keeps touch talks and further home popups from starting. The popups that follow a closed page
// (date change, page error) and those of a server-error reply must reach the user: they open even
// while the lock is held, and one that arrives while a page shows waits until the page has gone.
#include <algorithm>
#include <cmath>

#include "app/frame/CVal.h"
#include "app/frame/cExtensions.h"
#include "app/home/HomeShared.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/PopupTexts.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"

namespace {

constexpr const char* kDateChangeBody = "日付をまたぎましたので\n再ログインが必要です。\n\nタイトルに戻ります。";

// Seconds between opening the store page and quitting.
constexpr float kStoreQuitDelay = 0.5f;

using home::DefaultCaption;
using home::Save;
using home::StoreSave;

void LoadTitle(bool registerHome) {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Title", registerHome);
}

}  // namespace

bool cSceneHome::IsForcedPopup(int type) { return type == 1 || type == 6 || type == 7 || type == 8 || type == 10; }

engine::Ref<cPopup> cSceneHome::CreateHomeConfigPopup() {
  return AddPopup(engine::Resources::Load<engine::Template>(HOME_CONFIG_POPUP),
                  m_PopupTarget ? engine::Ref<engine::SceneObject>(m_PopupTarget->sceneObject()) : nullptr);
}

void cSceneHome::OpenWhenPageGone(int type) {
  const bool waiting = m_PendingPopupType >= 0;
  m_PendingPopupType = type;  // the newest reason wins; one popup is enough
  if (waiting) return;
  PlayRoutine([this] {
    if (cSystem::m_WebViewEnable) return false;
    const int pending = m_PendingPopupType;
    m_PendingPopupType = -1;
    OnInitPopup(pending);
    return true;
  });
}

void cSceneHome::OnInitPopup(int type) {
  const bool forced = IsForcedPopup(type);
  if (cSystem::m_WebViewEnable) {
    if (forced) OpenWhenPageGone(type);
    return;
  }
  if (!cSystem::m_CameraControllerFlag && !forced) return;
  cSystem::m_CameraControllerFlag = false;

  engine::Ref<cPopup> popup;
  if (type == 0)
    popup = CreateHomeConfigPopup();
  else if (type == 2)
    popup = CreateLoginPopup();
  else
    popup = CreateGeneralPurposePopup();
  if (!popup) return;

  popup->IsManualHeightChange = true;
  popup->PopType = cPopup::ePopType::ScaleFade;
  popup->ActivateCaption(true);
  popup->SetCaptionMessage(DefaultCaption());
  popup->SetVisibleCloseButton(true);
  popup->ClearLeftButtonEvent();
  popup->ClearRightButtonEvent();
  popup->ClearCloseButtonEvent();
  FillPopup(popup, type);
  popup->Open();
}

void cSceneHome::FillPopup(const engine::Ref<cPopup>& popup, int type) {
  // The right button and the close button do the same, then the popup closes (auto close).
  const auto both = [&popup](std::function<void()> action) {
    popup->SetRightButtonEvent(action);
    popup->SetCloseButtonEvent(std::move(action));
  };
  const auto rightOnly = [&popup](const char* text) {
    popup->SetVisibleLeftButton(false);
    popup->SetVisibleRightButton(true);
    popup->SetRightButtonMessage(text);
  };
  const auto message = [&popup](const char* caption, const char* body, float height) {
    popup->SetCaptionMessage(caption);
    popup->ActivateBody(true);
    popup->SetBodyMessage(body);
    popup->SetFrameHeight(height);
    popup->IconType = cPopup::eIconType::None;
  };
  // A message with one button, which the close mark repeats.
  const auto notice = [&](const char* caption, const char* body, float height, const char* button,
                          std::function<void()> action) {
    message(caption, body, height);
    rightOnly(button);
    both(std::move(action));
  };
  // An offer that asks for a choice: a close mark without an action would leave the home locked.
  const auto offer = [&](const char* caption, const char* body, std::function<void()> no, std::function<void()> yes) {
    message(caption, body, 1000);
    popup->SetVisibleLeftButton(true);
    popup->SetVisibleRightButton(true);
    popup->SetLeftButtonMessage("いいえ");
    popup->SetRightButtonMessage("はい");
    popup->SetLeftButtonEvent(std::move(no));
    popup->SetRightButtonEvent(std::move(yes));
    popup->SetVisibleCloseButton(false);
  };
  const auto quit = [] { engine::Application::Quit(); };
  using namespace popup_text;

  switch (type) {
    case 0: {
      popup->SetCaptionMessage("設定");
      rightOnly("閉じる");
      popup->IconType = cPopup::eIconType::Config;
      const auto* save = Save();
      const int start[4] = {save && save->MuteBGM ? 0 : 1, save && save->MuteSE ? 0 : 1,
                            save && save->NotificationFlag ? 1 : 0, save ? save->MessageSpeed : 3};
      for (int index = 0; index < 4; ++index) {
        popup->SetSliderParam(start[index], index);
        popup->SetSliderChangeEvent([this, index](float value) { SetConfig(value, index); }, index);
      }
      both([] { cSystem::m_CameraControllerFlag = true; });
      break;
    }
    case 1:
      notice("確認", kDateChangeBody, 600, "閉じる", [] { LoadTitle(true); });
      break;
    case 2: {
      popup->SetCaptionMessage("ログインボーナス");
      rightOnly("閉じる");
      popup->IconType = cPopup::eIconType::None;
      popup->SetLoginBonus(m_LoginBonusNum, m_LoginBonusStr, m_LoginBonusList);
      both([this] {
        GetHomeMessage();
        cSystem::m_CameraControllerFlag = true;
        if (cSystem::ServerMgr)
          cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), Save() ? Save()->UUID : std::string());
      });
      break;
    }
    case 3:
      offer("アプリアップデート", "新しいアプリがあります\nストアからアップデートしてください\n", quit, [this] {
        engine::Application::OpenURL(CVal::WEB_STORE);
        StartRoutine(cExtensions::DelayMethod(this, kStoreQuitDelay, [] { engine::Application::Quit(); }));
      });
      break;
    case 4:
      offer(
          "リソースアップデート", "新しいリソースがあります。\nダウンロードして下さい。\n",
          [] { cSystem::m_CameraControllerFlag = true; }, [] { LoadTitle(false); });
      break;
    case 6:
      notice(kErrorCaption, kConnectionError, 600, "閉じる", [this] {
        if (m_QuitFlag) engine::Application::Quit();
      });
      break;
    case 7:
      notice(kErrorCaption, kDateChangeBody, 600, "閉じる", [] { LoadTitle(false); });
      break;
    case 8:
      notice(kErrorCaption, kLoginFailure, 1000, kQuitButton, quit);
      break;
    case 9:
      notice(kErrorCaption, kConnectionFailure, 1000, kQuitButton, quit);
      break;
    case 10:
      notice(kErrorCaption, kSystemError, 600, kQuitButton, quit);
      break;
    default:
      // The default caption only. Closing it gives the home its touches back, else nothing would.
      popup->AddActionEvent(cPopup::eActionEventType::Closed, [] { cSystem::m_CameraControllerFlag = true; });
      break;
  }
}

void cSceneHome::SetConfig(float value, int index) {
  auto* save = Save();
  auto* audio = cSystem::AudioMgr.get();
  using Sound = cAudioManager::eSoundType;
  switch (index) {
    case 0:
      OnEmitSound_Decide();
      if (audio) {
        if (value != 0) {
          audio->ResumeMute(Sound::BGM);
          audio->ResumeMute(Sound::SE);
        } else {
          audio->SetMute(Sound::BGM);
          audio->SetMute(Sound::SE);
        }
      }
      if (save) save->MuteBGM = value == 0;
      break;
    case 1:
      OnEmitSound_Decide();
      if (audio) {
        if (value != 0)
          audio->ResumeMute(Sound::SE);
        else
          audio->SetMute(Sound::SE);
      }
      if (save) save->MuteSE = value == 0;
      break;
    case 2:
      OnEmitSound_Decide();
      if (save) save->NotificationFlag = value == 1;
      break;
    case 3:
      if (save) {
        // Whole speeds 1 (slowest) to 5 (the whole text at once); a value outside is brought in.
        const float speed = std::isfinite(value) ? std::clamp(value, 1.0f, 5.0f) : 3.0f;
        save->MessageSpeed = static_cast<std::int32_t>(std::trunc(speed));
      }
      break;
    default:
      break;
  }
  StoreSave();
}

engine::Ref<cPopup> cSceneHome::CreatePopup_SingleButton(const std::string& caption, const std::string& body,
                                                         const std::string& button, std::function<void()> action) {
  auto popup = CreateGeneralPurposePopup();
  if (!popup) return {};
  popup->Fill(cPopup::SingleButton(caption, body, button, std::move(action)));
  popup->SetRightButtonClickEvent([this] { OnEmitSound_Decide(); });
  popup->Open();
  return popup;
}

engine::Ref<cPopup> cSceneHome::CreatePopup_TwinButton(const std::string& caption, const std::string& body,
                                                       const std::string& left_button, const std::string& right_button,
                                                       std::function<void()> left_action,
                                                       std::function<void()> right_action) {
  auto popup = CreateGeneralPurposePopup();
  if (!popup) return {};
  popup->Fill(
      cPopup::TwinButton(caption, body, left_button, right_button, std::move(left_action), std::move(right_action)));
  popup->SetLeftButtonClickEvent([this] { OnPlaySECancel(); });
  popup->SetRightButtonClickEvent([this] { OnEmitSound_Decide(); });
  popup->Open();
  return popup;
}

void cSceneHome::OnPlaySECancel() {
  if (!m_SoundTemplateCancel) return;
  OnEmitSound_Cancel();
}
