/*
 * Implements the general-purpose actions: calling an operation by name, waiting, sending events,
 * and setting or testing variables. Those with an everyFrame flag share one pattern: the work runs
 * in OnEnter, which finishes the action unless the flag is set, and otherwise again in each
 * OnUpdate, so they never finish by themselves. The timed ones note a start in OnEnter and compare
 * against it in OnUpdate. Mistakes that can be seen in the graph data are reported in OnLoaded,
 * the rest are logged when the action runs.
 */
#include "engine/fsm/Actions.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/StaticTypes.h"
#include "engine/core/Time.h"
#include "engine/fsm/StateMachine.h"

namespace engine {

ZEFRA_TYPE(CallOperation, Action) {
  type.Field("target", &CallOperation::target)
      .Field("component", &CallOperation::component)
      .Field("operation", &CallOperation::operation)
      .Field("argument", &CallOperation::argument)
      .Field("storeResult", &CallOperation::storeResult)
      .Field("everyFrame", &CallOperation::everyFrame);
}
ZEFRA_TYPE(Wait, Action) {
  type.Field("time", &Wait::time).Field("realTime", &Wait::realTime).Field("finishEvent", &Wait::finishEvent);
}
ZEFRA_TYPE(NextFrameEvent, Action) { type.Field("sendEvent", &NextFrameEvent::sendEvent); }
ZEFRA_TYPE(SendFsmEvent, Action) {
  type.Field("eventTarget", &SendFsmEvent::eventTarget)
      .Field("sendEvent", &SendFsmEvent::sendEvent)
      .Field("delay", &SendFsmEvent::delay)
      .Field("realTime", &SendFsmEvent::realTime);
}
ZEFRA_TYPE(SetVariable, Action) {
  type.Field("variable", &SetVariable::variable)
      .Field("value", &SetVariable::value)
      .Field("everyFrame", &SetVariable::everyFrame);
}
ZEFRA_TYPE(CompareVariable, Action) {
  type.Field("variable", &CompareVariable::variable)
      .Field("compareTo", &CompareVariable::compareTo)
      .Field("tolerance", &CompareVariable::tolerance)
      .Field("equal", &CompareVariable::equal)
      .Field("notEqual", &CompareVariable::notEqual)
      .Field("less", &CompareVariable::less)
      .Field("greater", &CompareVariable::greater)
      .Field("storeResult", &CompareVariable::storeResult)
      .Field("everyFrame", &CompareVariable::everyFrame);
}
ZEFRA_TYPE(BoolTest, Action) {
  type.Field("boolVariable", &BoolTest::boolVariable)
      .Field("isTrue", &BoolTest::isTrue)
      .Field("isFalse", &BoolTest::isFalse)
      .Field("everyFrame", &BoolTest::everyFrame);
}

namespace {
// The two clocks are not interchangeable, so a start time must be compared with a reading taken
// with the same flag.
double Now(bool realTime) { return realTime ? Time::RealtimeSinceStart() : Time::TimeSinceStart(); }
}  // namespace

// ---- CallOperation ------------------------------------------------------------------------------

void CallOperation::Reset() {
  target = FsmOwnerDefault{};
  component = std::string();
  operation = std::string();
  argument = FsmAny();
  storeResult = FsmAny();
  everyFrame = false;
}

void CallOperation::OnLoaded(const DataNode& node) {
  const DataNode* opNode = node.Find("operation");
  if (!opNode) node.Fail("CallOperation needs `operation:`");
  // An operation name taken from a variable is known only at run time, so there is nothing to
  // check yet.
  if (!operation.IsConstant()) return;
  const std::string op = operation.Get();
  if (component.IsConstant() && !component.Get().empty()) {
    const TypeInfo* type = TypeInfo::Find(component.Get());
    const DataNode* typeNode = node.Find("component");
    // A named type has to be a component or have a static instance, the two things that Call() can
    // resolve.
    if (!type || !(type->IsA(Component::StaticType()) || StaticInstance(component.Get())))
      typeNode->Fail("unknown component type '" + component.Get() + "'");
    if (!type->FindOperation(op)) opNode->Fail(component.Get() + " has no operation '" + op + "'");
    return;
  }
  // Without a fixed component type the check is weaker: it is enough that some component type
  // offers the operation, which still catches a misspelt name.
  for (const TypeInfo* type : TypeInfo::All())
    if (type->IsA(Component::StaticType()) && type->FindOperation(op)) return;
  opNode->Fail("no component type has the operation '" + op + "'");
}

// Takes one of three routes: a static instance, every receiver on the object through SendCall when
// no component is named, or the one named component. The result is stored on the first and the
// last route only.
void CallOperation::Call() {
  const std::string op = operation.Get();
  if (op.empty()) return;
  const Value arg = argument.Get();
  const std::string typeName = component.Get();
  // A static type is called by its name; no object is involved.
  if (Object* instance = typeName.empty() ? nullptr : StaticInstance(typeName)) {
    Value result;
    if (!CallByName(*instance, op, arg, &result)) {
      LogError(typeName + " has no operation '" + op + "'");
      return;
    }
    // An operation that returns nothing leaves the variable at its previous value.
    if (storeResult.IsVariable() && !result.IsNone()) storeResult.Set(result);
    return;
  }
  auto object = target.Get(*this);
  if (!object) return;
  if (typeName.empty()) {
    if (!object->SendCall(op, arg))
      LogWarning("nothing enabled on " + object->Path() + " has the operation '" + op + "'");
    return;
  }
  auto c = object->GetComponent(typeName);
  // A missing component is only a warning because it depends on the object found at run time; a
  // component that lacks the operation is logged as an error.
  if (!c) {
    LogWarning("no " + typeName + " on " + object->Path());
    return;
  }
  Value result;
  if (!CallByName(*c, op, arg, &result)) {
    LogError(typeName + " has no operation '" + op + "'");
    return;
  }
  if (storeResult.IsVariable() && !result.IsNone()) storeResult.Set(result);
}

void CallOperation::OnEnter() {
  Call();
  if (!everyFrame) Finish();
}
void CallOperation::OnUpdate() { Call(); }

// ---- Wait ---------------------------------------------------------------------------------------

void Wait::Reset() {
  time = 1.0f;
  realTime = false;
  finishEvent = FsmEvent();
}

void Wait::OnEnter() {
  start_ = Now(realTime);
  // Without a positive time the action ends within the entry step instead of waiting for the first
  // update.
  if (time.Get() <= 0) {
    SendEvent(finishEvent);
    Finish();
  }
}

void Wait::OnUpdate() {
  // The time is read anew in each update, so a variable behind it can move the end: raised from 2
  // to 5 after one second, the wait ends 5 seconds after entry.
  if (Now(realTime) - start_ < time.Get()) return;
  SendEvent(finishEvent);
  Finish();
}

// ---- NextFrameEvent -----------------------------------------------------------------------------

void NextFrameEvent::Reset() { sendEvent = FsmEvent(); }
void NextFrameEvent::OnEnter() { frame_ = Time::FrameCount(); }
void NextFrameEvent::OnUpdate() {
  // An update may still come in the frame of entry, and the comparison skips it: entered in frame
  // 10, the event goes out in frame 11 at the earliest.
  if (Time::FrameCount() <= frame_) return;
  SendEvent(sendEvent);
  Finish();
}

// ---- SendFsmEvent -------------------------------------------------------------------------------

void SendFsmEvent::Reset() {
  eventTarget = FsmEventTarget{};
  sendEvent = FsmEvent();
  delay = 0.0f;
  realTime = false;
}

void SendFsmEvent::OnEnter() {
  start_ = Now(realTime);
  // With a delay the send is left to OnUpdate; otherwise it happens here and the action is
  // finished before any update.
  if (delay.Get() > 0) return;
  SendEvent(eventTarget, sendEvent);
  Finish();
}

void SendFsmEvent::OnUpdate() {
  if (Now(realTime) - start_ < delay.Get()) return;
  SendEvent(eventTarget, sendEvent);
  Finish();
}

// ---- SetVariable --------------------------------------------------------------------------------

void SetVariable::Reset() {
  variable = FsmAny();
  value = FsmAny();
  everyFrame = false;
}

void SetVariable::OnLoaded(const DataNode& node) {
  if (!variable.IsVariable()) {
    const DataNode* v = node.Find("variable");
    (v ? *v : node).Fail("SetVariable needs `variable: {var: name}`");
  }
  // Only a constant can be checked against the variable's kind at load time. A value that comes
  // from another variable is tested by Set() when the action runs.
  if (FsmVariable* target = variable.Variable(); target && !value.IsVariable() && !target->Accepts(value.Get())) {
    const DataNode* v = node.Find("value");
    (v ? *v : node)
        .Fail("the value does not suit the " + std::string(KindName(target->Kind())) + " variable '" + target->Name() +
              "'");
  }
}

void SetVariable::Apply() {
  // Set() is tried first in any case. Its failure stays silent when there is no variable or the
  // variable is detached.
  if (!variable.Set(value.Get()) && variable.Variable() && !variable.Variable()->IsDetached())
    LogWarning("cannot set '" + variable.VariableName() + "' to " + value.Get().ToString());
}

void SetVariable::OnEnter() {
  Apply();
  if (!everyFrame) Finish();
}
void SetVariable::OnUpdate() { Apply(); }

// ---- CompareVariable ----------------------------------------------------------------------------

void CompareVariable::Reset() {
  variable = FsmAny();
  compareTo = FsmAny();
  tolerance = 0;
  equal = notEqual = less = greater = FsmEvent();
  storeResult.Clear();
  everyFrame = false;
}

void CompareVariable::Compare() {
  const Value a = variable.Get();
  const Value b = compareTo.Get();
  // An int and a float may be compared with each other, since both are read as floats below.
  const bool numbers = (a.Is<int>() || a.Is<float>()) && (b.Is<int>() || b.Is<float>());
  bool same;
  int order = 0;
  if (numbers) {
    const float x = a.As<float>(), y = b.As<float>();
    // The tolerance is inclusive and comes before the ordering: with 0.5, 3 and 3.5 count as
    // equal, while 3 and 4 give order -1.
    same = std::fabs(x - y) <= tolerance;
    order = same ? 0 : (x < y ? -1 : 1);
  } else {
    // Values of different kinds are never equal here, so the string "3" does not match the int 3.
    // The order stays 0, which leaves equal and notEqual as the possible events.
    same = a == b;
  }
  // Stored before an event goes out, so that whatever reacts to the event finds the new result.
  storeResult.Set(same);
  if (same) {
    SendEvent(equal);
  } else if (order < 0 && !less.IsNone()) {
    SendEvent(less);
  } else if (order > 0 && !greater.IsNone()) {
    SendEvent(greater);
  } else {
    SendEvent(notEqual);
  }
}

void CompareVariable::OnEnter() {
  Compare();
  if (!everyFrame) Finish();
}
void CompareVariable::OnUpdate() { Compare(); }

// ---- BoolTest -----------------------------------------------------------------------------------

void BoolTest::Reset() {
  boolVariable.Clear();
  isTrue = isFalse = FsmEvent();
  everyFrame = false;
}

// With everyFrame the matching event is sent again in each update, not just when the variable
// changes.
void BoolTest::Test() { SendEvent(boolVariable.Get() ? isTrue : isFalse); }

void BoolTest::OnEnter() {
  Test();
  if (!everyFrame) Finish();
}
void BoolTest::OnUpdate() { Test(); }

}  // namespace engine
