/*
 * Implements the helpers as calculations on their arguments, with results returned or written
 * through reference parameters. Angle differences build on GetNormalRadian, and curve amounts pass
 * through Saturate first. QuickSort pairs the values with an index list and hands both to QSort,
 * which takes a splitting value from Pivot, lets Partition divide the range and repeats on both
 * sides. The state kept between calls is the two function objects behind Pivot and Partition.
 */
#include "app/frame/cMath.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace Library::Common {

float cMath::GetNormalRadian(float radian) {
  if (radian >= 0 && radian < PI_TWO) return radian;
  // Removes the whole turns towards zero, so a negative input leaves a negative rest: -1 stays -1
  // here and becomes about 5.283 below.
  float r = radian - std::trunc(radian / PI_TWO) * PI_TWO;
  if (r < 0) r += PI_TWO;
  return r;
}

float cMath::GetRadianDifferece(float radian1, float radian2) {
  const float d = GetNormalRadian(radian1) - GetNormalRadian(radian2);
  const float pi = PI_TWO / 2;
  const float ad = std::fabs(d);
  // More than half a turn apart, the short way round runs in the opposite direction, hence the
  // minus. For 0.1 and 6.2, d is -6.1 and m about -0.183, so the result is +0.183.
  const float m = ad <= pi ? ad : -(PI_TWO - ad);
  return d < 0 ? -m : m;
}

void cMath::MultiplyVector3(engine::Vector3& left, const engine::Matrix4x4& right) {
  // The copy is needed because left.x is overwritten before the y and z rows read it.
  const engine::Vector3 v = left;
  // m[column][row]: row r is (m[0][r], m[1][r], m[2][r]).
  left.x = right.m[0][0] * v.x + right.m[1][0] * v.y + right.m[2][0] * v.z;
  left.y = right.m[0][1] * v.x + right.m[1][1] * v.y + right.m[2][1] * v.z;
  left.z = right.m[0][2] * v.x + right.m[1][2] * v.y + right.m[2][2] * v.z;
}

namespace {
// The engine's approximate vector equality: closer than 1e-5.
bool Near(engine::Vector3 a, engine::Vector3 b) { return (a - b).SqrLength() < 1e-10f; }
engine::Vector3 SafeNormalized(engine::Vector3 v) {
  const float len = v.Length();
  return len > 1e-5f ? v / len : engine::Vector3{};
}
}  // namespace

// Weights the original vectors, not the unit ones, by sines of the angle between them. From
// (1,0,0) to (0,1,0) at t = 0.5 both weights are 0.707. t is not clamped.
engine::Vector3 cMath::SlerpVector3(engine::Vector3 start, engine::Vector3 end, float t) {
  if (Near(start, end)) return start;
  const engine::Vector3 s = SafeNormalized(start), e = SafeNormalized(end);
  // Equal directions give theta = 0, and the division by sin(theta) below would fail.
  if (Near(s, e)) return start;
  float dot = engine::Vector3::Dot(s, e);
  // Rounding can push the dot product of unit vectors slightly past 1, where acos gives NaN.
  dot = dot < -1 ? -1 : (dot > 1 ? 1 : dot);
  const float theta = std::acos(dot);
  return (start * std::sin((1 - t) * theta) + end * std::sin(t * theta)) / std::sin(theta);
}

float cMath::GetAngle(engine::Vector2 at, engine::Vector2 target, bool bRadian) {
  const engine::Vector2 d = target - at;
  const float len = d.Length();
  if (len == 0) return 0;
  float c = d.x / len;
  c = c < -1 ? -1 : (c > 1 ? 1 : c);
  float a = std::acos(c) * 57.29578f;
  // acos only covers 0 to 180, so the lower half-plane is mirrored: straight down gives 90, then
  // 270.
  if (d.y < 0) a = 360 - a;
  return bRadian ? a * 0.017453292f : a;
}

