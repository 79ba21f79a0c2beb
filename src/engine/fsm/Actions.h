#pragma once
// The engine's own actions. Everything else is the app's.
//
//   CallOperation    calls an operation by name on a component of an object (or, without
//                    `component`, on every enabled behaviour of it that has it), with an argument;
//                    the result goes to `storeResult`. `component` may also name a static
//                    type, whose operation is then called with no object at all.
//   Wait             waits `time` seconds (scaled, or real with `realTime`), then sends `finishEvent`
//                    and finishes.
//   NextFrameEvent   sends `sendEvent` in the next frame and finishes.
//   SendFsmEvent     sends `sendEvent` to `eventTarget`, after `delay` seconds when that is above 0
//                    (nothing is sent when the state is left first).
//   SetVariable      writes `value` into the variable bound to `variable`.
//   CompareVariable  compares `variable` with `compareTo` and sends `equal`, else `less` or `greater`
//                    (numbers; within `tolerance` is equal), falling back to `notEqual`.
//   BoolTest         sends `isTrue` or `isFalse` by the value of `boolVariable`.
// Those with `everyFrame` repeat their work each frame instead of finishing after the first run.
#include "engine/fsm/Action.h"

namespace engine {

class CallOperation : public Action {
  ZEFRA_OBJECT(CallOperation)
  FsmOwnerDefault target;
  FsmString component;  // a type name; empty: every enabled behaviour of the object
  FsmString operation;
  FsmAny argument;
  FsmAny storeResult;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 protected:
  void OnLoaded(const DataNode& node) override;

 private:
  void Call();
};

class Wait : public Action {
  ZEFRA_OBJECT(Wait)
  FsmFloat time = 1.0f;
  bool realTime = false;
  FsmEvent finishEvent;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  double start_ = 0;
};

class NextFrameEvent : public Action {
  ZEFRA_OBJECT(NextFrameEvent)
  FsmEvent sendEvent;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  long long frame_ = 0;
};

class SendFsmEvent : public Action {
  ZEFRA_OBJECT(SendFsmEvent)
  FsmEventTarget eventTarget;
  FsmEvent sendEvent;
  FsmFloat delay = 0.0f;
  bool realTime = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  double start_ = 0;
};

class SetVariable : public Action {
  ZEFRA_OBJECT(SetVariable)
  FsmAny variable;
  FsmAny value;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 protected:
  void OnLoaded(const DataNode& node) override;

 private:
  void Apply();
};

class CompareVariable : public Action {
  ZEFRA_OBJECT(CompareVariable)
  FsmAny variable;
  FsmAny compareTo;
  float tolerance = 0;
  FsmEvent equal;
  FsmEvent notEqual;
  FsmEvent less;
  FsmEvent greater;
  FsmBool storeResult;  // receives whether they are equal
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  void Compare();
};

class BoolTest : public Action {
  ZEFRA_OBJECT(BoolTest)
  FsmBool boolVariable;
  FsmEvent isTrue;
  FsmEvent isFalse;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  void Test();
};

}  // namespace engine
