/*
 * Turns anchors, pivot, anchored position and size delta into a local rectangle and a local
 * position within the parent's rectangle. Setters first adopt any move made directly on the
 * transform, then store their value and run Recalculate, which writes the transform and passes a
 * changed rectangle on to the children. lastWritten_ holds the x, y of the last placement, so a
 * later difference from the local position counts as an outside move. Placement is lazy: GetRect
 * places the rectangle and its unplaced ancestors on first use.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// Placement is read, copied and set by name through the setters, so every change re-lays the rectangle.
ZEFRA_TYPE(RectTransform, Transform) {
  type.Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
      .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
      .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
      .Property("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition)
      .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
      .Operation("SetAnchorMin", &RectTransform::SetAnchorMin)
      .Operation("SetAnchorMax", &RectTransform::SetAnchorMax)
      .Operation("SetPivot", &RectTransform::SetPivot)
      .Operation("SetAnchoredPosition", &RectTransform::SetAnchoredPosition)
      .Operation("SetSizeDelta", &RectTransform::SetSizeDelta)
      .Operation("AnchoredPosition", &RectTransform::AnchoredPosition)
      .Operation("SizeDelta", &RectTransform::SizeDelta);
}

namespace {

// The point in the parent's local space from which the anchored position is measured; the pivot
// picks the spot between the two anchors. With a parent spanning x -100 to 100, anchors 0 and 1
// and pivot 0.25, it is -100 + 200 * 0.25 = -50.
Vector2 ReferencePoint(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot) {
  Vector2 anchor{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
                 anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
  return parent.min() + Vector2::Scale(parent.size(), anchor);
}

}  // namespace

Vector2 RectTransform::AnchoredPosition() const {
  if (!placed_) return anchoredPosition_;
  return anchoredPosition_ + (LocalPosition().xy() - lastWritten_);
}

// Folds an outside move into anchoredPosition_ and resets the baseline. Setters need it before
// storing: with lastWritten_ at 10 and the transform moved to 15, SetAnchoredPosition(20) would
// otherwise end up as 25, because Recalculate would add the 5 afterwards.
void RectTransform::AdoptExternalMove() {
  if (!placed_) return;
  Vector2 now = LocalPosition().xy();
  if (now == lastWritten_) return;
  anchoredPosition_ += now - lastWritten_;
  lastWritten_ = now;
}

void RectTransform::SetAnchorMin(Vector2 v) {
  AdoptExternalMove();
  anchorMin_ = v;
  Recalculate();
}

void RectTransform::SetAnchorMax(Vector2 v) {
  AdoptExternalMove();
  anchorMax_ = v;
  Recalculate();
}

void RectTransform::SetPivot(Vector2 v) {
  AdoptExternalMove();
  pivot_ = v;
  Recalculate();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  AdoptExternalMove();
  anchoredPosition_ = v;
  Recalculate();
}

void RectTransform::SetSizeDelta(Vector2 v) {
  AdoptExternalMove();
  sizeDelta_ = v;
  Recalculate();
}

Vector2 RectTransform::OffsetMin() const { return AnchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::OffsetMax() const {
  return AnchoredPosition() + Vector2::Scale(sizeDelta_, Vector2{1 - pivot_.x, 1 - pivot_.y});
}

void RectTransform::SetOffsetMin(Vector2 v) {
  AdoptExternalMove();
  // The opposite edge stays put. On one axis with pivot 0.5, size 100 and position 0, the offsets
  // are -50 and 50; setting the minimum to -30 gives offset 20, size 80 and position 10, so the
  // maximum is still 10 + 40 = 50.
  Vector2 offset = v - OffsetMin();
  sizeDelta_ -= offset;
  anchoredPosition_ += Vector2::Scale(offset, Vector2{1 - pivot_.x, 1 - pivot_.y});
  Recalculate();
}

void RectTransform::SetOffsetMax(Vector2 v) {
  AdoptExternalMove();
  Vector2 offset = v - OffsetMax();
  sizeDelta_ += offset;
  anchoredPosition_ += Vector2::Scale(offset, pivot_);
  Recalculate();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  AdoptExternalMove();
  Vector2 parent = ParentSize();
  // The anchors already contribute their share of the parent, so only the remainder is stored:
  // width 300 in a 400 wide parent with anchors 0 and 1 becomes a size delta of -100.
  if (axis == Axis::Horizontal)
    sizeDelta_.x = size - parent.x * (anchorMax_.x - anchorMin_.x);
  else
    sizeDelta_.y = size - parent.y * (anchorMax_.y - anchorMin_.y);
  Recalculate();
}

Rect RectTransform::GetRect() const {
  if (!placed_) const_cast<RectTransform*>(this)->EnsurePlaced();
  return rect_;
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  // Fetched before the matrix, because a first placement can change the local position.
  Rect r = GetRect();
  const Matrix4x4& m = LocalToWorld();
  corners[0] = m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0});
  corners[1] = m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0});
  corners[2] = m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0});
  corners[3] = m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0});
}

bool RectTransform::ParentRect(Rect& out) const {
  if (auto* parent = dynamic_cast<RectTransform*>(Parent())) {
    out = parent->GetRect();
    return true;
  }
  return false;
}

Vector2 RectTransform::ParentSize() const {
  Rect parent;
  if (ParentRect(parent)) return parent.size();
  if (auto canvas = sceneObject().GetComponent<Canvas>(); canvas && canvas->renderMode != Canvas::RenderMode::World)
    return canvas->RootSize();
  return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

void RectTransform::EnsurePlaced() {
  if (placed_ || placing_) return;
  // Placing the parent also recalculates its children, so this rectangle may already be placed on
  // return; hence the second check.
  if (auto* parent = dynamic_cast<RectTransform*>(Parent()); parent && !parent->placed_) parent->EnsurePlaced();
  if (!placed_) Recalculate();
}

void RectTransform::Recalculate() {
  // ParentRect can place the parent, whose RecalculateChildren comes straight back here; the flag
  // stops that nested run.
  if (placing_) return;
  placing_ = true;
  AdoptExternalMove();
  Rect old = rect_;
  bool wasPlaced = placed_;

  Rect parent;
  Canvas* rootCanvas = nullptr;
  if (!ParentRect(parent)) {
    if (auto canvas = sceneObject().GetComponent<Canvas>(); canvas && canvas->renderMode != Canvas::RenderMode::World)
      rootCanvas = canvas.get();
  }

  if (rootCanvas) {
    // A screen canvas's rectangle is the screen in canvas units, centred on its transform.
    Vector2 size = rootCanvas->RootSize();
    anchorMin_ = anchorMax_ = {0, 0};
    pivot_ = {0.5f, 0.5f};
    sizeDelta_ = size;
    rect_ = {-size.x / 2, -size.y / 2, size.x, size.y};
    rootCanvas->PlaceRootTransform(*this);
    // Read back after the canvas has placed the transform, so that this placement is not taken for
    // an outside move.
    anchoredPosition_ = LocalPosition().xy();
    lastWritten_ = anchoredPosition_;
  } else {
    bool hasParent = ParentRect(parent);
    if (!hasParent) parent = {};
    Vector2 size{(anchorMax_.x - anchorMin_.x) * parent.width + sizeDelta_.x,
                 (anchorMax_.y - anchorMin_.y) * parent.height + sizeDelta_.y};
    rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    Vector2 position =
        hasParent ? ReferencePoint(parent, anchorMin_, anchorMax_, pivot_) + anchoredPosition_ : anchoredPosition_;
    Vector3 local = LocalPosition();
    if (local.x != position.x || local.y != position.y) SetLocalPosition({position.x, position.y, local.z});
    lastWritten_ = position;
  }
  placed_ = true;
  placing_ = false;
  placedParent_ = Ref<Transform>(Parent());

  // Children are laid out in this rectangle's local space, so a change of position alone needs
  // nothing from them. A pivot change can shift rect_ without resizing it: the graphic and
  // children update, but the version stays and no layout is requested.
  if (rect_ != old || !wasPlaced) {
    if (rect_.size() != old.size()) ++rectVersion_;
    if (auto graphic = sceneObject().GetComponent<Graphic>()) graphic->SetDirty();
    if (auto* ui = UiSystem::Current(); ui && rect_.size() != old.size()) ui->LayoutDirty(this);
    RecalculateChildren();
  }
}

void RectTransform::RecalculateChildren() {
  for (Transform* child : Children())
    if (auto* rect = dynamic_cast<RectTransform*>(child)) rect->Recalculate();
}

void RectTransform::OnHierarchyChanged() {
  if (placed_) {
    // Moved keeping its world placement: the new local position holds, relative to the new parent.
    Vector2 now = LocalPosition().xy();
    if (now != lastWritten_) {
      Rect parent;
      if (ParentRect(parent))
        anchoredPosition_ = now - ReferencePoint(parent, anchorMin_, anchorMax_, pivot_);
      else
        anchoredPosition_ = now;
      lastWritten_ = now;
    }
  }
  // Copied first, because Recalculate overwrites placedParent_ and the old parent's layout must
  // still be marked after this child has left.
  Ref<Transform> oldParent = placedParent_;
  Recalculate();
  if (auto* ui = UiSystem::Current()) {
    ui->AllCanvasesDirty();
    ui->LayoutDirty(this);
    if (auto* old = dynamic_cast<RectTransform*>(oldParent.get()); old && old != Parent()) ui->LayoutDirty(old);
  }
}

}  // namespace engine
