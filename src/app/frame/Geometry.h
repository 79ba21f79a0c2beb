/*
 * Gives the app 2D positions and extents in an integer and a float form, all built on the same
 * pattern of two public numbers, accessors, constants, per-number operators and text and hash
 * functions. Integer types turn into their float partners implicitly; the way back is always a
 * named choice between Ceiling, Round and Truncate. A size can act on a point of either form, with
 * width applied to x and height to y. Point and Size convert into each other only by an explicit
 * cast.
 */
#pragma once
// Integer and float 2D points and sizes. Value types: copies are independent, operators return new
// values and never change their operands; only the setters and Offset change a value.
//
// Integer arithmetic wraps on overflow (two's complement), and an integer division by zero gives 0
// in that number instead of failing.
#include <cstddef>
#include <string>

#include "base/Record.h"

namespace Library::Common {

// Point's signatures below name these types before they are defined. A declaration may do that
// with an incomplete type but a function body may not, so Point's mixed operators and conversions
// have their bodies in the .cpp file.
struct PointF;
struct Size;
struct SizeF;

struct Point {
  int m_X = 0;
  int m_Y = 0;
  ZEFRA_RECORD(Point, m_X, m_Y)

  constexpr Point() = default;
  constexpr Point(int x_, int y_) : m_X(x_), m_Y(y_) {}

  int x() const { return m_X; }
  void set_x(int v) { m_X = v; }
  int y() const { return m_Y; }
  void set_y(int v) { m_Y = v; }
  // Both numbers must be 0, so (0,5) is not empty.
  bool IsEmpty() const { return m_X == 0 && m_Y == 0; }

  // Only declared here, because the type is still incomplete inside its own body; the values are
  // defined in the .cpp file.
  static const Point Empty;
  static const Point Zero;
  static const Point One;

  Point operator+(Point o) const;
  Point operator-(Point o) const;
  Point operator*(Point o) const;
  Point operator/(Point o) const;
  Point operator*(int v) const;
  // Truncates towards zero, so {-7,7} / 2 gives {-3,3}, while Truncate rounds -3.5 to -4.
  Point operator/(int v) const;
  Point operator+(Size s) const;
  Point operator-(Size s) const;
  Point operator*(Size s) const;
  Point operator/(Size s) const;
  bool operator==(const Point&) const = default;
  // Explicit, so a Point passed where a Size is expected needs a cast. Size + Point does not
  // compile without one, while Point + Size has its own operator.
  explicit operator Size() const;
  // Implicit, so a Point can be passed wherever a PointF is taken. Coordinates beyond 2^24 may
  // lose their lowest digits.
  operator PointF() const;

  // sqrt(dx² + dy²); the squares are taken wide enough never to overflow.
  static float Distance(Point p1, Point p2);
  static Point Add(Point pt, Size sz);
  static Point Subtract(Point pt, Size sz);
  // Rounds each number up and limits it to the int range; NaN becomes 0.
  static Point Ceiling(PointF value);
  static Point Round(PointF value);     // each number by cMath::Round
  static Point Truncate(PointF value);  // each number rounded towards minus infinity

  void Offset(Point p);
  void Offset(int dx, int dy);

  bool Equals(const Point& other) const { return *this == other; }
  // Catches arguments of any other type and answers false without converting them. A Size with the
  // same two numbers is therefore never equal to a Point here.
  template <class T>
  bool Equals(const T&) const {
    return false;
  }
  std::size_t GetHashCode() const;
  std::string ToString() const;  // "(3,-4)"
};

// Float arithmetic has no wrapping and no zero rule: overflow gives infinity, and dividing by zero
// gives infinity or NaN.
struct PointF {
  float m_fX = 0;
  float m_fY = 0;
  ZEFRA_RECORD(PointF, m_fX, m_fY)

  constexpr PointF() = default;
  constexpr PointF(float x_, float y_) : m_fX(x_), m_fY(y_) {}

  float x() const { return m_fX; }
  void set_x(float v) { m_fX = v; }
  float y() const { return m_fY; }
  void set_y(float v) { m_fY = v; }
  // An exact comparison without tolerance. -0.0 counts as 0, while a tiny remainder such as 1e-20
  // does not.
  bool IsEmpty() const { return m_fX == 0 && m_fY == 0; }

  static const PointF Empty;
  static const PointF Zero;
  static const PointF One;

  PointF operator+(PointF o) const { return {m_fX + o.m_fX, m_fY + o.m_fY}; }
  PointF operator-(PointF o) const { return {m_fX - o.m_fX, m_fY - o.m_fY}; }
  PointF operator*(PointF o) const { return {m_fX * o.m_fX, m_fY * o.m_fY}; }
  PointF operator/(PointF o) const { return {m_fX / o.m_fX, m_fY / o.m_fY}; }
  // The factor is an int, so a float argument loses its fraction before the multiplication. To
  // scale by a half, multiply by PointF{0.5f, 0.5f}.
  PointF operator*(int v) const { return {m_fX * static_cast<float>(v), m_fY * static_cast<float>(v)}; }
  PointF operator/(int v) const { return {m_fX / static_cast<float>(v), m_fY / static_cast<float>(v)}; }
  PointF operator+(Size s) const;
  PointF operator-(Size s) const;
  PointF operator*(Size s) const;
  PointF operator/(Size s) const;
  PointF operator+(SizeF s) const;
  PointF operator-(SizeF s) const;
  PointF operator*(SizeF s) const;
  PointF operator/(SizeF s) const;
  // Compares the numbers exactly, so results of different calculations may differ in the last bit.
  // A point that holds NaN is not equal even to itself.
  bool operator==(const PointF&) const = default;

