/*
 * Draws the active renderers once per camera and tells the behaviours on their objects when they
 * come into or go out of view. CollectLayers opens the frame by resetting the seen flags and
 * preparing each active renderer. DrawCamera then culls, collects and sorts what one camera sees,
 * and AfterCamera adds bloom on top. FinishFrame compares the seen flags gathered over all the
 * cameras with the previous state, so it has to run after the last of them.
 */
#include "engine/render/RenderScene.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

ZEFRA_ENGINE_SYSTEM(RenderScene);
ZEFRA_DRAW_SOURCE(RenderScene);

namespace {

// Calls the protected visibility hooks of a behaviour; an exception is logged with the object's path.
struct VisibilityHooks : Behaviour {
  static void Send(Behaviour& b, bool visible) {
    // Naming the protected hooks through this derived struct is what makes them accessible. The
    // pointers still have Behaviour's member type, so they can be called on b although it is no
    // VisibilityHooks.
    auto hook = visible ? &VisibilityHooks::OnBecameVisible : &VisibilityHooks::OnBecameInvisible;
    try {
      (b.*hook)();
    } catch (const std::exception& e) {
      Log::Exception(
          b.Path() + " (" + std::string(b.Type().Name()) + (visible ? ".OnBecameVisible)" : ".OnBecameInvisible)"),
          e.what());
    } catch (...) {
      Log::Exception(b.Path(), "an exception that is not a std::exception");
    }
  }
};

// A queue set on the material (0 or more) wins over its shader's. No material, or a shader that is
// not found, gives 2000, which DrawCamera sorts with the opaque meshes.
int QueueOf(const Material* material) {
  if (material == nullptr) return 2000;
  if (material->renderQueue >= 0) return material->renderQueue;
  const ShaderSource* s = Shaders::Find(material->shader);
  return s ? s->renderQueue : 2000;
}

}  // namespace

RenderScene* RenderScene::Current() { return Runtime::Exists() ? Runtime::Current().System<RenderScene>() : nullptr; }

