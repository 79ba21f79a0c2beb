// The runtime's drawing entry points. Drawing itself belongs to the render system; the runtime only
// makes the renderer and asks each engine system to draw, in DrawOrder, between BeginFrame and
// EndFrame.
#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void Runtime::InitGraphics(void* (*getProcAddress)(const char*)) {
  if (auto* render = System<RenderSystem>()) render->InitGraphics(getProcAddress);
}

void Runtime::Draw(int width, int height) {
  auto* render = System<RenderSystem>();
  if (render == nullptr || render->renderer() == nullptr) return;
  Renderer& renderer = *render->renderer();
  std::vector<EngineSystem*> order;
  for (auto& s : systems_) order.push_back(s.get());
  // std::stable_sort is avoided: its buffer helper is deprecated under this standard library.
  for (std::size_t i = 1; i < order.size(); ++i)
    for (std::size_t j = i; j > 0 && order[j]->DrawOrder() < order[j - 1]->DrawOrder(); --j)
      std::swap(order[j], order[j - 1]);
  render->BeginFrame(width, height);
  for (EngineSystem* s : order) {
    // A failing system loses its part of this frame only; the frame is still finished.
    try {
      s->Draw(renderer);
    } catch (const std::exception& e) {
      Log::Exception("drawing", e.what());
    }
  }
  render->EndFrame();
}

std::vector<std::uint8_t> Runtime::ReadPixels(int& width, int& height) {
  auto* render = System<RenderSystem>();
  if (render == nullptr || render->renderer() == nullptr) {
    width = height = 0;
    return {};
  }
  return render->renderer()->ReadPixels(width, height);
}

}  // namespace engine
