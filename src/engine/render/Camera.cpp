/*
 * Keeps a list of the enabled cameras and converts points between world, viewport and screen
 * space. Activation puts a camera on the list with a fresh order number, and deactivation or
 * destruction takes it off; AllCameras and Main read the list and use that number to settle ties.
 * The conversions go through the viewport: screen points are mapped by the pixel rectangle, world
 * points by the view and projection matrices. Both directions carry z as the distance along the
 * camera's forward, so a point can be taken to the screen and back.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// Enabled cameras, main thread only. A camera removes itself when disabled or destroyed.
std::vector<Camera*>& EnabledCameras() {
  // Built on first use, so it exists whenever the first camera registers.
  static std::vector<Camera*> cameras;
  return cameras;
}
std::uint64_t nextEnabledOrder = 0;
}  // namespace

ZEFRA_TYPE(Camera, Behaviour) {
  type.Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("rect", &Camera::rect)
      .Field("depth", &Camera::depth);
}

Camera::~Camera() { std::erase(EnabledCameras(), this); }

// The search keeps a camera from being listed twice. The order number is renewed each time, so a
// camera that is switched off and on again draws after others of equal depth.
void Camera::OnActivate() {
  auto& cameras = EnabledCameras();
  if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) cameras.push_back(this);
  enabledOrder_ = ++nextEnabledOrder;
}

void Camera::OnDeactivate() { std::erase(EnabledCameras(), this); }

Rect Camera::PixelRect() const { return PixelRect(Screen::Width(), Screen::Height()); }

// Clamps the edges rather than the size: x -0.25 with width 1 covers 0 to 0.75, which is 0 to 600
// on a screen 800 wide. A rectangle wholly off the screen gets zero size, never a negative one.
Rect Camera::PixelRect(int screenWidth, int screenHeight) const {
  const float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
  const float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
  const auto w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  return Rect::MinMax(x0 * w, y0 * h, std::max(x0, x1) * w, std::max(y0, y1) * h);
}

float Camera::Aspect() const {
  const Rect r = PixelRect();
  return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

// The transform's scale is left out, so a scaled parent does not stretch the view.
Matrix4x4 Camera::CameraToWorldMatrix() const {
  return Matrix4x4::TRS(transform().Position(), transform().Rotation(), Vector3::One());
}

Matrix4x4 Camera::WorldToCameraMatrix() const { return CameraToWorldMatrix().Inverse(); }

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
  if (orthographic) {
    const float h = orthographicSize, w = orthographicSize * aspect;
    return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
  const Vector4 clip = ProjectionMatrix() * Vector4{view.x, view.y, view.z, 1};
  // A point with w 0 has no projection; the tiny divisor sends it far off the screen instead of
  // dividing by zero.
  const float w = clip.w == 0 ? 1e-7f : clip.w;
  // Returns the view distance, not the projected depth, because ViewportToWorldPoint needs it to
  // undo the projection. A negative z marks a point behind the camera.
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  const float z = viewport.z;
  const float halfHeight = orthographic ? orthographicSize : z * std::tan(fieldOfView * 0.5f * kDegToRad);
  const float halfWidth = halfHeight * Aspect();
  const Vector3 view{(viewport.x * 2 - 1) * halfWidth, (viewport.y * 2 - 1) * halfHeight, z};
  return CameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  const Rect r = PixelRect();
  return {r.width > 0 ? (screen.x - r.x) / r.width : 0, r.height > 0 ? (screen.y - r.y) / r.height : 0, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  const Rect r = PixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

// Two points one unit apart in depth give the direction for both projections: parallel rays when
// orthographic, spreading ones in perspective.
Ray Camera::ViewportPointToRay(Vector2 viewport) const {
  const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  const Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1});
  return {nearPoint, (farPoint - nearPoint).Normalized()};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
  const Vector3 v = ScreenToViewportPoint({screen.x, screen.y, 0});
  return ViewportPointToRay({v.x, v.y});
}

std::vector<Camera*> Camera::AllCameras() {
  std::vector<Camera*> out;
  AllCameras(out);
  return out;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
  out.clear();
  for (Camera* c : EnabledCameras())
    if (c->IsAlive() && c->IsActiveAndEnabled()) out.push_back(c);
  // Enable orders are unique, so a plain sort is stable.
  std::sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->enabledOrder_ < b->enabledOrder_;
  });
}

// Depth plays no part here: the earliest activation still in force wins.
Camera* Camera::Main() {
  Camera* best = nullptr;
  for (Camera* c : EnabledCameras())
    if (c->IsAlive() && c->IsActiveAndEnabled() && c->sceneObject().tag == "MainCamera")
      if (best == nullptr || c->enabledOrder_ < best->enabledOrder_) best = c;
  return best;
}

}  // namespace engine
