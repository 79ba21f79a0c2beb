#pragma once
// A copy of a template object placed into the scene from a state, and a particle effect's stop.
#include "engine/fsm/Action.h"

// Copies `sceneObject` (without parent), puts it under `parent`, lays it out (rect fields for an
// object with a rect transform, else `position`), sets its active state and stores it in
// `storeObject`; with removeOnExit the copy is destroyed when the state is left. Without a template
// nothing happens and the action does not finish.
class VQX_InstantiateSceneObjct : public engine::Action {
  ZEFRA_OBJECT(VQX_InstantiateSceneObjct)
  engine::FsmObject sceneObject;
  engine::FsmObject storeObject;
  engine::Ref<engine::SceneObject> parent;
  bool activate = true;
  bool recursive = false;
  bool removeOnExit = false;
  engine::FsmVector3 rotate;    // local Euler angles, degrees
  engine::FsmVector3 scale;     // local scale
  engine::FsmVector3 position;  // local position; objects without a rect transform only
  engine::FsmVector2 anchorMin, anchorMax, anchoredPosition, sizeDelta;  // rect transforms only

  void Reset() override;
  void OnEnter() override;
  void OnExit() override;

  engine::Ref<engine::SceneObject> m_CopyObject;
};

// Stops the emission of the particle system on `particle`; particles already out finish their
// lives. An object without a particle system is left alone.
class VQX_StopParticleSystem : public engine::Action {
  ZEFRA_OBJECT(VQX_StopParticleSystem)
  engine::FsmObject particle;

  void Reset() override;
  void OnEnter() override;
};
