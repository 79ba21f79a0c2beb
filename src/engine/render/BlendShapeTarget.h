#pragma once
// Named blend-shape weights (0..100), as animation clips drive them; the skinned mesh renderer has them.
#include <string_view>

namespace engine {

// A component whose mesh has blend shapes, animated by name. Weights are 0..100.
class BlendShapeTarget {
 public:
  virtual ~BlendShapeTarget() = default;
  // The shape's index, or -1 when the mesh has none of that name.
  virtual int BlendShapeIndex(std::string_view name) const = 0;
  virtual float BlendShapeWeight(int index) const = 0;
  virtual void SetBlendShapeWeight(int index, float weight) = 0;
};

}  // namespace engine
