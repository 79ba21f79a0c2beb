#pragma once
// Actions on the bool variables of another machine, calls of a script component's operation when
// such a bool holds, and a component's enabled switch.
//
// Another machine is found on an object by `fsmName` (empty: its first machine) and kept while the
// object stays the same. A bool name the machine lacks reads false and takes writes without effect;
// a missing object or machine reads false as well.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Record.h"
#include "engine/core/Component.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/StateMachine.h"

// Sends `sendEvent` to the owning machine when every named bool is true; the result goes to storeResult.
class VQX_BoolAllTrue : public engine::Action {
  ZEFRA_OBJECT(VQX_BoolAllTrue)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmString fsmName;
  std::vector<engine::FsmString> variableName;
  engine::FsmEvent sendEvent;
  engine::FsmBool storeResult;
  bool everyFrame = false;
  bool exitFinish = true;  // kept with the graph; the action has no exit step

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void DoAllTrue();

  engine::Ref<engine::SceneObject> goLastFrame;
  engine::Ref<engine::StateMachine> fsm;
};

// Sends `isTrue` or `isFalse` by a bool of another machine (inverting it first with reverseValue)
// and finishes; polls until one was sent when everyFrame.
class VQX_TestFsmBool : public engine::Action {
  ZEFRA_OBJECT(VQX_TestFsmBool)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmString fsmName;
  engine::FsmString variableName;
  engine::FsmEvent isTrue;
  engine::FsmEvent isFalse;
  bool everyFrame = true;
  bool reverseValue = true;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  // Answers whether an event was sent.
  bool ProcValue();

  engine::Ref<engine::SceneObject> goLastFrame;
  engine::Ref<engine::StateMachine> fsm;
};

class VQX_SetBoolValue : public engine::Action {
  ZEFRA_OBJECT(VQX_SetBoolValue)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmString fsmName;
  engine::FsmString variableName;
  engine::FsmBool boolValue;
  bool everyFrame = false;
  bool exitFinish = true;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  void SetBoolValue(bool value);

  engine::Ref<engine::SceneObject> goLastFrame;
  engine::Ref<engine::StateMachine> fsm;
};

// Writes one value into several bool variables of the owning machine.
class VQX_SetBoolValues : public engine::Action {
  ZEFRA_OBJECT(VQX_SetBoolValues)
  std::vector<engine::FsmBool> boolVariable;
  engine::FsmBool boolValue;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void Apply();
};

// The first true bool of `compareTo` sends the event at its index (none past the end of
// `sendEvent`); with resetValue it and every later listed bool are cleared.
class VQX_SwitchFsmBool : public engine::Action {
  ZEFRA_OBJECT(VQX_SwitchFsmBool)
  engine::FsmObject sceneObject;
  engine::FsmString fsmName;
  std::vector<engine::FsmString> compareTo{engine::FsmString()};
  std::vector<engine::FsmEvent> sendEvent{engine::FsmEvent()};
  bool everyFrame = true;
  bool resetValue = true;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void DoFsmStateSwitch();

  engine::Ref<engine::SceneObject> previousGo;
  engine::Ref<engine::StateMachine> fsm;
};

// Asks for a delayed call of `methodName` on the behaviour named `behaviour` when a bool of another
// machine equals `isTrue`; with reverseValue the bool is then inverted.
class VQX_CallMethodByTestFsmBool : public engine::Action {
  ZEFRA_OBJECT(VQX_CallMethodByTestFsmBool)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmString fsmName = std::string();
  engine::FsmString variableName = std::string();
  bool isTrue = true;
  engine::FsmOwnerDefault target;
  engine::FsmString behaviour = std::string();
  engine::FsmString methodName = std::string();
  engine::FsmFloat delay;  // seconds; none is 0
  bool everyFrame = false;
  bool reverseValue = true;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void DoCall();

  engine::Ref<engine::SceneObject> goLastFrame;
  engine::Ref<engine::StateMachine> fsm;
  engine::Ref<engine::Behaviour> component;
};

// The same call, and an event, when every pair (machine i, bool i) matches its expected value.
class VQX_CallMethodByTestFsmBoolAllTrue : public engine::Action {
  ZEFRA_OBJECT(VQX_CallMethodByTestFsmBoolAllTrue)
  struct FsmTarget {
    engine::FsmOwnerDefault sceneObject;
    engine::FsmString fsmName;
    ZEFRA_RECORD(FsmTarget, sceneObject, fsmName)
  };
  struct Variable {
    bool isTrue = true;
    engine::FsmString Name;
    ZEFRA_RECORD(Variable, isTrue, Name)
  };

  std::vector<FsmTarget> fsmTarget;
  std::vector<Variable> variableName;  // a pair without an entry here reads as the default entry
  engine::FsmOwnerDefault target;
  engine::FsmString behaviour = std::string();
  engine::FsmString methodName = std::string();
  engine::FsmEventTarget eventTarget;
  engine::FsmEvent sendEvent;
  engine::FsmFloat delay;
  bool everyFrame = false;
  bool reverseValue = true;
  bool exitFinish = true;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  void DoCall();
  bool AllTrue();

  // Machines by the object's instance id, found or not, for the instance's life.
  std::unordered_map<std::int64_t, engine::Ref<engine::StateMachine>> fsm;
  engine::Ref<engine::Behaviour> component;

 private:
  engine::StateMachine* MachineOf(std::size_t pair);
};

// Sets a behaviour's enabled flag on entry and, with resetOnExit, the opposite on exit.
class VQX_EnableBehaviour : public engine::Action {
  ZEFRA_OBJECT(VQX_EnableBehaviour)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmString behaviour;
  engine::FsmBool enable = true;
  engine::FsmBool resetOnExit = true;

  void Reset() override;
  void OnEnter() override;
  void OnExit() override;
  std::optional<std::string> ErrorCheck() override;

  engine::Ref<engine::Behaviour> componentTarget;
};
