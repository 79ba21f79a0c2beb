/*
 * Maps a value and a handle size, both 0 to 1, to the handle's anchors on its track, and maps
 * pointer and navigation input back to a value. Input goes through SetValue, which snaps, redraws
 * and notifies only on a real change; SetValueWithoutNotify lets an owner mirror its state without
 * being called back. A press off the handle starts paging, which OnFrame continues until release
 * or until a drag takes over.
 */
#include "engine/ui/Scrollbar.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Raycaster.h"

namespace engine {

ZEFRA_TYPE(Scrollbar, Selectable) {
  type.Field("handleRect", &Scrollbar::handleRect)
      .Field("direction", &Scrollbar::direction)
      .Field("value", &Scrollbar::value)
      .Field("size", &Scrollbar::size)
      .Field("numberOfSteps", &Scrollbar::numberOfSteps)
      .Field("onValueChanged", &Scrollbar::onValueChanged)
      .Operation("SetValue", &Scrollbar::SetValue)
      .Operation("SetValueWithoutNotify", &Scrollbar::SetValueWithoutNotify)
      .Operation("SetSize", &Scrollbar::SetSize);
}

using detail::AxisValue;

void Scrollbar::OnCreate() {
  Selectable::OnCreate();
  value = Snap(value);
  size = Mathf::Clamp01(size);
  UpdateVisuals();
}

void Scrollbar::OnFrame() {
  Selectable::OnFrame();
  // The fields can be written directly, past the setters; comparing with what was last shown
  // catches that. Such a write is redrawn but does not call onValueChanged.
  if (value != shownValue_ || size != shownSize_) {
    value = Snap(value);
    size = Mathf::Clamp01(size);
    UpdateVisuals();
  }
  if (pagingHeld_ && !dragging_ && IsInteractable()) {
    // Follow the finger while it is held on the track.
    if (auto* es = EventSystem::Current())
      if (const PointerEventData* p = es->Pointer(pagingFinger_)) pagingPoint_ = p->position;
    RectTransform* handle = handleRect.get();
    Vector2 local;
    // Paging pauses once the handle lies under the pointer, but pagingHeld_ stays set, so it
    // resumes if the held pointer moves off.
    if (!handle || RectangleContainsScreenPoint(*handle, pagingPoint_) ||
        !ScreenPointToLocalPoint(*handle, pagingPoint_, local))
      return;
    float towards = AxisValue(local, Axis()) < AxisValue(handle->GetRect().center(), Axis()) ? -1.0f : 1.0f;
    if (Reversed()) towards = -towards;
    // Each call moves by one handle length: value 0.5 with size 0.2 goes to 0.7. A handle of size
    // 0 would never advance, hence the fallback.
    float step = size > 0 ? size : 0.1f;
    SetValue(value + towards * step);
  }
}

float Scrollbar::Snap(float v) const {
  v = Mathf::Clamp01(v);
  // Five steps leave the values 0, 0.25, 0.5, 0.75 and 1, so 0.3 becomes round(1.2) / 4 = 0.25.
  // With 0 or 1 steps the value is continuous, which also avoids dividing by zero.
  if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
  return v;
}

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::Set(float v, bool notify) {
  float next = Snap(v);
  // Compared after snapping, so dragging within one step does not notify. The value is stored
  // before the call, so listeners read the new one.
  bool changed = next != value;
  value = next;
  if (changed || shownValue_ != value) UpdateVisuals();
  if (notify && changed) onValueChanged.Invoke(Value(value));
}

void Scrollbar::SetSize(float s) {
  size = Mathf::Clamp01(s);
  UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
  shownValue_ = value;
  shownSize_ = size;
  RectTransform* handle = handleRect.get();
  if (!handle) return;
  // The handle starts at the value's share of the free travel: value 0.5 and size 0.2 give anchors
  // 0.4 to 0.6. A reversed bar measures from the far end, so value 1 puts the start at 0.
  float movement = value * (1 - size);
  float from = Reversed() ? 1 - movement - size : movement;
  detail::SetAxisAnchors(*handle, Axis(), from, from + size);
}

RectTransform* Scrollbar::Track() const {
  return handleRect && handleRect->Parent() ? dynamic_cast<RectTransform*>(handleRect->Parent()) : nullptr;
}

void Scrollbar::OnPointerDown(PointerEventData& eventData) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  Selectable::OnPointerDown(eventData);
  RectTransform* handle = handleRect.get();
  Vector2 local;
  offset_ = {};
  if (handle && RectangleContainsScreenPoint(*handle, eventData.position) &&
      ScreenPointToLocalPoint(*handle, eventData.position, local)) {
    // Remembers where the handle was gripped, relative to its centre, so that a drag does not make
    // it jump.
    offset_ = local - handle->GetRect().center();
    pagingHeld_ = false;
  } else {
    pagingHeld_ = true;
    pagingPoint_ = eventData.position;
    pagingFinger_ = eventData.pointerId;
    OnFrame();  // the first page at once
  }
}

