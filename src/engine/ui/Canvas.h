#pragma once
// Canvases: the roots of interface trees. An overlay canvas draws over everything in screen pixels;
// a camera canvas sits at a plane in front of its camera; canvases and cameras draw in one order
// (sortingOrder, then camera depth).
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Camera;
class RectTransform;

// Where a camera is and what it sees, as a camera canvas needs it. A camera canvas without a live,
// enabled camera draws as an overlay.
struct CanvasCameraView {
  Matrix4x4 viewProjection;  // world to clip space
  Vector3 position;
  Quaternion rotation;
  bool orthographic = false;
  float fieldOfView = 60;      // vertical, degrees
  float orthographicSize = 5;  // half the visible height in world units
  float depth = 0;             // drawing order of cameras
  Rect pixelRect;              // screen pixels the camera draws into
};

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
  // A world point of this canvas to screen pixels; false behind the camera.
  bool WorldToScreen(Vector3 world, Vector2& screen) const;

  // The canvas that owns the draw list this canvas's graphics go into: itself when it is a root or
  // sorts on its own, else the nearest such ancestor.
  Canvas* DrawRoot();
  // The order canvases draw in (override sorting or root: own sortingOrder).
  int EffectiveSortingOrder() const;
  // The camera this canvas is drawn by now (camera mode with a camera that answered), else false.
  bool CameraView(CanvasCameraView& out) const;

  // A screen canvas's size in canvas units (screen pixels over the scale factor).
  Vector2 RootSize() const;
  // Puts a root screen canvas's transform where its render mode says (screen, or before its camera).
  void PlaceRootTransform(RectTransform& rect) const;

 protected:
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend class UiSystem;
  friend class Graphic;
  float scaleFactor_ = 1;
  // Own graphics for raycasts, and (draw roots only) the items for the renderer.
  std::vector<Graphic*> graphics_;
  std::vector<DrawItem> items_;
  std::vector<Graphic*> itemGraphics_;  // parallel to items_: whose mesh each item draws
  bool graphicsDirty_ = true;
  bool itemsDirty_ = true;
  std::uint64_t placedVersion_ = 0;  // camera canvases: view last placed for
  CanvasCameraView lastView_;
  // Rect masks the clips came from, checked handles: a mask's object may be destroyed under a canvas
  // that lives on.
  std::vector<std::pair<Ref<Transform>, std::uint64_t>> clipSources_;
  bool hadView_ = false;
  void CollectGraphics(Transform& node, bool isSelf);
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

  // Product of the group alphas from this object up (stopping after a group that ignores its
  // parents); 1 without groups.
  static float GroupAlpha(const Transform& from);

 protected:
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend struct CanvasGroupFields;
  float alpha_ = 1;
};

template <>
struct EnumNames<Canvas::RenderMode> {
  static constexpr EnumName list[] = {{"Overlay", 0}, {"Camera", 1}, {"World", 2}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<CanvasScaler::ScaleMode> {
  static constexpr EnumName list[] = {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
