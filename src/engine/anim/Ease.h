#pragma once
// Ease curves of the value-animation package. Each maps a start value, an end value and a progress t
// (0 at the start, 1 at the end) to a value; every curve gives exactly `start` at t = 0 and `end` at
// t = 1, except Punch, which swings towards `end` and settles back at `start`. Outside 0..1 the
// polynomial curves extrapolate; Linear and Spring clamp t.
#include <span>

#include "engine/core/Reflect.h"

namespace engine {

// The kinds by number, as scene data and the tween components store them.
enum class EaseType : int {
  InQuad = 0,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  Linear = 21,
  Spring,
  InBounce,
  OutBounce,
  InOutBounce,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  Punch = 32,
};
inline constexpr int kEaseTypeCount = 33;

// What happens when a tween reaches its end: stop, start again, or run back.
enum class LoopType : int { None = 0, Loop = 1, PingPong = 2 };

struct Ease {
  // The curve of a kind; a number outside 0..32 falls back to Linear.
  static float Evaluate(EaseType type, float start, float end, float t);
  static float Evaluate(int type, float start, float end, float t) {
    return Evaluate(static_cast<EaseType>(type), start, end, t);
  }

  static float Linear(float start, float end, float t);
  static float Spring(float start, float end, float t);
  static float InQuad(float start, float end, float t);
  static float OutQuad(float start, float end, float t);
  static float InOutQuad(float start, float end, float t);
  static float InCubic(float start, float end, float t);
  static float OutCubic(float start, float end, float t);
  static float InOutCubic(float start, float end, float t);
  static float InQuart(float start, float end, float t);
  static float OutQuart(float start, float end, float t);
  static float InOutQuart(float start, float end, float t);
  static float InQuint(float start, float end, float t);
  static float OutQuint(float start, float end, float t);
  static float InOutQuint(float start, float end, float t);
  static float InSine(float start, float end, float t);
  static float OutSine(float start, float end, float t);
  static float InOutSine(float start, float end, float t);
  static float InExpo(float start, float end, float t);
  static float OutExpo(float start, float end, float t);
  static float InOutExpo(float start, float end, float t);
  static float InCirc(float start, float end, float t);
  static float OutCirc(float start, float end, float t);
  static float InOutCirc(float start, float end, float t);
  static float InBounce(float start, float end, float t);
  static float OutBounce(float start, float end, float t);
  static float InOutBounce(float start, float end, float t);
  static float InBack(float start, float end, float t);
  static float OutBack(float start, float end, float t);
  static float InOutBack(float start, float end, float t);
  static float InElastic(float start, float end, float t);
  static float OutElastic(float start, float end, float t);
  static float InOutElastic(float start, float end, float t);
  static float Punch(float start, float end, float t);
};

namespace detail {
inline constexpr EnumName kEaseTypeNames[] = {
    {"InQuad", 0},      {"OutQuad", 1},       {"InOutQuad", 2},  {"InCubic", 3},  {"OutCubic", 4},   {"InOutCubic", 5},
    {"InQuart", 6},     {"OutQuart", 7},      {"InOutQuart", 8}, {"InQuint", 9},  {"OutQuint", 10},  {"InOutQuint", 11},
    {"InSine", 12},     {"OutSine", 13},      {"InOutSine", 14}, {"InExpo", 15},  {"OutExpo", 16},   {"InOutExpo", 17},
    {"InCirc", 18},     {"OutCirc", 19},      {"InOutCirc", 20}, {"Linear", 21},  {"Spring", 22},    {"InBounce", 23},
    {"OutBounce", 24},  {"InOutBounce", 25},  {"InBack", 26},    {"OutBack", 27}, {"InOutBack", 28}, {"InElastic", 29},
    {"OutElastic", 30}, {"InOutElastic", 31}, {"Punch", 32},
};
inline constexpr EnumName kLoopTypeNames[] = {{"None", 0}, {"Loop", 1}, {"PingPong", 2}};
}  // namespace detail

template <>
struct EnumNames<EaseType> {
  static constexpr std::span<const EnumName> names{detail::kEaseTypeNames};
};
template <>
struct EnumNames<LoopType> {
  static constexpr std::span<const EnumName> names{detail::kLoopTypeNames};
};

}  // namespace engine
