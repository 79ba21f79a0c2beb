/*
 * Implements the timing of eased float channels and the link between tween callbacks and the
 * actions that wait for them. An ease is computed afresh in every update from the time since
 * entry, so no error builds up over frames. A tween action registers with a listener component on
 * the animated object. The listener passes each callback to all its registered actions, and each
 * action picks out its own by animationId.
 */
#include "engine/fsm/ActionBases.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Tween.h"
#include "engine/core/Time.h"
#include "engine/fsm/StateMachine.h"

namespace engine {

ZEFRA_TYPE(EaseAction, Action) {
  type.Field("time", &EaseAction::time)
      .Field("speed", &EaseAction::speed)
      .Field("delay", &EaseAction::delay)
      .Field("easeType", &EaseAction::easeType)
      .Field("reverse", &EaseAction::reverse)
      .Field("finishEvent", &EaseAction::finishEvent)
      .Field("realTime", &EaseAction::realTime);
}

ZEFRA_TYPE(TweenAction, Action) {
  type.Field("startEvent", &TweenAction::startEvent)
      .Field("finishEvent", &TweenAction::finishEvent)
      .Field("realTime", &TweenAction::realTime)
      .Field("stopOnExit", &TweenAction::stopOnExit)
      .Field("loopDontFinish", &TweenAction::loopDontFinish);
}

// Tweens reach these methods by name, so the strings must stay equal to the callback names that
// the actions put into their tween tables.
ZEFRA_TYPE(FsmTweenListener, Behaviour) {
  type.Operation("TweenOnStart", &FsmTweenListener::TweenOnStart)
      .Operation("TweenOnComplete", &FsmTweenListener::TweenOnComplete);
}

namespace {
double Now(bool realTime) { return realTime ? Time::RealtimeSinceStart() : Time::TimeSinceStart(); }
}  // namespace

// ---- Easing -------------------------------------------------------------------------------------

void EaseAction::Reset() {
  time = 1.0f;
  speed.Clear();
  delay = 0.0f;
  easeType = EaseType::Linear;
  reverse = false;
  finishEvent = FsmEvent();
  realTime = false;
}

void EaseAction::OnEnter() {
  startTime_ = Now(realTime);
  isRunning = false;
  finishAction = false;
  fromFloats.clear();
  toFloats.clear();
  resultFloats.clear();
}

void EaseAction::OnUpdate() {
  if (finishAction) return;
  const std::size_t n = std::min(fromFloats.size(), toFloats.size());
  // During the delay the results are zeros and isRunning stays false, so a derived action should
  // not apply resultFloats until isRunning or finishAction is true.
  resultFloats.resize(n);
  const double elapsed = Now(realTime) - startTime_ - std::max(0.0f, delay.Get());
  if (elapsed < 0) return;
  float duration = time.Get();
  // The channel with the longest way sets the duration, so all channels arrive together: distances
  // of 10 and 4 at speed 5 both take 2 seconds.
  if (!speed.IsNone() && speed.Get() > 0) {
    float distance = 0;
    for (std::size_t i = 0; i < n; ++i) distance = std::max(distance, std::fabs(toFloats[i] - fromFloats[i]));
    duration = distance / speed.Get();
  }
  // A duration of 0, for example when speed is set and start and end are equal, completes at once
  // instead of dividing by zero.
  const float progress = duration <= 0 ? 1.0f : static_cast<float>(std::min(1.0, elapsed / duration));
  const bool backwards = reverse.Get();
  for (std::size_t i = 0; i < n; ++i) {
    resultFloats[i] = backwards ? Ease::Evaluate(easeType, toFloats[i], fromFloats[i], progress)
                                : Ease::Evaluate(easeType, fromFloats[i], toFloats[i], progress);
  }
  isRunning = progress < 1;
  finishAction = progress >= 1;
}

// ---- Tweens -------------------------------------------------------------------------------------

TweenAction::~TweenAction() { Release(); }

void TweenAction::Reset() {
  startEvent = FsmEvent();
  finishEvent = FsmEvent();
  realTime = false;
  stopOnExit = false;
  loopDontFinish = true;
}

// The listener keeps plain pointers, so an action has to take itself off the list before it dies.
// Calling this without a registration does nothing, which lets entry, exit and the destructor all
// use it.
void TweenAction::Release() {
  if (auto* listener = listener_.get()) listener->Remove(*this);
  listener_ = nullptr;
}

void TweenAction::OnEnterTween(const FsmOwnerDefault& owner) {
  // One counter serves all tween actions, and ids start at 1. A tween left over from an earlier
  // entry still reports its old id and is ignored.
  static int nextId = 0;
  animationId = ++nextId;
  looping_ = false;
  Release();
  auto object = owner.Get(*this);
  if (!object) return;
  auto listener = object->GetComponent<FsmTweenListener>();
  if (!listener) listener = object->AddComponent<FsmTweenListener>();
  if (!listener) return;
  listener->Add(*this);
  listener_ = listener;
}

void TweenAction::OnExitTween(const FsmOwnerDefault& owner) {
  // Releasing first means that a callback arriving while the tweens are stopped no longer reaches
  // this action. The stop goes by object and animationType, not by animationId.
  Release();
  if (stopOnExit)
    if (auto object = owner.Get(*this)) Tweens::Stop(*object, animationType);
}

void TweenAction::TweenOnStart(int id) {
  if (id == animationId) SendEvent(startEvent);
}

void TweenAction::TweenOnComplete(int id) {
  if (id != animationId) return;
  // A looping tween then sends no finishEvent either; the action stays unfinished until its state
  // is left.
  if (looping_ && loopDontFinish) return;
  SendEvent(finishEvent);
  Finish();
}

void FsmTweenListener::Add(TweenAction& action) {
  // A double entry would deliver each callback twice and so send the events twice.
  if (std::find(actions_.begin(), actions_.end(), &action) == actions_.end()) actions_.push_back(&action);
}

void FsmTweenListener::Remove(TweenAction& action) { std::erase(actions_, &action); }

// A callback may make an action leave its state and so release itself: walk a copy, and skip
// actions that were released meanwhile.
void FsmTweenListener::TweenOnStart(int id) {
  const auto actions = actions_;
  for (TweenAction* a : actions)
    if (std::find(actions_.begin(), actions_.end(), a) != actions_.end()) a->TweenOnStart(id);
}

void FsmTweenListener::TweenOnComplete(int id) {
  const auto actions = actions_;
  for (TweenAction* a : actions)
    if (std::find(actions_.begin(), actions_.end(), a) != actions_.end()) a->TweenOnComplete(id);
}

}  // namespace engine
