#pragma once
// The 3D pass: every renderer (MeshRenderer, SkinnedMeshRenderer, SpriteRenderer, ParticleSystem,
// BlobShadow) drawn per camera, culled by layer and by bounds against the camera's view; bloom on
// cameras that carry a BloomEffect; and the visibility callbacks.
#include <cstdint>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"

namespace engine {

class RendererComponent;

class RenderScene : public EngineSystem, public DrawSource {
 public:
  static RenderScene* Current();  // null without a runtime
  RenderScene();
  ~RenderScene() override;

  SceneLighting lighting;

  void CollectLayers(std::vector<DrawLayer>& out) override;
  void DrawCamera(Renderer& renderer, const CameraView& view) override;
  void AfterCamera(Renderer& renderer, const CameraView& view) override;
  void FinishFrame() override;

  // Renderers drawn by the last camera pass, and meshes drawn in the last frame (for benchmarks).
  int LastRendererCount() const { return lastRenderers_; }
  // Drawn frames so far: logic may run several frames between two drawings.
  std::uint64_t DrawnFrames() const { return drawnFrames_; }

  // Whether a world box lies at least partly inside a view-projection's frustum.
  static bool InFrustum(const Matrix4x4& viewProjection, const Vector3& center, const Vector3& extents);

 private:
  struct Scratch;
  std::unique_ptr<Scratch> scratch_;
  int lastRenderers_ = 0;
  int renderersThisFrame_ = 0;
  std::uint64_t drawnFrames_ = 0;
};

}  // namespace engine
