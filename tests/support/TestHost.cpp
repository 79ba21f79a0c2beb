/*
 * Runs a complete engine runtime on in-memory platform services and steps it under a test's
 * control. The constructor prepares the folders and the platform, takes a baseline of the error
 * count, resets the app's static state and only then creates the runtime. The destructor compares
 * the errors logged since that baseline with the announced number. Here only Frame advances the
 * virtual clock: RunUntil and Tap go through it, while RunUntilInRealTime steps the runtime
 * directly with no game time. Touch merely queues input, which needs a later frame to take effect.
 */
#include "support/TestHost.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/WorkersKeepPace.h"

namespace test {

namespace {
std::string SourceAssets() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("ZEFRA_ASSETS"); env && *env) return env;
  // This file is tests/support/TestHost.cpp of the source tree.
  std::filesystem::path here(__FILE__);
  // Three steps up: to tests/support, to tests, to the root. Moving this file to another depth
  // breaks the lookup.
  return (here.parent_path().parent_path().parent_path() / "assets").string();
}

// The counts are static, not per host, so callers work with the difference from a baseline.
long long ErrorCount() {
  return engine::Log::Count(engine::LogLevel::Error) + engine::Log::Count(engine::LogLevel::Exception);
}
}  // namespace

engine::FontMetrics BoxGlyphs::Metrics(float pixelSize) { return {pixelSize * 0.8f, pixelSize * 0.2f, 0}; }

// Control codes below 0x20 have no glyph, while the two spaces succeed with an advance and an
// empty bitmap. At pixel size 20 the advance is 10 and the box is 9 wide and 16 high; the missing
// column keeps neighbours apart.
bool BoxGlyphs::Render(char32_t codepoint, float pixelSize, bool, engine::GlyphBitmap& out) {
  out = {};
  out.advance = Advance(codepoint, pixelSize, false);
  if (codepoint < 0x20) return false;
  if (codepoint == U' ' || codepoint == U'\u3000') return true;  // spaces draw nothing
  out.width = std::max(1, static_cast<int>(out.advance) - 1);
  out.height = std::max(1, static_cast<int>(pixelSize * 0.8f));
  out.bearingX = 0;
  out.bearingY = out.height;
  out.coverage.assign(static_cast<std::size_t>(out.width * out.height), 255);
  return true;
}

TestHost::TestHost(std::string extraAssets) : TestHost(std::move(extraAssets), std::string()) {}

TestHost::TestHost(std::string extraAssets, std::string keptRoot) : keepRoot_(!keptRoot.empty()) {
  if (keepRoot_) {
    root_ = std::move(keptRoot);
  } else {
    // mkdtemp replaces the X characters in place, so pattern is first the template and then the
    // result.
    std::string pattern = (std::filesystem::temp_directory_path() / "zefra-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary folder";
    root_ = pattern;
  }
  std::filesystem::create_directories(root_ + "/data");
  std::filesystem::create_directories(root_ + "/data/cache");

  platform_.clock = &clock_;
  platform_.glyphs = &glyphs_;
  platform_.sound = nullptr;
  platform_.services = &services_;
  auto& device = platform_.device;
  device.language = "Japanese";
  device.model = "TestHost";
  device.operatingSystem = "Linux";
  device.uniqueIdentifier = "test-device-0001";
  device.platform = "Linux";
  device.developmentBuild = true;
  device.dataDirectory = root_ + "/data";
  device.cacheDirectory = root_ + "/data/cache";
  device.assetDirectories.push_back(SourceAssets());
#ifdef ZEFRA_GENERATED_ASSETS
  device.assetDirectories.push_back(ZEFRA_GENERATED_ASSETS);  // pictures the build made from their sources
#endif
  if (!extraAssets.empty()) device.assetDirectories.push_back(extraAssets);
  platform_.logSink = [](int level, std::string_view line) {
    if (level >= static_cast<int>(engine::LogLevel::Warning)) fprintf(stderr, "%.*s\n", int(line.size()), line.data());
  };
  platform_.quit = [] {};

  // Taken before the reset and the runtime's construction, so that errors logged by either count
  // against this test.
  errorsAtStart_ = ErrorCount();
  listener_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Error || level == engine::LogLevel::Exception) errorLines_.emplace_back(line);
  });
  engine::Runtime::ResetRegisteredState();  // the app's static state as at the process's start
  runtime_ = std::make_unique<engine::Runtime>(platform_);
  runtime_->SetScreen(540, 960, device.dpi);
  // Work handed to a worker comes back in the frame that handed it, however busy the machine: a
  // run on the virtual clock is the same run every time.
  engine::SetWorkersKeepPace(*runtime_, 10.0);
}

TestHost::~TestHost() {
  // The runtime goes first, while the listener is still attached, so that errors logged during its
  // shutdown are counted and their lines listed.
  runtime_.reset();
  engine::Log::RemoveListener(listener_);
  long long errors = ErrorsSoFar();
  if (errors != expectedErrors_) {
    std::string lines;
    for (auto& l : errorLines_) lines += "\n  " + l;
    ADD_FAILURE() << errors << " errors or exceptions were logged, " << expectedErrors_ << " expected:" << lines;
  }
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  if (!keepRoot_) std::filesystem::remove_all(root_, ignored);
}

long long TestHost::ErrorsSoFar() const { return ErrorCount() - errorsAtStart_; }

void TestHost::Start(std::string_view scene) { runtime_->Start(scene); }

void TestHost::Frame(int n) {
  for (int i = 0; i < n; ++i) {
    // Background work keeps pace with the virtual clock: workers finish what they can first.
    runtime_->WaitForBackgroundWork(10.0);
    // The clock moves before the step, so code that reads it during a frame sees that frame's end:
    // the third frame of a new host runs at 0.1 s.
    clock_.now += kFrameSeconds;
    runtime_->StepFrame(kFrameSeconds);
  }
}

bool TestHost::RunUntil(const std::function<bool()>& condition, int maxFrames) {
  const auto start = std::chrono::steady_clock::now();
  auto realSeconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  // Goes on until both budgets are spent: a fast machine runs far more than maxFrames frames, a
  // slow one still gets all of them.
  for (int i = 0; i < maxFrames || realSeconds() < kBackgroundSeconds; ++i) {
    if (condition()) return true;
    Frame();
    // Past the frame budget only background threads can still make the condition true: give them the CPU.
    if (i >= maxFrames) std::this_thread::yield();
  }
  // The loop tests only before a frame, so the last frame's effect is looked at here.
  if (condition()) return true;
  ADD_FAILURE() << "the condition did not hold within " << maxFrames << " frames and " << kBackgroundSeconds << " s";
  return false;
}

bool TestHost::RunUntilInRealTime(const std::function<bool()>& condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition() && std::chrono::steady_clock::now() < deadline) {
    runtime_->WaitForBackgroundWork(0.05);
    // Not through Frame, which would move clock_.
    runtime_->StepFrame(0);
    std::this_thread::yield();
  }
  if (condition()) return true;
  ADD_FAILURE() << "the condition did not hold within " << seconds << " s of frames without game time";
  return false;
}

void TestHost::Touch(engine::TouchPhase phase, engine::Vector2 screenPoint, int finger) {
  engine::InputEvent e;
  e.type = engine::InputEvent::Type::Pointer;
  e.fingerId = finger;
  e.phase = phase;
  e.position = screenPoint;
  runtime_->PushInput(e);
}

void TestHost::Tap(engine::Vector2 screenPoint) {
  Touch(engine::TouchPhase::Began, screenPoint);
  Touch(engine::TouchPhase::Ended, screenPoint);
  Frame(2);
}

}  // namespace test
