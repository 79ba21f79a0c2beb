// The home's start-up, its per-frame work in its fixed order, the date panel and the scene changes
// that leave the home.
#include <filesystem>

#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cUtility.h"
#include "app/home/HomeShared.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "app/ui/cTouch.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/Input.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

cSceneHome::cSceneHome() {
  m_SimSeed = cSystem::GetRandom(0, 100);
  m_DerbySeed = cSystem::GetRandom(0, 100);
}

engine::Ref<engine::SceneObject> cSceneHome::Child(std::string_view path) const {
  return home::ChildOf(engine::Ref<engine::SceneObject>(&const_cast<cSceneHome*>(this)->sceneObject()), path);
}

using home::LoginUser;
using home::Save;
using home::SavedUuid;

namespace {

// Lifts the cover the home starts under (its child "Fade/Image").
void FadeInCover(const engine::Ref<engine::SceneObject>& fade) {
  if (auto screenFade = fade ? fade->GetComponent<cFade>() : engine::Ref<cFade>()) {
    screenFade->ClearEvent(cFade::eFadeEvent::InComplete);
    screenFade->AttachFadeInCompleteEvent([] {});
    screenFade->FadeIn();
  }
}

}  // namespace

std::int64_t cSceneHome::ShownPoints() const {
  auto* user = LoginUser();
  return user ? user->ZefraPoint : 0;
}

// ---- First frame ---------------------------------------------------------------------------------

void cSceneHome::CopyWorkingDirectoryCatalogue() {
  if (cSystem::m_ResourceVer == "1.0.0") return;
  std::error_code error;
  const auto source = std::filesystem::current_path(error) / "ContentPackages" / std::string(APPLICATION::platform()) /
                      "manifest.bytes";
  if (error || !std::filesystem::exists(source, error)) return;
  const std::string target = cIOManager::GetDirectory(cIOManager::eDirectory::Cache) + "manifest.bytes";
  // A development set-up's catalogue; one that cannot be read or copied is skipped, the start-up
  // goes on with the catalogue already in use.
  try {
    auto record = cIOManager::Read<cContentPackageManifestInfo>(source.string(), true);
    if (!record) return;
    cIOManager::Write(target, *record, true);
    if (cSystem::DatabaseMgr)
      cSystem::DatabaseMgr->SetContentPackageInfo(std::make_shared<cContentPackageManifestInfo>(std::move(*record)));
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string("[LOAD] home: the working-directory catalogue was skipped: ") + e.what(), this);
  }
}

void cSceneHome::MakeCharacterModel() {
  // A source whose model cannot be made (a damaged package or file) counts as missing.
  const auto make = [this](const char* source, const auto& copy) -> engine::Ref<engine::SceneObject> {
    try {
      return copy();
    } catch (const std::exception& e) {
      Debug::LogWarning(std::string("[LOAD] home: the ") + source + " character model failed: " + e.what(), this);
      return {};
    }
  };
  engine::Ref<engine::SceneObject> model;
  if (cSystem::m_ResourceVer != "1.0.0" && cSystem::ObjPoolMgr)
    model = make("pooled", []() -> engine::Ref<engine::SceneObject> {
      auto pooled = cSystem::ObjPoolMgr->GetReAttachShaderSceneObject("model/nuvia_model_001", "Nuvia_Model_001");
      if (!pooled) return {};
      return engine::SceneObject::Instantiate(*pooled);
    });
  // The model built into the app: for the first resource version, and whenever the pooled one is
  // missing, so that she is never absent from her home.
  if (!model && engine::Resources::Exists("Model/Nuvia_Model"))
    model = make("built-in", []() -> engine::Ref<engine::SceneObject> {
      auto original = engine::Resources::Load<engine::Template>("Model/Nuvia_Model");
      if (!original) return {};
      return engine::SceneObject::Instantiate(*original);
    });
  if (!model) {
    // Without her the home cannot start. The popup of a failed load leads on: its retry takes the
    // road to the home again, which loads her package afresh; its title button leads to the title.
    // The save is not touched either way. The cover lifts, so that the popup shows over her room.
    Debug::LogError("[ERROR] home: no character model", this);
    FadeInCover(Child("Fade/Image"));
    Library::Common::cUtility::OpenContentErrorPopup([] {
      if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadScene("Home", true, true, false);
    });
    return;
  }
  model->SetActive(true);
  m_VeskaModel = model;
  model->name = "Nuvia_Model_001";
  // The model file carries her meshes and bones; her animator and face controller join here.
  anim = model->GetComponentInChildren<engine::Animator>(true);
  if (!anim) {
    anim = model->AddComponent<engine::Animator>();
    if (engine::Resources::Exists("Model/Nuvia_Animator"))
      anim->SetController(engine::Resources::Load<engine::AnimatorController>("Model/Nuvia_Animator"));
  }
  cExtensions::SafeSetParent(m_LookPos, model);
  auto face = model->GetComponentInChildren<cChangeFace>(true);
  if (!face) face = model->AddComponent<cChangeFace>();
  face->goHome = engine::Ref<engine::SceneObject>(&sceneObject());
  if (m_goMessage)
    if (auto story = m_goMessage->GetComponent<cStoryScript>()) story->m_ChangeFace = face;
  TransitionFSM("TRANSITION");
}

