/*
 * Switches scene objects on or off when a state is entered and, on request, puts the opposite
 * state back when it is left. OnEnter runs an action's activation step once; where everyFrame is
 * offered and set, OnUpdate repeats that step, otherwise OnEnter finishes the action. The
 * activation step keeps the object it switched in activatedSceneObject, and the OnExit handlers
 * work from that record rather than looking the object up again. The switching itself goes through
 * fsm_actions::Activate, so the code here decides which object, when, and whether an event
 * follows.
 */
#include "app/actions/ActivateActions.h"

#include "app/actions/FsmActionSupport.h"

using engine::FsmVariableKind;
using engine::Ref;
using engine::SceneObject;

// The members filled while running (goLastFrame, fsm, activatedSceneObject) are left out of the
// registration. The quoted names are separate from the member names, so renaming a member does not
// rename its field.
ZEFRA_TYPE(VQX_ActivateSceneObject, engine::Action) {
  type.Field("sceneObject", &VQX_ActivateSceneObject::sceneObject)
      .Field("fsmName", &VQX_ActivateSceneObject::fsmName)
      .Field("variableName", &VQX_ActivateSceneObject::variableName)
      .Field("activate", &VQX_ActivateSceneObject::activate)
      .Field("recursive", &VQX_ActivateSceneObject::recursive)
      .Field("resetOnExit", &VQX_ActivateSceneObject::resetOnExit)
      .Field("everyFrame", &VQX_ActivateSceneObject::everyFrame)
      .Field("exitFinish", &VQX_ActivateSceneObject::exitFinish);
}
ZEFRA_TYPE(VQX_ActivateSceneObjectAndSendEvent, engine::Action) {
  type.Field("sceneObject", &VQX_ActivateSceneObjectAndSendEvent::sceneObject)
      .Field("activate", &VQX_ActivateSceneObjectAndSendEvent::activate)
      .Field("recursive", &VQX_ActivateSceneObjectAndSendEvent::recursive)
      .Field("resetOnExit", &VQX_ActivateSceneObjectAndSendEvent::resetOnExit)
      .Field("eventTarget", &VQX_ActivateSceneObjectAndSendEvent::eventTarget)
      .Field("sendEvent", &VQX_ActivateSceneObjectAndSendEvent::sendEvent)
      .Field("nonDuplicateEvent", &VQX_ActivateSceneObjectAndSendEvent::nonDuplicateEvent);
}
ZEFRA_TYPE(VQX_ActivateSceneObjectByFsmState, engine::Action) {
  type.Field("sceneObject", &VQX_ActivateSceneObjectByFsmState::sceneObject)
      .Field("activate", &VQX_ActivateSceneObjectByFsmState::activate)
      .Field("recursive", &VQX_ActivateSceneObjectByFsmState::recursive)
      .Field("everyFrame", &VQX_ActivateSceneObjectByFsmState::everyFrame)
      .Field("changeFinish", &VQX_ActivateSceneObjectByFsmState::changeFinish)
      .Field("eventTarget", &VQX_ActivateSceneObjectByFsmState::eventTarget)
      .Field("checkType", &VQX_ActivateSceneObjectByFsmState::checkType)
      .Field("judgeState", &VQX_ActivateSceneObjectByFsmState::judgeState);
}
ZEFRA_TYPE(VQX_ActivateSceneObjects, engine::Action) {
  type.Field("sceneObject", &VQX_ActivateSceneObjects::sceneObject)
      .Field("recursive", &VQX_ActivateSceneObjects::recursive)
      .Field("activate", &VQX_ActivateSceneObjects::activate)
      .Field("resetOnExit", &VQX_ActivateSceneObjects::resetOnExit)
      .Field("everyFrame", &VQX_ActivateSceneObjects::everyFrame);
}
// Names the list action as its base and registers just the two fields it adds.
ZEFRA_TYPE(YRD_goActivateEndNextState, VQX_ActivateSceneObjects) {
  type.Field("eventTarget", &YRD_goActivateEndNextState::eventTarget)
      .Field("sendEvent", &YRD_goActivateEndNextState::sendEvent);
}

// ---- VQX_ActivateSceneObject --------------------------------------------------------------------

