#pragma once
// A value between minValue and maxValue, shown by a fill rectangle and a handle and set by pressing or
// dragging anywhere along it, or by the arrow keys of its direction.
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

// Shared by the slider and the scroll bar: anchors along one axis.
namespace engine::detail {

inline float AxisValue(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
inline void SetAxisValue(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

// Sets the rectangle's anchors along the axis, keeping the other axis stretched (0..1).
inline void SetAxisAnchors(RectTransform& rect, int axis, float from, float to) {
  Vector2 min{0, 0}, max{1, 1};
  SetAxisValue(min, axis, from);
  SetAxisValue(max, axis, to);
  if (!(rect.AnchorMin() == min)) rect.SetAnchorMin(min);
  if (!(rect.AnchorMax() == max)) rect.SetAnchorMax(max);
}

}  // namespace engine::detail

namespace engine {

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
  ZEFRA_OBJECT(Slider)
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Ref<RectTransform> fillRect;    // stretched from the start to the value
  Ref<RectTransform> handleRect;  // placed at the value; its parent is the area that takes drags
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  // Stored; SetValue clamps, rounds and calls onValueChanged. A value set directly is clamped and
  // shown in the next frame without a call.
  float value = 0;
  CallList onValueChanged;  // called with the new value (float)

  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float NormalizedValue() const;
  void SetNormalizedValue(float v);
  void SetMinValue(float v);
  void SetMaxValue(float v);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnMove(AxisEventData& eventData) override;

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void Set(float v, bool notify);
  float ClampValue(float v) const;
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData);
  int Axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
  bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
  float shownValue_ = -1e30f;
  Vector2 offset_;  // where the handle was taken, relative to its centre
};

template <>
struct EnumNames<Slider::Direction> {
  static constexpr EnumName list[] = {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