bool RenderScene::InFrustum(const Matrix4x4& m, const Vector3& center, const Vector3& extents) {
  // The planes from the rows of the matrix (column-major m[column][row]).
  auto row = [&m](int r) { return Vector4{m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; };
  const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const Vector4 planes[6] = {
      {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
      {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
      {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
  for (const Vector4& p : planes) {
    // d is the plane's value at the box centre and r the most the box can add to it. With an
    // identity matrix the first plane is x + 1: a centre at x = -3 with extent 1 gives -2 + 1 =
    // -1, outside; extent 2 gives 0 and is kept.
    const float d = p.x * center.x + p.y * center.y + p.z * center.z + p.w;
    const float r = std::fabs(p.x) * extents.x + std::fabs(p.y) * extents.y + std::fabs(p.z) * extents.z;
    if (d + r < 0) return false;
  }
  // No single plane excludes the box. A large box beyond a corner of the frustum can also get
  // here, which costs a draw but loses nothing visible.
  return true;
}

// Each camera pass's working lists, kept between frames so that a drawn frame allocates nothing
// once the lists have grown to the scene.
struct RenderScene::Scratch {
  std::vector<RendererComponent*> renderers;  // a copy: listeners may add or remove renderers
  std::vector<std::pair<int, RendererComponent::WillRender>> listeners;
  RenderQueueItems queue;
  // Indices into the queue's lists, sorted in place of the larger items.
  std::vector<std::size_t> opaque, blended, order;
  // Squared distance from the eye to each mesh's bounds centre, by the same index as queue.meshes.
  std::vector<float> distance;
  std::vector<MeshItem> ordered;
  std::vector<DrawItem> items;
};

RenderScene::RenderScene() : scratch_(std::make_unique<Scratch>()) {}
// Defined here, where Scratch is complete, because unique_ptr needs the full type to delete it.
RenderScene::~RenderScene() = default;

// Adds no layers; the call serves as the hook that runs once before any camera.
void RenderScene::CollectLayers(std::vector<DrawLayer>&) {
  // The start of a drawn frame.
  renderersThisFrame_ = 0;
  auto& all = scratch_->renderers;
  all.assign(RendererComponent::All().begin(), RendererComponent::All().end());
  for (RendererComponent* r : all) {
    r->seenThisFrame_ = false;
    if (r->IsAlive() && r->IsActiveAndEnabled()) r->PrepareFrame();
  }
}

void RenderScene::DrawCamera(Renderer& renderer, const CameraView& view) {
  Camera& camera = *view.camera;
  Scratch& s = *scratch_;
  RenderQueueItems& queue = s.queue;
  queue.meshes.clear();
  queue.items.clear();
  queue.itemOrders.clear();
  queue.meshOrders.clear();
  auto& all = s.renderers;
  // Taken afresh for each camera, since listeners run during an earlier camera may have changed
  // the set.
  all.assign(RendererComponent::All().begin(), RendererComponent::All().end());
  int drawn = 0;
  for (RendererComponent* r : all) {
    if (!r->IsAlive() || !r->IsActiveAndEnabled() || !camera.Sees(r->sceneObject().layer)) continue;
    const Bounds b = r->WorldBounds();
    if (!InFrustum(view.viewProjection, b.center, b.extents)) continue;
    // Set by any camera that passes the tests and not cleared until the next frame, so one camera
    // is enough to count as visible.
    r->seenThisFrame_ = true;
    if (!r->willRender_.empty()) {
      // Iterates over a copy, so a listener can add or remove listeners, itself included.
      s.listeners.assign(r->willRender_.begin(), r->willRender_.end());
      for (const auto& [id, listener] : s.listeners) {
        try {
          listener(camera);
        } catch (const std::exception& e) {
          Log::Exception(r->Path() + " (will render)", e.what());
        }
      }
    }
    r->Collect(view, queue);
    ++drawn;
  }
  renderersThisFrame_ += drawn;
  const Vector3 eye = camera.transform().Position();

  // Opaque meshes nearest first; then world items by sorting order; then blended meshes farthest first.
  auto& opaque = s.opaque;
  auto& blended = s.blended;
  auto& distance = s.distance;
  opaque.clear();
  blended.clear();
  distance.resize(queue.meshes.size());
  for (std::size_t i = 0; i < queue.meshes.size(); ++i) {
    const MeshItem& m = queue.meshes[i];
    const Vector3 c = m.model.MultiplyPoint3x4(m.mesh->bounds.center);
    // The squared length orders the same way as the length and saves the root.
    distance[i] = (c - eye).SqrLength();
    (QueueOf(m.material) < 2500 ? opaque : blended).push_back(i);
  }
  std::sort(opaque.begin(), opaque.end(), [&](std::size_t a, std::size_t b) {
    const int qa = QueueOf(queue.meshes[a].material), qb = QueueOf(queue.meshes[b].material);
    if (qa != qb) return qa < qb;
    // The outline pass after its own surface: the surface fills depth first.
    if (queue.meshes[a].outline != queue.meshes[b].outline) return !queue.meshes[a].outline;
    if (distance[a] != distance[b]) return distance[a] < distance[b];
    // std::sort is not stable; falling back on the index keeps equal meshes in collection order,
    // the same in each frame.
    return a < b;
  });
  std::sort(blended.begin(), blended.end(), [&](std::size_t a, std::size_t b) {
    const int qa = QueueOf(queue.meshes[a].material), qb = QueueOf(queue.meshes[b].material);
    if (qa != qb) return qa < qb;
    // Sorting order outranks distance here: within one queue, a mesh of order 0 draws before one
    // of order 1 even when it is the nearer.
    if (queue.meshOrders[a] != queue.meshOrders[b]) return queue.meshOrders[a] < queue.meshOrders[b];
    if (distance[a] != distance[b]) return distance[a] > distance[b];
    return a < b;
  });
  auto& ordered = s.ordered;
  ordered.clear();
  for (std::size_t i : opaque) ordered.push_back(queue.meshes[i]);
  if (!ordered.empty()) renderer.DrawMeshes(ordered, view.viewProjection, eye, lighting);

  if (!queue.items.empty()) {
    auto& order = s.order;
    order.resize(queue.items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Orders 1, 0, 1 give the index sequence 1, 0, 2: ties stay as collected.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return queue.itemOrders[a] != queue.itemOrders[b] ? queue.itemOrders[a] < queue.itemOrders[b] : a < b;
    });
    auto& items = s.items;
    items.clear();
    for (std::size_t i : order) items.push_back(queue.items[i]);
    renderer.DrawItems(items, view.viewProjection);
  }

  ordered.clear();
  for (std::size_t i : blended) ordered.push_back(queue.meshes[i]);
  if (!ordered.empty()) renderer.DrawMeshes(ordered, view.viewProjection, eye, lighting);
}

void RenderScene::AfterCamera(Renderer& renderer, const CameraView& view) {
  auto bloom = view.camera->GetComponent<BloomEffect>();
  // Written as a negated comparison so that a NaN intensity is turned away along with zero and
  // negative ones.
  if (!bloom || !bloom->IsActiveAndEnabled() || !(bloom->intensity > 0)) return;
  // The next camera sets its own viewport, and the overlay the whole frame's.
  if (bloom->wholeFrame) renderer.SetViewport(0, 0, renderer.Width(), renderer.Height());
  renderer.ApplyBloom(bloom->intensity, bloom->threshold);
}

void RenderScene::FinishFrame() {
  ++drawnFrames_;
  // A sum over the cameras: a renderer drawn by two of them counts twice.
  lastRenderers_ = renderersThisFrame_;
  // Visibility changes, told to the behaviours of each renderer's object.
  std::vector<std::pair<Ref<RendererComponent>, bool>> changes;
  for (RendererComponent* r : RendererComponent::All()) {
    if (!r->IsAlive() || r->seenThisFrame_ == r->visible_) continue;
    // Updated before any hook runs, so IsVisible() already gives the new state inside
    // OnBecameVisible. A renderer seen again in the next frame finds both flags equal and sends
    // nothing.
    r->visible_ = r->seenThisFrame_;
    changes.emplace_back(Ref<RendererComponent>(r), r->visible_);
  }
  // The hooks run only after the loop over All() has ended, because they may enable, disable or
  // destroy renderers. For the same reason each reference is tested again here.
  for (auto& [renderer, visible] : changes) {
    if (!renderer) continue;
    for (auto& b : renderer->sceneObject().GetComponents<Behaviour>())
      if (b && b->IsActiveAndEnabled()) VisibilityHooks::Send(*b, visible);
  }
}

}  // namespace engine
