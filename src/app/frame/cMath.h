#pragma once
// Numeric helpers: angles (radians unless named degrees), vectors, curves, an index-tracking sort and
// shading-style functions. Stateless.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Math.h"

namespace Library::Common {

enum class eOrderType { Ascending = 0, Descending = 1 };

class cMath {
 public:
  cMath() = default;

  static constexpr float PI_HALF = 1.5707964f;
  static constexpr float PI_TWO = 6.2831855f;

  // The quicksort's two steps, created on first use of QSort and kept for the process.
  using delPivot = std::function<int(const std::vector<int>& n, int i, int j)>;
  using delPartition =
      std::function<int(std::vector<int>& n, std::vector<int>& no, int i, int j, int x, eOrderType type)>;

  // Brought into [0, 2π).
  static float GetNormalRadian(float radian);
  // radian1 - radian2 of the normalised angles, wrapped into [-π, π].
  static float GetRadianDifferece(float radian1, float radian2);
  // left = upper-left 3x3 of `right` times left.
  static void MultiplyVector3(engine::Vector3& left, const engine::Matrix4x4& right);
  static engine::Vector3 SlerpVector3(engine::Vector3 start, engine::Vector3 end, float t);
  // Direction of target - at in the x-y plane, counter-clockwise from +x: degrees in [0, 360), or
  // radians when bRadian.
  static float GetAngle(engine::Vector2 at, engine::Vector2 target, bool bRadian);
  static engine::Vector2 GetEllipsePoint(engine::Vector2 vec, engine::Vector2 ellipse);
  static engine::Vector3 GetTangent(engine::Vector3 normal, engine::Vector3 binormal);

  // Sorts in place (ascending for Ascending, descending for Descending) and returns the permutation:
  // position k holds the index, before sorting, of the element now at k.
  static std::vector<int> QuickSort(std::vector<int>& num, eOrderType type);
  // Sorts n[i..j], applying the same swaps to `no`.
  static void QSort(std::vector<int>& n, std::vector<int>& no, int i, int j, eOrderType type);

  static float Bezier3(float start, float end, float amount, float coefficient, float offset, bool accelerate);
  static float Bezier4(float start, float end, float amount, float coefficient, float offset1, float offset2,
                       bool accelerate1, bool accelerate2);
  // Whether target lies within the horizontal view cone of `visualAngle` degrees around `forward`.
  // `angle` receives the signed angle in degrees: negative when the target is on the facing's right.
  static bool CheckVisual(engine::Vector3 at, engine::Vector3 target, engine::Vector3 forward, float visualAngle,
                          float& angle);

  // Largest element; 0 for an empty array.
  static std::int64_t Max(const std::vector<std::int64_t>& values);
  static float Saturate(float value);
  static bool Step(float a, float b) { return a >= b; }
  // value × 2^exp.
  static float Ldexp(float value, float exp);
  // The fractional part (sign of the value); ip receives the value truncated towards zero.
  static float Modf(float value, float& ip);

  static bool Any(engine::Vector2 v) { return v.x != 0 || v.y != 0; }
  static bool Any(engine::Vector3 v) { return v.x != 0 || v.y != 0 || v.z != 0; }
  static bool Any(engine::Vector4 v) { return v.x != 0 || v.y != 0 || v.z != 0 || v.w != 0; }
  static bool Any(const engine::Matrix4x4& m);
  static bool Any(int v) { return v != 0; }
  static bool Any(float v) { return v != 0; }
  static bool Any(bool v) { return v; }
  static bool All(engine::Vector2 v) { return v.x != 0 && v.y != 0; }
  static bool All(engine::Vector3 v) { return v.x != 0 && v.y != 0 && v.z != 0; }
  static bool All(engine::Vector4 v) { return v.x != 0 && v.y != 0 && v.z != 0 && v.w != 0; }
  static bool All(const engine::Matrix4x4& m);
  static bool All(int v) { return v != 0; }
  static bool All(float v) { return v != 0; }
  static bool All(bool v) { return v; }

  // Nearest int, halves away from zero; NaN gives 0 and values beyond int saturate.
  static int Round(float value);
  static void Sincos(float value, float& s, float& c);
  static float Radians(float value) { return value * 0.017453292f; }
  static float Degrees(float value) { return value * 57.29578f; }
  // value1 × t + value2 × (1 - t): t = 1 gives value1.
  static float Lerp(float value1, float value2, float t) { return value1 * t + value2 * (1 - t); }
  static engine::Vector2 Lerp(engine::Vector2 a, engine::Vector2 b, float t) { return a * t + b * (1 - t); }
  static engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t) { return a * t + b * (1 - t); }
  static engine::Vector4 Lerp(engine::Vector4 a, engine::Vector4 b, float t) {
    return {a.x * t + b.x * (1 - t), a.y * t + b.y * (1 - t), a.z * t + b.z * (1 - t), a.w * t + b.w * (1 - t)};
  }
};

struct VEC3 {
  static constexpr engine::Vector3 New(float val) { return {val, val, val}; }
};

// A curve over 0..1 with a scale in 0..1 (set through Scale()); scene data fills both.
class cRangeCurve {
 public:
  cRangeCurve() = default;
  // Stores both as given; the scale is not clamped here.
  cRangeCurve(float scale, engine::AnimationCurve curve) : m_Scale(scale), m_Curve(std::move(curve)) {}

  float Scale() const { return m_Scale; }
  void SetScale(float value) { m_Scale = value < 0 ? 0 : (value > 1 ? 1 : value); }
  const engine::AnimationCurve& Curve() const { return m_Curve; }
  void SetCurve(engine::AnimationCurve curve) { m_Curve = std::move(curve); }

  // The curve at t clamped to 0..1, times the scale; 0 without a curve.
  float GetValue(float t) const;

  float m_Scale = 1;
  engine::AnimationCurve m_Curve = engine::AnimationCurve::Linear01();  // (0, 0) to (1, 1)
  ZEFRA_RECORD(cRangeCurve, m_Scale, m_Curve)
};

}  // namespace Library::Common