void cSceneHome::OnFirstFrame() {
  CopyWorkingDirectoryCatalogue();
  MakeCharacterModel();
  cScene::OnFirstFrame();
  cSystem::m_NotifiTime = 0;
  auto loadTemplate = [](std::string_view path) -> std::shared_ptr<engine::Template> {
    return engine::Resources::Exists(path) ? engine::Resources::Load<engine::Template>(path) : nullptr;
  };
  m_SoundTemplateOk = loadTemplate("Template/Audio/SE/se1");
  m_SoundTemplateCancel = loadTemplate("Template/Audio/SE/se2");

  if (auto touch = Child("BGCanvas/BGTouch")) {
    if (auto press = touch->GetComponent<cLongPress>())
      press->AddEvent(cLongPress::eCallBackType::Complete, {this, [this] { OnBackgroundLongPress(); }});
    auto drag = touch->AddComponent<cDrag>();
    drag->CallbackDrag = [this](const engine::Ref<engine::SceneObject>& o, engine::Vector2 p) { OnBGDrag(o, p); };
    drag->CallbackDragEnd = [this](const engine::Ref<engine::SceneObject>& o, engine::Vector2 p) { OnBGDragEnd(o, p); };
  }
  SetDateTime();
  auto* save = Save();
  LoadFlavorData(save ? save->ClosenessLv : 0);
  m_ClosenessPoint = 0;
  m_ClosenessPointNow = 0;
  m_ClosenessPointTarget = save ? static_cast<float>(save->ClosenessPoint) : 0;
  m_ClosenessLv = save ? save->ClosenessLv : 0;
  UpdateCloseness(true);

  if (auto effects = Child("EffectCanvas"), background = Child("BGCanvas"); effects && background) {
    effects->transform().SetLocalPosition(background->transform().LocalPosition());
    effects->transform().SetLocalScale(background->transform().LocalScale());
    auto from = background->GetComponent<engine::RectTransform>();
    auto to = effects->GetComponent<engine::RectTransform>();
    if (from && to) to->SetSizeDelta(from->SizeDelta());
  }
  cSystem::m_HanteiTime = cSystem::GetServerDate();
  ZefraPointTerget = ShownPoints();
  UpdateUIParam();
  cSystem::m_CameraControllerFlag = false;
  m_LoginBonusCheck = true;
  m_SimMessageFlag = true;
}

void cSceneHome::OnBackgroundLongPress() {
  if (!m_goMessage) return;
  auto story = m_goMessage->GetComponent<cStoryScript>();
  if (m_IsTutorial) {
    cExtensions::SafeSetActivate(Child("HomeCanvas/Panel/MenuGuard"), true);
    OnPlaySE();
    if (story) story->OnMessageCheck();
  } else if (story && m_goMessage->ActiveInHierarchy()) {
    (void)story->CheckFsmName("Message");
  }
}

void cSceneHome::OnBGDrag(engine::Ref<engine::SceneObject>, engine::Vector2 position) {
  auto touch = Child("BGCanvas/BGTouch");
  if (!touch || !touch->ActiveInHierarchy()) return;
  if (auto press = touch->GetComponent<cLongPress>()) press->OnDragPos(position);
}

