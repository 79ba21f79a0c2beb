/*
 * Moves a 0..1 factor along the real-time clock and hands the mapped value to the kind's OnUpdate.
 * Once the delay is over, Step adds the frame's share of the run to m_fFactor, lets the loop type
 * deal with a factor past either end, and passes it on through Animation. The sign of
 * m_fAmountPerDelta is the direction: Play and Switch set it, ping-pong flips it. Clearing
 * m_bStart makes the next Step begin a new run, with its delay and OnStarted.
 */
#include "app/ui/cTweener.h"

#include <cmath>

#include "app/frame/cRealTime.h"

ZEFRA_TYPE(cTweener, cBehaviourEx) {
  type.Field("m_eEaseType", &cTweener::m_eEaseType)
      .Field("m_eLoopType", &cTweener::m_eLoopType)
      .Field("m_pAnimationCurve", &cTweener::m_pAnimationCurve)
      .Field("m_fDelay", &cTweener::m_fDelay)
      .Field("m_fDuration", &cTweener::m_fDuration)
      .Field("m_nTweenGroup", &cTweener::m_nTweenGroup)
      .Field("m_pOnStarted", &cTweener::m_pOnStarted)
      .Field("m_pOnFinished", &cTweener::m_pOnFinished)
      .Field("m_bPreset", &cTweener::m_bPreset)
      .Field("m_bStart", &cTweener::m_bStart)
      .Field("m_fStartTime", &cTweener::m_fStartTime)
      .Field("m_fDurationTime", &cTweener::m_fDurationTime)
      .Field("m_fAmountPerDelta", &cTweener::m_fAmountPerDelta)
      .Field("m_fFactor", &cTweener::m_fFactor)
      .Field("m_bForwardPlay", &cTweener::m_bForwardPlay)
      .Operation("Play", [](cTweener& t, bool forward) { t.Play(forward); })
      .Operation("ForwardPlay", [](cTweener& t) { t.ForwardPlay(); })
      .Operation("ReversePlay", [](cTweener& t) { t.ReversePlay(); })
      .Operation("ResetToBeginning", [](cTweener& t) { t.ResetToBeginning(); })
      .Operation("Reset", [](cTweener& t, bool forward) { t.Reset(forward); })
      .Operation("Switch", &cTweener::Switch)
      .Operation("SetStartToCurrentValue", [](cTweener& t) { t.SetStartToCurrentValue(); })
      .Operation("SetEndToCurrentValue", [](cTweener& t) { t.SetEndToCurrentValue(); })
      .Operation("Animation", [](cTweener& t, float factor) { t.Animation(factor, false); })
      .Operation("ClearOnStarted", &cTweener::ClearOnStarted)
      .Operation("ClearOnFinished", &cTweener::ClearOnFinished)
      .Operation("SetTweenGroup", &cTweener::SetTweenGroup)
      .Operation("SetDelay", &cTweener::SetDelay)
      .Operation("TweenGroup", &cTweener::TweenGroup)
      .Operation("AmountPerDelta", &cTweener::AmountPerDelta)
      .Operation("Direction", [](cTweener& t) { return static_cast<int>(t.Direction()); });
}

float cTweener::AmountPerDelta() {
  // Recomputing only on a changed duration preserves the sign between changes. A duration of 2
  // gives 0.5 per second; 0 gives 1000, enough to cross the whole range in a 16 ms frame.
  if (m_fDuration != m_fDurationTime) {
    m_fDurationTime = m_fDuration;
    m_fAmountPerDelta = m_fDuration > 0 ? 1.0f / m_fDuration : 1000.0f;
  }
  return m_fAmountPerDelta;
}

void cTweener::OnFirstFrame() {
  Step();
  // The base Play returns at once in preset mode, so this call acts only through a kind's
  // override.
  if (m_bPreset) Play(true);
}

void cTweener::OnFrame() { Step(); }

