/*
 * Finds the graphics under a screen point and reports them as unsorted hits for the event system.
 * Raycast carries the point onto the canvas once, then Walk goes down the hierarchy testing each
 * raycast target against that shared world position. A graphic whose rectangle contains the point
 * must also pass PassesFilters, which climbs from its object to the top of the hierarchy.
 * Raycasters join the current event system on activation and leave it on deactivation.
 */
#include "engine/ui/Raycaster.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

namespace engine {

ZEFRA_TYPE(BaseRaycaster, Behaviour) {}

// Writes local only on success. Without a canvas above the rectangle, the screen point itself is
// taken as the world position.
bool ScreenPointToLocalPoint(const RectTransform& rect, Vector2 screenPoint, Vector2& local) {
  auto canvas = rect.sceneObject().GetComponentInParent<Canvas>();
  Vector3 world(screenPoint);
  if (canvas) {
    Canvas* root = canvas->RootCanvas();
    // Nested canvases convert through their root; the canvas that was found stands in when it
    // reports no root.
    if (!(root ? root : canvas.get())->ScreenToCanvas(screenPoint, world)) return false;
  }
  local = rect.InverseTransformPoint(world).xy();
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint) {
  Vector2 local;
  return ScreenPointToLocalPoint(rect, screenPoint, local) && rect.GetRect().Contains(local);
}

void BaseRaycaster::OnActivate() {
  if (auto* es = EventSystem::Current()) es->AddRaycaster(this);
}

void BaseRaycaster::OnDeactivate() {
  if (auto* es = EventSystem::Current()) es->RemoveRaycaster(this);
}

ZEFRA_TYPE(GraphicRaycaster, BaseRaycaster) {}

Canvas* GraphicRaycaster::OwnCanvas() const { return GetComponent<Canvas>().get(); }

const Camera* GraphicRaycaster::EventCamera() const {
  Canvas* canvas = OwnCanvas();
  if (!canvas) return nullptr;
  Canvas* root = canvas->RootCanvas();
  if (!root || root->renderMode == Canvas::RenderMode::Overlay) return nullptr;
  return root->worldCamera.get();
}

int GraphicRaycaster::RenderOrderPriority() const {
  Canvas* canvas = OwnCanvas();
  Canvas* root = canvas ? canvas->RootCanvas() : nullptr;
  return root && root->renderMode == Canvas::RenderMode::Overlay ? 1 : 0;
}

bool GraphicRaycaster::PassesFilters(const SceneObject& object, Vector2 screenPoint, const Camera* camera) {
  // Turns false at a group with ignoreParentGroups, after that group's own blocksRaycasts has been
  // checked. Groups met later in the climb are then skipped, while masks and filters further up
  // still apply.
  bool groupsCount = true;
  for (const Transform* t = &object.transform(); t; t = t->Parent()) {
    for (const auto& c : t->sceneObject().Components()) {
      auto* behaviour = dynamic_cast<const Behaviour*>(c.get());
      if (!behaviour || !behaviour->IsAlive() || !behaviour->IsActiveAndEnabled()) continue;
      if (auto* group = dynamic_cast<const CanvasGroup*>(c.get())) {
        if (!groupsCount) continue;
        if (!group->blocksRaycasts) return false;
        if (group->ignoreParentGroups) groupsCount = false;
      }
      // Masks clip touches as they clip drawing.
      if (auto* mask = dynamic_cast<const Mask*>(c.get()); mask && !mask->IsRaycastLocationValid(screenPoint))
        return false;
      if (auto* rect = dynamic_cast<const RectMask2D*>(c.get()); rect && !rect->IsRaycastLocationValid(screenPoint))
        return false;
      if (auto* filter = dynamic_cast<const IRaycastLocationFilter*>(c.get()))
        if (!filter->IsRaycastLocationValid(screenPoint, camera)) return false;
    }
  }
  return true;
}

namespace {

struct Walk {
  const PointerEventData& eventData;
  std::vector<RaycastResult>& results;
  BaseRaycaster* module;
  const Camera* camera;
  Vector3 world;
  int depth = 0;

  void Visit(const Transform& t, int sortingOrder, bool isRoot) {
    const SceneObject& object = t.sceneObject();
    // Ends the walk for the whole subtree, not just this object.
    if (!object.ActiveInHierarchy()) return;
    if (!isRoot) {
      if (auto nested = object.GetComponent<Canvas>(); nested && nested->IsActiveAndEnabled()) {
        // A nested canvas with a raycaster of its own answers for itself.
        if (auto own = object.GetComponent<GraphicRaycaster>(); own && own->IsActiveAndEnabled()) return;
        // Changes this call's copy, so the new order reaches the descendants but not the siblings.
        if (nested->overrideSorting) sortingOrder = nested->sortingOrder;
      }
    }
    for (const auto& c : object.Components()) {
      auto* graphic = dynamic_cast<Graphic*>(c.get());
      if (!graphic || !graphic->IsAlive() || !graphic->IsActiveAndEnabled() || !graphic->raycastTarget) continue;
      // Counted before the rectangle test, so depth is the graphic's place in the parent-first
      // walk, not among the hits: if only the third target is hit, its depth is 3.
      ++depth;
      RectTransform* rect = graphic->rectTransform();
      if (!rect) continue;
      Vector3 local = rect->InverseTransformPoint(world);
      if (!rect->GetRect().Contains(local.xy())) continue;
      if (!graphic->IsRaycastLocationValid(eventData.position)) continue;
      // Comes last because it climbs through the ancestors, while the tests before it concern this
      // graphic alone.
      if (!GraphicRaycaster::PassesFilters(object, eventData.position, camera)) continue;
      RaycastResult hit;
      hit.gameObject = Ref<SceneObject>(const_cast<SceneObject*>(&object));
      hit.module = Ref<BaseRaycaster>(module);
      hit.sortingOrder = sortingOrder;
      hit.depth = depth;
      hit.screenPosition = eventData.position;
      hit.worldPosition = world;
      hit.worldNormal = -rect->Forward();
      // The list is shared and may already hold other raycasters' hits, so the index is a position
      // in the whole list.
      hit.index = static_cast<int>(results.size());
      results.push_back(hit);
    }
    for (const Transform* child : t.Children()) Visit(*child, sortingOrder, false);
  }
};

}  // namespace

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
  Canvas* canvas = OwnCanvas();
  if (!canvas || !canvas->IsActiveAndEnabled()) return;
  Vector3 world;
  if (!canvas->ScreenToCanvas(eventData.position, world)) return;
  Canvas* root = canvas->RootCanvas();
  // A nested canvas uses its own order only with overrideSorting. With order 5 under a root of
  // order 2, its graphics otherwise get 2.
  int sortingOrder =
      canvas->IsRootCanvas() || canvas->overrideSorting || !root ? canvas->sortingOrder : root->sortingOrder;
  Walk walk{eventData, results, this, EventCamera(), world};
  // Passing true skips the nested-canvas check for this object. Otherwise Visit would find this
  // very raycaster beside the canvas and return without hits.
  walk.Visit(transform(), sortingOrder, true);
}

}  // namespace engine
