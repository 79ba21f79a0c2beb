#pragma once
// The base of the tween components: one property of the tween's own object animated from a start
// value to an end value. The base owns timing, direction, looping, delay, events and grouping; a
// kind (cTweenKinds.h) only reads and writes its property.
//
// Two modes, per component:
// - curve mode (m_bPreset false): the factor advances on the unscaled real-time clock once a frame
//   while the component is enabled, is mapped through m_pAnimationCurve and handed to OnUpdate;
// - preset mode (m_bPreset true): the kind hands the animation to the value-animation package
//   (engine/anim/Tween.h), set up paused on reset and resumed by Play; the base's stepping does nothing.
//
// Times are seconds. The delay is stretched by 60 / frame rate (1 s waits 2 s at 30 frames per
// second); the frame rate is the scene controller's (SceneFrameRate), 60 without a controller or
// before the controller's first frame, when it reports 0 or less.
// Main thread only.
#include <functional>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "app/frame/qbzDefine.h"
#include "app/ui/cUiEvent.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/anim/Ease.h"
#include "engine/core/SceneObject.h"

class cTweener : public cBehaviourEx {
  ZEFRA_OBJECT(cTweener)
  using eDirection = Library::Common::qbzDefine::eDirection;

  int m_eEaseType = static_cast<int>(engine::EaseType::Linear);                   // preset mode only
  int m_eLoopType = 0;                                                            // none 0, loop 1, ping-pong 2
  engine::AnimationCurve m_pAnimationCurve = engine::AnimationCurve::Linear01();  // empty: no mapping
  float m_fDelay = 0;
  float m_fDuration = 1;
  int m_nTweenGroup = 0;
  Library::UI::cEvent m_pOnStarted;
  Library::UI::cEvent m_pOnFinished;
  bool m_bPreset = false;
  bool m_bStart = false;
  float m_fStartTime = 0;
  float m_fDurationTime = 0;
  float m_fAmountPerDelta = 1000;
  float m_fFactor = 0;
  bool m_bForwardPlay = true;

  // The scene controller's measured frame rate; installed by the controller when it is created
  // (scenes/cSceneController.cpp), which the scenes own. Unset: no controller, 60 is used.
  static inline std::function<int()> SceneFrameRate;

  // Factor per second; recomputed (positive) whenever m_fDuration changed since the last read.
  float AmountPerDelta();
  eDirection Direction() const { return m_fAmountPerDelta < 0 ? eDirection::Reverse : eDirection::Forward; }
  int TweenGroup() const { return m_nTweenGroup; }
  void SetTweenGroup(int group) { m_nTweenGroup = group; }
  void SetDelay(float delay) { m_fDelay = delay; }
  const engine::AnimationCurve& AnimationCurve() const { return m_pAnimationCurve; }
  void SetAnimationCurve(engine::AnimationCurve curve) { m_pAnimationCurve = std::move(curve); }

  virtual void Play(bool forward);
  virtual void ForwardPlay() { Play(true); }
  virtual void ReversePlay() { Play(false); }
  virtual void ResetToBeginning();
  virtual void Reset(bool forward);
  virtual void SetStartToCurrentValue() {}
  virtual void SetEndToCurrentValue() {}
  // Writes the value for the (curve-mapped, unclamped) factor.
  virtual void OnUpdate(float factor, bool is_finished) = 0;

  void Switch();
  // Clamps the factor to 0..1, maps it through the curve and calls OnUpdate.
  void Animation(float factor, bool is_finished);

  void ClearOnStarted() { m_pOnStarted.RemoveAllListeners(); }
  void SetOnStarted(const std::vector<Library::UI::cCallback>& call);
  void SetOnStarted(const Library::UI::cEvent& call);
  void AddOnStarted(Library::UI::cCallback call) { m_pOnStarted.AddListener(std::move(call)); }
  void RemoveOnStarted(const Library::UI::cCallback& call) { m_pOnStarted.RemoveListener(call); }
  void ClearOnFinished() { m_pOnFinished.RemoveAllListeners(); }
  void SetOnFinished(const std::vector<Library::UI::cCallback>& call);
  void SetOnFinished(const Library::UI::cEvent& call);
  void AddOnFinished(Library::UI::cCallback call) { m_pOnFinished.AddListener(std::move(call)); }
  void RemoveOnFinished(const Library::UI::cCallback& call) { m_pOnFinished.RemoveListener(call); }
  bool HasOnFinished(const Library::UI::cCallback& call) const { return m_pOnFinished.HasListener(call); }

  // The object's first T of group 0 (added when there is none), reset for a new run of `duration`
  // seconds; a duration of 0 or less applies the end at once and leaves the tween disabled.
  template <class T>
  static engine::Ref<T> Begin(engine::SceneObject& go, float duration, engine::LoopType loop_type);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDeactivate() override { m_bStart = false; }
  // The per-frame step, also run at once by Play.
  void Step();
  static float ClampFactor(float f) { return f < 0 ? 0 : (f > 1 ? 1 : f); }
};

template <class T>
engine::Ref<T> cTweener::Begin(engine::SceneObject& go, float duration, engine::LoopType loop_type) {
  engine::Ref<T> tween = go.GetComponent<T>();
  if (tween && tween->m_nTweenGroup != 0) {
    tween = nullptr;
    for (auto& t : go.GetComponents<T>())
      if (t->m_nTweenGroup == 0) {
        tween = t;
        break;
      }
  }
  if (!tween) tween = go.AddComponent<T>();
  tween->m_bStart = false;
  tween->m_fDuration = duration;
  tween->m_fFactor = 0;
  tween->m_fAmountPerDelta = tween->m_fAmountPerDelta < 0 ? -tween->m_fAmountPerDelta : tween->m_fAmountPerDelta;
  tween->m_eLoopType = static_cast<int>(loop_type);
  tween->m_pAnimationCurve = engine::AnimationCurve::Linear01();
  tween->SetEnabled(true);
  if (duration <= 0) {
    tween->Animation(1, true);
    tween->SetEnabled(false);
  }
  return tween;
}