// Finds the point on the ellipse with half-axes a and b whose outward normal points along vec,
// which is generally not where the ray along vec crosses it. vec (1,1) with half-axes (2,1) gives
// about (1.789, 0.447). denom must not be zero.
engine::Vector2 cMath::GetEllipsePoint(engine::Vector2 vec, engine::Vector2 ellipse) {
  const double a = ellipse.x, b = ellipse.y;
  const double xa = vec.x * a, yb = vec.y * b;
  const double denom = std::sqrt(xa * xa + yb * yb);
  return {static_cast<float>(vec.x * a * a / denom), static_cast<float>(vec.y * b * b / denom)};
}

engine::Vector3 cMath::GetTangent(engine::Vector3 normal, engine::Vector3 binormal) {
  return engine::Vector3::Cross(normal, binormal).Normalized();
}

std::vector<int> cMath::QuickSort(std::vector<int>& num, eOrderType type) {
  std::vector<int> no(num.size());
  // Starts as 0, 1, 2 and so on, then follows every swap: {30, 10, 20} ascending returns {1, 2,
  // 0}. Equal values may change their relative order.
  std::iota(no.begin(), no.end(), 0);
  if (!num.empty()) QSort(num, no, 0, static_cast<int>(num.size()) - 1, type);
  return no;
}

namespace {
const cMath::delPivot& Pivot() {
  static const cMath::delPivot pivot = [](const std::vector<int>& n, int i, int j) {
    // Picks the larger of n[i] and the first value that differs from it. At least one element is
    // then below the pivot and one is not, so neither side of the split is empty and QSort always
    // makes progress.
    for (int k = i + 1; k <= j; ++k)
      if (n[k] != n[i]) return n[i] < n[k] ? k : i;
    return -1;  // all equal
  };
  return pivot;
}

// Larger values gather on the left for Descending and smaller ones for Ascending; returns the split.
const cMath::delPartition& Partition() {
  static const cMath::delPartition partition = [](std::vector<int>& n, std::vector<int>& no, int i, int j, int x,
                                                  eOrderType type) {
    int l = i, r = j;
    while (r >= l) {
      if (type == eOrderType::Ascending) {
        while (l <= j && n[l] < x) ++l;
        while (r >= i && n[r] >= x) --r;
      } else {
        while (l <= j && n[l] >= x) ++l;
        while (r >= i && n[r] < x) --r;
      }
      // Once the cursors have crossed, both sides are complete and a further swap would undo the
      // split.
      if (r < l) break;
      std::swap(n[l], n[r]);
      std::swap(no[l], no[r]);
      ++l;
      --r;
    }
    // Index of the first element of the right part; the left part ends just before it.
    return l;
  };
  return partition;
}
}  // namespace

void cMath::QSort(std::vector<int>& n, std::vector<int>& no, int i, int j, eOrderType type) {
  const int size = static_cast<int>(n.size());
  // A bad range or a short index list leaves both arrays untouched, without an error.
  if (i < 0 || j >= size || static_cast<int>(no.size()) < size) return;
  while (i < j) {
    const int pivot = Pivot()(n, i, j);
    if (pivot < 0) return;
    const int p = Partition()(n, no, i, j, n[pivot], type);
    QSort(n, no, i, p - 1, type);
    // The right part is handled by the loop rather than a second recursive call.
    i = p;
  }
}

// Quadratic Bezier whose middle control starts on the straight line at offset and is pushed down
// when accelerate is set, up otherwise. From 0 to 10 with offset 0.5, coefficient 1 and amount
// 0.5, the control is 0 or 10 and the result 2.5 or 7.5.
float cMath::Bezier3(float start, float end, float amount, float coefficient, float offset, bool accelerate) {
  amount = Saturate(amount);
  offset = Saturate(offset);
  const float d = end - start;
  const float base = start + d * offset;
  const float p =
      accelerate ? base - offset * std::fabs(d) * coefficient : base + (1 - offset) * std::fabs(d) * coefficient;
  const float inv = 1 - amount;
  return start * inv * inv + 2 * p * amount * inv + end * amount * amount;
}

