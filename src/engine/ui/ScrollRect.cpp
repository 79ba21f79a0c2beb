/*
 * Scrolls content by changing its anchored position, from drags, wheel input, scroll bars or code.
 * UpdateBounds measures view and content in the view's local space into two cached bounds, and
 * CalculateOffset turns these into the correction that brings the content back over the view. Drag
 * and scroll handlers move the content at once; OnLateFrame then applies elastic pull-back and
 * coasting, measures the drag speed, refreshes the bars and reports changes. The cached bounds
 * must be refreshed before CalculateOffset is used, as it does not measure anything itself.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Raycaster.h"

namespace engine {

ZEFRA_TYPE(ScrollRect, Behaviour) {
  type.Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("movementType", &ScrollRect::movementType)
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
      .Field("verticalScrollbar", &ScrollRect::verticalScrollbar)
      .Field("horizontalScrollbarVisibility", &ScrollRect::horizontalScrollbarVisibility)
      .Field("verticalScrollbarVisibility", &ScrollRect::verticalScrollbarVisibility)
      .Field("horizontalScrollbarSpacing", &ScrollRect::horizontalScrollbarSpacing)
      .Field("verticalScrollbarSpacing", &ScrollRect::verticalScrollbarSpacing)
      .Field("onValueChanged", &ScrollRect::onValueChanged)
      .Operation("SetHorizontalNormalizedPosition", &ScrollRect::SetHorizontalNormalizedPosition)
      .Operation("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition)
      .Operation("SetNormalizedPosition", &ScrollRect::SetNormalizedPosition)
      .Operation("StopMovement", &ScrollRect::StopMovement);
}

namespace {

using detail::AxisValue;
using detail::SetAxisValue;

// The operation names registered above, indexed by axis. WireScrollbars puts them into a bar's
// call list as text, so a rename has to be made in both places.
constexpr const char* kAxisOperation[2] = {"SetHorizontalNormalizedPosition", "SetVerticalNormalizedPosition"};

// How far content follows a finger that pulls it past the edge: less and less, never more than the view.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // The result approaches viewSize but does not reach it. A pull of 100 in a view of 200 gives 1 -
  // 1 / 1.275, about 0.216, so the content follows by about 43; the sign of the pull is kept.
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards target (the usual smooth-damp), for the elastic pull-back.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps omega finite when elasticity is set to 0; the content then snaps back almost
  // at once.
  smoothTime = std::fmax(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float result = target + (change + temp) * exp;
  // Never overshoot the target.
  if ((target - current > 0) == (result > target)) {
    result = target;
    velocity = dt > 0 ? (result - target) / dt : 0;
  }
  return result;
}

bool AxisEnabled(const ScrollRect& s, int axis) { return axis == 0 ? s.horizontal : s.vertical; }

// Drops each entry aimed at target, whichever operation it names, and also entries whose target is
// gone.
void RemoveEntries(Scrollbar* bar, Object* target) {
  if (!bar) return;
  std::erase_if(bar->onValueChanged.entries,
                [&](const CallList::Entry& e) { return !e.target || e.target.get() == target; });
}

}  // namespace

RectTransform* ScrollRect::ViewRect() const {
  if (viewport) return viewport.get();
  return dynamic_cast<RectTransform*>(&transform());
}

// Goes through world corners and back into the view's space, so that scale or rotation between the
// two is accounted for; the result is the axis-aligned box around the four corners. Without a view
// or content it is an empty box at zero.
ScrollRect::Bounds ScrollRect::ContentBoundsInView() const {
  RectTransform* view = ViewRect();
  RectTransform* c = content.get();
  if (!view || !c) return {};
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  Bounds b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
           {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
  for (auto& corner : corners) {
    Vector2 p = view->InverseTransformPoint(corner).xy();
    b.min = {std::fmin(b.min.x, p.x), std::fmin(b.min.y, p.y)};
    b.max = {std::fmax(b.max.x, p.x), std::fmax(b.max.y, p.y)};
  }
  return b;
}

// Const because the getters call it too; it writes only the mutable caches. Without a view the
// caches keep their former values.
void ScrollRect::UpdateBounds() const {
  RectTransform* view = ViewRect();
  if (!view) return;
  Rect r = view->GetRect();
  viewBounds_ = {r.min(), r.max()};
  contentBounds_ = ContentBoundsInView();
  if (!content) return;
  // Content smaller than the view is treated as view-sized around its pivot, so it rests in place.
  Vector2 excess = viewBounds_.size() - contentBounds_.size();
  Vector2 pivot = content->Pivot();
  for (int axis = 0; axis < 2; ++axis) {
    float e = AxisValue(excess, axis);
    if (e <= 0) continue;
    // The pivot decides which side the padding goes to. With a view from 0 to 100, content from 60
    // to 100 and pivot 1, e is 40 less than 100, that is 60: the minimum drops to 0 and the
    // maximum stays, so top-aligned content counts as in place.
    float p = AxisValue(pivot, axis);
    SetAxisValue(contentBounds_.min, axis, AxisValue(contentBounds_.min, axis) - e * p);
    SetAxisValue(contentBounds_.max, axis, AxisValue(contentBounds_.max, axis) + e * (1 - p));
  }
}

// The correction to add after the content has moved by delta. With the view at 0 to 100 and
// content at 0 to 300, a delta of 20 opens a gap at the minimum side and gives -20. Since
// UpdateBounds pads small content to the view's size, gaps cannot open on both sides at once. The
// small tolerance keeps rounding noise from counting as a gap.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  for (int axis = 0; axis < 2; ++axis) {
    if (!AxisEnabled(*this, axis)) continue;
    float min = AxisValue(contentBounds_.min, axis) + AxisValue(delta, axis);
    float max = AxisValue(contentBounds_.max, axis) + AxisValue(delta, axis);
    float viewMin = AxisValue(viewBounds_.min, axis), viewMax = AxisValue(viewBounds_.max, axis);
    float o = 0;
    if (min > viewMin + 0.001f)
      o = viewMin - min;
    else if (max < viewMax - 0.001f)
      o = viewMax - max;
    SetAxisValue(offset, axis, o);
  }
  return offset;
}

// Holds a disabled axis at its present position, and refreshes the bounds after a move so that
// later steps of the same frame measure the new place.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 now = c->AnchoredPosition();
  if (!horizontal) position.x = now.x;
  if (!vertical) position.y = now.y;
  if (!(position == now)) {
    c->SetAnchoredPosition(position);
    UpdateBounds();
  }
}

float ScrollRect::Normalized(int axis) const {
  UpdateBounds();
  float contentSize = AxisValue(contentBounds_.size(), axis), viewSize = AxisValue(viewBounds_.size(), axis);
  float contentMin = AxisValue(contentBounds_.min, axis), viewMin = AxisValue(viewBounds_.min, axis);
  // Content that fits has no hidden part to divide by, so the answer is one of the two ends.
  if (contentSize <= viewSize + 0.001f) return viewMin > contentMin + 0.001f ? 1.0f : 0.0f;
  // The share of the hidden length lying before the view. With the view at 0 to 100 and content at
  // -50 to 250, it is 50 / 200 = 0.25. It is not clamped, so content pulled past an edge gives a
  // value below 0 or above 1.
  return (viewMin - contentMin) / (contentSize - viewSize);
}

void ScrollRect::SetNormalized(int axis, float value) {
  RectTransform* c = content.get();
  if (!c) return;
  UpdateBounds();
  float hidden = AxisValue(contentBounds_.size(), axis) - AxisValue(viewBounds_.size(), axis);
  // The inverse of Normalized: value 0.25 with 200 hidden puts the content's minimum 50 before the
  // view's.
  float contentMin = AxisValue(viewBounds_.min, axis) - value * hidden;
  float move = contentMin - AxisValue(contentBounds_.min, axis);
  if (std::fabs(move) < 0.001f) return;
  // The view's units to the content parent's: the same unless the content is scaled against it.
  Vector2 position = c->AnchoredPosition();
  SetAxisValue(position, axis, AxisValue(position, axis) + move);
  // Set directly rather than through SetContentAnchoredPosition, so a position given by code or a
  // bar also applies on an axis that dragging may not move.
  c->SetAnchoredPosition(position);
  UpdateBounds();
  // Otherwise leftover coasting would carry the content away from the position just set.
  SetAxisValue(velocity_, axis, 0);
}

float ScrollRect::HorizontalNormalizedPosition() const { return Normalized(0); }
float ScrollRect::VerticalNormalizedPosition() const { return Normalized(1); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalized(0, value); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalized(1, value); }
Vector2 ScrollRect::NormalizedPosition() const { return {Normalized(0), Normalized(1)}; }
void ScrollRect::SetNormalizedPosition(Vector2 position) {
  SetNormalized(0, position.x);
  SetNormalized(1, position.y);
}

// Runs on activation and again in each late frame, so a bar assigned or replaced at runtime is
// picked up. The wired references remember which bars hold our entry: it is removed from the old
// bar before the new one gets its own, and an unchanged bar is skipped so entries do not pile up.
void ScrollRect::WireScrollbars() {
  Scrollbar* bars[2] = {horizontalScrollbar.get(), verticalScrollbar.get()};
  Ref<Scrollbar>* wired[2] = {&wiredHorizontal_, &wiredVertical_};
  for (int axis = 0; axis < 2; ++axis) {
    if (wired[axis]->get() == bars[axis]) continue;
    RemoveEntries(wired[axis]->get(), this);
    *wired[axis] = Ref<Scrollbar>(bars[axis]);
    if (bars[axis]) bars[axis]->onValueChanged.entries.push_back({Ref<Object>(this), kAxisOperation[axis], Value()});
  }
}

void ScrollRect::OnActivate() {
  WireScrollbars();
  UpdateBounds();
  // Makes the next late frame refresh the bars without calling onValueChanged.
  hasPrev_ = false;
}

void ScrollRect::OnDeactivate() {
  RemoveEntries(wiredHorizontal_.get(), this);
  RemoveEntries(wiredVertical_.get(), this);
  // Cleared so that the next activation sees a difference and adds the entries again.
  wiredHorizontal_ = nullptr;
  wiredVertical_ = nullptr;
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (!IsActiveAndEnabled() || !content) return;
  // A one-axis view hands a drag along its other axis to the drag handler above it.
  if (horizontal != vertical) {
    Vector2 moved = eventData.position - eventData.pressPosition;
    // A horizontal-only view dragged by (5, 20) since the press counts as a drag along the other
    // axis, as 20 exceeds 5.
    bool alongOther = horizontal ? std::fabs(moved.y) > std::fabs(moved.x) : std::fabs(moved.x) > std::fabs(moved.y);
    Transform* parent = transform().Parent();
    SceneObject* above =
        parent ? ExecuteEvents::GetEventHandler(&parent->sceneObject(), EventType::BeginDrag) : nullptr;
    if (alongOther && above) {
      ExecuteEvents::Execute(above, EventType::InitializePotentialDrag, eventData);
      ExecuteEvents::Execute(above, EventType::BeginDrag, eventData);
      // Redirects the pointer to the handler above. dragging_ stays false here, so a later OnDrag
      // on this view does nothing.
      eventData.pointerDrag = Ref<SceneObject>(above);
      return;
    }
  }
  UpdateBounds();
  RectTransform* view = ViewRect();
  if (!view || !ScreenPointToLocalPoint(*view, eventData.position, pointerStartLocal_)) return;
  // Recorded together with pointerStartLocal_; OnDrag computes each position from this pair.
  contentStartPosition_ = content->AnchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (!dragging_ || !IsActiveAndEnabled() || !content) return;
  RectTransform* view = ViewRect();
  Vector2 local;
  if (!view || !ScreenPointToLocalPoint(*view, eventData.position, local)) return;
  UpdateBounds();
  // Measured from the start of the drag, not from the last event, so clamping and rubber
  // resistance do not accumulate and the content meets the finger again when it returns.
  Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
  // The cached bounds describe the content where it is now, so the wanted position is passed as a
  // move from there.
  Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    // The offset has already put the content at the edge; subtracting the damped pull lets it out
    // again by a part. An overpull of 100 gives offset -100 and, in a view of 200, leaves the
    // content about 43 past the edge.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& eventData) {
  if (!IsActiveAndEnabled() || !content) return;
  UpdateBounds();
  Vector2 delta = eventData.scrollDelta;
  delta.y = -delta.y;  // a wheel turned away from the user shows what is further up
  if (vertical && !horizontal) {
    // A one-axis view uses whichever wheel component is larger, so a sideways wheel can also
    // scroll a vertical list.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = content->AnchoredPosition() + delta * scrollSensitivity;
  // Elastic content may be scrolled past the edge here; OnLateFrame pulls it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->AnchoredPosition());
  SetContentAnchoredPosition(position);
  eventData.Use();
}

void ScrollRect::OnLateFrame() {
  RectTransform* c = content.get();
  if (!c) return;
  WireScrollbars();
  UpdateBounds();
  float dt = Time::UnscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  // Nothing is moved while a drag is in charge, when the content rests in place without speed, or
  // when no time has passed.
  if (!dragging_ && (!(offset == Vector2{}) || !(velocity_ == Vector2{})) && dt > 0) {
    Vector2 position = c->AnchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      float v = AxisValue(velocity_, axis);
      float p = AxisValue(position, axis);
      float o = AxisValue(offset, axis);
      if (movementType == MovementType::Elastic && o != 0) {
        p = SmoothDamp(p, p + o, v, elasticity, dt);
        // Cuts off the slow tail, so that the movement comes to an end.
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // Raising to the power of dt makes the decay independent of the frame rate: at 0.135, a
        // speed of 1000 falls to about 367 after half a second, in one step or in many.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        p += v * dt;
      } else {
        v = 0;
      }
      SetAxisValue(velocity_, axis, AxisEnabled(*this, axis) ? v : 0);
      SetAxisValue(position, axis, p);
    }
    if (movementType == MovementType::Clamped) {
      offset = CalculateOffset(position - c->AnchoredPosition());
      position += offset;
      // Coasting into a clamped edge stops there.
      if (offset.x != 0) velocity_.x = 0;
      if (offset.y != 0) velocity_.y = 0;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    // prevPosition_ is still last frame's position here, as it is updated further down. Blending
    // smooths uneven pointer input: from rest, a measured speed of 500 with dt 0.02 weighs 0.2 and
    // gives 100. The result is what the content coasts with after release.
    Vector2 measured = (c->AnchoredPosition() - prevPosition_) / dt;
    velocity_ = Vector2::Lerp(velocity_, measured, dt * 10);
  }
  Vector2 position = c->AnchoredPosition();
  // Bounds are compared as well as position, because a resized view or content changes the bars
  // even when nothing has scrolled.
  bool changed = !hasPrev_ || !(position == prevPosition_) || !(viewBounds_.min == prevViewBounds_.min) ||
                 !(viewBounds_.max == prevViewBounds_.max) || !(contentBounds_.min == prevContentBounds_.min) ||
                 !(contentBounds_.max == prevContentBounds_.max);
  UpdateScrollbarVisibility();
  if (changed) {
    UpdateScrollbars();
    if (hasPrev_) onValueChanged.Invoke(Value(NormalizedPosition()));
    // Stores the position taken before the callbacks ran, so a move made by a listener shows up as
    // a change in the next frame.
    prevPosition_ = position;
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    hasPrev_ = true;
  }
}

void ScrollRect::UpdateScrollbars() {
  Scrollbar* bars[2] = {horizontalScrollbar.get(), verticalScrollbar.get()};
  Vector2 offset = CalculateOffset({});
  for (int axis = 0; axis < 2; ++axis) {
    Scrollbar* bar = bars[axis];
    if (!bar) continue;
    float contentSize = AxisValue(contentBounds_.size(), axis);
    float viewSize = AxisValue(viewBounds_.size(), axis);
    // The handle covers the visible share: a view of 100 over content of 400 gives 0.25. Pulled 20
    // past an edge it shrinks to 0.2.
    bar->SetSize(contentSize > 0 ? Mathf::Clamp01((viewSize - std::fabs(AxisValue(offset, axis))) / contentSize) : 1);
    // Notifying would make the bar call back into SetNormalized, which could move the content to
    // the bar's snapped step and would stop its coasting.
    bar->SetValueWithoutNotify(Normalized(axis));
  }
}

void ScrollRect::UpdateScrollbarVisibility() {
  Scrollbar* bars[2] = {horizontalScrollbar.get(), verticalScrollbar.get()};
  ScrollbarVisibility modes[2] = {horizontalScrollbarVisibility, verticalScrollbarVisibility};
  float spacing[2] = {horizontalScrollbarSpacing, verticalScrollbarSpacing};
  for (int axis = 0; axis < 2; ++axis) {
    Scrollbar* bar = bars[axis];
    if (!bar || modes[axis] == ScrollbarVisibility::Permanent) continue;
    // UpdateBounds pads small content to the view's size, so content that fits does not ask for a
    // bar.
    bool needed = AxisValue(contentBounds_.size(), axis) > AxisValue(viewBounds_.size(), axis) + 0.01f;
    if (bar->sceneObject().ActiveSelf() != needed) bar->sceneObject().SetActive(needed);
    if (modes[axis] == ScrollbarVisibility::AutoHideAndExpandViewport && viewport) {
      // The bar of one axis takes room across the other: a vertical bar narrows the viewport.
      int across = 1 - axis;
      auto* barRect = dynamic_cast<RectTransform*>(&bar->transform());
      float thickness = barRect ? AxisValue(barRect->GetRect().size(), across) + spacing[axis] : 0;
      Vector2 sd = viewport->SizeDelta();
      // Replaces the viewport's size delta on that axis altogether. For a viewport stretched
      // across its parent, a bar 20 wide with spacing 3 gives -23, and 0 fills the parent again
      // once the bar is hidden.
      float want = needed ? -thickness : 0;
      if (AxisValue(sd, across) != want) {
        SetAxisValue(sd, across, want);
        viewport->SetSizeDelta(sd);
      }
    }
  }
}

}  // namespace engine
