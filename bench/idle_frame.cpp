// Frame logic on an idle screen: heap allocations per frame and the time a frame takes, with no drawing.
// Prints `name value` lines.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"

namespace {
// Running total of operator new calls on all threads. Frees never lower it, so the difference of
// two readings counts allocations made, not blocks still held.
std::atomic<long long> allocations{0};
}

void* operator new(std::size_t size) {
  // Relaxed order is enough, since the counter orders no other memory access.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be mistaken for exhaustion here, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the form above, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main() {
  using namespace engine;
  test::TestHost host;
  host.Start("Logo");
  host.runtime().SetScreen(540, 960, 96);
  // A screenful of interface besides the scene's own: 60 labelled cards.
  auto canvas = SceneObject::Create("BenchCanvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  for (int i = 0; i < 60; ++i) {
    auto card = SceneObject::Create("Card", &canvas->transform());
    auto rect = card->AddComponent<RectTransform>();
    rect->SetSizeDelta({300, 80});
    // Three columns centred on x = 0, in rows 90 apart: card 4 is column 1, row 1, at (0, -810).
    rect->SetAnchoredPosition({static_cast<float>((i % 3) * 320 - 320), static_cast<float>((i / 3) * 90 - 900)});
    card->AddComponent<Image>();
    auto label = SceneObject::Create("Label", &card->transform());
    label->AddComponent<RectTransform>()->SetSizeDelta({280, 60});
    label->AddComponent<Text>()->SetText("ファンド " + std::to_string(i));
  }
  host.Frame(30);  // warm up: first layouts, glyphs, caches

  constexpr int kFrames = 300;
  long long before = allocations.load();
  auto start = std::chrono::steady_clock::now();
  host.Frame(kFrames);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long long after = allocations.load();
  // Covers everything since the process began, warm-up frames included.
  std::printf("setup_allocations %lld\n", before);
  std::printf("idle_allocations_per_frame %.2f\n", static_cast<double>(after - before) / kFrames);
  // Mean per frame in microseconds: 0.15 s over 300 frames prints 500.0.
  std::printf("idle_logic_frame_us %.1f\n", seconds / kFrames * 1e6);
  return 0;
}