void Scrollbar::OnPointerUp(PointerEventData& eventData) {
  pagingHeld_ = false;
  Selectable::OnPointerUp(eventData);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Scrollbar::OnBeginDrag(PointerEventData& eventData) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  dragging_ = true;
  pagingHeld_ = false;
  RectTransform* handle = handleRect.get();
  Vector2 local;
  offset_ = {};
  // Uses the press position, because the pointer may have moved since and the grip belongs where
  // the press was.
  if (handle && RectangleContainsScreenPoint(*handle, eventData.pressPosition) &&
      ScreenPointToLocalPoint(*handle, eventData.pressPosition, local))
    offset_ = local - handle->GetRect().center();
}

void Scrollbar::OnDrag(PointerEventData& eventData) {
  if (!dragging_ || !IsActiveAndEnabled() || !IsInteractable()) return;
  DragTo(eventData.position);
}

void Scrollbar::OnEndDrag(PointerEventData&) { dragging_ = false; }

void Scrollbar::DragTo(Vector2 screenPoint) {
  RectTransform* track = Track();
  if (!track) return;
  Vector2 local;
  if (!ScreenPointToLocalPoint(*track, screenPoint, local)) return;
  Rect r = track->GetRect();
  int axis = Axis();
  float trackSize = AxisValue(r.size(), axis);
  float free = trackSize * (1 - size);
  // A handle that fills the track has nowhere to go, and the division below needs a positive
  // length.
  if (free <= 0) return;
  // Where the handle's start would be, measured along the track.
  float handleStart = AxisValue(local - offset_, axis) - AxisValue(r.min(), axis) - trackSize * size * 0.5f;
  // On a track from -100 to 100 with size 0.2, a handle centre at 0 gives a start of 100 - 20 =
  // 80; of 160 free that is 0.5.
  float v = Mathf::Clamp01(handleStart / free);
  SetValue(Reversed() ? 1 - v : v);
}

void Scrollbar::OnMove(AxisEventData& eventData) {
  bool horizontal = Axis() == 0;
  bool along = horizontal ? (eventData.moveDir == MoveDirection::Left || eventData.moveDir == MoveDirection::Right)
                          : (eventData.moveDir == MoveDirection::Up || eventData.moveDir == MoveDirection::Down);
  // A move across the bar, or one on a disabled bar, is left to the base class.
  if (!IsActiveAndEnabled() || !IsInteractable() || !along) {
    Selectable::OnMove(eventData);
    return;
  }
  bool increase = eventData.moveDir == MoveDirection::Right || eventData.moveDir == MoveDirection::Up;
  if (Reversed()) increase = !increase;
  // A stepped bar moves by exactly one step, 0.25 with five steps; a smaller move could be snapped
  // back to the old value.
  float step = numberOfSteps > 1 ? 1.0f / (numberOfSteps - 1) : 0.1f;
  SetValue(value + (increase ? step : -step));
  eventData.Use();
}

}  // namespace engine
