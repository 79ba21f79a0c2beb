/*
 * Draws a whole frame from the registered sources. Their layers are gathered and sorted once; then
 * each camera sets its viewport, clears, lets the sources draw, and puts the layers it sees on
 * top. Overlay layers follow over the full frame, and last the sources are told that the frame is
 * finished.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {
std::vector<RenderSystem::SourceLookup>& Lookups() {
  // Built on first call, so a source can register during static initialisation whatever the order
  // of the source files.
  static std::vector<RenderSystem::SourceLookup> lookups;
  return lookups;
}

// Keeps registration order, which also settles ties between layers; lookups that yield null are
// left out.
void FindSources(std::vector<DrawSource*>& out) {
  out.clear();
  if (!Runtime::Exists()) return;
  for (auto lookup : Lookups())
    if (DrawSource* s = lookup(Runtime::Current())) out.push_back(s);
}
}  // namespace

ZEFRA_ENGINE_SYSTEM(RenderSystem);

RenderSystem* RenderSystem::Current() {
  return Runtime::Exists() ? Runtime::Current().System<RenderSystem>() : nullptr;
}

void RenderSystem::RegisterSource(SourceLookup lookup) { Lookups().push_back(lookup); }

Matrix4x4 RenderSystem::OverlayProjection(int width, int height) {
  // One unit per pixel. A size of 0 counts as 1, so the range is never empty.
  return Matrix4x4::Ortho(0, static_cast<float>(std::max(1, width)), 0, static_cast<float>(std::max(1, height)),
                          -100000, 100000);
}

void RenderSystem::Draw(Renderer& renderer) {
  renderer.SetMultisampling(multisampling);
  renderer.SetEdgeSmoothing(edgeSmoothing);
  renderer.SetFreeUploadedPixels(freeUploadedPixels);
  // The lists below keep their capacity from frame to frame: a drawn frame allocates nothing.
  FindSources(sources_);
  const std::vector<DrawSource*>& sources = sources_;
  layers_.clear();
  for (DrawSource* s : sources) s->CollectLayers(layers_);
  // Equal orders keep the order in which the sources gave them: an insertion sort, stable and
  // without the buffer of std::stable_sort, over the few layers of a screen.
  auto before = [](const DrawLayer& a, const DrawLayer& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    // Distance counts only between two camera layers of equal order: one at 9 draws before one at
    // 5.
    return a.space == DrawLayer::Space::Camera && b.space == DrawLayer::Space::Camera && a.distance > b.distance;
  };
  for (std::size_t i = 1; i < layers_.size(); ++i)
    for (std::size_t j = i; j > 0 && before(layers_[j], layers_[j - 1]); --j) std::swap(layers_[j], layers_[j - 1]);

  const int width = renderer.Width(), height = renderer.Height();
  Camera::AllCameras(cameras_);
  for (Camera* camera : cameras_) {
    CameraView view;
    view.camera = camera;
    view.pixelRect = camera->PixelRect(width, height);
    // Also keeps the aspect ratio below from dividing by zero.
    if (view.pixelRect.width <= 0 || view.pixelRect.height <= 0) continue;
    const int x = static_cast<int>(view.pixelRect.x), y = static_cast<int>(view.pixelRect.y);
    // The size comes from the truncated edges, so neighbours meet without a gap: halves of a 1001
    // pixel frame become 0 to 500 and 500 to 1001.
    renderer.SetViewport(x, y, static_cast<int>(view.pixelRect.xMax()) - x,
                         static_cast<int>(view.pixelRect.yMax()) - y);
    switch (camera->clearFlags) {
      case Camera::ClearFlags::Skybox:
      case Camera::ClearFlags::SolidColor:
        renderer.Clear(true, true, camera->backgroundColor);
        break;
      case Camera::ClearFlags::Depth:
        renderer.Clear(false, true, {});
        break;
      // Keeps the colour and depth that earlier cameras left.
      case Camera::ClearFlags::Nothing:
        break;
    }
    view.view = camera->WorldToCameraMatrix();
    view.projection = camera->ProjectionMatrix(view.pixelRect.width / view.pixelRect.height);
    view.viewProjection = view.projection * view.view;
    for (DrawSource* s : sources) s->DrawCamera(renderer, view);
    // Runs between the sources' drawing and the layers, so the layers are drawn after the
    // smoothing.
    renderer.SmoothMeshEdges();
    for (const DrawLayer& layer : layers_) {
      // World layers go to every camera, camera layers only to their own; the culling mask applies
      // to both.
      const bool mine =
          (layer.space == DrawLayer::Space::Camera && layer.camera == camera) || layer.space == DrawLayer::Space::World;
      if (mine && camera->Sees(layer.layer)) renderer.DrawItems(layer.items, view.viewProjection);
    }
    for (DrawSource* s : sources) s->AfterCamera(renderer, view);
  }

  // The last camera may have left a smaller viewport.
  renderer.SetViewport(0, 0, width, height);
  const Matrix4x4 overlay = OverlayProjection(width, height);
  for (const DrawLayer& layer : layers_)
    if (layer.space == DrawLayer::Space::Overlay) renderer.DrawItems(layer.items, overlay);
  layers_.clear();
  for (DrawSource* s : sources) s->FinishFrame();
}

}  // namespace engine
