// Math utilities, geometry value types, easing curves and bit/word helpers, as tables with the
// mended cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/frame/Geometry.h"
#include "app/frame/cMath.h"
#include "app/frame/tvqBits.h"
#include "app/frame/tvqEase.h"

using namespace Library::Common;

namespace {

TEST(cMathTest, AnglesAndCurves) {
  // One row per call; what is printed when a row fails, since the loop reports the same line for
  // each of them.
  struct Case {
    const char* what;
    float got, want;
  };
  const float twoPi = cMath::PI_TWO;
  // Angles wrap into one turn: -0.5 becomes about 5.78, and 0.1 minus 6.2 becomes about 0.18, the
  // short way through zero. Lerp gives its amount to the first value, so 0.25 between 4 and 8 is 1
  // + 6 = 7, not 5; callers must pass the share of the start value.
  const Case cases[] = {
      {"normal -0.5", cMath::GetNormalRadian(-0.5f), twoPi - 0.5f},
      {"normal 7", cMath::GetNormalRadian(7), 7 - twoPi},
      {"difference through zero", cMath::GetRadianDifferece(0.1f, 6.2f), 0.1f + twoPi - 6.2f},
      {"angle straight down", cMath::GetAngle({0, 0}, {0, -1}, false), 270},
      {"angle of nothing", cMath::GetAngle({0, 0}, {0, 0}, false), 0},
      {"bezier3 start", cMath::Bezier3(2, 8, 0, 0.5f, 0.3f, false), 2},
      {"bezier3 end, amount clamped", cMath::Bezier3(2, 8, 1.7f, 0.5f, 0.3f, true), 8},
      {"bezier3 flat", cMath::Bezier3(4, 4, 0.4f, 3, 0.5f, false), 4},
      {"bezier4 flat", cMath::Bezier4(4, 4, 0.6f, 3, 0.2f, 0.7f, true, false), 4},
      {"bezier4 end", cMath::Bezier4(1, 5, 1, 2, 0.2f, 0.7f, false, true), 5},
      {"lerp keeps its order", cMath::Lerp(4, 8, 0.25f), 0.25f * 4 + 0.75f * 8},
      {"ldexp is value times 2^exp", cMath::Ldexp(3, 4), 48},
      {"ldexp negative exp", cMath::Ldexp(3, -1), 1.5f},
      {"saturate", cMath::Saturate(1.5f), 1},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-4f) << c.what;

  float ip = 0;
  // The split goes towards zero, so both parts keep the sign: -2.75 is -2 and -0.75.
  EXPECT_NEAR(cMath::Modf(-2.75f, ip), -0.75f, 1e-6f);
  EXPECT_EQ(ip, -2);
  EXPECT_EQ(cMath::Max({3, -5, 9}), 9);
  // An empty list gives 0 instead of failing, so the result alone cannot tell it from a real
  // maximum of 0.
  EXPECT_EQ(cMath::Max({}), 0);
  EXPECT_EQ(cMath::Round(2.5f), 3);
  // Not a number gives 0 and a value too large stops at the int limit; a plain cast would be
  // undefined for both.
  EXPECT_EQ(cMath::Round(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(cMath::Round(1e20f), std::numeric_limits<int>::max());

  cRangeCurve curve;
  // The scale is limited to 1 when it is set, so 1.5 is stored as 1.
  curve.SetScale(1.5f);
  EXPECT_EQ(curve.Scale(), 1);
  curve.SetScale(0.5f);
  EXPECT_FLOAT_EQ(curve.GetValue(2), 0.5f);  // read at 1
}

TEST(cMathTest, QuickSortOrdersByItsDirectionAndReportsThePermutation) {
  // The input stays const in the table, and each run sorts its own copy.
  struct Case {
    std::vector<int> in;
    eOrderType type;
    // permutation[k] is the old index of the value now at k. Sorting {3, 1, 2} upwards takes 1
    // from index 1, 2 from index 2 and 3 from index 0, hence {1, 2, 0}.
    std::vector<int> sorted, permutation;
  };
  const Case cases[] = {
      {{3, 1, 2}, eOrderType::Ascending, {1, 2, 3}, {1, 2, 0}},
      {{3, 1, 2}, eOrderType::Descending, {3, 2, 1}, {0, 2, 1}},
      {{5, 5, 5}, eOrderType::Ascending, {5, 5, 5}, {0, 1, 2}},
      {{}, eOrderType::Descending, {}, {}},
  };
  for (const auto& c : cases) {
    auto n = c.in;
    // One call does both jobs: it sorts n in place and returns where each value came from.
    EXPECT_EQ(cMath::QuickSort(n, c.type), c.permutation);
    EXPECT_EQ(n, c.sorted);
  }
  // Contains -4 and 7 twice, so more than one permutation would be right.
  std::vector<int> big{9, -4, 7, 7, 0, 12, -4, 3, 1, 8};
  auto copy = big;
  auto perm = cMath::QuickSort(big, eOrderType::Ascending);
  EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
  // Checks each entry through the permutation rather than against a fixed list, which leaves the
  // order of equal values open.
  for (std::size_t k = 0; k < big.size(); ++k) EXPECT_EQ(big[k], copy[static_cast<std::size_t>(perm[k])]);
}

TEST(cMathTest, CheckVisualJudgesTheConeAroundTheFacing) {
  float angle = 0;
  // Viewer away from the origin, facing +z: the sign follows the facing, not the position.
  const engine::Vector3 at{5, 0, 5}, forward{0, 0, 1};
  // The target lies 1 to the right and 2 ahead, about 27 degrees off the facing and so inside the
  // 45 degrees that a 90 degree cone allows on each side.
  EXPECT_TRUE(cMath::CheckVisual(at, {6, 0, 7}, forward, 90, angle));
  const float right = angle;
  EXPECT_LT(right, 0);  // +x is the right of a viewer facing +z
  // The mirror image of the first target: the angle has the same size and the opposite sign.
  EXPECT_TRUE(cMath::CheckVisual(at, {4, 0, 7}, forward, 90, angle));
  EXPECT_NEAR(angle, -right, 1e-3f);
  // The cone's full width, brought into 0..180 as by steps of 180; the target is about 72° off.
  struct Cone {
    float visualAngle;
    bool seen;
  };
  // The offset (3, 0, 1) is about 72 degrees off, so half the cone must exceed that. 90 gives 45
  // and misses; -30 becomes 150, whose half of 75 sees it; 540 comes down to 180; -180 and 0 end
  // at 0 and see nothing.
  const Cone cones[] = {{90, false}, {-30, true}, {180, true}, {360, true}, {540, true}, {-180, false}, {0, false}};
  for (const auto& c : cones)
    EXPECT_EQ(cMath::CheckVisual(at, {8, 0, 6}, forward, c.visualAngle, angle), c.seen) << c.visualAngle;
  // A target at the viewer's own position has no direction, so it is not seen and the angle is set
  // back to 0.
  EXPECT_FALSE(cMath::CheckVisual(at, at, forward, 90, angle));
  EXPECT_EQ(angle, 0);
}

TEST(GeometryTest, ArithmeticConversionsAndText) {
  EXPECT_EQ(Point(2, 3) + Size(10, 20), Point(12, 23));
  EXPECT_EQ(PointF(0.5f, 0.5f) * SizeF(2, 4), PointF(1, 2));
  EXPECT_EQ(Size::Add({1, 2}, {3, 4}), Size(4, 6));
  // Integer division drops the fraction towards zero: -7 / 2 is -3, not -4.
  EXPECT_EQ(Point(5, -7) / 2, Point(2, -3));
  // A zero divisor gives 0 for that coordinate instead of trapping.
  EXPECT_EQ(Point(7, 7) / Point(2, 0), Point(3, 0));
  // The smallest int has no positive counterpart, so dividing it by -1 overflows in plain C++;
  // here it wraps to itself. The sum below wraps past the largest int in the same way.
  EXPECT_EQ(Point(std::numeric_limits<int>::min(), 1) / -1, Point(std::numeric_limits<int>::min(), -1));
  EXPECT_EQ(Point(std::numeric_limits<int>::max(), 0) + Point(1, 0), Point(std::numeric_limits<int>::min(), 0));
  EXPECT_TRUE(Point(1, 2) == Point(1, 2));
  // Equal numbers are not enough: a Point never equals a Size.
  EXPECT_FALSE(Point(1, 2).Equals(Size(1, 2)));
  // Despite its name, Truncate goes down rather than towards zero: -0.5 becomes -1 and -1.5
  // becomes -2.
  EXPECT_EQ(Point::Truncate({-0.5f, 0.5f}), Point(-1, 0));
  EXPECT_EQ(Point::Truncate({-1.5f, 2.5f}), Point(-2, 2));
  EXPECT_EQ(Point::Ceiling({-0.5f, 0.5f}), Point(0, 1));
  EXPECT_TRUE(Size(0, 0).IsEmpty());
  // Empty means that both sides are zero; one zero side does not count.
  EXPECT_FALSE(Size(0, 1).IsEmpty());
  EXPECT_EQ(Point(3, -4).ToString(), "(3,-4)");
  EXPECT_EQ(PointF(1.5f, 2).ToString(), "(1.5,2)");
  // The hash is the two coordinates combined by exclusive or, 6 here, so (5,3) shares it with
  // (3,5).
  EXPECT_EQ(Point(3, 5).GetHashCode(), static_cast<std::size_t>(3 ^ 5));
  // Far-apart points: the squares do not overflow.
  EXPECT_NEAR(Point::Distance({-2000000000, 0}, {2000000000, 0}), 4e9f, 1e3f);
  EXPECT_FLOAT_EQ(Point::Distance({0, 0}, {3, 4}), 5);
  // The change to PointF is implicit, so integer points can be passed where fractional ones are
  // wanted.
  PointF f = Point(2, 3);
  EXPECT_EQ(f, PointF(2, 3));
}

TEST(EaseTest, EndpointsOfEveryCurve) {
  using F = float (*)(float, float, float);
  struct Curve {
    const char* name;
    F f;
    float at0, at1;  // as fractions of the change from start
  };
  // The exponential curves begin at 2 to the power -10, which is 1/1024, and are not corrected to
  // start or end exactly; the in-out form halves that gap.
  const float e = 1.0f / 1024;
  const Curve curves[] = {
      {"Linear", tvq::Ease::Linear, 0, 1},         {"Spring", tvq::Ease::Spring, 0, 1},
      {"InQuad", tvq::Ease::InQuad, 0, 1},         {"OutQuad", tvq::Ease::OutQuad, 0, 1},
      {"InOutQuad", tvq::Ease::InOutQuad, 0, 1},   {"InCubic", tvq::Ease::InCubic, 0, 1},
      {"OutCubic", tvq::Ease::OutCubic, 0, 1},     {"InOutCubic", tvq::Ease::InOutCubic, 0, 1},
      {"InQuart", tvq::Ease::InQuart, 0, 1},       {"OutQuart", tvq::Ease::OutQuart, 0, 1},
      {"InOutQuart", tvq::Ease::InOutQuart, 0, 1}, {"InQuint", tvq::Ease::InQuint, 0, 1},
      {"OutQuint", tvq::Ease::OutQuint, 0, 1},     {"InOutQuint", tvq::Ease::InOutQuint, 0, 1},
      {"InSine", tvq::Ease::InSine, 0, 1},         {"OutSine", tvq::Ease::OutSine, 0, 1},
      {"InOutSine", tvq::Ease::InOutSine, 0, 1},   {"InExpo", tvq::Ease::InExpo, e, 1},
      {"OutExpo", tvq::Ease::OutExpo, 0, 1 - e},   {"InOutExpo", tvq::Ease::InOutExpo, e / 2, 1 - e / 2},
      {"InCirc", tvq::Ease::InCirc, 0, 1},         {"OutCirc", tvq::Ease::OutCirc, 0, 1},
      {"InOutCirc", tvq::Ease::InOutCirc, 0, 1},   {"OutBounce", tvq::Ease::OutBounce, 0, 1},
      {"InBounce", tvq::Ease::InBounce, 0, 1},     {"InOutBounce", tvq::Ease::InOutBounce, 0, 1},
      {"InBack", tvq::Ease::InBack, 0, 1},         {"OutBack", tvq::Ease::OutBack, 0, 1},
      {"InOutBack", tvq::Ease::InOutBack, 0, 1},   {"InElastic", tvq::Ease::InElastic, 0, 1},
      {"OutElastic", tvq::Ease::OutElastic, 0, 1}, {"InOutElastic", tvq::Ease::InOutElastic, 0, 1},
  };
  for (const auto& c : curves) {
    // The second argument is the end value, not the change: from 10 to 30 the change is 20. InExpo
    // therefore starts near 10.0195, well outside the tolerance around 10.
    EXPECT_NEAR(c.f(10, 30, 0), 10 + 20 * c.at0, 1e-4f) << c.name;
    EXPECT_NEAR(c.f(10, 30, 1), 10 + 20 * c.at1, 1e-4f) << c.name;
  }
  // The first arc of the bounce meets the second at 1/2.75, where the formula reaches the end value.
  EXPECT_NEAR(tvq::Ease::OutBounce(0, 1, 1 / 2.75f), 1, 1e-5f);
  // Halfway through the first arc, which is quadratic, the value is 0.5 squared.
  EXPECT_NEAR(tvq::Ease::OutBounce(0, 1, 0.5f / 2.75f), 0.25f, 1e-5f);
  // The elastic in-out uses the period 0.3 on the doubled progress.
  const float a = 2 * 0.3f - 1;
  // Progress 0.3 gives a = -0.4, still in the first half. The power is 1/16 and the sine 0.5, so
  // the expected value is about -0.0156, a dip below the start.
  EXPECT_NEAR(tvq::Ease::InOutElastic(0, 1, 0.3f),
              -0.5f * std::exp2(10 * a) * std::sin((a - 0.075f) * 2 * 3.14159265f / 0.3f), 1e-5f);
  // Progress beyond 1 is held at 1, so the value stops at the end.
  EXPECT_EQ(tvq::Ease::Linear(0, 10, 2), 10);
}

TEST(BitsTest, BitOperationsAndWords) {
  EXPECT_EQ(tvq::BIT::NTZ(1), 0);
  EXPECT_EQ(tvq::BIT::NTZ(1ULL << 63), 63);
  // With no bit set the count is the full width of 64.
  EXPECT_EQ(tvq::BIT::NTZ(0), 64);
  EXPECT_EQ(tvq::BIT::NTZ(0b101000), 3);
  EXPECT_EQ(tvq::BIT::POPCNT(0xFFFFFFFFu), 32);
  EXPECT_EQ(tvq::BIT::POPCNT(0x80000001u), 2);
  // 33 modulo 32 is bit 1, whose value is 2.
  EXPECT_EQ(tvq::BITIDX::On(0, 33), 2);  // modulo 32
  EXPECT_TRUE(tvq::BITIDX::IsOn(std::uint32_t{0x80000000u}, 31));

  std::vector<std::uint8_t> bytes(2);
  // Bit 9 is bit 1 of the second byte, which makes that byte 2.
  tvq::BITIDX::On(bytes, 9);
  tvq::BITIDX::On(bytes, 99);  // beyond: nothing
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 2}));
  // A bit beyond the vector reads as off, in line with the write to it that had no effect.
  EXPECT_FALSE(tvq::BITIDX::IsOn(bytes, 99));
  EXPECT_TRUE(tvq::BITIDX::IsOff(bytes, 99));

