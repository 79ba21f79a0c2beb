/*
 * Places a root canvas on the screen or in front of a camera, gathers the graphics each canvas
 * draws, and converts points between screen and canvas plane. Canvases nest: the root decides the
 * camera, while the nearest canvas with overrideSorting, or else the root, decides the sorting
 * order. Disabled canvases are passed over in these walks, so their graphics belong to the canvas
 * above. Changes to scale, activation or group alpha are reported to the UiSystem when there is
 * one.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine {

ZEFRA_TYPE(Canvas, Behaviour) {
  type.Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .Operation("ScaleFactor", &Canvas::ScaleFactor);
}

ZEFRA_TYPE(CanvasScaler, Behaviour) {
  type.Field("scaleMode", &CanvasScaler::scaleMode)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Field("scaleFactor", &CanvasScaler::scaleFactor);
}

struct CanvasGroupFields {
  static constexpr auto alpha = &CanvasGroup::alpha_;
};

ZEFRA_TYPE(CanvasGroup, Behaviour) {
  type.Field("alpha", CanvasGroupFields::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups)
      .Operation("SetAlpha", &CanvasGroup::SetAlpha)
      .Operation("Alpha", &CanvasGroup::Alpha);
}

namespace {

// The nearest enabled canvas strictly above `node`.
Canvas* CanvasAbove(const Transform& node) {
  // Starts at the parent, so a canvas on the node itself is not found.
  for (Transform* t = node.Parent(); t; t = t->Parent())
    if (auto c = t->sceneObject().GetComponent<Canvas>(); c && c->Enabled()) return c.get();
  return nullptr;
}

}  // namespace

// Zero and negative factors are ignored, since RootSize divides by the factor. It is stored before
// the rest runs because RootSize and PlaceRootTransform read it.
void Canvas::SetScaleFactor(float f) {
  if (f <= 0 || f == scaleFactor_) return;
  scaleFactor_ = f;
  if (auto* rect = dynamic_cast<RectTransform*>(&transform())) rect->Recalculate();
  // Glyphs are rasterised at font size times this factor: every text below re-rasterises.
  for (auto& text : sceneObject().GetComponentsInChildren<Text>(false)) text->SetDirty();
  if (auto* ui = UiSystem::Current()) ui->CanvasDirty(this);
}

bool Canvas::IsRootCanvas() const { return CanvasAbove(transform()) == nullptr; }

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  while (Canvas* up = CanvasAbove(root->transform())) root = up;
  return root;
}

// Climbs until a canvas overrides sorting, starting with this one. With root A (order 0), B inside
// it overriding with order 5, and a plain C inside B, C's draw root is B and its effective order
// 5, while its RootCanvas is still A.
Canvas* Canvas::DrawRoot() {
  Canvas* c = this;
  while (!c->overrideSorting) {
    Canvas* up = CanvasAbove(c->transform());
    if (!up) break;
    c = up;
  }
  return c;
}

int Canvas::EffectiveSortingOrder() const {
  Canvas* self = const_cast<Canvas*>(this);
  return self->DrawRoot()->sortingOrder;
}

// The list is rebuilt only when graphicsDirty_ is set. It holds plain pointers, so the flag must
// be set before a listed graphic goes away.
const std::vector<Graphic*>& Canvas::Graphics() {
  if (graphicsDirty_) {
    graphics_.clear();
    CollectGraphics(transform(), true);
    graphicsDirty_ = false;
  }
  return graphics_;
}

// Depth first, a parent before its children and siblings in order, which fixes the order of the
// list. An inactive object or an enabled nested canvas cuts off its whole subtree; isSelf keeps
// the starting canvas from cutting off itself.
void Canvas::CollectGraphics(Transform& node, bool isSelf) {
  SceneObject& object = node.sceneObject();
  if (!object.ActiveInHierarchy()) return;
  if (!isSelf)
    if (auto c = object.GetComponent<Canvas>(); c && c->Enabled()) return;  // a nested canvas's own
  if (auto g = object.GetComponent<Graphic>(); g && g->Enabled()) graphics_.push_back(g.get());
  for (Transform* child : node.Children()) CollectGraphics(*child, false);
}

// False means that screen pixels serve as world coordinates: overlay mode, or no active camera.
// out is untouched then.
bool Canvas::CameraView(CanvasCameraView& out) const {
  if (renderMode == RenderMode::Overlay) return false;
  Camera* camera = worldCamera.get();
  if (!camera || !camera->IsActiveAndEnabled()) return false;
  out.viewProjection = camera->ViewProjectionMatrix();
  out.position = camera->transform().Position();
  out.rotation = camera->transform().Rotation();
  out.orthographic = camera->orthographic;
  out.fieldOfView = camera->fieldOfView;
  out.orthographicSize = camera->orthographicSize;
  out.depth = camera->depth;
  out.pixelRect = camera->PixelRect();
  return true;
}

// In canvas units: a 1920 x 1080 screen at factor 1.5 gives 1280 x 720.
Vector2 Canvas::RootSize() const {
  return {static_cast<float>(Screen::Width()) / scaleFactor_, static_cast<float>(Screen::Height()) / scaleFactor_};
}

// Outside camera mode, or without an active camera, the canvas is centred on the screen with one
// world unit per pixel.
void Canvas::PlaceRootTransform(RectTransform& rect) const {
  CanvasCameraView view;
  Vector3 position, scale;
  Quaternion rotation = Quaternion::Identity();
  if (renderMode == RenderMode::Camera && CameraView(view)) {
    float visibleHeight = view.orthographic ? 2 * view.orthographicSize
                                            : 2 * planeDistance * std::tan(view.fieldOfView * 0.5f * kDegToRad);
    // World units per canvas unit, chosen so that the canvas fills the view's height. With
    // orthographicSize 5, a screen 1000 high and factor 2, k is 10 * 2 / 1000 = 0.02, and the
    // canvas's 500 units span 10. The max avoids dividing by a zero height.
    float k = visibleHeight * scaleFactor_ / std::max(1, Screen::Height());
    position = view.position + view.rotation * Vector3{0, 0, planeDistance};
    rotation = view.rotation;
    scale = {k, k, k};
  } else {
    position = {Screen::Width() * 0.5f, Screen::Height() * 0.5f, 0};
    scale = {scaleFactor_, scaleFactor_, scaleFactor_};
  }
  if (rect.LocalPosition() != position) rect.SetLocalPosition(position);
  if (!(rect.LocalRotation() == rotation)) rect.SetLocalRotation(rotation);
  if (rect.LocalScale() != scale) rect.SetLocalScale(scale);
}

// The camera is the root's, but the plane is this canvas's own, which may be moved or turned
// against the root.
bool Canvas::ScreenToCanvas(Vector2 screen, Vector3& world) const {
  const Canvas* root = const_cast<Canvas*>(this)->RootCanvas();
  CanvasCameraView view;
  if (!root->CameraView(view)) {
    world = {screen.x, screen.y, transform().Position().z};
    return true;
  }
  Rect px = view.pixelRect;
  if (px.width <= 0 || px.height <= 0)
    px = {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  // Viewport pixels to -1..1: x = 480 in a viewport 1920 wide starting at 0 gives -0.5.
  float nx = (screen.x - px.x) / px.width * 2 - 1, ny = (screen.y - px.y) / px.height * 2 - 1;
  Matrix4x4 inverse = view.viewProjection.Inverse();
  Vector3 nearPoint = inverse.MultiplyPoint({nx, ny, -1}), farPoint = inverse.MultiplyPoint({nx, ny, 1});
  Vector3 direction = farPoint - nearPoint;
  Vector3 normal = transform().Rotation() * Vector3::Forward();
  float denominator = Vector3::Dot(direction, normal);
  // The ray runs along the plane and has no single crossing point.
  if (std::fabs(denominator) < 1e-8f) return false;
  // t is the fraction of the way from the near to the far point. A negative one lies in front of
  // the near plane and is refused; one above 1, beyond the far plane, is accepted.
  float t = Vector3::Dot(transform().Position() - nearPoint, normal) / denominator;
  if (t < 0) return false;
  world = nearPoint + direction * t;
  return true;
}

bool Canvas::WorldToScreen(Vector3 world, Vector2& screen) const {
  const Canvas* root = const_cast<Canvas*>(this)->RootCanvas();
  CanvasCameraView view;
  if (!root->CameraView(view)) {
    screen = world.xy();
    return true;
  }
  Vector4 clip = view.viewProjection * Vector4{world.x, world.y, world.z, 1};
  // With a perspective camera, points level with it or behind it have no positive w, and dividing
  // would mirror them onto the screen.
  if (clip.w <= 1e-6f) return false;
  Rect px = view.pixelRect;
  if (px.width <= 0 || px.height <= 0)
    px = {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  screen = {px.x + (clip.x / clip.w * 0.5f + 0.5f) * px.width, px.y + (clip.y / clip.w * 0.5f + 0.5f) * px.height};
  return true;
}

// Enabling a canvas takes the graphics below it from the canvas above, so other canvases' lists
// change as well.
void Canvas::OnActivate() {
  if (auto* ui = UiSystem::Current()) {
    ui->AddCanvas(this);
    ui->AllCanvasesDirty();
  }
  if (auto* rect = dynamic_cast<RectTransform*>(&transform())) rect->Recalculate();
}

// The graphics below fall back to the canvas above, hence every canvas is marked again.
void Canvas::OnDeactivate() {
  if (auto* ui = UiSystem::Current()) {
    ui->RemoveCanvas(this);
    ui->AllCanvasesDirty();
  }
}

// ---- CanvasGroup ---------------------------------------------------------------------------------

void CanvasGroup::SetAlpha(float a) {
  if (a == alpha_) return;
  alpha_ = a;
  if (auto* ui = UiSystem::Current())
    if (auto c = sceneObject().GetComponentInParent<Canvas>()) ui->CanvasDirty(c.get());
}

// Multiplies the alphas of the enabled groups from this object upwards: 0.5 inside 0.8 gives 0.4.
// A group with ignoreParentGroups still counts itself, then ends the climb; on a disabled group
// that flag has no effect.
float CanvasGroup::GroupAlpha(const Transform& from) {
  float alpha = 1;
  for (const Transform* t = &from; t; t = t->Parent()) {
    auto group = t->sceneObject().GetComponent<CanvasGroup>();
    if (group && group->Enabled()) {
      alpha *= group->alpha_;
      if (group->ignoreParentGroups) break;
    }
  }
  return alpha;
}

// GroupAlpha climbs through nested canvases, so switching one group can alter graphics in several
// of them.
void CanvasGroup::OnActivate() {
  if (auto* ui = UiSystem::Current()) ui->AllCanvasesDirty();
}

void CanvasGroup::OnDeactivate() {
  if (auto* ui = UiSystem::Current()) ui->AllCanvasesDirty();
}

}  // namespace engine