// ---- Each frame ----------------------------------------------------------------------------------

void cSceneHome::PageCloseHandOff() {
  using Page = cSystem::eWebViewlType;
  cExtensions::SafeSetActivate(Child("PopupCanvas/PopupGuard"), false);
  cSystem::m_WebViewEnable = false;
  if (cSystem::ConnectMgr) cSystem::ConnectMgr->PauseNetwork = false;
  cSystem::m_WebViewCloseNext = 0;
  const Page page = cSystem::m_WebViewType;
  if (cSystem::m_WebViewError == 2) {
    cSystem::m_WebViewError = 0;
    if (page == Page::contract && m_IsTutorial && !cSystem::m_OnChangeDate && !m_ContractFlag) m_QuitFlag = true;
    OnInitPopup(6);
  } else {
    auto* save = Save();
    if (save && save->UserStatus == 1 && !cSystem::m_OnChangeDate && cSystem::ServerMgr)
      cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), save->UUID);
    if (page == Page::simulator) {
      if (m_SimMessageFlag) {
        m_SimMessageFlag = false;
        if (m_PreviousDayRatio > 0)
          GetRatioMessage(Page::simulator, 0);
        else if (m_PreviousDayRatio < 0)
          GetRatioMessage(Page::simulator, 1);
      }
    } else if (page == Page::derby) {
      GetRatioMessage(Page::derby, m_DerbyMessageIndex);
    } else if (page == Page::contract && m_IsTutorial && !cSystem::m_OnChangeDate) {
      if (m_ContractFlag) {
        if (cSystem::ServerMgr)
          cSystem::ServerMgr->Connect_UpdateTermsOfService(engine::Ref<cBehaviourEx>(this), SavedUuid(), 1);
        TransitionFSM("TRANSITION");
      } else {
        OnQuit();
      }
    }
    if (cSystem::m_OnChangeDate) {
      cSystem::m_OnChangeDate = false;
      OnInitPopup(1);
    }
  }
  if (!m_IsTutorial) cSystem::m_CameraControllerFlag = true;
}

void cSceneHome::OnFrame() {
  UpdateTapEffect();
  if (auto popups = Child("PopupCanvas"))
    for (const auto* child : popups->transform().Children())
      if (child->sceneObject().ActiveInHierarchy() && child->sceneObject().GetComponent<cPopup>())
        m_PopupUpAt = engine::Time::TimeSinceStart();
  if (cSystem::m_WebViewCloseNext == 2 && !cSystem::m_ConnectWait) PageCloseHandOff();

  if (m_LoginBonusCheck && IsHomeIdle() && !m_IsTutorial) {
    if (m_MainFsm) m_MainFsm->SendEvent("SWITCH_1");
    if (cSystem::ServerMgr) cSystem::ServerMgr->Connect_ConsecutiveLogin(engine::Ref<cBehaviourEx>(this), SavedUuid());
    m_LoginBonusCheck = false;
  }
  if (engine::Input::GetKey(engine::Key::Back)) TransitionFSM("BACK");

  if (login_bonus_animation && m_LoginPop) {
    if (auto* bonus = m_LoginPop->transform().Find("LoginBonus/LoginBonus"))
      if (auto animator = bonus->sceneObject().GetComponent<engine::Animator>();
          animator && animator->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1) {
        login_bonus_animation = false;
        TransitionFSM("SWITCH_1");
      }
  }
  UpdateCloseness(false);

  if (cSystem::m_HanteiTime.Day() != cSystem::GetServerDate().Day() && !m_HanteiCheck && !m_IsTutorial) {
    m_HanteiCheck = true;
    if (cSystem::ServerMgr) cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), SavedUuid());
  }
  if (ShownPoints() != ZefraPointTerget) UpdateUIParam();

  if (anim) {
    anim->SetFloat("TalkParam", std::clamp(anim->GetFloat("TalkParam") + m_TalkAdd, 0.0f, 1.0f));
    if (anim->GetCurrentAnimatorStateInfo(0).name != "ACTION001" && !(m_goMessage && m_goMessage->ActiveSelf()))
      anim->SetTrigger("Wait1");
  }
  if (cSystem::m_PinchCount > 0) --cSystem::m_PinchCount;
  WatchTalkEnd();
  if (m_ButtonEnablePending && IsHomeIdleAndLoginChecked()) SetButtonEnable(true);
  FitCameraBetweenTheBars();
}