  // Storage comes in 32-bit words, rounded up: 32 bits need one word and 33 need two. A size of 0
  // still gets one word.
  EXPECT_EQ(tvq::BITSET(32).vs.size(), 1u);
  EXPECT_EQ(tvq::BITSET(33).vs.size(), 2u);
  EXPECT_EQ(tvq::BITSET(0).vs.size(), 1u);
  tvq::BITSET set(40);
  // Bit 35 falls in the second word at place 3, hence the value 8 there.
  set.On(35);
  EXPECT_TRUE(set.IsOn(35));
  EXPECT_EQ(set.vs[1], 8u);
  // 40 bits take two words, which hold indexes 0 to 63, so 64 is the first one past the storage.
  // Unlike the byte vector above, the set throws.
  EXPECT_THROW(set.On(64), std::out_of_range);
  set.Clear();
  EXPECT_TRUE(set.IsOff(35));

  // Signed results are cast to unsigned 64 bits so that one table can compare all rows by their
  // bit pattern.
  struct Word {
    const char* what;
    std::uint64_t got, want;
  };
  // Packs one 32-bit and two 16-bit parts, highest first.
  const std::uint64_t s422 = tvq::U64::S422(1, 2, 3);
  // A negative low part behaves differently by type. S64.VAL adds it, so (1, -1) borrows from the
  // high part and leaves 2^32 - 1. U32.VAL and U16.VAL spread its sign over the high part, so (1,
  // -1) is all ones and the 1 is lost. The unsigned overload keeps both halves intact.
  const Word words[] = {
      {"S422", s422, (1ULL << 32) + (2ULL << 16) + 3},
      {"G422 1", tvq::U64::G422(s422, 1), 2},
      {"G422 other", tvq::U64::G422(s422, 3), 0},
      {"g422 sign-extends", static_cast<std::uint64_t>(tvq::U64::g422(tvq::U64::S422(0, -2, 0), 1)),
       static_cast<std::uint64_t>(-2)},
      {"S64.VAL borrows", static_cast<std::uint64_t>(tvq::S64::VAL(1, -1)), (1ULL << 32) - 1},
      {"S64.h", static_cast<std::uint64_t>(tvq::S64::h(-1)), static_cast<std::uint64_t>(-1)},
      {"S64.H", tvq::S64::H(-1), 0xFFFFFFFFu},
      {"U32.VAL sign-extends a negative low", tvq::U32::VAL(std::int16_t{1}, std::int16_t{-1}), 0xFFFFFFFFu},
      {"U32.VAL positive low", tvq::U32::VAL(std::int16_t{-2}, std::int16_t{0x7FFF}), 0xFFFE7FFFu},
      {"U32.VAL unsigned", tvq::U32::VAL(std::uint16_t{0xABCD}, std::uint16_t{0x1234}), 0xABCD1234u},
      {"U16.VAL sign-extends a negative low", tvq::U16::VAL(std::int16_t{0x12}, std::int16_t{-2}), 0xFFFFFFFEu},
      {"U16.H", tvq::U16::H(0xABCD), 0xAB},
  };
  for (const auto& w : words) EXPECT_EQ(w.got, w.want) << w.what;
}

}  // namespace
