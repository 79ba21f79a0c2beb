// Ease curves: every kind at the start, the middle and the end, against hand-worked values.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Ease.h"

namespace engine {
namespace {

struct Row {
  EaseType type;
  float atHalf;  // for a change from 0 to 1
};

// Middle values worked by hand from each curve's formula.
const Row kRows[] = {
    {EaseType::InQuad, 0.25f},
    {EaseType::OutQuad, 0.75f},
    {EaseType::InOutQuad, 0.5f},
    {EaseType::InCubic, 0.125f},
    {EaseType::OutCubic, 0.875f},
    {EaseType::InOutCubic, 0.5f},
    {EaseType::InQuart, 0.0625f},
    {EaseType::OutQuart, 0.9375f},
    {EaseType::InOutQuart, 0.5f},
    {EaseType::InQuint, 0.03125f},
    {EaseType::OutQuint, 0.96875f},
    {EaseType::InOutQuint, 0.5f},
    {EaseType::InSine, 1 - std::cos(kPi / 4)},
    {EaseType::OutSine, std::sin(kPi / 4)},
    {EaseType::InOutSine, 0.5f},
    {EaseType::InExpo, 1.0f / 32},
    {EaseType::OutExpo, 1 - 1.0f / 32},
    {EaseType::InOutExpo, 0.5f},
    {EaseType::InCirc, 1 - std::sqrt(0.75f)},
    {EaseType::OutCirc, std::sqrt(0.75f)},
    {EaseType::InOutCirc, 0.5f},
    {EaseType::Linear, 0.5f},
    // 0.5 + sin(0.5 pi (0.2 + 2.5/8)) * 0.5^2.2, times 1.6
    {EaseType::Spring, (0.5f + std::sin(0.5f * kPi * (0.2f + 2.5f / 8)) * std::pow(0.5f, 2.2f)) * 1.6f},
    {EaseType::InBounce, 1 - 0.765625f},
    {EaseType::OutBounce, 0.765625f},
    {EaseType::InOutBounce, 0.5f},
    {EaseType::InBack, 0.25f * (2.70158f * 0.5f - 1.70158f)},
    {EaseType::OutBack, 1 + 0.25f * (2.70158f * -0.5f + 1.70158f)},
    {EaseType::InOutBack, 0.5f},
    // elastic out at 0.5: 2^-5 sin((0.5 - 0.075) 2 pi / 0.3) + 1
    {EaseType::InElastic, -std::exp2(-5.0f) * std::sin((0.425f) * 2 * kPi / 0.3f)},
    {EaseType::OutElastic, std::exp2(-5.0f) * std::sin((0.425f) * 2 * kPi / 0.3f) + 1},
    {EaseType::InOutElastic, 0.5f},
    {EaseType::Punch, std::sin(3 * kPi) * 0.25f},
};

TEST(Ease, EveryKindAtStartMiddleAndEnd) {
  static_assert(std::size(kRows) == kEaseTypeCount);
  for (int i = 0; i < kEaseTypeCount; ++i) {
    const Row& row = kRows[i];
    ASSERT_EQ(static_cast<int>(row.type), i) << "table out of order";
    SCOPED_TRACE(EnumNames<EaseType>::names[i].name);
    // A change from 2 to 6 exercises the offset and the scale.
    EXPECT_NEAR(Ease::Evaluate(row.type, 2, 6, 0), 2, 1e-5f);
    EXPECT_NEAR(Ease::Evaluate(row.type, 2, 6, 0.5f), 2 + 4 * row.atHalf, 1e-4f);
    EXPECT_NEAR(Ease::Evaluate(row.type, 2, 6, 1), row.type == EaseType::Punch ? 2 : 6, 1e-5f);
  }
}

TEST(Ease, OutOfRangeKindsAndProgress) {
  EXPECT_FLOAT_EQ(Ease::Evaluate(99, 0, 10, 0.3f), 3);  // unknown kind: linear
  EXPECT_FLOAT_EQ(Ease::Evaluate(-1, 0, 10, 0.3f), 3);
  EXPECT_FLOAT_EQ(Ease::Linear(0, 10, 1.5f), 10);  // linear and spring clamp
  EXPECT_FLOAT_EQ(Ease::Spring(0, 10, -1), 0);
  EXPECT_FLOAT_EQ(Ease::InQuad(0, 10, 2), 40);  // the others extrapolate
  // The direct calls are the table's curves.
  EXPECT_FLOAT_EQ(Ease::OutElastic(1, 3, 0.3f), Ease::Evaluate(EaseType::OutElastic, 1, 3, 0.3f));
  EXPECT_FLOAT_EQ(Ease::OutCubic(1, 3, 0.3f), Ease::Evaluate(EaseType::OutCubic, 1, 3, 0.3f));
  EXPECT_FLOAT_EQ(Ease::OutCirc(1, 3, 0.3f), Ease::Evaluate(EaseType::OutCirc, 1, 3, 0.3f));
}

}  // namespace
}  // namespace engine
