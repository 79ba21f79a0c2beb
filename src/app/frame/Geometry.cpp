/*
 * Implements the arithmetic, rounding, distance, hash and text functions of the four point and
 * size types. Integer operators go through the W helpers, which compute in 64 bits and keep the
 * low 32, so no operator meets signed overflow or a zero divisor. Float operators use plain float
 * arithmetic, and mixed ones first turn a Size into a SizeF. The way back from float to integer
 * goes through ToInt or cMath::Round.
 */
#include "app/frame/Geometry.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "app/frame/cMath.h"
#include "base/NumberFormat.h"

namespace Library::Common {
namespace {

// Two's-complement wrapping, as the value types promise; signed overflow would be undefined.
int Wrap(std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))); }
// The 64-bit sum is exact, so only Wrap loses bits: INT_MAX + 1 becomes INT_MIN.
int AddW(int a, int b) { return Wrap(static_cast<std::int64_t>(a) + b); }
int SubW(int a, int b) { return Wrap(static_cast<std::int64_t>(a) - b); }
// The product of two 32-bit numbers fits in 64 bits. For example, 65536 * 65536 is 2^32, whose low
// 32 bits are 0.
int MulW(int a, int b) { return Wrap(static_cast<std::int64_t>(a) * b); }
// Truncating division; a zero divisor gives 0, and INT_MIN / -1 wraps to INT_MIN.
int DivW(int a, int b) { return b == 0 ? 0 : Wrap(static_cast<std::int64_t>(a) / b); }

