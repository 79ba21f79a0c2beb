#pragma once
// Start-up and shutdown of the desktop app, shared by zefra and zefra-drive:
//
//   auto host = host::Host::Create(argc, argv, options, error);   // null: `error` is one sentence
//   host->runtime().Start("Logo");
//   return host->Run();
//
// Create checks that a window can be opened at all (a display, OpenGL 3.3 core, the font) before
// anything else, so that a missing one gives one plain sentence and no toolkit warnings.
#include <QString>
#include <memory>
#include <string>

#include "host/Options.h"

class QApplication;

namespace engine {
class Runtime;
}

namespace host {

class GameWidget;
class HostPlatform;

class Host {
 public:
  static std::unique_ptr<Host> Create(int& argc, char** argv, const Options& options, std::string& error);
  ~Host();

  engine::Runtime& runtime() { return *runtime_; }
  GameWidget& widget() { return *widget_; }
  const Options& options() const { return options_; }

  // Shows the window and runs frames until it closes or the app quits, then lets the runtime finish
  // its background work and destroy its scenes. Returns the process's exit code.
  int Run();
  // Ends Run with this exit code (closing the window).
  void Quit(int exitCode);

 private:
  Host() = default;
  Options options_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<HostPlatform> platform_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<GameWidget> widget_;
  int exitCode_ = 0;
};

}  // namespace host