void cSceneHome::FitCameraBetweenTheBars() {
  // The interface scales with the width, so its top and bottom bars take a share of the height
  // that grows towards 3:4. The main camera draws into the band between them (design units 300
  // from the top to 270 from the bottom of 1080 x 1920), so that she keeps her place under the
  // bars at every shape; the room's camera still fills the screen. Where the screen is shorter
  // than 9:16, the band's foot rises until the talk window (its top 620 from the bottom) covers no
  // more of her than at 9:16, her legs: she stands a little smaller above more of the floor.
  constexpr float kDesignWidth = 1080, kDesignHeight = 1920, kTop = 300, kBottom = 270, kWindowTop = 620;
  constexpr float kLeast = 0.3f;
  // Her feet stand this far up the band (at 9:16, 90 of its 1350 units: on the room's rug).
  constexpr float kFeetInBand = 90.0f / 1350.0f;
  constexpr float kCovered = (kWindowTop - kBottom) / (kDesignHeight - kTop - kBottom);
  auto camera = m_goMainCamera ? m_goMainCamera->GetComponent<engine::Camera>() : engine::Ref<engine::Camera>();
  const int width = engine::Screen::Width(), height = engine::Screen::Height();
  if (!camera || width <= 0 || height <= 0) return;
  const float designHeight = static_cast<float>(height) * kDesignWidth / static_cast<float>(width);
  const float foot = std::max(kBottom, (kWindowTop - kCovered * (designHeight - kTop)) / (1 - kCovered));
  const float bottom = std::min(foot / designHeight, (1 - kLeast) / 2);
  const float band = std::max(1 - (kTop + foot) / designHeight, kLeast);
  const engine::Rect rect{0, bottom, 1, band};
  if (camera->rect.y != rect.y || camera->rect.height != rect.height) camera->rect = rect;
  PutTheRugUnderHerFeet(designHeight, (bottom + kFeetInBand * band) * designHeight);
  FitTheMenuUnderTheBars(designHeight);
}

void cSceneHome::FitTheMenuUnderTheBars(float designHeight) {
  // The menu's sheet (1180 design units tall, rising from the screen's foot) leaves the closeness
  // gauge (down to 306 from the top) in view at 9:16. On a shorter screen (3:4) it is drawn smaller
  // about its foot, so that it stops under the gauge rather than running under it.
  constexpr float kSheet = 1180, kBarsFoot = 306, kGap = 16;
  auto sheet = Child("HomeCanvas/Menu/Sheet");
  if (!sheet) return;
  const float scale = std::clamp((designHeight - kBarsFoot - kGap) / kSheet, 0.5f, 1.0f);
  if (sheet->transform().LocalScale().x != scale) sheet->transform().SetLocalScale({scale, scale, 1});
}

void cSceneHome::PutTheRugUnderHerFeet(float designHeight, float feet) {
  // The room picture (1080 x 2400, its rug's centre a quarter of its height from its foot) covers
  // the screen about its centre; at 9:16 the rug lies under her feet. Elsewhere her band moves her
  // feet (design units from the screen's foot), so the picture moves with them, and grows where
  // moving alone would bare an edge of the screen (at 9:21).
  auto room = Child("BGCanvas/Room");
  auto rect = room ? room->GetComponent<engine::RectTransform>() : engine::Ref<engine::RectTransform>();
  if (!rect) return;
  const float picture = std::max(2400.0f, designHeight);  // its height as the room's fitter covers the screen
  const float fromCentre = feet - designHeight / 2;       // where the rug's centre must come
  float scale = 1;
  float shift = fromCentre + picture / 4;
  if (shift > (picture - designHeight) / 2)
    scale = feet / (picture / 4);
  else if (shift < -(picture - designHeight) / 2)
    scale = (designHeight - feet) / (0.75f * picture);
  scale = std::max(scale, 1.0f);
  shift = fromCentre + scale * picture / 4;
  const float spare = (scale * picture - designHeight) / 2;
  shift = std::clamp(shift, -spare, spare);
  if (rect->AnchoredPosition().y != shift) rect->SetAnchoredPosition({0, shift});
  if (room->transform().LocalScale().x != scale) room->transform().SetLocalScale({scale, scale, 1});
}

