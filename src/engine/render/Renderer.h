#pragma once
// The OpenGL 3.3 core renderer (shaders kept within ES 3.0). It takes only a getProcAddress, so it
// also runs on a surfaceless context with identical pixels from run to run. Main thread only.
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

// Frames are drawn into the renderer's own target (multisampled when asked) and copied at EndFrame
// to the framebuffer that was bound at BeginFrame, when that one is complete (a surfaceless context
// has none). Create and destroy with the context current; throws std::runtime_error when the context
// lacks an entry point or is older than OpenGL 3.3 / ES 3.0.
class Renderer {
 public:
  explicit Renderer(void* (*getProcAddress)(const char*));
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Samples per pixel of the drawing target from the next BeginFrame on; 0 or 1 is off, larger
  // values are capped by the context's limit.
  void SetMultisampling(int samples);
  // Whether pictures that keep no pixels (Texture::keepPixels false) free them once uploaded. Only
  // for a process whose one renderer lives as long as the pictures: another renderer would find
  // nothing to upload.
  void SetFreeUploadedPixels(bool free);
  int Multisampling() const;
  // Whether SmoothMeshEdges smooths: on a target that is not multisampled, the stair steps of what
  // meshes drew are smoothed by one pass over the pixels they may cover. Off by default.
  void SetEdgeSmoothing(bool on);
  bool EdgeSmoothing() const;

  // Starts a frame: the whole target is cleared to `clear` (straight alpha), depth and stencil too,
  // and the viewport covers it.
  void BeginFrame(int width, int height, Color clear);
  // Pixels of the frame from its bottom left; items and clears are confined to it.
  void SetViewport(int x, int y, int width, int height);
  Rect Viewport() const;
  // Clears inside the viewport.
  void Clear(bool color, bool depthAndStencil, Color clear);
  // Interface and 2D items, drawn in order with alpha blending. viewProjection maps their world
  // space to clip space (an overlay canvas: screen pixels, bottom left origin).
  void DrawItems(std::span<const DrawItem> items, const Matrix4x4& viewProjection);
  // Sub-meshes with depth test, in order (the caller sorts: opaque first, then blended back to
  // front). Opaque shaders draw blended when the material's "_Color" or the item's tint is
  // translucent, so a character can fade. Outline items draw the inverted hull of a toon material.
  void DrawMeshes(std::span<const MeshItem> items, const Matrix4x4& viewProjection, Vector3 cameraPosition,
                  const SceneLighting& lighting);
  // Smooths the edges of the meshes drawn since the frame began or since the last call, inside the
  // current viewport, when edge smoothing is on and the target is not multisampled; nothing
  // otherwise. Call it after a camera's meshes and before what must stay crisp (interface, text):
  // items drawn before it under the meshes' bounds on screen may be smoothed with them.
  void SmoothMeshEdges();
  // Bloom over the current viewport: pixels brighter than `threshold` (0..1 luminance) are blurred
  // and added back, scaled by `intensity`. Nothing at all happens at intensity 0.
  void ApplyBloom(float intensity, float threshold);
  void EndFrame();

  int Width() const;
  int Height() const;
  // Draw calls of the last frame, for the debug display and the benchmark.
  int DrawCalls() const;
  // The last finished frame, RGBA with rows from the top; empty (0 x 0) before the first.
  std::vector<std::uint8_t> ReadPixels(int& width, int& height);
  // GPU textures currently held; freed after their texture dies, at the next EndFrame.
  int TextureCount() const;
  // GPU vertex buffers of meshes and deformed meshes; freed after their owner dies, at EndFrame.
  int MeshBufferCount() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
