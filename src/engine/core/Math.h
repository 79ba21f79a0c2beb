/*
 * Defines the small value types for positions, colours, rectangles, rotations and transforms,
 * along with scalar helpers. Short operations are inline, many of them constexpr, and the longer
 * ones are in Math.cpp. Everything is held and passed as plain floats or bytes, with no allocation
 * and no shared state. Rotations are kept as quaternions and combined with position and scale into
 * a matrix by TRS; matrices and quaternions alike apply their right-hand operand first.
 */
#pragma once
// Value types of the engine's space. Left-handed, y up, +z forward; angles in degrees.
// Euler rotations are applied z, then x, then y. Screen pixels start at the bottom left.
#include <cmath>
#include <cstdint>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
// The interface speaks degrees while the standard trigonometric functions take radians, so
// conversions happen right at those calls.
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // Does not check for zero; Normalized tests the length before it divides.
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  // Exact comparison of the components, with no tolerance. Computed values that should match may
  // differ in the last bit; Mathf::Approximately compares single floats loosely.
  constexpr bool operator==(const Vector2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  Vector2 Normalized() const;
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  // Multiplies component by component, unlike Dot, which sums the products into one number.
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);  // t clamped to 0..1
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  // z may be left out, which puts a 2D point on the plane z = 0.
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Explicit, so a Vector2 does not silently turn into a Vector3; xy() goes back and drops z.
  constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y) {}
  constexpr Vector2 xy() const { return {x, y}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  constexpr Vector3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vector3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Avoids the square root; enough for comparing distances or testing for zero.
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const;
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of the arguments sets the sign: Right with Up gives Forward, and Up with Right gives
  // the reverse. Parallel or zero vectors give zero.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);  // t clamped to 0..1
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
  static float Angle(Vector3 from, Vector3 to);  // degrees, 0..180
  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4&) const = default;
};

// Colour with components 0..1, not premultiplied.
struct Color {
  // The default is opaque white, which leaves another colour unchanged when multiplied with it.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  // Tints, alpha included. Neither this nor the other operators clamp, so results may leave 0..1
  // until Color32::From brings them back.
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  static Color Lerp(Color a, Color b, float t);  // t clamped to 0..1
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // "#RRGGBB" or "#RRGGBBAA"; false when the text is not one of those.
  static bool FromHex(const char* text, Color& out);
};

// 8-bit colour, as stored in vertex lists.
struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color32&) const = default;
  static Color32 From(Color c);
  // Dividing by 255 maps 255 to exactly 1, and Color32::From restores the same byte.
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// Axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const Rect&) const = default;
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  constexpr Vector2 size() const { return {width, height}; }
  // The minimum edges are inside and the maximum edges outside, so a point on the border shared by
  // two adjoining rectangles belongs to just one of them. A rectangle of zero width or height
  // contains nothing.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  // Rectangles that only touch do not overlap: with x ranges 0..10 and 10..15, the test 10 < 10
  // fails.
  constexpr bool Overlaps(const Rect& o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
  // Does not sort the corners; x1 below x0 gives a negative width, and Contains is then false
  // everywhere.
  static constexpr Rect MinMax(float x0, float y0, float x1, float y1) { return {x0, y0, x1 - x0, y1 - y0}; }
};

struct Quaternion {
  // The default is the identity rotation, not all zeros.
  float x = 0, y = 0, z = 0, w = 1;
  // Compares components, so q and -q count as different although they rotate alike; Angle gives 0
  // for such a pair.
  constexpr bool operator==(const Quaternion&) const = default;
  Quaternion operator*(const Quaternion& o) const;
  Vector3 operator*(Vector3 v) const;  // rotates v
  Quaternion Inverse() const;
  Quaternion Normalized() const;
  Vector3 EulerAngles() const;               // degrees, each 0..360
  static Quaternion Euler(Vector3 degrees);  // z, then x, then y
  static Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);  // t clamped to 0..1
  // For unit quaternions this is the cosine of half the angle between them, with a sign that
  // depends on which of q and -q is held.
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Angle(Quaternion a, Quaternion b);  // degrees
  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
};

// Column-major 4x4 matrix, m[column][row], acting on column vectors.
struct Matrix4x4 {
  // Each inner brace is a column, so the translation sits in m[3][0] to m[3][2]. Perspective and
  // Ortho rely on the identity default for the elements they do not set.
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 MultiplyPoint(Vector3 p) const;  // with perspective divide
  Vector3 MultiplyPoint3x4(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  Vector4 operator*(Vector4 v) const;
  Matrix4x4 Inverse() const;
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  // Left-handed projections mapping view-space +z into depth -1..1.
  static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
  static constexpr Matrix4x4 Identity() { return {}; }
};

struct Mathf {
  // Expects lo <= hi.
  static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float Clamp01(float v) { return Clamp(v, 0, 1); }
  // Clamps t, so the result stays between a and b; LerpUnclamped extrapolates.
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Undoes Lerp by finding t for a value. It works with a above b as well: from 10 to 0, the value
  // 2.5 gives -7.5 / -10 = 0.75. Equal ends return 0 to avoid dividing by zero.
  static float InverseLerp(float a, float b, float v) { return a == b ? 0 : Clamp01((v - a) / (b - a)); }
  static bool Approximately(float a, float b);
  // floor rounds down, so negative input wraps upwards: Repeat(-1, 3) is -1 + 3 = 2. The clamp
  // catches rounding that would leave the range. length must be above zero.
  static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0, length); }
  static float PingPong(float t, float length);
  static float MoveTowards(float current, float target, float maxDelta);
  static float SmoothStep(float from, float to, float t);
  static float DeltaAngle(float current, float target);  // degrees, -180..180
};

}  // namespace engine
