#pragma once
// Actions that turn scene objects on and off while a state is active.
//
//   VQX_ActivateSceneObject             the object held in another machine's object variable
//   VQX_ActivateSceneObjectAndSendEvent an object, then an event (optionally only when it changed)
//   VQX_ActivateSceneObjectByFsmState   an object, once a machine's active state passes a name test
//   VQX_ActivateSceneObjects            a list of objects
//   YRD_goActivateEndNextState          a list of objects, then an event on every entry
//
// With `recursive` every descendant gets the state too; with `resetOnExit` the objects changed last
// get the opposite when the state is left (also after an entry that changed nothing).
#include <vector>

#include "engine/fsm/Action.h"
#include "engine/fsm/StateMachine.h"

class VQX_ActivateSceneObject : public engine::Action {
  ZEFRA_OBJECT(VQX_ActivateSceneObject)
  engine::FsmOwnerDefault sceneObject;  // carries the machine that holds the object variable
  engine::FsmString fsmName;
  engine::FsmString variableName;  // an object variable of that machine
  engine::FsmBool activate = true;
  engine::FsmBool recursive = false;
  bool resetOnExit = false;
  bool everyFrame = false;
  bool exitFinish = true;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;

  // The object in the other machine's variable; null when the object, machine or variable is missing.
  engine::Ref<engine::SceneObject> GetSceneObject();
  void DoActivateSceneObject();

  engine::Ref<engine::SceneObject> goLastFrame;
  engine::Ref<engine::StateMachine> fsm;
  engine::Ref<engine::SceneObject> activatedSceneObject;
};

class VQX_ActivateSceneObjectAndSendEvent : public engine::Action {
  ZEFRA_OBJECT(VQX_ActivateSceneObjectAndSendEvent)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmBool activate = true;
  engine::FsmBool recursive = false;
  bool resetOnExit = false;
  engine::FsmEventTarget eventTarget;
  engine::FsmEvent sendEvent;
  bool nonDuplicateEvent = false;  // send nothing when the object already was in that state

  void Reset() override;
  void OnEnter() override;
  void OnExit() override;
  void DoActivateSceneObject();

  engine::Ref<engine::SceneObject> activatedSceneObject;
  bool duplicateActive = false;
};

class VQX_ActivateSceneObjectByFsmState : public engine::Action {
  ZEFRA_OBJECT(VQX_ActivateSceneObjectByFsmState)
  enum class eCheckType { All = 0, Any = 1, Not = 2 };

  engine::FsmObject sceneObject;
  engine::FsmBool activate = true;
  engine::FsmBool recursive = false;
  bool everyFrame = true;
  bool changeFinish = true;
  engine::FsmEventTarget eventTarget;  // its machine is the one whose active state is tested
  eCheckType checkType = eCheckType::All;
  std::vector<engine::FsmString> judgeState{engine::FsmString()};

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  // Tests the state and activates when it passes; answers whether it did.
  bool DoActivateSceneObject();
  // The name test alone (a target without one machine fails it).
  bool Passes() const;

  engine::Ref<engine::SceneObject> activatedSceneObject;
};

class VQX_ActivateSceneObjects : public engine::Action {
  ZEFRA_OBJECT(VQX_ActivateSceneObjects)
  std::vector<engine::FsmObject> sceneObject{engine::FsmObject()};
  std::vector<engine::FsmBool> recursive{engine::FsmBool(false)};  // by index; a missing entry is false
  engine::FsmBool activate = true;
  bool resetOnExit = false;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  void DoActivateSceneObject();

  std::vector<engine::Ref<engine::SceneObject>> activatedSceneObject;

 protected:
  bool RecursiveAt(std::size_t index) const;
};

class YRD_goActivateEndNextState : public VQX_ActivateSceneObjects {
  ZEFRA_OBJECT(YRD_goActivateEndNextState)
  engine::FsmEventTarget eventTarget;
  engine::FsmEvent sendEvent;

  void Reset() override;
  void OnEnter() override;
};

namespace engine {
template <>
struct EnumNames<VQX_ActivateSceneObjectByFsmState::eCheckType> {
  static constexpr EnumName list[] = {{"All", 0}, {"Any", 1}, {"Not", 2}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine
