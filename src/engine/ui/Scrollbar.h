#pragma once
// A scroll bar: a handle of `size` (fraction of the track) at `value` (0..1), dragged by its handle;
// pressing the track beside the handle pages towards the finger, once a frame while held.
#include "engine/ui/Slider.h"

namespace engine {

class Scrollbar : public Selectable,
                  public IInitializePotentialDragHandler,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IEndDragHandler {
  ZEFRA_OBJECT(Scrollbar)
  using Direction = Slider::Direction;

  Ref<RectTransform> handleRect;  // its parent is the track
  Direction direction = Direction::LeftToRight;
  // Stored; SetValue and SetSize clamp (and snap to steps) and SetValue calls onValueChanged.
  float value = 0;
  float size = 0.2f;
  int numberOfSteps = 0;    // 0 or 1: continuous
  CallList onValueChanged;  // called with the new value (float)

  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void SetSize(float s);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnMove(AxisEventData& eventData) override;

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void Set(float v, bool notify);
  float Snap(float v) const;
  void UpdateVisuals();
  void DragTo(Vector2 screenPoint);
  RectTransform* Track() const;
  int Axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
  bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
  float shownValue_ = -1, shownSize_ = -1;
  Vector2 offset_;
  bool dragging_ = false;
  bool pagingHeld_ = false;
  Vector2 pagingPoint_;
  int pagingFinger_ = 0;
};

}  // namespace engine
