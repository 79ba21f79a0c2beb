/*
 * Tests and writes bool variables, mostly in another object's state machine, and reacts with
 * events, delayed method calls or changed values; one further action switches a behaviour's
 * enabled flag. The bool actions do one pass in OnEnter, and everyFrame keeps them alive so that
 * OnUpdate can repeat it. Most passes find their machine through fsm_actions::CachedMachine, using
 * members of the action as the lookup state, while VQX_CallMethodByTestFsmBoolAllTrue keeps a map
 * of machines by object. Several actions can flip or clear the tested variable after reacting,
 * which stops the same value from triggering them again on the next pass.
 */
#include "app/actions/BoolActions.h"

#include "app/actions/FsmActionSupport.h"

using engine::FsmVariableKind;
using engine::Ref;
using engine::SceneObject;
using engine::StateMachine;

ZEFRA_TYPE(VQX_BoolAllTrue, engine::Action) {
  type.Field("sceneObject", &VQX_BoolAllTrue::sceneObject)
      .Field("fsmName", &VQX_BoolAllTrue::fsmName)
      .Field("variableName", &VQX_BoolAllTrue::variableName)
      .Field("sendEvent", &VQX_BoolAllTrue::sendEvent)
      .Field("storeResult", &VQX_BoolAllTrue::storeResult)
      .Field("everyFrame", &VQX_BoolAllTrue::everyFrame)
      .Field("exitFinish", &VQX_BoolAllTrue::exitFinish);
}
ZEFRA_TYPE(VQX_TestFsmBool, engine::Action) {
  type.Field("sceneObject", &VQX_TestFsmBool::sceneObject)
      .Field("fsmName", &VQX_TestFsmBool::fsmName)
      .Field("variableName", &VQX_TestFsmBool::variableName)
      .Field("isTrue", &VQX_TestFsmBool::isTrue)
      .Field("isFalse", &VQX_TestFsmBool::isFalse)
      .Field("everyFrame", &VQX_TestFsmBool::everyFrame)
      .Field("reverseValue", &VQX_TestFsmBool::reverseValue);
}
ZEFRA_TYPE(VQX_SetBoolValue, engine::Action) {
  type.Field("sceneObject", &VQX_SetBoolValue::sceneObject)
      .Field("fsmName", &VQX_SetBoolValue::fsmName)
      .Field("variableName", &VQX_SetBoolValue::variableName)
      .Field("boolValue", &VQX_SetBoolValue::boolValue)
      .Field("everyFrame", &VQX_SetBoolValue::everyFrame)
      .Field("exitFinish", &VQX_SetBoolValue::exitFinish);
}
ZEFRA_TYPE(VQX_SetBoolValues, engine::Action) {
  type.Field("boolVariable", &VQX_SetBoolValues::boolVariable)
      .Field("boolValue", &VQX_SetBoolValues::boolValue)
      .Field("everyFrame", &VQX_SetBoolValues::everyFrame);
}
ZEFRA_TYPE(VQX_SwitchFsmBool, engine::Action) {
  type.Field("sceneObject", &VQX_SwitchFsmBool::sceneObject)
      .Field("fsmName", &VQX_SwitchFsmBool::fsmName)
      .Field("compareTo", &VQX_SwitchFsmBool::compareTo)
      .Field("sendEvent", &VQX_SwitchFsmBool::sendEvent)
      .Field("everyFrame", &VQX_SwitchFsmBool::everyFrame)
      .Field("resetValue", &VQX_SwitchFsmBool::resetValue);
}
ZEFRA_TYPE(VQX_CallMethodByTestFsmBool, engine::Action) {
  type.Field("sceneObject", &VQX_CallMethodByTestFsmBool::sceneObject)
      .Field("fsmName", &VQX_CallMethodByTestFsmBool::fsmName)
      .Field("variableName", &VQX_CallMethodByTestFsmBool::variableName)
      .Field("isTrue", &VQX_CallMethodByTestFsmBool::isTrue)
      .Field("target", &VQX_CallMethodByTestFsmBool::target)
      .Field("behaviour", &VQX_CallMethodByTestFsmBool::behaviour)
      .Field("methodName", &VQX_CallMethodByTestFsmBool::methodName)
      .Field("delay", &VQX_CallMethodByTestFsmBool::delay)
      .Field("everyFrame", &VQX_CallMethodByTestFsmBool::everyFrame)
      .Field("reverseValue", &VQX_CallMethodByTestFsmBool::reverseValue);
}
ZEFRA_TYPE(VQX_CallMethodByTestFsmBoolAllTrue, engine::Action) {
  type.Field("fsmTarget", &VQX_CallMethodByTestFsmBoolAllTrue::fsmTarget)
      .Field("variableName", &VQX_CallMethodByTestFsmBoolAllTrue::variableName)
      .Field("target", &VQX_CallMethodByTestFsmBoolAllTrue::target)
      .Field("behaviour", &VQX_CallMethodByTestFsmBoolAllTrue::behaviour)
      .Field("methodName", &VQX_CallMethodByTestFsmBoolAllTrue::methodName)
      .Field("eventTarget", &VQX_CallMethodByTestFsmBoolAllTrue::eventTarget)
      .Field("sendEvent", &VQX_CallMethodByTestFsmBoolAllTrue::sendEvent)
      .Field("delay", &VQX_CallMethodByTestFsmBoolAllTrue::delay)
      .Field("everyFrame", &VQX_CallMethodByTestFsmBoolAllTrue::everyFrame)
      .Field("reverseValue", &VQX_CallMethodByTestFsmBoolAllTrue::reverseValue)
      .Field("exitFinish", &VQX_CallMethodByTestFsmBoolAllTrue::exitFinish);
}
ZEFRA_TYPE(VQX_EnableBehaviour, engine::Action) {
  type.Field("sceneObject", &VQX_EnableBehaviour::sceneObject)
      .Field("behaviour", &VQX_EnableBehaviour::behaviour)
      .Field("enable", &VQX_EnableBehaviour::enable)
      .Field("resetOnExit", &VQX_EnableBehaviour::resetOnExit);
}

