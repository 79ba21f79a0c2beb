#pragma once
// The base of state-machine actions. A graph places actions into its states; the machine makes one
// instance per placement, calls Reset() (the defaults), sets the fields that the graph data names
// (by their reflected names), and then calls the steps:
//
//   OnEnter    when the state becomes active; call Finish() unless the action keeps running
//   OnUpdate   every frame while the state is active and the action has not finished
//   OnExit     when the state is left (also when the machine's object is deactivated)
//   ErrorCheck a problem of the configuration as a text, or nothing; run by the lint, never at run time
//
// An action instance lives as long as its machine, so what it caches survives from one entry of its
// state to the next. An event that an action sends to its own machine takes effect when the step
// returns; an exception that leaves a step is caught there, logged with the object's path, and kept
// in the crash-report store.
//
//   class VQX_Example : public engine::Action {
//     ZEFRA_OBJECT(VQX_Example)
//     engine::FsmOwnerDefault sceneObject;
//     engine::FsmBool activate = true;
//     void Reset() override { sceneObject = {}; activate = true; }
//     void OnEnter() override { if (auto o = sceneObject.Get(*this)) o->SetActive(activate.Get()); Finish(); }
//   };
//   ZEFRA_TYPE(VQX_Example, engine::Action) {
//     type.Field("sceneObject", &VQX_Example::sceneObject).Field("activate", &VQX_Example::activate);
//   }
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/fsm/FsmValue.h"

namespace engine {

class StateMachine;
struct FsmState;

class Action : public Object {
  ZEFRA_OBJECT(Action)
  Action();
  ~Action() override;

  virtual void Reset() {}
  virtual void OnEnter() {}
  virtual void OnUpdate() {}
  virtual void OnExit() {}
  virtual std::optional<std::string> ErrorCheck() { return std::nullopt; }

  // Marks this action finished: no more OnUpdate until its state is entered again. When every action
  // of the state has finished, the machine gets the event "FINISHED".
  void Finish();
  bool IsFinished() const { return finished_; }
  // Entered and not yet exited.
  bool IsActive() const { return entered_; }

  // The owning machine, its object and the state that holds this action. Valid once the machine has
  // been created; an action that is not in a machine throws DeadObjectError.
  StateMachine& Fsm() const;
  SceneObject& Owner() const;
  const FsmState& State() const;
  bool HasMachine() const { return machine_ != nullptr; }

  // Sends an event to the owning machine; a none event sends nothing.
  void SendEvent(const FsmEvent& event);
  void SendEvent(const FsmEventTarget& target, const FsmEvent& event);

  // The action log: a line in the machine's log and in the engine log, tagged with the machine, the
  // state and the action's type.
  void LogInfo(std::string_view text);
  void LogWarning(std::string_view text);
  void LogError(std::string_view text);

 protected:
  // After the graph data set the fields: a chance to check them against the data, throwing
  // DataError (node.Fail) with the file and line.
  virtual void OnLoaded(const DataNode& node) {}

 private:
  friend class StateMachine;
  friend class FsmGraph;
  StateMachine* machine_ = nullptr;
  FsmState* state_ = nullptr;
  bool entered_ = false;
  bool finished_ = false;
};

}  // namespace engine
