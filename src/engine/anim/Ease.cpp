/*
 * Computes tween curves: each one shapes a progress t and scales the result by end - start, so
 * start may be larger than end. Evaluate picks a curve by its number through a function table; the
 * curves can also be called directly. The bounce and elastic families share a unit "out" helper,
 * and their "in" and "in-out" forms are built by mirroring and halving it. Nothing here keeps
 * state. Apart from Linear and Spring, which clamp t, and a few that pin their ends, the caller is
 * responsible for the range of t.
 */
#include "engine/anim/Ease.h"

#include <cmath>

namespace engine {
namespace {

constexpr float kHalfPi = kPi / 2;
constexpr float kBack = 1.70158f;  // overshoot of the back curves, about 10 %
// Each half of InOutBack is scaled by c / 2, so it needs a larger constant: the half curve dips by
// about 0.2, which halves to about 10 % of the whole change.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;  // of the unit progress
// A quarter period makes the sine -1 at t = 0, which cancels the + 1 in ElasticOut01.
constexpr float kElasticShift = kElasticPeriod / 4;

// The bounce profile on 0..1 for a unit change: four parabolic hops of falling height.
float BounceOut01(float t) {
  // k is d squared, so the first parabola reaches 1 exactly at t = 1 / d. Changing one without the
  // other breaks the joins between hops.
  constexpr float k = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return k * t * t;
  // Each later hop is centred on its low point and lifted so that it meets its neighbours at 1.
  // For t = 0.5, t becomes about -0.045 and the result is 0.0156 + 0.75 = 0.766.
  if (t < 2 / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

float ElasticOut01(float t) {
  if (t <= 0) return 0;
  // Without this pin the decaying sine would still add about 0.0005 at t = 1.
  if (t >= 1) return 1;
  return std::exp2(-10 * t) * std::sin((t - kElasticShift) * 2 * kPi / kElasticPeriod) + 1;
}

}  // namespace

float Ease::Linear(float start, float end, float t) { return start + (end - start) * Mathf::Clamp01(t); }

float Ease::Spring(float start, float end, float t) {
  // The clamp also keeps 1 - u from going negative, where pow with a fractional exponent gives
  // NaN.
  const float u = Mathf::Clamp01(t);
  // The sine term dies away as u nears 1, while the last factor falls from 2.2 to 1. The value
  // passes the end early: at u = 0.5 the shape is already about 1.05.
  const float shaped =
      (u + std::sin(u * kPi * (0.2f + 2.5f * u * u * u)) * std::pow(1 - u, 2.2f)) * (1 + 1.2f * (1 - u));
  return start + (end - start) * shaped;
}

float Ease::InQuad(float start, float end, float t) { return start + (end - start) * t * t; }
float Ease::OutQuad(float start, float end, float t) { return start - (end - start) * t * (t - 2); }
float Ease::InOutQuad(float start, float end, float t) {
  const float c = end - start;
  // s runs 0..2, one unit per half. Both halves give the midpoint at s = 1; t = 0.75 gives s = 1.5
  // and 0.875 of the change.
  const float s = t * 2;
  if (s < 1) return start + c / 2 * s * s;
  return start - c / 2 * ((s - 1) * (s - 3) - 1);
}

float Ease::InCubic(float start, float end, float t) { return start + (end - start) * t * t * t; }
float Ease::OutCubic(float start, float end, float t) {
  // u runs from -1 to 0, so the cubic is the ease-in turned round and lifted by 1.
  const float u = t - 1;
  return start + (end - start) * (u * u * u + 1);
}
float Ease::InOutCubic(float start, float end, float t) {
  const float c = end - start;
  float s = t * 2;
  if (s < 1) return start + c / 2 * s * s * s;
  // Shifts the second half to -1..0. At s = -1 the bracket is 1, which joins the first half at the
  // midpoint.
  s -= 2;
  return start + c / 2 * (s * s * s + 2);
}

float Ease::InQuart(float start, float end, float t) { return start + (end - start) * t * t * t * t; }
float Ease::OutQuart(float start, float end, float t) {
  const float u = t - 1;
  // An even power loses the sign of u, so the term is subtracted here where the cubic and quintic
  // forms add it.
  return start - (end - start) * (u * u * u * u - 1);
}
float Ease::InOutQuart(float start, float end, float t) {
  const float c = end - start;
  float s = t * 2;
  if (s < 1) return start + c / 2 * s * s * s * s;
  s -= 2;
  return start - c / 2 * (s * s * s * s - 2);
}

float Ease::InQuint(float start, float end, float t) { return start + (end - start) * t * t * t * t * t; }
float Ease::OutQuint(float start, float end, float t) {
  const float u = t - 1;
  return start + (end - start) * (u * u * u * u * u + 1);
}
float Ease::InOutQuint(float start, float end, float t) {
  const float c = end - start;
  float s = t * 2;
  if (s < 1) return start + c / 2 * s * s * s * s * s;
  s -= 2;
  return start + c / 2 * (s * s * s * s * s + 2);
}

float Ease::InSine(float start, float end, float t) {
  const float c = end - start;
  return start + c - c * std::cos(t * kHalfPi);
}
float Ease::OutSine(float start, float end, float t) { return start + (end - start) * std::sin(t * kHalfPi); }
float Ease::InOutSine(float start, float end, float t) { return start - (end - start) / 2 * (std::cos(kPi * t) - 1); }

// The exponential curves are pinned at both ends so that a tween lands exactly on its values.
float Ease::InExpo(float start, float end, float t) {
  if (t <= 0) return start;
  if (t >= 1) return end;
  // Without the pins above, t = 0 would give 2^-10, about 0.001 of the change, instead of start.
  return start + (end - start) * std::exp2(10 * (t - 1));
}
float Ease::OutExpo(float start, float end, float t) {
  if (t <= 0) return start;
  if (t >= 1) return end;
  return start + (end - start) * (1 - std::exp2(-10 * t));
}
float Ease::InOutExpo(float start, float end, float t) {
  if (t <= 0) return start;
  if (t >= 1) return end;
  const float c = end - start;
  const float s = t * 2;
  // The halves meet at s = 1, where both exponentials are 1 and the result is the midpoint.
  if (s < 1) return start + c / 2 * std::exp2(10 * (s - 1));
  return start + c / 2 * (2 - std::exp2(-10 * (s - 1)));
}

// Needs t within -1..1; beyond that the root is of a negative number and the result is NaN.
// OutCirc shifts t by one and so accepts 0..2.
float Ease::InCirc(float start, float end, float t) { return start - (end - start) * (std::sqrt(1 - t * t) - 1); }
float Ease::OutCirc(float start, float end, float t) {
  const float u = t - 1;
  return start + (end - start) * std::sqrt(1 - u * u);
}
float Ease::InOutCirc(float start, float end, float t) {
  const float c = end - start;
  float s = t * 2;
  if (s < 1) return start - c / 2 * (std::sqrt(1 - s * s) - 1);
  s -= 2;
  return start + c / 2 * (std::sqrt(1 - s * s) + 1);
}

float Ease::OutBounce(float start, float end, float t) { return start + (end - start) * BounceOut01(t); }
// Runs the out profile backwards in both time and value.
float Ease::InBounce(float start, float end, float t) { return start + (end - start) * (1 - BounceOut01(1 - t)); }
float Ease::InOutBounce(float start, float end, float t) {
  const float c = end - start;
  // Each half plays a whole profile at double speed over half the change. For t = 0.25 the profile
  // is read at 0.5, giving (1 - 0.766) / 2, about 0.117.
  if (t < 0.5f) return start + c * (1 - BounceOut01(1 - 2 * t)) * 0.5f;
  return start + c * 0.5f + c * BounceOut01(2 * t - 1) * 0.5f;
}

float Ease::InBack(float start, float end, float t) {
  // Negative while t is below kBack / (kBack + 1), about 0.63, so the value first backs away from
  // end: at t = 0.5 it is about 0.088 of the change before start.
  return start + (end - start) * t * t * ((kBack + 1) * t - kBack);
}
float Ease::OutBack(float start, float end, float t) {
  const float u = t - 1;
  return start + (end - start) * (u * u * ((kBack + 1) * u + kBack) + 1);
}
float Ease::InOutBack(float start, float end, float t) {
  const float c = end - start;
  float u = t * 2;
  if (u < 1) return start + c / 2 * (u * u * ((kBackInOut + 1) * u - kBackInOut));
  u -= 2;
  return start + c / 2 * (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2);
}

float Ease::InElastic(float start, float end, float t) { return start + (end - start) * (1 - ElasticOut01(1 - t)); }
float Ease::OutElastic(float start, float end, float t) { return start + (end - start) * ElasticOut01(t); }
float Ease::InOutElastic(float start, float end, float t) {
  const float c = end - start;
  if (t < 0.5f) return start + c * (1 - ElasticOut01(1 - 2 * t)) * 0.5f;
  return start + c * 0.5f + c * ElasticOut01(2 * t - 1) * 0.5f;
}

// A jolt: three swings towards `end` that die away, settling back at `start` at t = 1.
float Ease::Punch(float start, float end, float t) {
  // Also holds start outside 0..1, where the squared factor would grow again.
  if (t <= 0 || t >= 1) return start;
  const float u = 1 - t;
  // The first peak, near t = 1/12, reaches about 0.84 of the way to end. The negative half-waves
  // carry the value to the other side of start, by about 0.56 of the change at t = 0.25.
  return start + (end - start) * std::sin(6 * kPi * t) * u * u;
}

float Ease::Evaluate(EaseType type, float start, float end, float t) {
  using F = float (*)(float, float, float);
  // Indexed by the number of the EaseType, so the order must match the enum: entry 21 is Linear.
  // Raising kEaseTypeCount without adding a function leaves a null pointer at the end.
  static constexpr F kTable[kEaseTypeCount] = {
      &Ease::InQuad,     &Ease::OutQuad,      &Ease::InOutQuad,  &Ease::InCubic, &Ease::OutCubic,  &Ease::InOutCubic,
      &Ease::InQuart,    &Ease::OutQuart,     &Ease::InOutQuart, &Ease::InQuint, &Ease::OutQuint,  &Ease::InOutQuint,
      &Ease::InSine,     &Ease::OutSine,      &Ease::InOutSine,  &Ease::InExpo,  &Ease::OutExpo,   &Ease::InOutExpo,
      &Ease::InCirc,     &Ease::OutCirc,      &Ease::InOutCirc,  &Ease::Linear,  &Ease::Spring,    &Ease::InBounce,
      &Ease::OutBounce,  &Ease::InOutBounce,  &Ease::InBack,     &Ease::OutBack, &Ease::InOutBack, &Ease::InElastic,
      &Ease::OutElastic, &Ease::InOutElastic, &Ease::Punch,
  };
  const int index = static_cast<int>(type);
  // Numbers from data are cast to EaseType unchecked, so the index is tested before the table is
  // read.
  if (index < 0 || index >= kEaseTypeCount) return Linear(start, end, t);
  return kTable[index](start, end, t);
}

}  // namespace engine