namespace {

// The behaviour of that type name on the object (a component without an enabled flag counts as none).
Ref<engine::Behaviour> BehaviourNamed(const SceneObject& object, const std::string& typeName) {
  if (typeName.empty()) return {};
  // The cast gives null both for a missing component and for one that is not a Behaviour, so
  // callers need a single check.
  return Ref<engine::Behaviour>(dynamic_cast<engine::Behaviour*>(object.GetComponent(typeName).get()));
}

// The delayed call shared by both call actions. Answers whether it was requested.
bool RequestCall(engine::Action& action, const engine::FsmOwnerDefault& target, const engine::FsmString& behaviour,
                 const engine::FsmString& methodName, const engine::FsmFloat& delay,
                 Ref<engine::Behaviour>& component) {
  Ref<SceneObject> object = target.Get(action);
  if (!object) return false;
  // component refers to the calling action's member. It is overwritten even when the search fails,
  // but a missing object returns earlier and leaves it alone.
  component = BehaviourNamed(*object, behaviour.Get());
  if (!component) {
    action.LogWarning("CallMethodByTestFsmBool: " + object->name + " missing behaviour: " + behaviour.Get());
    return false;
  }
  component->CallLater(methodName.Get(), delay.Get());
  // True means the call was handed over with its delay, not that the method has run.
  return true;
}

}  // namespace

// ---- VQX_BoolAllTrue ----------------------------------------------------------------------------

void VQX_BoolAllTrue::Reset() {
  sceneObject = engine::FsmOwnerDefault{};
  fsmName = std::string();
  variableName.clear();
  sendEvent = engine::FsmEvent();
  storeResult.Clear();
  everyFrame = false;
  exitFinish = true;
}

void VQX_BoolAllTrue::DoAllTrue() {
  // An empty list does not count as "all true": no event is sent and storeResult keeps its value.
  if (variableName.empty()) return;
  StateMachine* machine = fsm_actions::CachedMachine(goLastFrame, fsm, sceneObject.Get(*this), fsmName.Get());
  // Starting from the machine's existence makes a missing machine store false. For three names
  // reading true, false, true, the loop stops at the second, the third is not read and the result
  // is false.
  bool result = machine != nullptr;
  if (machine)
    for (const auto& name : variableName)
      if (!fsm_actions::ReadBool(*machine, name.Get())) {
        result = false;
        break;
      }
  // The event needs a true result, but storeResult is written either way. With everyFrame the
  // event is sent again on each pass while all the variables stay true.
  if (result) SendEvent(sendEvent);
  storeResult.Set(result);
}