void cTweener::Step() {
  if (m_bPreset) return;
  const float dt = cRealTime::DeltaTime();
  const float t = cRealTime::Time();
  if (!m_bStart) {
    int fps = SceneFrameRate ? SceneFrameRate() : 60;
    if (fps <= 0) fps = 60;  // the controller has not run a frame yet
    m_bStart = true;
    // Fixed once per run, so a later SetDelay counts from the next run. OnStarted fires as the
    // delay begins, not when it ends.
    m_fStartTime = t + m_fDelay * 60.0f / static_cast<float>(fps);
    m_pOnStarted.Invoke();
  }
  if (t < m_fStartTime) return;
  m_fFactor += dt * AmountPerDelta();
  switch (m_eLoopType) {
    case 0:
      if (m_fFactor < 0 || m_fFactor > 1 || m_fDuration == 0) {
        m_fFactor = ClampFactor(m_fFactor);
        Animation(m_fFactor, true);
        // Disabling comes before OnFinished, so a listener that calls Play leaves the component
        // enabled.
        if (m_fDuration == 0 || (m_fFactor == 1 && m_fAmountPerDelta > 0) || (m_fFactor == 0 && m_fAmountPerDelta < 0))
          SetEnabled(false);
        m_pOnFinished.Invoke();
      } else {
        Animation(m_fFactor, false);
      }
      break;
    case 1:
      if (m_fFactor > 1) m_fFactor -= std::floor(m_fFactor);
      Animation(m_fFactor, false);
      break;
    case 2:
      if (m_fFactor > 1) {
        // 1.25 turns back to 0.75, and below zero -0.25 becomes 0.25: the overshoot is kept as
        // travel in the new direction.
        m_fFactor = 1 - (m_fFactor - std::floor(m_fFactor));
        m_fAmountPerDelta = -m_fAmountPerDelta;
      } else if (m_fFactor < 0) {
        m_fFactor = -m_fFactor - std::floor(-m_fFactor);
        m_fAmountPerDelta = -m_fAmountPerDelta;
      }
      Animation(m_fFactor, false);
      break;
    default:
      break;
  }
}

void cTweener::Animation(float factor, bool is_finished) {
  float value = ClampFactor(factor);
  // The curve's result is not clamped again, so a curve can overshoot the start or end value.
  if (!m_pAnimationCurve.Empty()) value = m_pAnimationCurve.Evaluate(value);
  OnUpdate(value, is_finished);
}

void cTweener::Play(bool forward) {
  if (m_bPreset) return;
  // Reading the rate through AmountPerDelta takes in a changed duration now; left for Step, the
  // recomputation would make a reverse run positive. The factor is not rewound, so play continues
  // from where it stands.
  const float amount = std::fabs(AmountPerDelta());
  m_fAmountPerDelta = forward ? amount : -amount;
  m_bForwardPlay = forward;
  // Enabling must precede Step, which may finish the run and disable the component again.
  SetEnabled(true);
  Step();
}

void cTweener::ResetToBeginning() {
  m_bStart = false;
  if (m_bPreset) return;
  m_fFactor = AmountPerDelta() < 0 ? 1.0f : 0.0f;
  Animation(m_fFactor, false);
}

void cTweener::Reset(bool forward) {
  m_bStart = false;
  if (m_bPreset) return;
  m_bForwardPlay = forward;
  m_fFactor = forward ? 0.0f : 1.0f;
  Animation(m_fFactor, false);
}

void cTweener::Switch() {
  // Turns a run round where it stands; at factor 0 it goes forward whatever the old sign.
  m_fAmountPerDelta = m_fFactor > 0 ? -AmountPerDelta() : std::fabs(AmountPerDelta());
  SetEnabled(true);
}

void cTweener::SetOnStarted(const std::vector<Library::UI::cCallback>& call) {
  m_pOnStarted.RemoveAllListeners();
  for (const auto& c : call) m_pOnStarted.AddListener(c);
}
void cTweener::SetOnStarted(const Library::UI::cEvent& call) {
  m_pOnStarted.RemoveAllListeners();
  m_pOnStarted = call;
}
void cTweener::SetOnFinished(const std::vector<Library::UI::cCallback>& call) {
  m_pOnFinished.RemoveAllListeners();
  for (const auto& c : call) m_pOnFinished.AddListener(c);
}
void cTweener::SetOnFinished(const Library::UI::cEvent& call) {
  m_pOnFinished.RemoveAllListeners();
  m_pOnFinished = call;
}
