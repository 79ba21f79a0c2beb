/*
 * Gives a scene its shared start-up, popup registry, message handling and tap effects. Creation
 * finds or builds the System root and publishes the scene's settings; a later load hook makes this
 * object the controller's current scene, which MainSceneBack then addresses. The popup factories
 * all end in AddPopup, which files a copy by id and observes it, so that its removal message comes
 * back through Notify and takes it out of the registry. Notify also keeps the session flag that
 * OnTransitionTitleOrLogo reads to choose the next scene.
 */
#include "app/scenes/cScene.h"

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/frame/cUtility.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cStringSetting.h"
#include "app/story/cAudioManager.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

// Binds fields to scene data and methods to operation names, so renaming a string here breaks data
// that uses it. The lambdas around the Create methods drop the returned handle: a popup made by
// name is reachable afterwards through PopupContainer.
ZEFRA_TYPE(cScene, cActor) {
  type.Field("m_DefineData", &cScene::m_DefineData)
      .Field("m_GeneralPurposePopup", &cScene::m_GeneralPurposePopup)
      .Field("m_PopupTarget", &cScene::m_PopupTarget)
      .Field("m_TapEffect", &cScene::m_TapEffect)
      .Field("m_TapCanvas", &cScene::m_TapCanvas)
      .Operation("VisibleConnectWithTouchOK", &cScene::VisibleConnectWithTouchOK)
      .Operation("VisibleConnectWithTouchNG", &cScene::VisibleConnectWithTouchNG)
      .Operation("VisibleLoadingWithTouchOK", &cScene::VisibleLoadingWithTouchOK)
      .Operation("VisibleLoadingWithTouchNG", &cScene::VisibleLoadingWithTouchNG)
      .Operation("InvisibleConnect", &cScene::InvisibleConnect)
      .Operation("MainSceneBack", &cScene::MainSceneBack)
      .Operation("OnTransitionTitleOrLogo", &cScene::OnTransitionTitleOrLogo)
      .Operation("OnEmitSound_Decide", &cScene::OnEmitSound_Decide)
      .Operation("OnEmitSound_Cancel", &cScene::OnEmitSound_Cancel)
      .Operation("CreateGeneralPurposePopup", [](cScene& s) { s.CreateGeneralPurposePopup(); })
      .Operation("CreateConfigPopup", [](cScene& s) { s.CreateConfigPopup(); })
      .Operation("CreateLoginPopup", [](cScene& s) { s.CreateLoginPopup(); })
      .Operation("CreateWebViewPopup", [](cScene& s, int index) { s.CreateWebViewPopup(index); })
      .Operation("IsShowingPopup", [](cScene& s, std::string key) { return s.IsShowingPopup(key); })
      .Operation("CurrentPopupCount", [](cScene& s) { return s.CurrentPopupCount(); });
}

using Library::Common::cUtility;
using Library::Common::qbzDefine;

namespace {

constexpr std::string_view kDecideSound = "Template/Audio/SE/se1";
constexpr std::string_view kCancelSound = "Template/Audio/SE/se2";

// Empty when the path leads to no child, so callers test the result or pass it on as it is.
engine::Ref<engine::SceneObject> ChildOf(engine::SceneObject& object, std::string_view path) {
  engine::Transform* child = object.transform().Find(path);
  return child ? engine::Ref<engine::SceneObject>(child->sceneObject()) : engine::Ref<engine::SceneObject>();
}

}  // namespace

// ---- Life cycle ---------------------------------------------------------------------------------

void cScene::OnCreate() {
  cActor::OnCreate();
  // Either name counts as an existing root. Both look-ups must fail before a new one is made,
  // because adding a second cSystem would run the start-up again.
  auto root = engine::SceneObject::Find("System(Clone)");
  if (!root) root = engine::SceneObject::Find("System");
  if (!root) {
    // The first scene of the process: the whole start-up runs inside this add.
    root = engine::SceneObject::Create("System");
    root->AddComponent<cSystem>();
  }
  // Read after the possible creation, so the first scene gets its handle too. It stays empty when
  // the root carries no cSystem, and OnFirstFrame then skips the domain set-up.
  if (root) m_System = root->GetComponent<cSystem>();
  // SceneDefine is shared by all scenes. A scene without a settings path writes null, so the
  // settings of the scene before it don't linger.
  cSystem::SceneDefine = m_DefineData.empty() ? nullptr : cStringSetting::Load(m_DefineData);
  if (m_MainFsm) {
    // There is no editor on this platform.
    SetValueFSM("IsEditor", false);
    SetValueFSM("IsDebugBuild", Debug::isDebugBuild);
  }
  if (auto fade = ChildOf(sceneObject(), "Fade/Image")) m_FadeObject = fade->GetComponent<cFade>();
}

