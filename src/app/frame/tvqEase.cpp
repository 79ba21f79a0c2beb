#include "app/frame/tvqEase.h"

#include <cmath>

namespace tvq {
namespace {
constexpr float kPi = 3.14159265358979f;
float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
float Pow2(float x) { return std::exp2(x); }
// Elastic period 0.3 and its quarter shift.
constexpr float kPeriod = 0.3f;
constexpr float kShift = kPeriod / 4;
constexpr float kBack = 1.70158f;
}  // namespace

float Ease::Linear(float s, float e, float t) { return s + (e - s) * Clamp01(t); }

float Ease::Spring(float s, float e, float t) {
  const float u = Clamp01(t);
  const float v = (std::sin(u * kPi * (0.2f + 2.5f * u * u * u)) * std::pow(1 - u, 2.2f) + u) * (1 + 1.2f * (1 - u));
  return s + (e - s) * v;
}

float Ease::InQuad(float s, float e, float t) { return (e - s) * t * t + s; }
float Ease::OutQuad(float s, float e, float t) { return -(e - s) * t * (t - 2) + s; }
float Ease::InOutQuad(float s, float e, float t) {
  const float c = e - s, u = 2 * t;
  if (u < 1) return c / 2 * u * u + s;
  return -c / 2 * ((u - 1) * (u - 3) - 1) + s;
}

float Ease::InCubic(float s, float e, float t) { return (e - s) * t * t * t + s; }
float Ease::OutCubic(float s, float e, float t) {
  const float u = t - 1;
  return (e - s) * (u * u * u + 1) + s;
}
float Ease::InOutCubic(float s, float e, float t) {
  const float c = e - s, u = 2 * t;
  if (u < 1) return c / 2 * u * u * u + s;
  const float w = u - 2;
  return c / 2 * (w * w * w + 2) + s;
}

float Ease::InQuart(float s, float e, float t) { return (e - s) * t * t * t * t + s; }
float Ease::OutQuart(float s, float e, float t) {
  const float u = t - 1;
  return -(e - s) * (u * u * u * u - 1) + s;
}
float Ease::InOutQuart(float s, float e, float t) {
  const float c = e - s, u = 2 * t;
  if (u < 1) return c / 2 * u * u * u * u + s;
  const float w = u - 2;
  return -c / 2 * (w * w * w * w - 2) + s;
}

float Ease::InQuint(float s, float e, float t) { return (e - s) * t * t * t * t * t + s; }
float Ease::OutQuint(float s, float e, float t) {
  const float u = t - 1;
  return (e - s) * (u * u * u * u * u + 1) + s;
}
float Ease::InOutQuint(float s, float e, float t) {
  const float c = e - s, u = 2 * t;
  if (u < 1) return c / 2 * u * u * u * u * u + s;
  const float w = u - 2;
  return c / 2 * (w * w * w * w * w + 2) + s;
}

float Ease::InSine(float s, float e, float t) {
  const float c = e - s;
  return c - c * std::cos(t * (kPi / 2)) + s;
}
float Ease::OutSine(float s, float e, float t) { return (e - s) * std::sin(t * (kPi / 2)) + s; }
float Ease::InOutSine(float s, float e, float t) { return -(e - s) / 2 * (std::cos(kPi * t) - 1) + s; }

float Ease::InExpo(float s, float e, float t) { return (e - s) * Pow2(10 * (t - 1)) + s; }
float Ease::OutExpo(float s, float e, float t) { return (e - s) * (1 - Pow2(-10 * t)) + s; }
float Ease::InOutExpo(float s, float e, float t) {
  const float c = e - s, u = 2 * t;
  if (u < 1) return c / 2 * Pow2(10 * (u - 1)) + s;
  return c / 2 * (2 - Pow2(-10 * (u - 1))) + s;
}

float Ease::InCirc(float s, float e, float t) { return -(e - s) * (std::sqrt(1 - t * t) - 1) + s; }
float Ease::OutCirc(float s, float e, float t) {
  const float u = t - 1;
  return (e - s) * std::sqrt(1 - u * u) + s;
}
float Ease::InOutCirc(float s, float e, float t) {
  const float c = e - s, u = 2 * t;
  if (u < 1) return -c / 2 * (std::sqrt(1 - u * u) - 1) + s;
  const float w = u - 2;
  return c / 2 * (std::sqrt(1 - w * w) + 1) + s;
}

float Ease::OutBounce(float s, float e, float t) {
  const float c = e - s, k = 7.5625f;
  if (t < 1 / 2.75f) return c * (k * t * t) + s;
  if (t < 2 / 2.75f) {
    const float u = t - 1.5f / 2.75f;
    return c * (k * u * u + 0.75f) + s;
  }
  if (t < 2.5f / 2.75f) {
    const float u = t - 2.25f / 2.75f;
    return c * (k * u * u + 0.9375f) + s;
  }
  const float u = t - 2.625f / 2.75f;
  return c * (k * u * u + 0.984375f) + s;
}
float Ease::InBounce(float s, float e, float t) {
  const float c = e - s;
  return c - OutBounce(0, c, 1 - t) + s;
}
float Ease::InOutBounce(float s, float e, float t) {
  const float c = e - s;
  if (t < 0.5f) return (c - OutBounce(0, c, 1 - 2 * t)) * 0.5f + s;
  return OutBounce(0, c, 2 * t - 1) * 0.5f + c * 0.5f + s;
}

float Ease::InBack(float s, float e, float t) { return (e - s) * t * t * ((kBack + 1) * t - kBack) + s; }
float Ease::OutBack(float s, float e, float t) {
  const float u = t - 1;
  return (e - s) * (u * u * ((kBack + 1) * u + kBack) + 1) + s;
}
float Ease::InOutBack(float s, float e, float t) {
  const float c = e - s, k = kBack * 1.525f, u = 2 * t;
  if (u < 1) return c / 2 * (u * u * ((k + 1) * u - k)) + s;
  const float w = u - 2;
  return c / 2 * (w * w * ((k + 1) * w + k) + 2) + s;
}

float Ease::InElastic(float s, float e, float t) {
  if (t == 0) return s;
  if (t == 1) return e;
  const float c = e - s;
  return -(c * Pow2(10 * (t - 1)) * std::sin((t - 1 - kShift) * (2 * kPi) / kPeriod)) + s;
}
float Ease::OutElastic(float s, float e, float t) {
  if (t == 0) return s;
  if (t == 1) return e;
  const float c = e - s;
  return c * Pow2(-10 * t) * std::sin((t - kShift) * (2 * kPi) / kPeriod) + c + s;
}
float Ease::InOutElastic(float s, float e, float t) {
  if (t == 0) return s;
  const float u = 2 * t;
  if (u == 2) return e;
  const float c = e - s, a = u - 1;
  if (u < 1) return -0.5f * (c * Pow2(10 * a) * std::sin((a - kShift) * (2 * kPi) / kPeriod)) + s;
  return c * Pow2(-10 * a) * std::sin((a - kShift) * (2 * kPi) / kPeriod) * 0.5f + c + s;
}

}  // namespace tvq
