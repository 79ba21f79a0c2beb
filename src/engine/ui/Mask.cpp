/*
 * Reduces a masking object's rectangle to an axis-aligned box on screen, which answers the point
 * tests of both mask types and is the clip rectangle RectMask2D reports. Activating or
 * deactivating a mask, or giving showMaskGraphic a different value, marks the canvases dirty
 * through the current UI system, if there is one.
 */
#include "engine/ui/Mask.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace engine {

ZEFRA_TYPE(Mask, Behaviour) {
  type.Field("showMaskGraphic", &Mask::showMaskGraphic).Operation("SetShowMaskGraphic", &Mask::SetShowMaskGraphic);
}

ZEFRA_TYPE(RectMask2D, Behaviour) {}

namespace {

void ContentsChanged() {
  if (auto* ui = UiSystem::Current()) ui->AllCanvasesDirty();
}

Rect ScreenBounds(const Component& component) {
  auto* rect = dynamic_cast<RectTransform*>(&component.transform());
  if (!rect) return {};
  Vector3 corners[4];
  rect->GetWorldCorners(corners);
  Canvas* canvas = nullptr;
  // The search starts at the object itself and stops at the nearest enabled Canvas. Without one,
  // the corners' world x and y serve as screen pixels.
  for (Transform* t = rect; t && !canvas; t = t->Parent())
    if (auto c = t->sceneObject().GetComponent<Canvas>(); c && c->Enabled()) canvas = c.get();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const Vector3& corner : corners) {
    Vector2 p = corner.xy();
    if (canvas && !canvas->WorldToScreen(corner, p)) continue;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // Corners that fail to project add nothing to the bounds. If none projects, x1 is still below x0
  // and the result is an empty rectangle.
  if (x1 < x0 || y1 < y0) return {};
  return Rect::MinMax(x0, y0, x1, y1);
}

}  // namespace

void Mask::SetShowMaskGraphic(bool show) {
  if (show == showMaskGraphic) return;
  showMaskGraphic = show;
  ContentsChanged();
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint) const { return ScreenBounds(*this).Contains(screenPoint); }

void Mask::OnActivate() { ContentsChanged(); }
void Mask::OnDeactivate() { ContentsChanged(); }

Rect RectMask2D::ScreenRect() const { return ScreenBounds(*this); }

void RectMask2D::OnActivate() { ContentsChanged(); }
void RectMask2D::OnDeactivate() { ContentsChanged(); }

}  // namespace engine
