#pragma once
// A keyed curve of one float over time: the value type of animation clips and of the tween
// components' progress mapping. Between two keys the value follows a cubic Hermite segment through
// the keys' values with the first key's out-tangent and the second key's in-tangent (slopes in value
// per second); before the first key and after the last the curve holds their values. A curve
// without keys is "no curve": Evaluate gives 0 and Empty() is true.
//
// Scene and clip data (FieldTraits below):
//   curve: [[0, 0], [1, 1]]                      # [time, value]: smooth tangents from the neighbours
//   curve: [[0, 0, 0, 1], [1, 1, 1, 0]]          # [time, value, inTangent, outTangent]
//   curve: {interpolation: linear, keys: [[0, 0], [0.5, 1]]}   # smooth (default), linear or constant
//   curve: null                                  # no curve
// Keys must be in strictly increasing time.
#include <span>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  // How a segment is drawn; the tangents only count for Smooth.
  enum class Interpolation { Smooth, Linear, Constant };

  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys, Interpolation interpolation = Interpolation::Smooth)
      : keys_(std::move(keys)), interpolation_(interpolation) {}

  // A straight line from (0, 0) to (1, 1) with tangents 1: the tweens' default mapping.
  static AnimationCurve Linear01() { return AnimationCurve({{0, 0, 0, 1}, {1, 1, 1, 0}}); }
  // Straight segments between (timeStart, valueStart) and (timeEnd, valueEnd).
  static AnimationCurve LinearRamp(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Slow at both ends (tangents 0).
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float value) { return AnimationCurve({{0, value, 0, 0}}, Interpolation::Constant); }

  float Evaluate(float time) const;

  bool Empty() const { return keys_.empty(); }
  std::span<const Keyframe> Keys() const { return keys_; }
  int Length() const { return static_cast<int>(keys_.size()); }
  // Inserts a key in time order (replacing one at the same time); returns its index.
  int AddKey(Keyframe key);
  void SetKeys(std::vector<Keyframe> keys) { keys_ = std::move(keys); }
  Interpolation interpolation() const { return interpolation_; }
  void SetInterpolation(Interpolation i) { interpolation_ = i; }
  // Time of the last key; 0 without keys.
  float EndTime() const { return keys_.empty() ? 0 : keys_.back().time; }

  bool operator==(const AnimationCurve&) const = default;

  // Reads the forms above; a DataError names the node's file and line.
  static AnimationCurve Load(const DataNode& node);

 private:
  std::vector<Keyframe> keys_;
  Interpolation interpolation_ = Interpolation::Smooth;
};

template <>
struct FieldTraits<AnimationCurve> {
  static void Load(AnimationCurve& field, const DataNode& node, LoadContext&) { field = AnimationCurve::Load(node); }
  static void Copy(AnimationCurve& target, const AnimationCurve& source, CopyContext&) { target = source; }
};

template <>
struct EnumNames<AnimationCurve::Interpolation> {
  static constexpr EnumName list[] = {{"smooth", 0}, {"linear", 1}, {"constant", 2}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