  static float Distance(PointF p1, PointF p2);
  static PointF Add(PointF pt, Size sz);
  static PointF Subtract(PointF pt, Size sz);
  static PointF Add(PointF pt, SizeF sz);
  static PointF Subtract(PointF pt, SizeF sz);

  bool Equals(const PointF& other) const { return *this == other; }
  // The template is an exact match for a Point and so beats the conversion to PointF:
  // PointF{1,2}.Equals(Point{1,2}) is false, although == converts the Point and gives true.
  template <class T>
  bool Equals(const T&) const {
    return false;
  }
  std::size_t GetHashCode() const;
  std::string ToString() const;  // "(1.5,2)"
};

// Nothing keeps the numbers positive; a subtraction or a setter can leave a negative width or
// height.
struct Size {
  int m_Width = 0;
  int m_Height = 0;
  ZEFRA_RECORD(Size, m_Width, m_Height)

  constexpr Size() = default;
  constexpr Size(int w_, int h_) : m_Width(w_), m_Height(h_) {}

  int w() const { return m_Width; }
  void set_w(int v) { m_Width = v; }
  int h() const { return m_Height; }
  void set_h(int v) { m_Height = v; }
  // The long and the short accessors read and write the same field, so they can be mixed freely.
  int Width() const { return m_Width; }
  void SetWidth(int v) { m_Width = v; }
  int Height() const { return m_Height; }
  void SetHeight(int v) { m_Height = v; }
  // A size with only one zero side, such as {0,5}, covers no area but is not empty by this test.
  bool IsEmpty() const { return m_Width == 0 && m_Height == 0; }

  static const Size Empty;
  static const Size Zero;
  static const Size One;

  Size operator+(Size o) const;
  Size operator-(Size o) const;
  Size operator*(Size o) const;
  Size operator/(Size o) const;
  Size operator*(int v) const;
  Size operator/(int v) const;
  bool operator==(const Size&) const = default;
  // Can have its body here because Point is complete by now; the reverse conversion cannot.
  explicit operator Point() const { return {m_Width, m_Height}; }
  // Implicit, like Point to PointF, which lets a Size be passed to functions that take a SizeF.
  operator SizeF() const;

  static float Distance(Size p1, Size p2);
  static Size Add(Size pt, Size sz) { return pt + sz; }
  static Size Subtract(Size pt, Size sz) { return pt - sz; }
  // Never smaller than the given size, as long as the numbers fit an int: (1.2,3) gives (2,3).
  static Size Ceiling(SizeF value);
  static Size Round(SizeF value);
  static Size Truncate(SizeF value);

  bool Equals(const Size& other) const { return *this == other; }
  // As in Point, another type gives false, even a SizeF with the same numbers.
  template <class T>
  bool Equals(const T&) const {
    return false;
  }
  std::size_t GetHashCode() const;
  std::string ToString() const;
};

struct SizeF {
  float m_fWidth = 0;
  float m_fHeight = 0;
  ZEFRA_RECORD(SizeF, m_fWidth, m_fHeight)

  constexpr SizeF() = default;
  constexpr SizeF(float w_, float h_) : m_fWidth(w_), m_fHeight(h_) {}

  float w() const { return m_fWidth; }
  void set_w(float v) { m_fWidth = v; }
  float h() const { return m_fHeight; }
  void set_h(float v) { m_fHeight = v; }
  float Width() const { return m_fWidth; }
  void SetWidth(float v) { m_fWidth = v; }
  float Height() const { return m_fHeight; }
  void SetHeight(float v) { m_fHeight = v; }
  bool IsEmpty() const { return m_fWidth == 0 && m_fHeight == 0; }

  static const SizeF Empty;
  static const SizeF Zero;
  static const SizeF One;

  SizeF operator+(SizeF o) const { return {m_fWidth + o.m_fWidth, m_fHeight + o.m_fHeight}; }
  SizeF operator-(SizeF o) const { return {m_fWidth - o.m_fWidth, m_fHeight - o.m_fHeight}; }
  SizeF operator*(SizeF o) const { return {m_fWidth * o.m_fWidth, m_fHeight * o.m_fHeight}; }
  SizeF operator/(SizeF o) const { return {m_fWidth / o.m_fWidth, m_fHeight / o.m_fHeight}; }
  SizeF operator*(int v) const { return {m_fWidth * static_cast<float>(v), m_fHeight * static_cast<float>(v)}; }
  // The divisor becomes float first, so {3,5} / 2 keeps the fractions and gives {1.5,2.5}, where
  // Size would give {1,2}.
  SizeF operator/(int v) const { return {m_fWidth / static_cast<float>(v), m_fHeight / static_cast<float>(v)}; }
  SizeF operator+(Size o) const;
  SizeF operator-(Size o) const;
  SizeF operator*(Size o) const;
  SizeF operator/(Size o) const;
  bool operator==(const SizeF&) const = default;

  static float Distance(SizeF p1, SizeF p2);
  // A Size argument picks this overload and a SizeF the one below. Both end in the same float
  // addition, as the Size operator converts first.
  static SizeF Add(SizeF pt, Size sz) { return pt + sz; }
  static SizeF Subtract(SizeF pt, Size sz) { return pt - sz; }
  static SizeF Add(SizeF pt, SizeF sz) { return pt + sz; }
  static SizeF Subtract(SizeF pt, SizeF sz) { return pt - sz; }

  bool Equals(const SizeF& other) const { return *this == other; }
  // A Size argument lands here and gives false, whereas == would convert it and compare the
  // numbers.
  template <class T>
  bool Equals(const T&) const {
    return false;
  }
  std::size_t GetHashCode() const;
  std::string ToString() const;
};

}  // namespace Library::Common
