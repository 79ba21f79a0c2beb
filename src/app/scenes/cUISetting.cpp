/*
 * Connects the menu buttons to scene changes and keeps parts of the bars around them up to date. A
 * button's operation stores a scene name and sends "TRANSITION"; the load itself waits until the
 * ChangeScene operation is called, which reads the stored name. The home button also sets the
 * shared MainTransition, which SetDownUIEffect reads to choose the highlighted button.
 */
#include "app/scenes/cUISetting.h"

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneController.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

ZEFRA_TYPE(cUISetting, cActor) {
  type.Field("m_next_scene", &cUISetting::m_next_scene)
      .Operation("OnGotoHome", &cUISetting::OnGotoHome)
      .Operation("OnGotoGarage", &cUISetting::OnGotoGarage)
      .Operation("OnGotoGreen", &cUISetting::OnGotoGreen)
      .Operation("OnGotoDiary", &cUISetting::OnGotoDiary)
      .Operation("OnGotoMenu", &cUISetting::OnGotoMenu)
      .Operation("OnGotoMonetize", &cUISetting::OnGotoMonetize)
      .Operation("ChangeScene", &cUISetting::ChangeScene)
      .Operation("SetTopUI", &cUISetting::SetTopUI)
      .Operation("SetDownUIEffect", &cUISetting::SetDownUIEffect)
      .Operation("SetTopUIButtonsEnabled", &cUISetting::SetTopUIButtonsEnabled)
      .Operation("SetTutorialButton", &cUISetting::SetTutorialButton);
}

namespace {
using Library::Common::qbzDefine;
}

void cUISetting::OnFirstFrame() {
  cActor::OnFirstFrame();
  SetTopUI();
}

// The name is stored before the event, so a state machine that calls ChangeScene in response finds
// the new target.
void cUISetting::GoTo(const char* scene) {
  m_next_scene = scene;
  TransitionFSM("TRANSITION");
}

void cUISetting::OnGotoHome() {
  // Set before the event for the same reason. The other buttons leave this shared value as it was.
  cSystem::MainTransition = qbzDefine::eMainTransition::Home;
  GoTo("Main");
}
void cUISetting::OnGotoGarage() { GoTo("Garage"); }
void cUISetting::OnGotoGreen() { GoTo("ShopMenu"); }
void cUISetting::OnGotoDiary() { GoTo("TravelDiary"); }
void cUISetting::OnGotoMenu() { GoTo("Menu"); }
void cUISetting::OnGotoMonetize() { GoTo("IC_Shop"); }

void cUISetting::ChangeScene() {
  // An empty name would put a bogus entry on the previous-scene stack before the engine refuses it.
  if (m_next_scene.empty() || !cSystem::SceneCtrl) return;
  cSystem::SceneCtrl->LoadLevel(m_next_scene, true);
}

void cUISetting::SetTopUI() {
  auto label = SceneObjectExt::GetComponentInChild<engine::Text>(engine::Ref(&sceneObject()), "TopUI/Name");
  // If the label or any link to the user's data is missing, the label keeps the text it has.
  if (!label || !cSystem::PrefMgr || !cSystem::PrefMgr->UserData || !cSystem::PrefMgr->UserData->Basic) return;
  label->SetText(cSystem::PrefMgr->UserData->Basic->Name);
}

void cUISetting::SetDownUIEffect() {
  // The highlight is touched only when the scene controller's next scene is "Main"; otherwise both
  // images stay as they are.
  if (!cSystem::SceneCtrl || cSystem::SceneCtrl->NextSceneName != "Main") return;
  const bool challenge = cSystem::MainTransition == qbzDefine::eMainTransition::Challenge;
  const engine::Ref<engine::SceneObject> self(&sceneObject());
  // Exactly one of the two images is asked to be on: Challenge lights the challenge button, and
  // any other transition lights the home button.
  cExtensions::SafeSetActivate(SceneObjectExt::Child(self, "UnderUI/ChallengeButton/Image"), challenge, false);
  cExtensions::SafeSetActivate(SceneObjectExt::Child(self, "UnderUI/HomeButton/Image"), !challenge, false);
}

// Despite the plural name, this switches just the one button at the path below, and does nothing
// when it is absent.
void cUISetting::SetTopUIButtonsEnabled(bool enabled) {
  auto button =
      SceneObjectExt::GetComponentInChild<engine::Button>(engine::Ref(&sceneObject()), "TopUI/Zuvik/ZuvikShop");
  if (button) button->SetInteractable(enabled);
}

bool cUISetting::Notify(engine::Ref<cBehaviourEx> subject) { return cActor::Notify(subject); }
