#pragma once
// The Qt host's implementations of the engine's platform interfaces, gathered in one Platform.
// Created after the QGuiApplication; owned by the host for the runtime's whole life.
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/Platform.h"
#include "host/Options.h"

namespace host {

class QtClock final : public engine::Clock {
 public:
  double MonotonicSeconds() override;
  std::int64_t UnixMilliseconds() override;
};

class QtServices final : public engine::Services {
 public:
  void SetClipboard(const std::string& text) override;
  std::string Clipboard() override;
  void OpenUrl(const std::string& url) override;
  void RunOnUiThread(std::function<void()> work) override;
  // A view laid over the window given to SetWindow; null before that (no window: no web view), or
  // when the web library cannot be loaded. The first one loads the library and starts the browser
  // engine (in a development build with web debugging on, which the engine reads only as it starts).
  std::unique_ptr<engine::WebView> CreateWebView() override;
  // Answers the calls listed in engine::platform_call.
  std::optional<std::string> PlatformCall(std::string_view target, std::string_view method,
                                          const std::vector<std::string>& args) override;

  // What the services need from the device: development build (the web-debugging switch) and the
  // extra trusted authority (a PEM file) for web pages.
  void Configure(const engine::DeviceDescription& device);
  // The widget that web views are laid over. It must outlive the web views created after this.
  void SetWindow(QWidget* window) { window_ = window; }

  // Only web and mail links leave the app; anything else (file:, javascript:, custom schemes) is refused.
  static bool IsOpenableUrl(std::string_view url);
  // The address the web-debugging switch opens pages' debugging on, loopback only.
  static constexpr const char* kWebDebugAddress = "127.0.0.1:9222";

 private:
  bool development_ = false;
  std::string extraCaFile_;
  QPointer<QWidget> window_;
  bool webViewCreated_ = false;

  QList<QSslCertificate> ExtraAuthorities() const;
  void EnableWebDebugging();
};

// What the engine is told about this machine and where its files are. Needs the QGuiApplication
// (locale, screen, standard paths) and creates the data and cache folders.
engine::DeviceDescription DescribeDevice(const Options& options);

// The built-in asset folders: the source tree's text assets, then the build's generated ones. The
// compiled-in paths are used when they exist; otherwise paths relative to the executable.
std::vector<std::string> AssetDirectories();

class HostPlatform {
 public:
  explicit HostPlatform(const Options& options);
  ~HostPlatform();
  engine::Platform& platform() { return platform_; }
  QtServices& services() { return services_; }

 private:
  QtClock clock_;
  std::unique_ptr<engine::GlyphRasterizer> glyphs_;
  std::unique_ptr<engine::SoundOutput> sound_;
  QtServices services_;
  engine::Platform platform_;
};

}  // namespace host
