/*
 * Moves the logo scene along by sending "TRANSITION" to its state machine, and exposes by name the
 * operations and queries that the machine uses. Each environment button switches the endpoints
 * before it sends the event, so the steps that follow already work with the chosen environment.
 */
#include "app/scenes/cSceneLogo.h"

#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneController.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Application.h"

ZEFRA_TYPE(cSceneLogo, cScene) {
  // The two queries are static, so each is wrapped in a lambda that ignores the instance it is
  // called on.
  type.Operation("OnChangeScene_Login", &cSceneLogo::OnChangeScene_Login)
      .Operation("OnUrlButton_dev", &cSceneLogo::OnUrlButton_dev)
      .Operation("OnUrlButton_stg", &cSceneLogo::OnUrlButton_stg)
      .Operation("OnUrlButton_exm", &cSceneLogo::OnUrlButton_exm)
      .Operation("OnUrlButton_rel", &cSceneLogo::OnUrlButton_rel)
      .Operation("IsSaveDataLoaded", [](cSceneLogo&) { return cSceneLogo::IsSaveDataLoaded(); })
      .Operation("IsDevelopmentBuild", [](cSceneLogo&) { return cSceneLogo::IsDevelopmentBuild(); });
}

void cSceneLogo::OnFirstFrame() { TransitionFSM("TRANSITION"); }

void cSceneLogo::OnChangeScene_Login() {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Title", true);
}

void cSceneLogo::OnUrlButton_dev() {
  CVal::SwitchEnvironment(CVal::eEnvironment::Development);
  TransitionFSM("TRANSITION");
}

void cSceneLogo::OnUrlButton_stg() {
  CVal::SwitchEnvironment(CVal::eEnvironment::Staging);
  TransitionFSM("TRANSITION");
}

void cSceneLogo::OnUrlButton_exm() {
  CVal::SwitchEnvironment(CVal::eEnvironment::Examination);
  TransitionFSM("TRANSITION");
}

void cSceneLogo::OnUrlButton_rel() {
  CVal::SwitchEnvironment(CVal::eEnvironment::Release);
  TransitionFSM("TRANSITION");
}

// Without a preference manager the answer is false, the same as while the save data is still
// loading.
bool cSceneLogo::IsSaveDataLoaded() { return cSystem::PrefMgr && cSystem::PrefMgr->IsLoadedSaveData; }

bool cSceneLogo::IsDevelopmentBuild() { return engine::Application::IsDevelopmentBuild(); }