void VQX_BoolAllTrue::OnEnter() {
  DoAllTrue();
  if (!everyFrame) Finish();
}
void VQX_BoolAllTrue::OnUpdate() { DoAllTrue(); }

// ---- VQX_TestFsmBool ----------------------------------------------------------------------------

void VQX_TestFsmBool::Reset() {
  sceneObject = engine::FsmOwnerDefault{};
  fsmName = std::string();
  variableName.Clear();
  isTrue = engine::FsmEvent();
  isFalse = engine::FsmEvent();
  everyFrame = true;
  reverseValue = true;
}

// Answers true only after it has sent an event and finished the action; OnEnter relies on that to
// avoid a second Finish.
bool VQX_TestFsmBool::ProcValue() {
  StateMachine* machine = fsm_actions::CachedMachine(goLastFrame, fsm, sceneObject.Get(*this), fsmName.Get());
  if (!machine) return false;
  engine::FsmVariable* variable = machine->FindVariable(variableName.Get());
  // The kind is checked because the lookup is by name alone and could find a variable of another
  // type.
  if (!variable || variable->Kind() != FsmVariableKind::Bool) return false;
  const bool value = variable->GetBool();
  const engine::FsmEvent& event = value ? isTrue : isFalse;
  // A value with no event assigned is left unflipped and the action goes on waiting. With just
  // isTrue set, a false variable is tested frame after frame until it turns true.
  if (event.IsNone()) return false;
  // Flipped before the event is sent, so whatever the event sets off already finds the new value.
  // A true variable becomes false here, and isTrue is still the event sent because it was chosen
  // from the old value.
  if (reverseValue) variable->Set(engine::Value(!value));
  SendEvent(event);
  Finish();
  return true;
}

void VQX_TestFsmBool::OnEnter() {
  // A successful pass has already finished the action, so this covers the single test that led to
  // nothing.
  if (!ProcValue() && !everyFrame) Finish();
}
void VQX_TestFsmBool::OnUpdate() { ProcValue(); }

// ---- VQX_SetBoolValue ---------------------------------------------------------------------------

void VQX_SetBoolValue::Reset() {
  sceneObject = engine::FsmOwnerDefault{};
  fsmName = std::string();
  variableName.Clear();
  boolValue.Clear();
  everyFrame = false;
  exitFinish = true;
}

void VQX_SetBoolValue::SetBoolValue(bool value) {
  StateMachine* machine = fsm_actions::CachedMachine(goLastFrame, fsm, sceneObject.Get(*this), fsmName.Get());
  // Without a machine the write is dropped silently; under everyFrame the next update tries again.
  if (machine) fsm_actions::WriteBool(*machine, variableName.Get(), value);
}

void VQX_SetBoolValue::OnEnter() {
  SetBoolValue(boolValue.Get());
  if (!everyFrame) Finish();
}
// boolValue is read anew each frame, so a change in its source is passed on.
void VQX_SetBoolValue::OnUpdate() { SetBoolValue(boolValue.Get()); }
void VQX_SetBoolValue::OnExit() {
  // An everyFrame action has not finished in OnEnter, so it is finished on leaving unless
  // exitFinish is off.
  if (everyFrame && exitFinish) Finish();
}

// ---- VQX_SetBoolValues --------------------------------------------------------------------------

void VQX_SetBoolValues::Reset() {
  boolVariable.clear();
  boolValue.Clear();
  everyFrame = false;
}

void VQX_SetBoolValues::Apply() {
  // Read once before the loop, so one pass gives the whole list the same value.
  const bool value = boolValue.Get();
  for (auto& variable : boolVariable) variable.Set(value);
}

void VQX_SetBoolValues::OnEnter() {
  Apply();
  if (!everyFrame) Finish();
}
void VQX_SetBoolValues::OnUpdate() { Apply(); }

// ---- VQX_SwitchFsmBool --------------------------------------------------------------------------