void VQX_ActivateSceneObject::Reset() {
  // These values repeat the member initialisers in the header, so a changed default has to be
  // changed in both places.
  sceneObject = engine::FsmOwnerDefault{};
  fsmName.Clear();
  variableName.Clear();
  activate = true;
  recursive = false;
  resetOnExit = false;
  everyFrame = false;
  exitFinish = true;
}

// Two steps: the owner object and fsmName lead to a machine, then variableName is looked up in
// that machine as an object variable. goLastFrame and fsm are this action's own state for the
// first step.
Ref<SceneObject> VQX_ActivateSceneObject::GetSceneObject() {
  engine::StateMachine* machine = fsm_actions::CachedMachine(goLastFrame, fsm, sceneObject.Get(*this), fsmName.Get());
  if (!machine) return {};
  // Read anew each time: the other machine may point its variable at another object.
  return machine->GetVariable(variableName.Get(), FsmVariableKind::SceneObject).GetSceneObject();
}

void VQX_ActivateSceneObject::DoActivateSceneObject() {
  Ref<SceneObject> target = GetSceneObject();
  // Without an object the earlier activatedSceneObject stays, so OnExit still acts on the object
  // switched last.
  if (!target) return;
  fsm_actions::Activate(*target, activate.Get(), recursive.Get());
  // Kept because the variable may point at another object by the time the state is left; the reset
  // must reach the object that was really switched.
  activatedSceneObject = target;
}

void VQX_ActivateSceneObject::OnEnter() {
  DoActivateSceneObject();
  if (!everyFrame) Finish();
}

void VQX_ActivateSceneObject::OnUpdate() { DoActivateSceneObject(); }

void VQX_ActivateSceneObject::OnExit() {
  if (!activatedSceneObject) return;
  // The opposite of activate as it reads now, not the state the object had before: with activate
  // true, an object that was already on is switched off here.
  if (resetOnExit) fsm_actions::Activate(*activatedSceneObject, !activate.Get(), recursive.Get());
  if (everyFrame && exitFinish) Finish();
}

// ---- VQX_ActivateSceneObjectAndSendEvent --------------------------------------------------------

void VQX_ActivateSceneObjectAndSendEvent::Reset() {
  sceneObject = engine::FsmOwnerDefault{};
  activate = true;
  recursive = false;
  resetOnExit = false;
  eventTarget = engine::FsmEventTarget{};
  sendEvent = engine::FsmEvent();
  nonDuplicateEvent = false;
}

void VQX_ActivateSceneObjectAndSendEvent::DoActivateSceneObject() {
  Ref<SceneObject> target = sceneObject.Get(*this);
  // duplicateActive is still false on this path, so OnEnter sends the event even when there was no
  // object to switch.
  if (!target) return;
  duplicateActive = fsm_actions::Activate(*target, activate.Get(), recursive.Get());
  activatedSceneObject = target;
}

void VQX_ActivateSceneObjectAndSendEvent::OnEnter() {
  DoActivateSceneObject();
  // With activate true and the object already on, duplicateActive is true and nonDuplicateEvent
  // holds the event back. If either flag is false the event goes out.
  if (!(duplicateActive && nonDuplicateEvent)) SendEvent(eventTarget, sendEvent);
  // Cleared so that a later entry that finds no object does not inherit this entry's answer.
  duplicateActive = false;
  Finish();
}

void VQX_ActivateSceneObjectAndSendEvent::OnExit() {
  if (resetOnExit && activatedSceneObject)
    fsm_actions::Activate(*activatedSceneObject, !activate.Get(), recursive.Get());
}

// ---- VQX_ActivateSceneObjectByFsmState ----------------------------------------------------------

void VQX_ActivateSceneObjectByFsmState::Reset() {
  sceneObject.Clear();
  activate = true;
  recursive = false;
  everyFrame = true;
  changeFinish = true;
  eventTarget = engine::FsmEventTarget{};
  checkType = eCheckType::All;
  judgeState.assign(1, engine::FsmString());
}

