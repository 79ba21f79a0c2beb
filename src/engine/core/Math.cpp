/*
 * Implements the longer operations of the engine's vector, colour, quaternion and matrix types,
 * all as pure functions of their arguments with no shared state. Rotations travel between three
 * forms: angles or directions become quaternions, and Basis expands a quaternion into matrix
 * elements, from which Euler angles are read back and transforms are built. FromBasis goes the
 * other way, for LookRotation. Degenerate input, such as a zero axis or a singular matrix, gets a
 * fixed result instead of a division by zero, and several callers test for that result.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace engine {

namespace {
float Clamp01f(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// Brings an angle into 0 up to but not including 360: -30 gives 330. The last check is needed
// because a tiny negative remainder plus 360 rounds to exactly 360 in float.
float WrapDegrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

// Rotation matrix element (row r, column c) of a unit quaternion.
struct Basis {
  float r[3][3];
  // The formulas hold only for a unit quaternion, so callers pass Normalized(). Column c is where
  // the rotation sends axis c.
  explicit Basis(const Quaternion& q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r[0][0] = 1 - 2 * (yy + zz);
    r[0][1] = 2 * (xy - wz);
    r[0][2] = 2 * (xz + wy);
    r[1][0] = 2 * (xy + wz);
    r[1][1] = 1 - 2 * (xx + zz);
    r[1][2] = 2 * (yz - wx);
    r[2][0] = 2 * (xz - wy);
    r[2][1] = 2 * (yz + wx);
    r[2][2] = 1 - 2 * (xx + yy);
  }
};

// Quaternion of an orthonormal basis given as columns (right, up, forward).
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
  float m00 = right.x, m10 = right.y, m20 = right.z;
  float m01 = up.x, m11 = up.y, m21 = up.z;
  float m02 = forward.x, m12 = forward.y, m22 = forward.z;
  Quaternion q;
  float trace = m00 + m11 + m22;
  // Each branch divides by four times one quaternion component, so the branch is picked to make
  // that component large. A half turn about y has trace -1 and m11 = 1, so it takes the third
  // branch: s = 4, y = 1, w = 0. Dividing by w there would divide by zero.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q.w = 0.25f * s;
    q.x = (m21 - m12) / s;
    q.y = (m02 - m20) / s;
    q.z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q.w = (m21 - m12) / s;
    q.x = 0.25f * s;
    q.y = (m01 + m10) / s;
    q.z = (m02 + m20) / s;
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q.w = (m02 - m20) / s;
    q.x = (m01 + m10) / s;
    q.y = 0.25f * s;
    q.z = (m12 + m21) / s;
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q.w = (m10 - m01) / s;
    q.x = (m02 + m20) / s;
    q.y = (m12 + m21) / s;
    q.z = 0.25f * s;
  }
  return q.Normalized();
}

// Returns -1 for anything that is not a hex digit, which FromHex turns into a failure.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Vector2 Vector2::Normalized() const {
  float l = Length();
  return l > 1e-5f ? *this / l : Vector2{};
}
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  t = Clamp01f(t);
  return a + (b - a) * t;
}

// A vector no longer than 1e-5 becomes exactly zero, not a unit vector. AngleAxis and LookRotation
// rely on that when they compare the squared length with 0.
Vector3 Vector3::Normalized() const {
  float l = Length();
  return l > 1e-5f ? *this / l : Vector3{};
}
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Clamp01f(t)); }
Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
float Vector3::Angle(Vector3 from, Vector3 to) {
  float denominator = std::sqrt(from.SqrLength() * to.SqrLength());
  if (denominator < 1e-15f) return 0;
  // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN, hence
  // the clamp.
  float c = std::clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(c) * kRadToDeg;
}

Color Color::Lerp(Color a, Color b, float t) {
  t = Clamp01f(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Leaves out untouched on failure, since it is written only after every digit has parsed. Six
// digits leave alpha at 1: "#FF8000" gives 1, 128/255, 0, 1.
bool Color::FromHex(const char* text, Color& out) {
  if (!text || text[0] != '#') return false;
  std::size_t n = 0;
  while (text[1 + n]) ++n;
  if (n != 6 && n != 8) return false;
  float parts[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < n / 2; ++i) {
    int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    parts[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {parts[0], parts[1], parts[2], parts[3]};
  return true;
}

Color32 Color32::From(Color c) {
  // Clamped before the cast so that an overbright 1.2 becomes 255 instead of wrapping round.
  // Rounds to nearest: 0.5 gives 127.5 and so 128.
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01f(v) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Order matters: (a * b) * v equals a * (b * v), so the right-hand rotation acts first.
Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Needs a unit quaternion; the length is not divided out here.
Vector3 Quaternion::operator*(Vector3 v) const {
  // v' = v + 2w(u x v) + 2u x (u x v), u the vector part.
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

// Conjugate divided by the squared length, so it also inverts a quaternion that is not of unit
// length. An all-zero one gives the identity.
Quaternion Quaternion::Inverse() const {
  float n = x * x + y * y + z * z + w * w;
  if (n <= 0) return Identity();
  return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::Normalized() const {
  float n = std::sqrt(x * x + y * y + z * z + w * w);
  if (n < 1e-12f) return Identity();
  return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 a = axis.Normalized();
  if (a.SqrLength() == 0) return Identity();
  // A quaternion holds half the turn: 90 degrees about up gives y = w = sin 45 = 0.7071.
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

// Applied z, then x, then y: R = Ry * Rx * Rz acting on column vectors.
Quaternion Quaternion::Euler(Vector3 degrees) {
  return AngleAxis(degrees.y, Vector3::Up()) * AngleAxis(degrees.x, Vector3::Right()) *
         AngleAxis(degrees.z, Vector3::Forward());
}

Vector3 Quaternion::EulerAngles() const {
  Basis b(Normalized());
  // With R = Ry * Rx * Rz this element is -sin(x). asin yields x only in -90..90, so other angles
  // come back in an equivalent form: Euler(100, 0, 0) reads as about (80, 180, 180), and -30 as
  // 330.
  float sx = std::clamp(-b.r[1][2], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // The y and z terms below all carry a factor cos(x). Within about 0.26 degrees of vertical that
  // factor is too small for atan2 to give a steady split between them.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(b.r[0][2], b.r[2][2]);
    z = std::atan2(b.r[1][0], b.r[1][1]);
  } else {
    // Looking straight up or down: z and y turn about the same axis; put it all in y.
    y = std::atan2(-b.r[2][0], b.r[0][0]);
    z = 0;
  }
  return {WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SqrLength() == 0) return Identity();
  // In this order the product points right: up (0,1,0) with forward (0,0,1) gives (1,0,0). A zero
  // up vector also lands in the fallback below.
  Vector3 r = Vector3::Cross(up, f);
  if (r.SqrLength() < 1e-12f) {
    // Up along forward: any right-angle axis will do.
    r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::Up() : Vector3::Right(), f);
  }
  r = r.Normalized();
  // Up is rebuilt from the other two axes, so the argument is only a hint and need not be
  // perpendicular to forward.
  Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01f(t);
  float d = Dot(a, b);
  // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches 0 and the weights below would lose precision,
  // so blend linearly and renormalize. The inputs are expected to be of unit length.
  if (d > 0.9995f) {
    Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return q.Normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The absolute value treats q and -q as equal, which keeps the result in 0..180. The dot product
  // is the cosine of half the angle, hence the doubling below. Angles under about 0.16 degrees are
  // reported as 0.
  float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRadToDeg;
}

// The product applies o first, then this matrix.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k][row] * o.m[c][k];
      r.m[c][row] = s;
    }
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
  float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
  float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
  float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
  // A point with w = 0 has no finite projection; its undivided coordinates are returned.
  if (w == 0) return {x, y, z};
  return {x / w, y / w, z / w};
}

// Ignores the bottom row, so it matches MultiplyPoint only when that row is 0, 0, 0, 1, as TRS
// builds it. Use MultiplyPoint for projections.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out the translation column, for directions and offsets. Scale still applies, so a unit
// vector may not stay one.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
  Vector4 r;
  float* out[4] = {&r.x, &r.y, &r.z, &r.w};
  for (int row = 0; row < 4; ++row) *out[row] = m[0][row] * v.x + m[1][row] * v.y + m[2][row] * v.z + m[3][row] * v.w;
  return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
  // Cofactor expansion on the flat column-major array.
  float a[16], inv[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) a[c * 4 + r] = m[c][r];
  // The inv entries are cofactors already placed transposed, so dividing them all by the
  // determinant finishes the inverse.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // Expands along the first column, reusing the cofactors found above.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 r;
  // A singular matrix, such as a TRS with one scale of 0, gives all zeros. They must be written
  // out because a default Matrix4x4 is the identity.
  if (det == 0) {
    for (auto& col : r.m)
      for (float& v : col) v = 0;
    return r;
  }
  float invDet = 1.0f / det;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r.m[c][row] = inv[c * 4 + row] * invDet;
  return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  Basis b(rotation.Normalized());
  Matrix4x4 r;
  const float s[3] = {scale.x, scale.y, scale.z};
  for (int c = 0; c < 3; ++c) {
    // Scaling whole columns makes scale act before rotation; translation comes last. With scale 2,
    // no rotation and position (5,0,0), the point (1,0,0) lands at (7,0,0).
    for (int row = 0; row < 3; ++row) r.m[c][row] = b.r[row][c] * s[c];
    r.m[c][3] = 0;
  }
  r.m[3][0] = position.x;
  r.m[3][1] = position.y;
  r.m[3][2] = position.z;
  r.m[3][3] = 1;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
  float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
  Matrix4x4 r;
  r.m[0][0] = f / aspect;
  r.m[1][1] = f;
  r.m[2][2] = (farZ + nearZ) / (farZ - nearZ);
  // Copies view z into w, so MultiplyPoint's divide shrinks things with distance. With near 1 and
  // far 3, m[2][2] is 2 and m[3][2] is -3: z = 1 gives -1/1 = -1 and z = 3 gives 3/3 = 1.
  r.m[2][3] = 1;
  r.m[3][2] = -2.0f * farZ * nearZ / (farZ - nearZ);
  r.m[3][3] = 0;
  return r;
}

// Each axis is scaled and shifted onto -1..1; w stays 1. With left 0 and right 800, x = 0 maps to
// -1 and x = 800 to 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  Matrix4x4 r;
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = 2.0f / (farZ - nearZ);
  r.m[3][0] = -(right + left) / (right - left);
  r.m[3][1] = -(top + bottom) / (top - bottom);
  r.m[3][2] = -(farZ + nearZ) / (farZ - nearZ);
  return r;
}

bool Mathf::Approximately(float a, float b) {
  // The tolerance is relative for large values (0.001 near 1000), with a floor of about 9.5e-7 so
  // that values close to zero can still match.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8);
}
// Runs up to length and back down over a period of twice length: with length 3, t = 4 gives 3 - |4
// - 3| = 2.
float Mathf::PingPong(float t, float length) {
  t = Repeat(t, length * 2);
  return length - std::fabs(t - length);
}
// Lands exactly on target once within maxDelta, so repeated calls settle instead of oscillating.
// From 2 towards 10 by 3 gives 5.
float Mathf::MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The curve is flat at both ends: t = 0.25 becomes 0.1875 - 0.03125 = 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1 - t);
}
// The signed shortest turn: 350 to 10 gives 20, and 10 to 350 gives 340 - 360 = -20. Exactly
// opposite angles give 180.
float Mathf::DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

}  // namespace engine
