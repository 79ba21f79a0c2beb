#pragma once
// Masks limit what the graphics below an object draw. Mask uses the stencil: the graphic on its own
// object marks the area (drawn or not, by showMaskGraphic) and everything below draws only inside it;
// masks nest. RectMask2D clips the graphics below to its rectangle (on screen, axis-aligned), which
// needs no stencil and no graphic.
#include "engine/ui/Graphic.h"

namespace engine {

class Mask : public Behaviour {
  ZEFRA_OBJECT(Mask)
  bool showMaskGraphic = true;

  bool ShowMaskGraphic() const { return showMaskGraphic; }
  void SetShowMaskGraphic(bool show);
  // A screen point inside the mask's rectangle (the event system asks before hitting children).
  bool IsRaycastLocationValid(Vector2 screenPoint) const;

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
};

class RectMask2D : public Behaviour {
  ZEFRA_OBJECT(RectMask2D)
  // The clip rectangle in screen pixels (the bounds of the rectangle's corners on screen).
  Rect ScreenRect() const;
  bool IsRaycastLocationValid(Vector2 screenPoint) const { return ScreenRect().Contains(screenPoint); }

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
};

}  // namespace engine