void cScene::OnFirstFrame() {
  cActor::OnFirstFrame();
  if (m_System && cSystem::ServerMgr && !cSystem::ServerMgr->IsInitDomain) cSystem::ServerMgr->Connect_GlobalDomain();
}

void cScene::OnSceneLoaded() {
  cSystem::CollectGarbage(false);
  // The scene that was left took its retry popups with it.
  if (cSystem::ServerMgr) cSystem::ServerMgr->DropOrphanedFailures();
  if (cSystem::SceneCtrl) {
    cSystem::SceneCtrl->Scene = engine::Ref<cScene>(this);
    cSystem::SceneCtrl->SetFrameRate(qbzDefine::DEFAULT_FPS);
  }
}

void cScene::OnFrame() { UpdateTapEffect(); }

void cScene::UpdateTapEffect() {
  if (!m_TapCanvas || !m_TapEffect) return;
  const float screenWidth = static_cast<float>(engine::Screen::Width());
  const float screenHeight = static_cast<float>(engine::Screen::Height());
  // Both sizes are divisors below.
  if (screenWidth <= 0 || screenHeight <= 0) return;
  const engine::Rect area = m_TapCanvas->GetRect();
  engine::Ref<engine::SceneObject> canvas(m_TapCanvas->sceneObject());
  for (const engine::Touch& touch : engine::Input::Touches()) {
    if (touch.phase != engine::TouchPhase::Began) continue;
    auto copy = engine::SceneObject::Instantiate(*m_TapEffect);
    if (!copy) continue;
    // Parent before position: an anchored position is relative to the parent's rectangle.
    cExtensions::SafeSetParent(copy, canvas);
    // Scales screen pixels to the tap area: a touch at x 270 on a 1080 wide screen, with an area
    // 540 wide, lands at 135. The result runs from 0 to the area's size, so the template's anchor
    // has to lie in the corner where touch coordinates start. A copy without a RectTransform keeps
    // its own place.
    if (auto rect = engine::RefCast<engine::RectTransform>(engine::Ref<engine::Transform>(copy->transform())))
      rect->SetAnchoredPosition(
          {touch.position.x / screenWidth * area.width, touch.position.y / screenHeight * area.height});
  }
}

// Climbs from the object's actual type through its bases and compares names, which lets this base
// class ask about derived scenes without including them. The match is exact and case-sensitive.
bool cScene::IsSceneOf(std::string_view typeName) const {
  for (const engine::TypeInfo* t = &Type(); t; t = t->Base())
    if (t->Name() == typeName) return true;
  return false;
}

// ---- Popups -------------------------------------------------------------------------------------

engine::Ref<cPopup> cScene::AddPopup(const std::shared_ptr<engine::Template>& original,
                                     const engine::Ref<engine::SceneObject>& parent) {
  if (!original) return {};
  auto copy = engine::SceneObject::Instantiate(*original);
  if (!copy) return {};
  auto popup = copy->GetComponent<cPopup>();
  // The copy already exists in the scene here, so it is destroyed rather than left behind without
  // a registry entry.
  if (!popup) {
    Debug::LogError("cScene => popup template without a cPopup: " + original->name);
    engine::Object::Destroy(copy);
    return {};
  }
  // The map key and UniqueID must be the same number: the first popup is filed under 0 and gets
  // UniqueID 0, then the counter moves to 1. Notify erases by the id in the removal message, so
  // UniqueID must not be changed later. Ids are not reused within a scene, so a late message can't
  // drop a newer popup.
  m_PopupContainer[m_PopupIdCounter] = popup;
  // Without a popup canvas the copy is not reparented, whatever parent was passed; IsShowingPopup
  // covers such popups through the registry.
  if (m_PopupTarget) cExtensions::SafeSetParent(copy, parent);
  popup->AttachObserver(engine::Ref<cBehaviourEx>(this));
  popup->UniqueID = m_PopupIdCounter++;
  return popup;
}

engine::Ref<cPopup> cScene::CreateGeneralPurposePopup() {
  return AddPopup(m_GeneralPurposePopup,
                  m_PopupTarget ? engine::Ref<engine::SceneObject>(m_PopupTarget->sceneObject()) : nullptr);
}

engine::Ref<cPopup> cScene::CreateWebViewPopup(int index) {
  if (index == 1) {
    cExtensions::SafeSetActivate(ChildOf(sceneObject(), "PopupCanvas/PopupGuard"), true, false);
    return AddPopup(engine::Resources::Load<engine::Template>(WEB_VIEW_POPUP_SIMULATOR),
                    ChildOf(sceneObject(), "PopupCanvas/Panel"));
  }
  return AddPopup(engine::Resources::Load<engine::Template>(WEB_VIEW_POPUP),
                  m_PopupTarget ? engine::Ref<engine::SceneObject>(m_PopupTarget->sceneObject()) : nullptr);
}

