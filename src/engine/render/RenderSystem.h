#pragma once
// The engine system that draws a frame, between the runtime's BeginFrame and EndFrame, in this
// order: every enabled camera by depth (cleared by its flags, its scene content with its mesh edges
// smoothed, then its camera canvases and the world canvases on layers it sees), then every overlay
// canvas in screen pixels. What is drawn comes from draw sources: the interface system gives its
// canvases as layers, the 3D system draws its renderers per camera. A source registers once with
// ZEFRA_DRAW_SOURCE.
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"

namespace engine {

class Camera;

// One camera as it draws this frame.
struct CameraView {
  Camera* camera = nullptr;
  Rect pixelRect;  // viewport, frame pixels from the bottom left
  Matrix4x4 view, projection, viewProjection;
};

// A canvas's items for this frame, in the frame's draw order.
struct DrawLayer {
  enum class Space {
    Overlay,  // screen pixels, over every camera
    Camera,   // drawn with `camera` after its scene content
    World,    // drawn with every camera that sees `layer`
  } space = Space::Overlay;
  const Camera* camera = nullptr;   // Camera space
  int layer = 0;                    // object layer; Camera and World layers are culled by it
  int sortingOrder = 0;             // lower draws first
  float distance = 0;               // Camera space: plane distance; among equal orders the farther first
  std::span<const DrawItem> items;  // valid until the frame is drawn
};

class DrawSource {
 public:
  virtual ~DrawSource() = default;
  // Once a drawn frame, before any camera draws.
  virtual void CollectLayers(std::vector<DrawLayer>& out) {}
  // Scene content that a camera sees, after it clears and before its canvases.
  virtual void DrawCamera(Renderer& renderer, const CameraView& view) {}
  // After the camera's canvases: image effects over the camera's viewport.
  virtual void AfterCamera(Renderer& renderer, const CameraView& view) {}
  // Once a drawn frame, after every camera and overlay.
  virtual void FinishFrame() {}
};

class RenderSystem : public EngineSystem {
 public:
  // The current runtime's render system; null without a runtime.
  static RenderSystem* Current();

  // Samples per pixel for the frames after the next one (the renderer's own target); 0 is off.
  int multisampling = 0;
  // The stair steps of each camera's meshes are smoothed before its canvases and the overlays are
  // drawn (Renderer::SmoothMeshEdges), so that interface and text stay as crisp as drawn. Without
  // multisampling only.
  bool edgeSmoothing = true;
  // Pictures read from files free their pixels once on the GPU (see Renderer::SetFreeUploadedPixels):
  // for the window's host, whose one renderer lives as long as the process. Off by default, since
  // tests and tools draw the same cached pictures with one renderer after another.
  bool freeUploadedPixels = false;

  void Draw(Renderer& renderer) override;
  int DrawOrder() const override { return 0; }

  // Screen pixels (bottom left origin) to clip space, for overlay items.
  static Matrix4x4 OverlayProjection(int width, int height);

  using SourceLookup = DrawSource* (*)(Runtime& runtime);
  static void RegisterSource(SourceLookup lookup);

 private:
  std::vector<DrawLayer> layers_;
  std::vector<DrawSource*> sources_;
  std::vector<Camera*> cameras_;
};

}  // namespace engine

// At namespace scope in a source file: T, an engine system that also derives DrawSource, gives the
// render system what it draws.
#define ZEFRA_DRAW_SOURCE(T)                                                                                    \
  [[maybe_unused]] static const bool zefraDrawSource_##T =                                                      \
      (::engine::RenderSystem::RegisterSource(                                                                  \
           [](::engine::Runtime& runtime) { return static_cast<::engine::DrawSource*>(runtime.System<T>()); }), \
       true)