void VQX_SwitchFsmBool::Reset() {
  sceneObject.Clear();
  fsmName.Clear();
  // One entry in each list, because compareTo and sendEvent are paired by index.
  compareTo.assign(1, engine::FsmString());
  sendEvent.assign(1, engine::FsmEvent());
  everyFrame = true;
  resetValue = true;
}

void VQX_SwitchFsmBool::DoFsmStateSwitch() {
  StateMachine* machine = fsm_actions::CachedMachine(previousGo, fsm, sceneObject.Get(), fsmName.Get());
  if (!machine) return;
  // The first true variable wins. If compareTo names a, b and c, and b and c are true, the event
  // at index 1 is sent and c gets no event of its own.
  for (std::size_t i = 0; i < compareTo.size(); ++i) {
    if (!fsm_actions::ReadBool(*machine, compareTo[i].Get())) continue;
    // A variable without a matching event still counts as the match: nothing is sent, but the
    // reset below runs and the search ends.
    if (i < sendEvent.size()) SendEvent(sendEvent[i]);
    // Clearing starts at i because the entries before it have just read false. In the case of a, b
    // and c above, b and c are both cleared, so c does not fire on the next pass. With resetValue
    // off, b would match again each frame and keep hiding c.
    if (resetValue)
      for (std::size_t j = i; j < compareTo.size(); ++j) fsm_actions::WriteBool(*machine, compareTo[j].Get(), false);
    return;
  }
}

void VQX_SwitchFsmBool::OnEnter() {
  DoFsmStateSwitch();
  if (!everyFrame) Finish();
}
void VQX_SwitchFsmBool::OnUpdate() { DoFsmStateSwitch(); }

// ---- VQX_CallMethodByTestFsmBool ----------------------------------------------------------------

void VQX_CallMethodByTestFsmBool::Reset() {
  sceneObject = engine::FsmOwnerDefault{};
  fsmName = std::string();
  variableName = std::string();
  isTrue = true;
  target = engine::FsmOwnerDefault{};
  behaviour = std::string();
  methodName = std::string();
  delay.Clear();
  everyFrame = false;
  reverseValue = true;
}

void VQX_CallMethodByTestFsmBool::DoCall() {
  StateMachine* machine = fsm_actions::CachedMachine(goLastFrame, fsm, sceneObject.Get(*this), fsmName.Get());
  // A missing machine reads as false, so an action with isTrue set to false goes on to request its
  // call. That is why the write at the end checks machine again.
  const bool value = machine && fsm_actions::ReadBool(*machine, variableName.Get());
  if (value != isTrue) return;
  // A failed request leaves the variable as it is, so under everyFrame the call is tried again in
  // the next frame.
  if (!RequestCall(*this, target, behaviour, methodName, delay, component)) return;
  // With isTrue true, a true variable is set to false once the call is requested. The next pass
  // then fails the test, which gives one call for each time the variable is raised.
  if (reverseValue && machine) fsm_actions::WriteBool(*machine, variableName.Get(), !value);
}

void VQX_CallMethodByTestFsmBool::OnEnter() {
  DoCall();
  if (!everyFrame) Finish();
}
void VQX_CallMethodByTestFsmBool::OnUpdate() { DoCall(); }

// ---- VQX_CallMethodByTestFsmBoolAllTrue ---------------------------------------------------------

void VQX_CallMethodByTestFsmBoolAllTrue::Reset() {
  fsmTarget.clear();
  variableName.clear();
  target = engine::FsmOwnerDefault{};
  behaviour = std::string();
  methodName = std::string();
  eventTarget = engine::FsmEventTarget{};
  sendEvent = engine::FsmEvent();
  delay.Clear();
  everyFrame = false;
  reverseValue = true;
  exitFinish = true;
}

// Looked up once per object, with the fsmName of the first pair that names it.
StateMachine* VQX_CallMethodByTestFsmBoolAllTrue::MachineOf(std::size_t pair) {
  Ref<SceneObject> object = fsmTarget[pair].sceneObject.Get(*this);
  if (!object) return nullptr;
  // An entry is created the first time an object is seen. Two pairs on the same object therefore
  // share one machine even if their fsmName differs, and a search that found nothing is kept as
  // null and not repeated.
  auto [it, added] = fsm.try_emplace(object->InstanceId());
  if (added) it->second = Ref<StateMachine>(StateMachine::Find(*object, fsmTarget[pair].fsmName.Get()));
  return it->second.get();
}