float cMath::Bezier4(float start, float end, float amount, float coefficient, float offset1, float offset2,
                     bool accelerate1, bool accelerate2) {
  amount = Saturate(amount);
  offset1 = Saturate(offset1);
  offset2 = Saturate(offset2);
  const float d = end - start;
  // Half the gap between the two controls, scaled: from 0 to 10 with offsets 0.25 and 0.75 and
  // coefficient 1, h is 2.5. p1 is then 0 or 5, and p2 is 5 or 10.
  const float h = d * (offset2 - offset1) * 0.5f * coefficient;
  const float b1 = start + d * offset1, b2 = start + d * offset2;
  const float p1 = accelerate1 ? b1 - d * offset1 * coefficient : b1 + h;
  const float p2 = accelerate2 ? b2 - h : b2 + d * (1 - offset2) * coefficient;
  const float inv = 1 - amount;
  return start * inv * inv * inv + 3 * p1 * amount * inv * inv + 3 * p2 * amount * amount * inv +
         end * amount * amount * amount;
}

bool cMath::CheckVisual(engine::Vector3 at, engine::Vector3 target, engine::Vector3 forward, float visualAngle,
                        float& angle) {
  // Into [0, 180] as by adding 180 while negative and subtracting 180 while above 180 (without a loop
  // on huge values): a positive multiple of 180 stays 180, a negative one becomes 0.
  if (!std::isfinite(visualAngle)) visualAngle = 0;
  // The sign must be read before fmod, which turns both 360 and -360 into zero.
  const bool positive = visualAngle > 0;
  visualAngle = std::fmod(visualAngle, 180.0f);
  if (visualAngle < 0) visualAngle += 180;
  if (positive && visualAngle == 0) visualAngle = 180;
  angle = 0;
  engine::Vector3 d = target - at;
  // Height is ignored, so a target directly above or below the viewer counts as not visible, with
  // angle 0.
  d.y = 0;
  if (d.Length() == 0) return false;
  d = d.Normalized();
  angle = engine::Vector3::Angle(forward, d);
  // The side is judged against the facing, not the viewer's position: a target on the facing's right
  // (+x when facing +z) is negative.
  if (engine::Vector3::Cross(forward, d).y > 0) angle = -angle;
  // The cone is split evenly: 90 degrees allows 45 to either side, limits included.
  return std::fabs(angle) <= visualAngle * 0.5f;
}

std::int64_t cMath::Max(const std::vector<std::int64_t>& values) {
  if (values.empty()) return 0;
  // Starting from an element rather than 0 keeps the result right when all values are negative.
  std::int64_t m = values[0];
  for (auto v : values) m = v > m ? v : m;
  return m;
}

float cMath::Saturate(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

// exp may be fractional: 3 with exp 0.5 gives about 4.243.
float cMath::Ldexp(float value, float exp) { return value * std::exp2(exp); }

float cMath::Modf(float value, float& ip) { return std::modf(value, &ip); }

bool cMath::Any(const engine::Matrix4x4& m) {
  for (auto& col : m.m)
    for (float v : col)
      if (v != 0) return true;
  return false;
}
bool cMath::All(const engine::Matrix4x4& m) {
  for (auto& col : m.m)
    for (float v : col)
      if (v == 0) return false;
  return true;
}

int cMath::Round(float value) {
  if (std::isnan(value)) return 0;
  // Compared as double because the largest int has no exact float form, and converting an
  // out-of-range value to int is undefined.
  const double r = std::round(static_cast<double>(value));
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

void cMath::Sincos(float value, float& s, float& c) {
  s = std::sin(value);
  c = std::cos(value);
}

float cRangeCurve::GetValue(float t) const {
  if (m_Curve.Empty()) return 0;
  return m_Curve.Evaluate(cMath::Saturate(t)) * m_Scale;
}

}  // namespace Library::Common
