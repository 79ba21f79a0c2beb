#pragma once
// Raycasters: components that find what lies under a screen point for the event system. Each active
// and enabled raycaster registers itself with the runtime's event system; the event system asks all of
// them and sorts the hits front to back.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Events.h"

namespace engine {

class Canvas;
class RectTransform;

// A screen point in the local space of an interface rectangle (through its root canvas's plane);
// false when the canvas cannot see the point.
bool ScreenPointToLocalPoint(const RectTransform& rect, Vector2 screenPoint, Vector2& local);
// Whether the screen point lies in the rectangle.
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint);

class BaseRaycaster : public Behaviour {
  ZEFRA_OBJECT(BaseRaycaster)
  // Appends the hits at eventData.position, in any order.
  virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
  // The camera whose view the hits are in; null for screen-space hits.
  virtual const Camera* EventCamera() const { return nullptr; }
  // Raycasters of a higher priority are in front of all hits of lower ones (overlay canvases: 1).
  virtual int RenderOrderPriority() const { return 0; }

 protected:
  // Derived classes that override these call them.
  void OnActivate() override;
  void OnDeactivate() override;
};

// Hits the graphics of the canvas on the same object (and of nested canvases without a raycaster of
// their own): a graphic is hit when it is active, enabled, a raycast target, the point lies in its
// rectangle, Graphic::IsRaycastLocationValid agrees, every raycast-location filter and mask on it and its
// parents agrees and no enclosing canvas group has blocksRaycasts off.
class GraphicRaycaster : public BaseRaycaster {
  ZEFRA_OBJECT(GraphicRaycaster)
  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
  const Camera* EventCamera() const override;
  int RenderOrderPriority() const override;

  // Whether a hit at the screen point on the graphic's object passes the filters and canvas groups.
  static bool PassesFilters(const SceneObject& object, Vector2 screenPoint, const Camera* camera);

 private:
  Canvas* OwnCanvas() const;
};

}  // namespace engine
