#pragma once
// Canvases: the roots of interface trees. An overlay canvas draws over everything in screen pixels;
// a camera canvas sits at a plane in front of its camera; canvases and cameras draw in one order
// (sortingOrder, then camera depth).
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Camera;

class Canvas : public Behaviour {
  ZEFRA_OBJECT(Canvas)
  enum class RenderMode { Overlay, Camera, World };
  RenderMode renderMode = RenderMode::Overlay;
  int sortingOrder = 0;
  Ref<Camera> worldCamera;
  float planeDistance = 100;
  // A nested canvas with overrideSorting draws in its own order.
  bool overrideSorting = false;

  float ScaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float f);
  bool IsRootCanvas() const;
  Canvas* RootCanvas();
  // Graphics under this canvas (and not under a nested one) in drawing order; rebuilt on change.
  const std::vector<Graphic*>& Graphics();
  // Screen point to this canvas's world plane; false when the canvas's camera cannot see it.
  bool ScreenToCanvas(Vector2 screen, Vector3& world) const;

 private:
  float scaleFactor_ = 1;
};

class CanvasScaler : public Behaviour {
  ZEFRA_OBJECT(CanvasScaler)
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0 width, 1 height, logarithmic blend between
  float scaleFactor = 1;            // for ConstantPixelSize
};

class CanvasGroup : public Behaviour {
  ZEFRA_OBJECT(CanvasGroup)
  float Alpha() const { return alpha_; }
  void SetAlpha(float a);
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

 private:
  float alpha_ = 1;
};

}  // namespace engine
