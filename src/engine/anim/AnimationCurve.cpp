/*
 * Builds keyed curves from code or scene data and samples them at a time. Load and AddKey keep the
 * keys in strictly increasing time, and Evaluate relies on that order for its binary search and
 * for dividing by the gap between two keys. The constructor and SetKeys store what they are given,
 * so there the caller has to supply the order.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

AnimationCurve AnimationCurve::LinearRamp(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  return AnimationCurve({{timeStart, valueStart, 0, 0}, {timeEnd, valueEnd, 0, 0}}, Interpolation::Linear);
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  return AnimationCurve({{timeStart, valueStart, 0, 0}, {timeEnd, valueEnd, 0, 0}});
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // A curve with one key is answered here or on the next line, so the search below has two keys at
  // least and a time strictly inside them; `next` is then neither begin() nor end().
  if (!(time > keys_.front().time)) return keys_.front().value;  // also NaN
  if (time >= keys_.back().time) return keys_.back().value;
  // The segment [a, b] with a.time <= time < b.time.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float span = b.time - a.time;
  const float s = (time - a.time) / span;
  switch (interpolation_) {
    case Interpolation::Constant:
      return a.value;
    case Interpolation::Linear:
      return a.value + (b.value - a.value) * s;
    case Interpolation::Smooth:
      break;
  }
  // Hermite weights of the two values and two slopes. Slopes are per second while s runs from 0 to
  // 1, hence the factor `span`. With flat tangents from (0, 0) to (1, 1), s = 0.25 gives h01 =
  // 0.15625, a slow start.
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

int AnimationCurve::AddKey(Keyframe key) {
  auto at =
      std::lower_bound(keys_.begin(), keys_.end(), key.time, [](const Keyframe& k, float t) { return k.time < t; });
  // Two keys at one time would make a segment of zero length, so the new key takes the old one's
  // place, tangents included.
  if (at != keys_.end() && at->time == key.time) {
    *at = key;
  } else {
    at = keys_.insert(at, key);
  }
  return static_cast<int>(at - keys_.begin());
}

AnimationCurve AnimationCurve::Load(const DataNode& node) {
  if (node.IsNull()) return {};
  const DataNode* keysNode = &node;
  Interpolation interpolation = Interpolation::Smooth;
  if (node.IsMap()) {
    for (const auto& entry : node.entries)
      if (entry.key != "keys" && entry.key != "interpolation")
        entry.value.Fail("unknown curve key '" + entry.key + "'");
    keysNode = &node.At("keys");
    if (const DataNode* mode = node.Find("interpolation"))
      interpolation = static_cast<Interpolation>(detail::LoadEnum(*mode, EnumNames<Interpolation>::names, 0, 2));
  }
  if (!keysNode->IsSequence()) keysNode->Fail("expected a list of keys, each [time, value] or [time, value, in, out]");
  std::vector<Keyframe> keys;
  std::vector<bool> givenTangents;
  for (const DataNode& item : keysNode->items) {
    const std::vector<float> f = item.AsFloats();
    if (f.size() != 2 && f.size() != 4) item.Fail("a key is [time, value] or [time, value, inTangent, outTangent]");
    for (float v : f)
      if (!std::isfinite(v)) item.Fail("a key's numbers must be finite");
    // Written as a negation of "later"; equal times are refused too, which keeps the slope's
    // divisor below above zero.
    if (!keys.empty() && !(f[0] > keys.back().time)) item.Fail("keys must be in strictly increasing time");
    keys.push_back({f[0], f[1], f.size() == 4 ? f[2] : 0, f.size() == 4 ? f[3] : 0});
    givenTangents.push_back(f.size() == 4);
  }
  // Smooth tangents for keys written without them: the slope between the neighbours, flat at the ends.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (givenTangents[i] || i == 0 || i + 1 == keys.size()) continue;
    // Keys [0, 0], [1, 1], [3, 2] give the middle one a slope of 2 / 3.
    const float slope = (keys[i + 1].value - keys[i - 1].value) / (keys[i + 1].time - keys[i - 1].time);
    keys[i].inTangent = keys[i].outTangent = slope;
  }
  return AnimationCurve(std::move(keys), interpolation);
}

}  // namespace engine
