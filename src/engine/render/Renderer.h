#pragma once
// The OpenGL 3.3 core renderer (shaders kept within ES 3.0). It takes only a getProcAddress, so it
// also runs on a surfaceless context with identical pixels from run to run. Main thread only.
#include <memory>
#include <span>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class Renderer {
 public:
  explicit Renderer(void* (*getProcAddress)(const char*));
  ~Renderer();

  void BeginFrame(int width, int height, Color clear);
  // Interface and 2D items, drawn in order with alpha blending. viewProjection maps their world
  // space to clip space (an overlay canvas: screen pixels, bottom left origin).
  void DrawItems(std::span<const DrawItem> items, const Matrix4x4& viewProjection);
  void EndFrame();

  int Width() const;
  int Height() const;
  // Draw calls of the last frame, for the debug display and the benchmark.
  int DrawCalls() const;
  std::vector<std::uint8_t> ReadPixels(int& width, int& height);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
