#pragma once
// What a host supplies to the engine. The Qt host (src/host) and the test host (tests/support)
// implement these; nothing else in the engine knows about windows, fonts or sound devices.
// Calls come from the main thread unless a comment says otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double MonotonicSeconds() = 0;        // any thread
  virtual std::int64_t UnixMilliseconds() = 0;  // wall clock, UTC; any thread
};

// A rendered glyph: 8-bit coverage, rows from the top.
struct GlyphBitmap {
  int width = 0, height = 0;
  int bearingX = 0, bearingY = 0;  // pen to the bitmap's left edge, baseline to its top (pixels)
  float advance = 0;               // pixels
  std::vector<std::uint8_t> coverage;
};

struct FontMetrics {
  float ascent = 0, descent = 0, lineGap = 0;  // pixels at the asked size; descent positive
};

class GlyphRasterizer {
 public:
  virtual ~GlyphRasterizer() = default;
  virtual FontMetrics Metrics(float pixelSize) = 0;
  // False when the font has no glyph for the code point.
  virtual bool Render(char32_t codepoint, float pixelSize, bool bold, GlyphBitmap& out) = 0;
  virtual float Advance(char32_t codepoint, float pixelSize, bool bold) = 0;
  virtual float Kerning(char32_t left, char32_t right, float pixelSize) = 0;
};

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts pulling interleaved stereo float frames. `pull` runs on the sound thread. Returns false
  // when there is no device; the mixer then follows the engine's clock without output.
  virtual bool Start(int sampleRate, std::function<void(float* frames, int count)> pull) = 0;
  virtual void Stop() = 0;
};

// One embedded browser view over the app's window.
class WebView {
 public:
  virtual ~WebView() = default;
  struct Callbacks {
    std::function<void(const std::string& message)> message;  // from the page's AppBridge
    std::function<void(const std::string& error)> loadError;  // network, certificate or HTTP failure
    std::function<void(const std::string& url)> loaded;
  };
  virtual void SetCallbacks(Callbacks callbacks) = 0;
  virtual void SetUserAgent(const std::string& userAgent) = 0;
  virtual void SetTransparent(bool transparent) = 0;
  // Only the origin of the last loaded URL may use the bridge and receive scripts.
  virtual void Load(const std::string& url) = 0;
  // Runs in the page if it is still at the loaded origin; result (JSON text) to `done` when given.
  virtual void RunScript(const std::string& script, std::function<void(const std::string&)> done = {}) = 0;
  // Screen pixels kept free around the view: left, top, right, bottom.
  virtual void SetMargins(int left, int top, int right, int bottom) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
};

// Device services.
class Services {
 public:
  virtual ~Services() = default;
  virtual void SetClipboard(const std::string& text) = 0;
  virtual std::string Clipboard() = 0;
  virtual void OpenUrl(const std::string& url) = 0;  // web and mail links only
  virtual void RunOnUiThread(std::function<void()> work) = 0;
  virtual std::unique_ptr<WebView> CreateWebView() = 0;  // null when the host has none
  // A call to the phone platform by class and method name ("getPackageVersion"); returns its text
  // answer, or nothing when the host does not know the call. The calls hosts answer are listed in
  // platform_call below; calls without a result answer "".
  virtual std::optional<std::string> PlatformCall(std::string_view target, std::string_view method,
                                                  const std::vector<std::string>& args) = 0;
};

// Targets and methods of Services::PlatformCall.
namespace platform_call {
// The app's own package. getPackageVersion: the dotted version ("1.0.0"); getPackageVersionCode:
// the integer build number as decimal text.
inline constexpr std::string_view kPackage = "Package";
inline constexpr std::string_view kGetPackageVersion = "getPackageVersion";
inline constexpr std::string_view kGetPackageVersionCode = "getPackageVersionCode";
// Local notifications. cancelNotification with one argument, the notification id (decimal int32).
inline constexpr std::string_view kLocalNotification = "LocalNotification";
inline constexpr std::string_view kCancelNotification = "cancelNotification";
// Debugging of the web view's pages from outside the app; honoured only in development builds, and
// only before the first web view exists.
inline constexpr std::string_view kWebDebug = "WebDebug";
inline constexpr std::string_view kSetWebDebug = "setWebDebug";
}  // namespace platform_call

struct DeviceDescription {
  std::string language = "Japanese";  // from the locale
  std::string model = "Desktop";
  std::string operatingSystem;
  std::string uniqueIdentifier;
  std::string platform = "Linux";
  float dpi = 96;
  bool developmentBuild = false;
  std::string dataDirectory;   // save file, preferences, crash reports
  std::string cacheDirectory;  // downloaded packages
  // Built-in resources, searched in order: the text assets of the source tree, then the pictures,
  // sounds and models that the build generates.
  std::vector<std::string> assetDirectories;
  // Extra trusted authority for HTTPS (PEM file), or empty.
  std::string extraCaFile;
};

// Everything at once; owned by the host for the runtime's life.
struct Platform {
  Clock* clock = nullptr;
  GlyphRasterizer* glyphs = nullptr;
  SoundOutput* sound = nullptr;  // may be null
  Services* services = nullptr;
  DeviceDescription device;
  // The host's logger for engine log lines (already formatted); any thread.
  std::function<void(int level, std::string_view line)> logSink;
  std::function<void()> quit;  // asks the host to close the window
};

}  // namespace engine
