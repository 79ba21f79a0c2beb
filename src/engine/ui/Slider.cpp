/*
 * Converts between a stored value, the anchors of the fill and handle, and pointer or arrow key
 * input. Drags become a fraction of the area's length, then a value, and like arrow steps end in
 * Set, which clamps, redraws and notifies. shownValue_ records what was last drawn, which lets
 * OnFrame notice a value written directly.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Raycaster.h"

namespace engine {

// Writing "value" as a field bypasses SetValue, so it is clamped and shown by OnFrame and
// onValueChanged is not called.
ZEFRA_TYPE(Slider, Selectable) {
  type.Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("direction", &Slider::direction)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::value)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Operation("SetValue", &Slider::SetValue)
      .Operation("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
      .Operation("SetNormalizedValue", &Slider::SetNormalizedValue);
}

using detail::AxisValue;

void Slider::OnCreate() {
  Selectable::OnCreate();
  value = ClampValue(value);
  UpdateVisuals();
}

void Slider::OnFrame() {
  Selectable::OnFrame();
  if (value != shownValue_) {
    value = ClampValue(value);
    UpdateVisuals();
  }
}

// Sorting the limits keeps the clamp valid when minValue is above maxValue. Halves round away from
// zero, so 2.5 becomes 3.
float Slider::ClampValue(float v) const {
  float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
  v = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// Returns early only if the value is both unchanged and already drawn, so a value written directly
// still gets shown. The visuals are updated before the call, so listeners find the slider in its
// new state.
void Slider::Set(float v, bool notify) {
  float next = ClampValue(v);
  if (next == value && shownValue_ == value) return;
  bool changed = next != value;
  value = next;
  UpdateVisuals();
  if (notify && changed) onValueChanged.Invoke(Value(value));
}

void Slider::SetMinValue(float v) {
  minValue = v;
  Set(value, true);
}

void Slider::SetMaxValue(float v) {
  maxValue = v;
  Set(value, true);
}

float Slider::NormalizedValue() const {
  // An empty range has no meaningful fraction, so the handle sits at the start.
  if (Mathf::Approximately(minValue, maxValue)) return 0;
  return Mathf::InverseLerp(minValue, maxValue, value);
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(minValue, maxValue, v)); }

// A value of 3 in 0..10 gives n = 0.3: the fill spans 0..0.3 with the handle at 0.3, or reversed,
// 0.7..1 with the handle at 0.7.
void Slider::UpdateVisuals() {
  shownValue_ = value;
  float n = NormalizedValue();
  int axis = Axis();
  if (RectTransform* fill = fillRect.get()) {
    if (Reversed())
      detail::SetAxisAnchors(*fill, axis, 1 - n, 1);
    else
      detail::SetAxisAnchors(*fill, axis, 0, n);
  }
  if (RectTransform* handle = handleRect.get()) {
    float at = Reversed() ? 1 - n : n;
    detail::SetAxisAnchors(*handle, axis, at, at);
  }
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  Selectable::OnPointerDown(eventData);
  // Clears the grip of an earlier drag. A press beside the handle then centres it on the pointer,
  // while a press on the handle leaves the value alone until it is dragged.
  offset_ = {};
  RectTransform* handle = handleRect.get();
  Vector2 local;
  if (handle && RectangleContainsScreenPoint(*handle, eventData.pressPosition) &&
      ScreenPointToLocalPoint(*handle, eventData.pressPosition, local)) {
    offset_ = local - handle->GetRect().center();  // a press on the handle keeps it where it was taken
  } else {
    UpdateDrag(eventData);
  }
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& eventData) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  UpdateDrag(eventData);
}

// Prefers the handle's parent as the drag area and falls back to the fill's parent. Without a
// rectangle of positive length the drag is ignored, which also avoids dividing by zero.
void Slider::UpdateDrag(const PointerEventData& eventData) {
  RectTransform* area = nullptr;
  if (handleRect && handleRect->Parent()) area = dynamic_cast<RectTransform*>(handleRect->Parent());
  if (!area && fillRect && fillRect->Parent()) area = dynamic_cast<RectTransform*>(fillRect->Parent());
  if (!area) return;
  Rect r = area->GetRect();
  int axis = Axis();
  float size = AxisValue(r.size(), axis);
  if (size <= 0) return;
  Vector2 local;
  // For an area from -100 to 100, a pointer at 60 with the handle gripped 10 past its centre gives
  // (60 - 10 + 100) / 200 = 0.75, or 0.25 when reversed.
  if (!ScreenPointToLocalPoint(*area, eventData.position, local)) return;
  // The handle's offset is in its own space; its scale is that of the area in practice.
  float n = Mathf::Clamp01((AxisValue(local - offset_, axis) - AxisValue(r.min(), axis)) / size);
  SetNormalizedValue(Reversed() ? 1 - n : n);
}

// Moves across the slider's axis go to navigation. Moves along it are used even when the value is
// already at its limit, so they do not shift the selection.
void Slider::OnMove(AxisEventData& eventData) {
  if (!IsActiveAndEnabled() || !IsInteractable()) {
    Selectable::OnMove(eventData);
    return;
  }
  bool horizontal = Axis() == 0;
  bool along = horizontal ? (eventData.moveDir == MoveDirection::Left || eventData.moveDir == MoveDirection::Right)
                          : (eventData.moveDir == MoveDirection::Up || eventData.moveDir == MoveDirection::Down);
  if (!along) {
    Selectable::OnMove(eventData);
    return;
  }
  bool increase = eventData.moveDir == MoveDirection::Right || eventData.moveDir == MoveDirection::Up;
  if (Reversed()) increase = !increase;
  // Without whole numbers a step is a tenth of the range, so 0..1 moves by 0.1 per key event.
  float step = wholeNumbers ? 1 : (maxValue - minValue) * 0.1f;
  SetValue(value + (increase ? step : -step));
  eventData.Use();
}

}  // namespace engine