// The differences are taken in double, which holds each of them exactly, even INT_MAX - INT_MIN.
// From (1,2) to (4,6) they are -3 and -4, which gives 5.
float IntDistance(int x1, int y1, int x2, int y2) {
  const double dx = static_cast<double>(x1) - x2, dy = static_cast<double>(y1) - y2;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Float to int without undefined behaviour: NaN gives 0, out-of-range values saturate.
int ToInt(double v) {
  // NaN fails both range comparisons below and would reach the cast, where its result is
  // undefined.
  if (std::isnan(v)) return 0;
  // Both int limits are exact in double, so the comparison is not blurred by rounding. A value of
  // 2147483648.0 is caught here and gives INT_MAX.
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

std::string Pair(const std::string& a, const std::string& b) { return "(" + a + "," + b + ")"; }
std::string Num(float v) { return base::FormatShortest(v); }

}  // namespace

// Empty and Zero hold the same value in each type. The constexpr constructors let these constants
// be set before any run-time initialisation, so static initialisers in other files can use them.
const Point Point::Empty{0, 0};
const Point Point::Zero{0, 0};
const Point Point::One{1, 1};
const PointF PointF::Empty{0, 0};
const PointF PointF::Zero{0, 0};
const PointF PointF::One{1, 1};
const Size Size::Empty{0, 0};
const Size Size::Zero{0, 0};
const Size Size::One{1, 1};
const SizeF SizeF::Empty{0, 0};
const SizeF SizeF::Zero{0, 0};
const SizeF SizeF::One{1, 1};

// ---- Point ----
Point Point::operator+(Point o) const { return {AddW(m_X, o.m_X), AddW(m_Y, o.m_Y)}; }
Point Point::operator-(Point o) const { return {SubW(m_X, o.m_X), SubW(m_Y, o.m_Y)}; }
Point Point::operator*(Point o) const { return {MulW(m_X, o.m_X), MulW(m_Y, o.m_Y)}; }
// Each number is divided on its own, so one zero divisor does not affect the other number: {7,5} /
// {2,0} gives {3,0}.
Point Point::operator/(Point o) const { return {DivW(m_X, o.m_X), DivW(m_Y, o.m_Y)}; }
Point Point::operator*(int v) const { return {MulW(m_X, v), MulW(m_Y, v)}; }
Point Point::operator/(int v) const { return {DivW(m_X, v), DivW(m_Y, v)}; }
// In the mixed operators the width always pairs with x and the height with y.
Point Point::operator+(Size s) const { return {AddW(m_X, s.m_Width), AddW(m_Y, s.m_Height)}; }
Point Point::operator-(Size s) const { return {SubW(m_X, s.m_Width), SubW(m_Y, s.m_Height)}; }
Point Point::operator*(Size s) const { return {MulW(m_X, s.m_Width), MulW(m_Y, s.m_Height)}; }
Point Point::operator/(Size s) const { return {DivW(m_X, s.m_Width), DivW(m_Y, s.m_Height)}; }
Point::operator Size() const { return {m_X, m_Y}; }
// Float holds every integer only up to 2^24, so larger coordinates may be rounded: 16777217
// becomes 16777216.
Point::operator PointF() const { return {static_cast<float>(m_X), static_cast<float>(m_Y)}; }
float Point::Distance(Point p1, Point p2) { return IntDistance(p1.m_X, p1.m_Y, p2.m_X, p2.m_Y); }
Point Point::Add(Point pt, Size sz) { return pt + sz; }
Point Point::Subtract(Point pt, Size sz) { return pt - sz; }
// Rounds towards plus infinity, so (1.2,-1.2) gives (2,-1). ToInt saturates what does not fit an
// int.
Point Point::Ceiling(PointF v) { return {ToInt(std::ceil(v.m_fX)), ToInt(std::ceil(v.m_fY))}; }
// ToInt is not used here; ties and out-of-range values follow cMath::Round.
Point Point::Round(PointF v) { return {cMath::Round(v.m_fX), cMath::Round(v.m_fY)}; }
// Uses floor and not a plain cast, so negatives move away from zero: (1.7,-1.5) gives (1,-2),
// where a cast would give (1,-1).
Point Point::Truncate(PointF v) { return {ToInt(std::floor(v.m_fX)), ToInt(std::floor(v.m_fY))}; }
void Point::Offset(Point p) { *this = *this + p; }
void Point::Offset(int dx, int dy) { *this = *this + Point{dx, dy}; }
// The step through unsigned keeps a negative XOR from being sign-extended into a 64-bit size_t.
// Swapped coordinates share a hash, as {3,5} and {5,3} both give 6, and every point with equal
// coordinates gives 0.
std::size_t Point::GetHashCode() const { return static_cast<std::size_t>(static_cast<unsigned>(m_X ^ m_Y)); }
std::string Point::ToString() const { return Pair(std::to_string(m_X), std::to_string(m_Y)); }

// ---- PointF ----
PointF PointF::operator+(Size s) const { return *this + SizeF(s); }
PointF PointF::operator-(Size s) const { return *this - SizeF(s); }
PointF PointF::operator*(Size s) const { return *this * SizeF(s); }
// The size becomes float before the division, so a zero width or height gives infinity or NaN
// here, not the 0 of the integer operators.
PointF PointF::operator/(Size s) const { return *this / SizeF(s); }
PointF PointF::operator+(SizeF s) const { return {m_fX + s.m_fWidth, m_fY + s.m_fHeight}; }
PointF PointF::operator-(SizeF s) const { return {m_fX - s.m_fWidth, m_fY - s.m_fHeight}; }
PointF PointF::operator*(SizeF s) const { return {m_fX * s.m_fWidth, m_fY * s.m_fHeight}; }
PointF PointF::operator/(SizeF s) const { return {m_fX / s.m_fWidth, m_fY / s.m_fHeight}; }
float PointF::Distance(PointF p1, PointF p2) {
  // Unlike the integer version this works in float throughout, so a difference of 1e20 already
  // squares to infinity.
  const float dx = p1.m_fX - p2.m_fX, dy = p1.m_fY - p2.m_fY;
  return std::sqrt(dx * dx + dy * dy);
}
PointF PointF::Add(PointF pt, Size sz) { return pt + sz; }
PointF PointF::Subtract(PointF pt, Size sz) { return pt - sz; }
PointF PointF::Add(PointF pt, SizeF sz) { return pt + sz; }
PointF PointF::Subtract(PointF pt, SizeF sz) { return pt - sz; }
// std::hash gives 0.0 and -0.0 the same value, which matches operator==, where they are equal too.
std::size_t PointF::GetHashCode() const { return std::hash<float>{}(m_fX) ^ std::hash<float>{}(m_fY); }
std::string PointF::ToString() const { return Pair(Num(m_fX), Num(m_fY)); }

// ---- Size ----
Size Size::operator+(Size o) const { return {AddW(m_Width, o.m_Width), AddW(m_Height, o.m_Height)}; }
Size Size::operator-(Size o) const { return {SubW(m_Width, o.m_Width), SubW(m_Height, o.m_Height)}; }
Size Size::operator*(Size o) const { return {MulW(m_Width, o.m_Width), MulW(m_Height, o.m_Height)}; }
Size Size::operator/(Size o) const { return {DivW(m_Width, o.m_Width), DivW(m_Height, o.m_Height)}; }
Size Size::operator*(int v) const { return {MulW(m_Width, v), MulW(m_Height, v)}; }
// A zero divisor gives {0,0}.
Size Size::operator/(int v) const { return {DivW(m_Width, v), DivW(m_Height, v)}; }
Size::operator SizeF() const { return {static_cast<float>(m_Width), static_cast<float>(m_Height)}; }
// Treats width and height as coordinates: {3,0} and {0,4} are 5 apart.
float Size::Distance(Size p1, Size p2) { return IntDistance(p1.m_Width, p1.m_Height, p2.m_Width, p2.m_Height); }
Size Size::Ceiling(SizeF v) { return {ToInt(std::ceil(v.m_fWidth)), ToInt(std::ceil(v.m_fHeight))}; }
Size Size::Round(SizeF v) { return {cMath::Round(v.m_fWidth), cMath::Round(v.m_fHeight)}; }
// Floor again, as in Point::Truncate: (2.9,-0.1) gives (2,-1).
Size Size::Truncate(SizeF v) { return {ToInt(std::floor(v.m_fWidth)), ToInt(std::floor(v.m_fHeight))}; }
std::size_t Size::GetHashCode() const { return static_cast<std::size_t>(static_cast<unsigned>(m_Width ^ m_Height)); }
std::string Size::ToString() const { return Pair(std::to_string(m_Width), std::to_string(m_Height)); }

// ---- SizeF ----
SizeF SizeF::operator+(Size o) const { return *this + SizeF(o); }
SizeF SizeF::operator-(Size o) const { return *this - SizeF(o); }
SizeF SizeF::operator*(Size o) const { return *this * SizeF(o); }
// After the conversion this is a float division, so the zero rule of Size does not apply.
SizeF SizeF::operator/(Size o) const { return *this / SizeF(o); }
float SizeF::Distance(SizeF p1, SizeF p2) {
  const float dx = p1.m_fWidth - p2.m_fWidth, dy = p1.m_fHeight - p2.m_fHeight;
  return std::sqrt(dx * dx + dy * dy);
}
// The order of the two numbers does not count, so a size and its swapped form collide; equality
// still tells them apart.
std::size_t SizeF::GetHashCode() const { return std::hash<float>{}(m_fWidth) ^ std::hash<float>{}(m_fHeight); }
std::string SizeF::ToString() const { return Pair(Num(m_fWidth), Num(m_fHeight)); }

}  // namespace Library::Common
