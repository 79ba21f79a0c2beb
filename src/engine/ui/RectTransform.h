#pragma once
// The transform of interface objects: a rectangle placed by anchors, pivot and offsets in the
// parent's rectangle. Units are canvas units (design pixels under a scaled canvas).
#include "engine/core/Transform.h"

namespace engine {

class RectTransform : public Transform {
  ZEFRA_OBJECT(RectTransform)

  // Stored; setting any of them through the setters re-lays the rectangle.
  Vector2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  // Follows the transform: a local position set directly moves the anchored position with it.
  Vector2 AnchoredPosition() const;
  void SetAnchoredPosition(Vector2 v);
  Vector2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  Vector2 OffsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 OffsetMax() const;
  void SetOffsetMax(Vector2 v);

  enum class Axis { Horizontal, Vertical };
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in local space (pivot at the origin). Placed on first use.
  Rect GetRect() const;
  // Places this rectangle (and unplaced ancestors) now; the interface calls it on activation.
  void EnsurePlaced();
  // Corners in world space: bottom left, top left, top right, bottom right.
  void GetWorldCorners(Vector3 corners[4]) const;
  // The parent's rectangle size (the screen's for a root canvas).
  Vector2 ParentSize() const;

  // Bumped when the rectangle's size changes; graphics and layouts compare it.
  std::uint64_t RectVersion() const { return rectVersion_; }

 protected:
  void OnHierarchyChanged() override;

 private:
  friend class LayoutSystem;
  friend class Canvas;
  friend class UiSystem;
  void Recalculate();
  void RecalculateChildren();
  // The parent's rectangle in the parent's local space; false for a free root.
  bool ParentRect(Rect& out) const;
  void AdoptExternalMove();
  Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100, 100};
  Rect rect_;
  std::uint64_t rectVersion_ = 0;
  Vector2 lastWritten_;          // the local x, y that the last placement wrote
  Ref<Transform> placedParent_;  // the parent at the last placement, told when this one leaves
  bool placed_ = false;
  bool placing_ = false;
};

}  // namespace engine
