#pragma once
// Two bases for actions that animate.
//
// EaseAction eases lists of floats: the derived action fills fromFloats and toFloats (one entry per
// channel) in its OnEnter after calling EaseAction::OnEnter, calls EaseAction::OnUpdate first in its
// own OnUpdate, and reads isRunning, finishAction and resultFloats. The easing waits `delay` seconds,
// then runs for `time` seconds (or, when `speed` is set above 0, for the largest channel distance
// divided by `speed`), on scaled time unless `realTime`. With `reverse` it runs from the end values
// to the start values. In the step where it completes, resultFloats holds the exact end values,
// isRunning turns false and finishAction true; finishing the action and sending finishEvent is the
// derived action's choice.
//
// TweenAction starts tweens of the value-animation package (anim/Tween.h) and hears their start and
// end: pass "onstart" = "TweenOnStart", "oncomplete" = "TweenOnComplete" and both params =
// animationId in the table. OnEnterTween registers the action for those callbacks on the object;
// OnExitTween releases it and, with `stopOnExit`, stops the object's tweens of animationType. At the
// tween's start the action sends startEvent; at its end it sends finishEvent and finishes, unless it
// is looping and `loopDontFinish` is set.
#include <string>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/fsm/Action.h"

namespace engine {

class EaseAction : public Action {
  ZEFRA_OBJECT(EaseAction)
  FsmFloat time = 1.0f;
  FsmFloat speed;  // none: use `time`
  FsmFloat delay = 0.0f;
  EaseType easeType = EaseType::Linear;
  FsmBool reverse = false;
  FsmEvent finishEvent;
  bool realTime = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 protected:
  std::vector<float> fromFloats;
  std::vector<float> toFloats;
  std::vector<float> resultFloats;
  bool isRunning = false;
  bool finishAction = false;

 private:
  double startTime_ = 0;
};

class FsmTweenListener;

class TweenAction : public Action {
  ZEFRA_OBJECT(TweenAction)
  ~TweenAction() override;
  FsmEvent startEvent;
  FsmEvent finishEvent;
  FsmBool realTime = false;
  bool stopOnExit = false;
  bool loopDontFinish = true;

  void Reset() override;

  // Called through the object's FsmTweenListener with the tween's params.
  virtual void TweenOnStart(int id);
  virtual void TweenOnComplete(int id);

 protected:
  void OnEnterTween(const FsmOwnerDefault& owner);
  void OnExitTween(const FsmOwnerDefault& owner);
  void SetLooping(bool looping) { looping_ = looping; }
  bool IsLooping() const { return looping_; }

  std::string animationType = "value";  // "value" or "color": what OnExitTween stops
  int animationId = 0;                  // new for every entry

 private:
  void Release();
  Ref<FsmTweenListener> listener_;
  bool looping_ = false;
};

// Added to an object by TweenAction: receives the tween callbacks by name and hands them to the
// actions registered for them.
class FsmTweenListener : public Behaviour {
  ZEFRA_OBJECT(FsmTweenListener)
  void Add(TweenAction& action);
  void Remove(TweenAction& action);
  void TweenOnStart(int id);
  void TweenOnComplete(int id);

 private:
  std::vector<TweenAction*> actions_;
};

}  // namespace engine