// ---- Date panel ----------------------------------------------------------------------------------

void cSceneHome::SetDateTime() {
  if (!m_goDate) return;
  const base::DateTime now = cSystem::GetServerDate();
  home::SetLabel(m_goDate, "TextYear", std::to_string(now.Year()));
  home::SetLabel(m_goDate, "TextMonthDay", std::to_string(now.Month()) + "/" + std::to_string(now.Day()));
  auto* user = LoginUser();
  home::SetLabel(m_goDate, "TextProgressDate", std::to_string(user ? user->TotalLogin : 0));
}

// ---- Scene changes -------------------------------------------------------------------------------

void cSceneHome::ProcGotoEvent(eAllocationType type) {
  if (!m_MainFsm || m_AllocateValue.empty()) return;
  SetValueFSM(m_AllocateValue, static_cast<int>(type));
  TransitionFSM("GOTO");
}

void cSceneHome::StartTransition() {
  using Transition = Library::Common::qbzDefine::eMainTransition;
  ProcGotoEvent(cSystem::MainTransition == Transition::Challenge ? eAllocationType::Challenge : eAllocationType::Home);
  cSystem::MainTransition = Transition::None;
}

void cSceneHome::OnGotoHome() {
  cSystem::MainTransition = Library::Common::qbzDefine::eMainTransition::Home;
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Main", true);
}

void cSceneHome::OnGotoNews() {
  StartRoutine(Action_WaitTutorial({[] {
    if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("News", true);
  }}));
}

void cSceneHome::OnBtnBack() {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Title", true);
}

void cSceneHome::NextSceneCheck() {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel(m_Next_scene, true);
}

void cSceneHome::OnSceneChangeMain() {
  StartRoutine(Action_WaitTutorial({[] {
    if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadScene("Main", true, true, false);
  }}));
}

void cSceneHome::OnSceneChangeTitle() {
  StartRoutine(Action_WaitTutorial({[] {
    if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadScene("Title", true, true, false);
  }}));
}

void cSceneHome::OnSceneChangeMainGame() {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadScene("Maingame", true, true, false);
}

void cSceneHome::FadeOut_LoadLevel(const std::string& name) {
  auto load = [name] {
    if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel(name, true);
  };
  auto fade = Child("Fade/Image");
  auto screenFade = fade ? fade->GetComponent<cFade>() : engine::Ref<cFade>();
  if (!screenFade) {
    load();
    return;
  }
  screenFade->ClearEvent(cFade::eFadeEvent::OutComplete);
  screenFade->AttachFadeOutCompleteEvent(load);
  screenFade->FadeOut();
}

void cSceneHome::OnNextScene_IC_Shop() {
  StartRoutine(Action_WaitTutorial({[this] { FadeOut_LoadLevel("IC_Shop"); }}));
}

// ---- Steps started by the state machine ----------------------------------------------------------

void cSceneHome::ToActionHomeLoad() {
  m_NowRoutineId = PlayRoutine([this] { return Action_HomeModelLoad(); });
}

bool cSceneHome::Action_HomeModelLoad() {
  FadeInCover(Child("Fade/Image"));
  TransitionFSM("TRANSITION");
  return true;
}

void cSceneHome::Action_ToGetProfileInfo() {
  m_FsmInvokeInit = true;
  m_NowRoutineId = PlayRoutine([this] { return Action_GetProfileInfo(); });
}

bool cSceneHome::Action_GetProfileInfo() {
  // Holds the handshake flag down until the scene ends.
  m_FsmInvokeInit = false;
  return false;
}

void cSceneHome::Action_ToUpdateProfileInfo() {
  m_NowRoutineId = PlayRoutine([this] { return Action_ProfileUpdate(); });
}

bool cSceneHome::Action_ProfileUpdate() {
  m_FsmInvokeInit = false;
  if (!m_ConnectInfo.Data.has_value()) return false;
  m_ConnectInfo.Reset();
  if (!IsFirstActionRoutine(m_NowRoutineId)) {
    m_NowRoutineId = ROUTINE_ID_NONE;
    m_FsmInvokeInit = true;
  }
  return true;
}
