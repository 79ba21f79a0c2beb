// zefra-bench's in-process parts: the real app on the test host against the stand-in server. Each
// prints `name value` lines on standard output; the parent takes the median over its runs.
#include "Parts.h"

#include <malloc.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppRun.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "support/HeadlessGl.h"
#include "support/Png.h"

// One active object of the scale figure: turns a little each frame, as an animated ornament does.
class BenchSpinner : public engine::Behaviour {
  ZEFRA_OBJECT(BenchSpinner)

 public:
  void OnFrame() override {
    angle_ += 90 * engine::Time::DeltaTime();
    transform().SetLocalRotation(engine::Quaternion::Euler(0, 0, angle_));
  }

 private:
  float angle_ = 0;
};
ZEFRA_TYPE(BenchSpinner, engine::Behaviour) {}

namespace bench {
namespace {

void Print(const char* name, double value) { std::printf("%s %.4f\n", name, value); }

double Median(std::vector<double> v) { return Percentile(std::move(v), 50); }

// Bytes the allocator holds for the program (every thread), for the soak.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

int Fail(const std::string& why) {
  std::fprintf(stderr, "zefra-bench: %s\n", why.c_str());
  return 1;
}

// Under callgrind (--instr-atstart=no, LP_NUM_THREADS=0 so that the rasteriser works on this
// thread): the instructions of ten drawn frames of a talk, their drawing only, a dump for each
// ("drawn frame N"; its `summary:` line is the frame's instructions), then of ten more with the edge
// smoothing off ("unsmoothed frame N"). Prints frame_counted, the frames of both. With a
// stand-in server running (zefra-server --content-dir build/release/content) and the debug-stripped
// copies that zefra-bench-text/Main.cpp describes:
//   ZEFRA_BENCH_CALLGRIND=draw LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no \
//       --callgrind-out-file=/tmp/drawn.%p build/release/bin/zefra-bench --part home --server URL --ca FILE
int CountDrawnFrames(AppRun& app) {
  test::HeadlessGl gl;
  if (!gl.Available()) return Fail("no software OpenGL: " + gl.Problem());
  app.host().runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
  using FinishFn = void (*)();
  const auto finish = reinterpret_cast<FinishFn>(test::HeadlessGl::GetProcAddress("glFinish"));
  if (!finish) return Fail("no glFinish");
  constexpr int kFirst = 20, kCounted = 10;  // into the talk: its window open, a line typing
  int frame = 0, counted = 0;
  const char* name = "drawn frame ";
  auto drawn = [&](bool count) {
    const int index = frame - kFirst;
    count = count && index >= 0 && index < kCounted;
    ++frame;
    if (count && index == 0) CALLGRIND_START_INSTRUMENTATION;
    if (count) CALLGRIND_ZERO_STATS;
    app.host().runtime().Draw(540, 960);
    finish();
    // The macro keeps only the pointer: the text must outlive the statement.
    const std::string dump = name + std::to_string(index);
    if (count) CALLGRIND_DUMP_STATS_AT(dump.c_str());
    if (count && index == kCounted - 1) CALLGRIND_STOP_INSTRUMENTATION;
    counted += count;
  };
  if (!app.Talk(20, [&](double) { drawn(false); })) return Fail("a drawn warm-up talk did not play");
  for (bool smooth : {true, false}) {
    engine::RenderSystem::Current()->edgeSmoothing = smooth;
    name = smooth ? "drawn frame " : "unsmoothed frame ";
    frame = 0;
    if (!app.Talk(20, [&](double) { drawn(true); })) return Fail("a drawn talk did not play");
    if (const char* shot = std::getenv("ZEFRA_BENCH_SHOT"); shot && smooth) {
      int w = 0, h = 0;
      const auto pixels = app.host().runtime().ReadPixels(w, h);
      test::WritePng(shot, w, h, pixels);
    }
  }
  engine::RenderSystem::Current()->edgeSmoothing = true;
  Print("frame_counted", counted);
  app.host().runtime().Shutdown();
  return counted == 2 * kCounted ? 0 : Fail("a talk ended before the counted frames");
}

}  // namespace

int HomePart(const std::string& server, const std::string& ca) {
  AppRun app(server, ca);
  std::string why;
  if (!app.ToHome(why)) return Fail(why);
  for (int i = 0; i < 3; ++i)
    if (!app.Talk(20)) return Fail("a warm-up talk did not play");
  const char* callgrind = std::getenv("ZEFRA_BENCH_CALLGRIND");
  if (callgrind && std::string(callgrind) == "draw") return CountDrawnFrames(app);

  // Idle: the home at rest, main-thread allocations of each frame.
  for (int i = 0; i < 60; ++i) app.Frame();
  std::vector<double> idle;
  idle.reserve(300);
  double idleFrames = 0;
  for (int i = 0; i < 300; ++i) {
    const auto before = MainThreadAllocations();
    idleFrames += app.Frame();
    idle.push_back(static_cast<double>(MainThreadAllocations() - before));
  }
  Print("idle_allocations_logic", Median(idle));
  Print("idle_allocations_logic_worst", Percentile(idle, 100));
  Print("idle_logic_ms", idleFrames / 300 * 1000);

  // Logic during talks: a line read for 20 frames (two thirds of a second), then a tap. Under
  // callgrind with ZEFRA_BENCH_CALLGRIND set (and --instr-atstart=no), each frame slower than twice
  // the median so far is dumped, named after its place, to see what the worst frames do. With
  // ZEFRA_BENCH_CALLGRIND=draw only drawn frames are counted instead (CountDrawnFrames).
  const bool dumps = callgrind != nullptr;
  if (dumps) CALLGRIND_START_INSTRUMENTATION;
  std::vector<double> logic;
  for (int i = 0; i < 12; ++i)
    if (!app.Talk(20, [&](double s) {
          if (dumps && logic.size() > 20 && s * 1000 > 2 * Percentile(logic, 50)) {
            const std::string name = "talk " + std::to_string(i) + " frame " + std::to_string(logic.size());
            CALLGRIND_DUMP_STATS_AT(name.c_str());
          }
          logic.push_back(s * 1000);
        }))
      return Fail("a talk did not play");
  if (dumps) CALLGRIND_STOP_INSTRUMENTATION;
  Print("logic_p50_ms", Percentile(logic, 50));
  Print("logic_p99_ms", Percentile(logic, 99));
  Print("logic_frames", static_cast<double>(logic.size()));

  // The same with drawing at 540 x 960 on the software rasteriser, up to the end of the drawing.
  {
    test::HeadlessGl gl;
    if (!gl.Available()) return Fail("no software OpenGL: " + gl.Problem());
    app.host().runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
    using FinishFn = void (*)();
    const auto finish = reinterpret_cast<FinishFn>(test::HeadlessGl::GetProcAddress("glFinish"));
    if (!finish) return Fail("no glFinish");
    auto drawn = [&](double logicSeconds) {
      const double start = Now();
      app.host().runtime().Draw(540, 960);
      finish();
      return (logicSeconds + Now() - start) * 1000;
    };
    if (!app.Talk(20, [&](double s) { drawn(s); })) return Fail("a drawn warm-up talk did not play");
    // Talks in turn with and without the smoothing of her edges, so that both meet the same load.
    std::vector<double> frames, unsmoothed;
    for (int i = 0; i < 12; ++i) {
      const bool smooth = i % 2 == 0;
      engine::RenderSystem::Current()->edgeSmoothing = smooth;
      if (!app.Talk(20, [&](double s) { (smooth ? frames : unsmoothed).push_back(drawn(s)); }))
        return Fail("a drawn talk did not play");
    }
    engine::RenderSystem::Current()->edgeSmoothing = true;
    // An idle frame as the window runs it: logic, then drawing.
    std::vector<double> idleDrawn;
    idleDrawn.reserve(200);
    for (int i = 0; i < 60; ++i) drawn(app.Frame());
    TraceAllocations(true);
    for (int i = 0; i < 200; ++i) {
      const auto before = MainThreadAllocations();
      drawn(app.Frame());
      idleDrawn.push_back(static_cast<double>(MainThreadAllocations() - before));
      TraceAllocations(false);
    }
    // The figure: a whole frame, as the window runs it.
    Print("idle_allocations", Median(idleDrawn));
    Print("idle_allocations_worst", Percentile(idleDrawn, 100));
    // With ZEFRA_BENCH_SHOT set, the last drawn frame goes to that PNG file, to see what was measured.
    if (const char* shot = std::getenv("ZEFRA_BENCH_SHOT")) {
      int w = 0, h = 0;
      const auto pixels = app.host().runtime().ReadPixels(w, h);
      test::WritePng(shot, w, h, pixels);
    }
    Print("frame_p50_ms", Percentile(frames, 50));
    Print("frame_p99_ms", Percentile(frames, 99));
    Print("frame_unsmoothed_p50_ms", Percentile(unsmoothed, 50));
    Print("frame_unsmoothed_p99_ms", Percentile(unsmoothed, 99));
    app.host().runtime().Shutdown();
  }
  return 0;
}

int ScalePart(const std::string& server, const std::string& ca) {
  AppRun app(server, ca);
  std::string why;
  if (!app.ToHome(why)) return Fail(why);
  auto root = engine::SceneObject::Create("BenchObjects");
  int made = 0;
  auto measure = [&](int count) {
    for (; made < count; ++made) {
      auto object = engine::SceneObject::Create("Spinner", &root->transform());
      object->transform().SetLocalPosition(
          {static_cast<float>(made % 100) * 0.1f, static_cast<float>(made / 100) * 0.1f, 5});
      object->AddComponent<BenchSpinner>();
    }
    for (int i = 0; i < 60; ++i) app.Frame();
    std::vector<double> frames;
    for (int i = 0; i < 300; ++i) frames.push_back(app.Frame() * 1000);
    return Median(frames);
  };
  const double base = measure(0);
  const double small = measure(1000);
  const double large = measure(10000);
  Print("scale_home_ms", base);
  Print("scale_1000_ms", small);
  Print("scale_10000_ms", large);
  Print("scale_ratio", large / small);
  return 0;
}

int DownloadPart(const std::string& server, const std::string& ca) {
  AppRun app(server, ca);
  std::string why;
  if (!app.ToHome(why)) return Fail(why);
  if (app.downloadSeconds <= 0) return Fail("no content update was offered");
  Print("download_app_s", app.downloadSeconds);
  return 0;
}

int SoakPart(const std::string& server, const std::string& ca, int talks, int trips) {
  AppRun app(server, ca);
  std::string why;
  if (!app.ToHome(why)) return Fail(why);
  auto settle = [&] {
    for (int i = 0; i < 30; ++i) app.Frame();
    return HeapInUse();
  };
  // Warm-up: every talk kind, caches and pools filled, a few trips.
  for (int trip = 0; trip < 3; ++trip) {
    for (int i = 0; i < 20; ++i)
      if (!app.Talk(3)) return Fail("a warm-up talk did not play");
    if (!app.RoundTrip(why)) return Fail(why);
  }
  const double before = settle();
  const int talksPerTrip = trips > 0 ? talks / trips : talks;
  for (int trip = 0; trip < std::max(trips, 1); ++trip) {
    for (int i = 0; i < talksPerTrip; ++i)
      if (!app.Talk(3)) return Fail("talk " + std::to_string(trip * talksPerTrip + i) + " did not play");
    if (trips > 0 && !app.RoundTrip(why)) return Fail("trip " + std::to_string(trip) + ": " + why);
  }
  const double after = settle();
  Print("soak_heap_before_mb", before / 1e6);
  Print("soak_heap_after_mb", after / 1e6);
  Print("soak_growth_percent", (after - before) / before * 100);
  return 0;
}

}  // namespace bench