engine::Ref<cPopup> cScene::CreateConfigPopup() {
  return AddPopup(engine::Resources::Load<engine::Template>(CONFIG_POPUP),
                  m_PopupTarget ? engine::Ref<engine::SceneObject>(m_PopupTarget->sceneObject()) : nullptr);
}

engine::Ref<cPopup> cScene::CreateLoginPopup() {
  return AddPopup(engine::Resources::Load<engine::Template>(LOGIN_POPUP),
                  m_PopupTarget ? engine::Ref<engine::SceneObject>(m_PopupTarget->sceneObject()) : nullptr);
}

bool cScene::IsShowingPopup(const std::string& key) const {
  // A popup that exists but is inactive doesn't count. An empty key matches an active popup whose
  // UniqueKey was left at its empty default.
  const auto matches = [&key](const engine::Ref<cPopup>& popup) {
    return popup && popup->sceneObject().ActiveInHierarchy() && popup->UniqueKey == key;
  };
  // The canvas search also finds popups that this scene didn't file.
  if (m_PopupTarget)
    for (const auto& popup : m_PopupTarget->sceneObject().GetComponentsInChildren<cPopup>(false))
      if (matches(popup)) return true;
  // A scene without a popup canvas leaves its popups unparented; they still count.
  for (const auto& [id, popup] : m_PopupContainer)
    if (matches(popup)) return true;
  return false;
}

// ---- Observer -----------------------------------------------------------------------------------

bool cScene::Notify(engine::Ref<cBehaviourEx> subject) {
  if (!cUtility::CheckNotifyConnectError(subject, m_FadeObject, IsSceneOf("cSceneMaintenance"))) return false;
  // The subject is dereferenced from here on, so an empty one goes straight to the base.
  if (!subject) return cActor::Notify(subject);
  // Messages are read by index and left in the queue, so the base call at the end still sees them.
  auto& queue = subject->SubjectData();
  if (dynamic_cast<cServerConnectManager*>(subject.get())) {
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue.Item(i);
      if (message.Command == qbzDefine::eSendType::AppUpdate) {
        // An update notice sets the flag in an ordinary scene and clears it in the transition,
        // title and logo scenes. Each relevant message overwrites the flag, so the last one in the
        // queue decides.
        m_IsSessionError = !(IsSceneOf("cSceneTransition") || IsSceneOf("cSceneTitle") || IsSceneOf("cSceneLogo"));
      } else if (message.Command == qbzDefine::eSendType::ServerError) {
        // A missing or malformed session code matches no server code.
        const auto sessionCode = cSystem::GlobalInt("SESSION_ERROR_CODE");
        // Get answers a pointer, null when there is no such argument to read; the flag then
        // becomes false.
        const int* code = message.Get<int>(3);
        m_IsSessionError = sessionCode && code && *code == *sessionCode;
      }
    }
  } else if (dynamic_cast<cPopup*>(subject.get())) {
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue.Item(i);
      if (message.Command != qbzDefine::eSendType::OnRemove || message.ArgumentCount() < 1) continue;
      // Erasing an id that is no longer filed does nothing, so a repeated message is harmless.
      if (const int* id = message.Get<int>(0)) m_PopupContainer.erase(*id);
    }
  }
  return cActor::Notify(subject);
}

// ---- Scene changes and sounds -------------------------------------------------------------------

void cScene::MainSceneBack() {
  // Goes through the controller, so the current scene's machine gets the event even when this
  // object is not the current scene.
  if (cSystem::SceneCtrl && cSystem::SceneCtrl->Scene) cSystem::SceneCtrl->Scene->TransitionFSM("BACK");
}

void cScene::OnTransitionTitleOrLogo() {
  if (!cSystem::SceneCtrl) return;
  // For example, an update notice received in a home scene leads to the logo, while the same
  // notice received in the title scene leaves the flag false and leads to the title.
  if (m_IsSessionError)
    cSystem::SceneCtrl->LoadLevel("Logo", true);
  else
    cSystem::SceneCtrl->LoadScene("Title", true, true, false);
}

// Each press plays its own copy, so a quick second press is heard too.
void cScene::OnEmitSound_Decide() {
  if (cSystem::AudioMgr) cSystem::AudioMgr->Play(std::string(kDecideSound), 0);
}

void cScene::OnEmitSound_Cancel() {
  if (cSystem::AudioMgr) cSystem::AudioMgr->Play(std::string(kCancelSound), 0);
}