bool VQX_CallMethodByTestFsmBoolAllTrue::AllTrue() {
  // With either list empty there is no condition to fail, so DoCall goes ahead with its call and
  // event.
  if (fsmTarget.empty() || variableName.empty()) return true;
  static const Variable kDefaultEntry{};
  for (std::size_t i = 0; i < fsmTarget.size(); ++i) {
    // A target beyond the end of variableName is tested against a default-constructed entry
    // instead of being skipped: with three targets and two entries, the third uses kDefaultEntry.
    const Variable& expected = i < variableName.size() ? variableName[i] : kDefaultEntry;
    StateMachine* machine = MachineOf(i);
    // A missing machine counts as false, so its pair passes when the entry expects false.
    const bool value = machine && fsm_actions::ReadBool(*machine, expected.Name.Get());
    if (value != expected.isTrue) return false;
  }
  return true;
}

void VQX_CallMethodByTestFsmBoolAllTrue::DoCall() {
  if (!AllTrue()) return;
  // The call and the event are independent. Leaving behaviour or methodName blank makes this an
  // event-only action, and the outcome of the request does not hold back the event or the flip.
  if (!behaviour.Get().empty() && !methodName.Get().empty())
    RequestCall(*this, target, behaviour, methodName, delay, component);
  if (!sendEvent.IsNone()) SendEvent(eventTarget, sendEvent);
  if (!reverseValue) return;
  // Bounded by both lists, so a target tested against the default entry has nothing written. Two
  // variables that passed as true and false become false and true, and the next pass fails at the
  // first pair.
  for (std::size_t i = 0; i < fsmTarget.size() && i < variableName.size(); ++i)
    if (StateMachine* machine = MachineOf(i)) {
      const std::string name = variableName[i].Name.Get();
      fsm_actions::WriteBool(*machine, name, !fsm_actions::ReadBool(*machine, name));
    }
}

void VQX_CallMethodByTestFsmBoolAllTrue::OnEnter() {
  DoCall();
  if (!everyFrame) Finish();
}
void VQX_CallMethodByTestFsmBoolAllTrue::OnUpdate() { DoCall(); }
void VQX_CallMethodByTestFsmBoolAllTrue::OnExit() {
  if (everyFrame && exitFinish) Finish();
}

// ---- VQX_EnableBehaviour ------------------------------------------------------------------------

void VQX_EnableBehaviour::Reset() {
  sceneObject = engine::FsmOwnerDefault{};
  behaviour.Clear();
  enable = true;
  resetOnExit = true;
}

void VQX_EnableBehaviour::OnEnter() {
  // Cleared first, so that after a failed lookup OnExit does not switch a behaviour remembered
  // from an earlier entry.
  componentTarget = nullptr;
  if (Ref<SceneObject> object = sceneObject.Get(*this)) {
    componentTarget = BehaviourNamed(*object, behaviour.Get());
    if (componentTarget)
      componentTarget->SetEnabled(enable.Get());
    else
      LogWarning(" " + object->name + " missing behaviour: " + behaviour.Get());
  }
  // Finishes whether or not a behaviour was found; undoing the change is left to OnExit.
  Finish();
}

void VQX_EnableBehaviour::OnExit() {
  // Sets the opposite of enable as it reads now, not the flag's earlier value: with enable true, a
  // behaviour that was already enabled ends up disabled.
  if (componentTarget && resetOnExit.Get()) componentTarget->SetEnabled(!enable.Get());
}

std::optional<std::string> VQX_EnableBehaviour::ErrorCheck() {
  Ref<SceneObject> object = sceneObject.Get(*this);
  // An unresolved object or an unset name is not reported. The blank name needs its own test
  // because BehaviourNamed answers null for it, which would otherwise read as a missing behaviour.
  if (!object || behaviour.IsNone() || behaviour.Get().empty()) return std::nullopt;
  if (!BehaviourNamed(*object, behaviour.Get())) return "Behaviour missing";
  return std::nullopt;
}
