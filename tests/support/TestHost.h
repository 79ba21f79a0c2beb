#pragma once
// The test host: a whole runtime without a display, on a virtual clock that only the test moves.
//
//   TestHost host;                 // or TestHost host("/extra/asset/folder");
//   host.Start("Logo");            // or host.Start() for an empty scene
//   host.Frame(3);                 // three frames of 1/30 s
//   host.RunUntil([&] { return SceneManager::ActiveScene()->Name() == "Title"; });
//   host.Tap({270, 480});          // a real press and release at a screen point
//
// A test fails when anything logs an error or a caught exception that it did not announce with
// ExpectErrors(n). Data and cache folders are fresh temporary folders, removed at the end.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"

namespace test {

// Seconds advance only when the test steps frames.
class VirtualClock : public engine::Clock {
 public:
  double MonotonicSeconds() override { return now; }
  // 2024-01-01 00:00:00 UTC plus the virtual seconds.
  std::int64_t UnixMilliseconds() override { return 1704067200000LL + static_cast<std::int64_t>(now * 1000); }
  double now = 0;
};

// Every glyph is a full box of a fixed advance, half the pixel size wide, so that layout is predictable.
class BoxGlyphs : public engine::GlyphRasterizer {
 public:
  engine::FontMetrics Metrics(float pixelSize) override;
  bool Render(char32_t codepoint, float pixelSize, bool bold, engine::GlyphBitmap& out) override;
  float Advance(char32_t codepoint, float pixelSize, bool bold) override { return pixelSize * 0.5f; }
  float Kerning(char32_t, char32_t, float) override { return 0; }
};

// Clipboard in memory; opened links and platform calls are recorded; work for the UI thread runs at
// once; web views only from a test's own factory.
class FakeServices : public engine::Services {
 public:
  void SetClipboard(const std::string& text) override { clipboard = text; }
  std::string Clipboard() override { return clipboard; }
  void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
  void RunOnUiThread(std::function<void()> work) override {
    if (work) work();
  }
  std::unique_ptr<engine::WebView> CreateWebView() override { return webViews ? webViews() : nullptr; }
  // Recorded as target, method and arguments; no call is known, so each answers nothing.
  std::optional<std::string> PlatformCall(std::string_view target, std::string_view method,
                                          const std::vector<std::string>& args) override {
    std::vector<std::string> call{std::string(target), std::string(method)};
    call.insert(call.end(), args.begin(), args.end());
    platformCalls.push_back(std::move(call));
    return std::nullopt;
  }
  std::string clipboard;
  std::vector<std::string> openedUrls;
  std::function<std::unique_ptr<engine::WebView>()> webViews;  // none: no web view
  std::vector<std::vector<std::string>> platformCalls;
};

class TestHost {
 public:
  static constexpr double kFrameSeconds = 1.0 / 30;
  static constexpr std::uint32_t kSeed = 20240101;  // for anything random in a test

  // `extraAssets`: one more asset folder, searched after the source tree's assets/.
  explicit TestHost(std::string extraAssets = {});
  // On a folder of the caller's that holds data/ and data/cache/ (made when missing) and is kept at
  // the end: a later host on the same folder is the app's next start on the same device.
  TestHost(std::string extraAssets, std::string keptRoot);
  ~TestHost();
  TestHost(const TestHost&) = delete;

  // Loads the first scene (none: the runtime's empty scene) and runs no frame yet.
  void Start(std::string_view scene = {});
  // Steps n frames of 1/30 s, moving the virtual clock with them. Before each frame, background
  // tasks run until they wait for the main thread or end.
  void Frame(int n = 1);
  // Steps frames until the condition holds (tested before each frame); fails the test after maxFrames.
  // The budget is at least maxFrames and at least kBackgroundSeconds of real time, because network
  // transfers and worker threads run in real time while virtual frames take microseconds: on a busy
  // machine a loopback TLS handshake can outlast thousands of frames.
  bool RunUntil(const std::function<bool()>& condition, int maxFrames = 300);
  static constexpr double kBackgroundSeconds = 30;
  // Steps frames of no game time until the condition holds (tested before each frame), for at most
  // `seconds` of real time; fails the test after that. For waits on the network, which runs in real
  // time: frames that take no game time let no transfer time out early.
  bool RunUntilInRealTime(const std::function<bool()>& condition, double seconds = 30);
  // A touch of one finger at a screen point (pixels from the bottom left), seen in the next frame.
  void Touch(engine::TouchPhase phase, engine::Vector2 screenPoint, int finger = 0);
  // A press and a release of finger 0 at a screen point; runs the two frames in which they are seen.
  void Tap(engine::Vector2 screenPoint);
  // Announces errors or caught exceptions that this test expects: the test fails unless exactly
  // this many (in total, over every call) are logged while the host lives.
  void ExpectErrors(int count) { expectedErrors_ += count; }
  // Errors and caught exceptions logged since the host started.
  long long ErrorsSoFar() const;
  // The error and exception lines logged so far.
  const std::vector<std::string>& ErrorLines() const { return errorLines_; }

  engine::Runtime& runtime() { return *runtime_; }
  VirtualClock& clock() { return clock_; }
  FakeServices& services() { return services_; }
  const std::string& dataDirectory() const { return platform_.device.dataDirectory; }

 private:
  VirtualClock clock_;
  BoxGlyphs glyphs_;
  FakeServices services_;
  engine::Platform platform_;
  std::string root_;  // the temporary folder holding data/ and cache/
  bool keepRoot_ = false;
  std::unique_ptr<engine::Runtime> runtime_;
  long long errorsAtStart_ = 0;
  long long expectedErrors_ = 0;
  int listener_ = 0;
  std::vector<std::string> errorLines_;
};

}  // namespace test
