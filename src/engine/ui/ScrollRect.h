#pragma once
// A scroll view: content moved inside a viewport by dragging and scrolling, kept in (clamped) or
// pulled back into (elastic) the viewport, coasting with inertia after a drag, and shown on scroll bars.
//
// Positions: the normalised position is 0..1 per axis (0 left or bottom, 1 right or top). The movement
// runs in OnLateFrame on real time. A drag along the axis this view does not scroll (a vertical drag on a
// horizontal-only view) is handed to the nearest drag handler above it, so nested views work.
// Derived views (paging, snapping) override the drag handlers and call these first.
#include "engine/ui/Events.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"

namespace engine {

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  ZEFRA_OBJECT(ScrollRect)
  enum class MovementType { Unrestricted, Elastic, Clamped };
  enum class ScrollbarVisibility { Permanent, AutoHide, AutoHideAndExpandViewport };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // null: this object's rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to pull back, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 1;      // canvas units a scroll line moves
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  ScrollbarVisibility horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
  ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
  float horizontalScrollbarSpacing = 0;  // viewport inset beside the bar, for AutoHideAndExpandViewport
  float verticalScrollbarSpacing = 0;
  CallList onValueChanged;  // called with the normalised position (Vector2) when it changes

  Vector2 Velocity() const { return velocity_; }  // canvas units per second
  void SetVelocity(Vector2 v) { velocity_ = v; }
  Vector2 NormalizedPosition() const;
  void SetNormalizedPosition(Vector2 position);
  float HorizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value);
  float VerticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float value);
  void StopMovement() { velocity_ = {}; }
  bool IsDragging() const { return dragging_; }
  RectTransform* ViewRect() const;

  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  void OnLateFrame() override;

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) / 2; }
  };
  void UpdateBounds() const;
  Bounds ContentBoundsInView() const;
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  void SetNormalized(int axis, float value);
  float Normalized(int axis) const;
  void UpdateScrollbars();
  void UpdateScrollbarVisibility();
  void WireScrollbars();

  Vector2 velocity_;
  bool dragging_ = false;
  Vector2 pointerStartLocal_;
  Vector2 contentStartPosition_;
  mutable Bounds viewBounds_, contentBounds_;
  Bounds prevViewBounds_, prevContentBounds_;
  Vector2 prevPosition_;
  bool hasPrev_ = false;
  Ref<Scrollbar> wiredHorizontal_, wiredVertical_;
};

template <>
struct EnumNames<ScrollRect::MovementType> {
  static constexpr EnumName list[] = {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<ScrollRect::ScrollbarVisibility> {
  static constexpr EnumName list[] = {{"Permanent", 0}, {"AutoHide", 1}, {"AutoHideAndExpandViewport", 2}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
