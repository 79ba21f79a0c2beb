#pragma once
// An OpenGL 3.3 core context with no display and no window, for tests and tools: surfaceless EGL on
// Mesa's software rasteriser, which gives identical pixels from run to run. Drawing goes into the
// renderer's own framebuffer; there is no default one.
#include <memory>
#include <string>

namespace test {

class HeadlessGl {
 public:
  // Makes the context current on this thread. Available() is false, and Problem() says why, when
  // the machine has no EGL device or no surfaceless platform.
  HeadlessGl();
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;

  bool Available() const { return context_ != nullptr; }
  // True when there is no EGL device at all (a test may skip); other failures are real faults.
  bool DeviceMissing() const { return deviceMissing_; }
  const std::string& Problem() const { return problem_; }
  // What the engine's Renderer and Runtime::InitGraphics take.
  static void* GetProcAddress(const char* name);

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  std::string problem_;
  bool deviceMissing_ = false;
};

}  // namespace test

// In a test body: skips the test, with the reason, when no EGL device exists at all, and fails it
// when a device exists but gives no context.
#define ZEFRA_REQUIRE_GL(gl)                                                        \
  do {                                                                              \
    if ((gl).DeviceMissing()) GTEST_SKIP() << "no EGL device: " << (gl).Problem();  \
    ASSERT_TRUE((gl).Available()) << "headless OpenGL context: " << (gl).Problem(); \
  } while (0)
