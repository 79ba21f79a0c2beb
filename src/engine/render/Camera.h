#pragma once
// Cameras: where the scene is seen from and how it maps to the screen. Left-handed, +z forward: a
// camera looks along its transform's forward. Screen points are pixels from the bottom left, with z
// the distance in front of the camera along its forward; viewport points are 0..1 over the camera's
// rectangle.
//
// Drawing order: enabled cameras by depth (equal depths in the order they were enabled), each with
// its camera canvases after its own scene content; then every overlay canvas, over all cameras.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Behaviour {
  ZEFRA_OBJECT(Camera)
  ~Camera() override;

  enum class ClearFlags {
    Skybox,      // as SolidColor: there is no sky
    SolidColor,  // colour, depth and stencil
    Depth,       // depth and stencil only: draws over the cameras before it
    Nothing,
  };

  ClearFlags clearFlags = ClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 0};
  int cullingMask = -1;  // bit n: objects on layer n are seen
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Rect rect{0, 0, 1, 1};  // viewport on the screen, 0..1 from the bottom left
  float depth = 0;        // lower draws first

  bool Sees(int layer) const { return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0; }

  // The viewport in pixels of the screen (Screen::Width() x Screen::Height()), or of a given size.
  Rect PixelRect() const;
  Rect PixelRect(int screenWidth, int screenHeight) const;
  float Aspect() const;  // of the pixel rectangle; 1 when it is empty

  Matrix4x4 WorldToCameraMatrix() const;  // the view matrix
  Matrix4x4 CameraToWorldMatrix() const;
  Matrix4x4 ProjectionMatrix() const { return ProjectionMatrix(Aspect()); }
  Matrix4x4 ProjectionMatrix(float aspect) const;
  Matrix4x4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(Vector2 screen) const;
  Ray ViewportPointToRay(Vector2 viewport) const;

  // The first enabled camera whose object is tagged "MainCamera"; null when none.
  static Camera* Main();
  // Enabled cameras on active objects, in drawing order.
  static std::vector<Camera*> AllCameras();
  // The same into `out` (cleared first), which keeps its capacity.
  static void AllCameras(std::vector<Camera*>& out);

 protected:
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  std::uint64_t enabledOrder_ = 0;
};

template <>
struct EnumNames<Camera::ClearFlags> {
  static constexpr EnumName list[] = {{"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