bool VQX_ActivateSceneObjectByFsmState::Passes() const {
  engine::StateMachine* machine = eventTarget.Machine(*this);
  if (!machine) return false;
  const std::string& active = machine->ActiveStateName();
  // With "Idle" active and the names {Idle, Run}, All fails at Run, Any passes at Idle and Not
  // fails at Idle. An empty list passes All and Not but fails Any.
  switch (checkType) {
    case eCheckType::All:
      for (const auto& name : judgeState)
        if (name.Get() != active) return false;
      return true;
    case eCheckType::Any:
      for (const auto& name : judgeState)
        if (name.Get() == active) return true;
      return false;
    case eCheckType::Not:
      for (const auto& name : judgeState)
        if (name.Get() == active) return false;
      return true;
  }
  return true;  // a number outside the enum
}

bool VQX_ActivateSceneObjectByFsmState::DoActivateSceneObject() {
  if (!Passes()) return false;
  Ref<SceneObject> target = sceneObject.Get();
  // Reported like a failed test, so an everyFrame action keeps trying until the object exists.
  if (!target) return false;
  fsm_actions::Activate(*target, activate.Get(), recursive.Get());
  activatedSceneObject = target;
  return true;
}

// Without everyFrame the test runs once on entry and the action finishes whatever its outcome.
void VQX_ActivateSceneObjectByFsmState::OnEnter() {
  const bool done = DoActivateSceneObject();
  if (!everyFrame || (done && changeFinish)) Finish();
}

void VQX_ActivateSceneObjectByFsmState::OnUpdate() {
  // With changeFinish off the action keeps running after a success and switches the object again
  // in each frame whose test passes.
  if (DoActivateSceneObject() && changeFinish) Finish();
}

// ---- VQX_ActivateSceneObjects -------------------------------------------------------------------

void VQX_ActivateSceneObjects::Reset() {
  // One entry in each list; the two are matched by index.
  sceneObject.assign(1, engine::FsmObject());
  recursive.assign(1, engine::FsmBool(false));
  activate = true;
  resetOnExit = false;
  everyFrame = false;
}

bool VQX_ActivateSceneObjects::RecursiveAt(std::size_t index) const {
  // With three objects and recursive holding one true entry, object 0 is switched with its
  // descendants and objects 1 and 2 without.
  return index < recursive.size() && recursive[index].Get();
}

void VQX_ActivateSceneObjects::DoActivateSceneObject() {
  // Sized before the loop writes by index. Slots share their index with sceneObject, which lets
  // OnExit pair each one with its recursive entry.
  if (activatedSceneObject.size() != sceneObject.size()) activatedSceneObject.resize(sceneObject.size());
  for (std::size_t i = 0; i < sceneObject.size(); ++i) {
    // For the list {A, empty, C} just A is switched; slots 1 and 2 keep whatever they held before.
    Ref<SceneObject> target = sceneObject[i].Get();
    if (!target) break;  // the list ends at its first empty place
    fsm_actions::Activate(*target, activate.Get(), RecursiveAt(i));
    activatedSceneObject[i] = target;
  }
}

void VQX_ActivateSceneObjects::OnEnter() {
  DoActivateSceneObject();
  if (!everyFrame) Finish();
}

void VQX_ActivateSceneObjects::OnUpdate() { DoActivateSceneObject(); }

void VQX_ActivateSceneObjects::OnExit() {
  if (!resetOnExit) return;
  // Slots the activation loop did not reach can be null, so they are skipped here instead of
  // ending the loop.
  for (std::size_t i = 0; i < activatedSceneObject.size(); ++i)
    if (activatedSceneObject[i]) fsm_actions::Activate(*activatedSceneObject[i], !activate.Get(), RecursiveAt(i));
}

// ---- YRD_goActivateEndNextState -----------------------------------------------------------------

void YRD_goActivateEndNextState::Reset() {
  VQX_ActivateSceneObjects::Reset();
  eventTarget = engine::FsmEventTarget{};
  sendEvent = engine::FsmEvent();
}

// Does not call the base OnEnter, which could finish the action before the event is sent. The
// inherited OnUpdate repeats the activation alone, so everyFrame does not repeat the event.
void YRD_goActivateEndNextState::OnEnter() {
  DoActivateSceneObject();
  SendEvent(eventTarget, sendEvent);
  if (!everyFrame) Finish();
}
