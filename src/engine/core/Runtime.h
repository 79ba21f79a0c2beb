#pragma once
// The runtime: one per process (tests make one per test). The host owns it and drives it:
//
//   Runtime runtime(platform);
//   runtime.Start("Logo");
//   every timer tick:  if (runtime.Update()) requestRedraw();
//   in the redraw:     runtime.Draw(width, height);
//
// A frame is: input, physics steps of 0.02 s, OnFrame, routines and delayed calls, animators,
// OnLateFrame, layout, drawing, destruction, scene change. Logic runs at the target frame rate;
// drawing never more often than the display.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Input.h"
#include "engine/platform/Platform.h"

namespace engine {

class Renderer;

// Where an engine system's per-frame work sits in the frame.
enum class FramePhase {
  Input,       // after input is applied: event system, net completions
  AfterFrame,  // after OnFrame and routines: animators, tweens
  Layout,      // after OnLateFrame: rect layout, canvases
  BeforeDraw,  // visibility, draw lists
  EndOfFrame,  // after destruction
};

// A part of the engine that takes part in every frame (UI, animation, sound, network, rendering).
// Systems are registered once with ZEFRA_ENGINE_SYSTEM and created by each Runtime.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void Frame(FramePhase phase) {}
  // Once per physics step of 0.02 s, after every behaviour's OnPhysicsStep (the 2D physics world).
  virtual void PhysicsStep() {}
  // Called with a current GL context on the drawing thread (the main thread).
  virtual void Draw(Renderer& renderer) {}
  virtual int DrawOrder() const { return 0; }  // lower draws first
  virtual void Shutdown() {}
};

class Runtime {
 public:
  explicit Runtime(Platform& platform);
  ~Runtime();
  Runtime(const Runtime&) = delete;

  static Runtime& Current();
  static bool Exists();
  // Whether the caller runs on the runtime's main thread (true when no runtime exists). Any thread.
  static bool OnMainThread();

  Platform& platform() { return platform_; }

  // Loads the first scene at once (the caller's first Update shows it).
  void Start(std::string_view firstScene);
  // Runs the logic frames that are due by the clock; true when a frame ran and should be drawn.
  bool Update();
  // Runs exactly one logic frame of `deltaSeconds` (the test host and the drive tool's virtual clock).
  void StepFrame(double deltaSeconds);
  // Blocks until no worker thread has a task to run (tasks waiting for the main thread count as idle),
  // or until maxSeconds of real time have passed. For virtual-clock hosts, which step frames faster
  // than real time and want background work to keep pace.
  void WaitForBackgroundWork(double maxSeconds);
  // Time until the next logic frame is due, for the host's timer.
  double SecondsUntilNextFrame() const;

  void PushInput(const InputEvent& event);
  void SetScreen(int width, int height, float dpi);
  void SetPaused(bool paused);    // OnApplicationPause to every behaviour
  void SetFocused(bool focused);  // OnApplicationFocus

  // Drawing. InitGraphics once with the host's GL loader, then Draw with a current context.
  void InitGraphics(void* (*getProcAddress)(const char*));
  void Draw(int width, int height);
  // Reads the last drawn frame (RGBA, rows from the top); for screenshots and tests.
  std::vector<std::uint8_t> ReadPixels(int& width, int& height);

  bool QuitRequested() const;
  // Lets queued background work finish (save queue, downloads' writes), then destroys every scene.
  void Shutdown();

  template <class T>
  T* System() {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  using SystemFactory = std::unique_ptr<EngineSystem> (*)();
  static void RegisterSystem(SystemFactory factory);

  // Process-wide state kept above the engine (the app's static state block) registers its reset
  // here, at static initialisation. The test host runs them all before each test, so that no test
  // inherits another's state; the app never needs them, having one runtime per process.
  using StateReset = void (*)();
  static void RegisterStateReset(StateReset reset);
  static void ResetRegisteredState();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Platform& platform_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine

#define ZEFRA_ENGINE_SYSTEM(T)                                                                 \
  [[maybe_unused]] static const bool zefraSystem_##T =                                         \
      (::engine::Runtime::RegisterSystem(                                                      \
           []() -> std::unique_ptr<::engine::EngineSystem> { return std::make_unique<T>(); }), \
       true)
