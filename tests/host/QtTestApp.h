#pragma once
// The one QApplication of a host test process.
//
// App(): on the offscreen platform, no display needed. DisplayApp(): on an X server of the test's
// own (Xvfb on a free display, stopped when the process ends), with what the web view needs set up
// first; for tests of the web view. A process has one or the other: ctest runs each test in a
// process of its own.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace hosttest {

inline int& Argc() {
  static int argc = 1;
  return argc;
}

inline char** Argv() {
  static char name[] = "host_tests";
  static char* argv[] = {name, nullptr};
  return argv;
}

inline QApplication& App() {
  static QApplication* app = [] {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName("zefra");
    return new QApplication(Argc(), Argv());  // left to the process's end: Qt objects may outlive tests
  }();
  return *app;
}

// An X server for this process: started at the first call, stopped at exit.
class OwnXServer {
 public:
  // Empty when it runs; else why not.
  std::string Start() {
    if (pid_ > 0) return {};
    if (access("/usr/bin/Xvfb", X_OK) != 0) return "Xvfb is not installed (apt-get install xvfb)";
    int fds[2];
    if (pipe(fds) != 0) return "no pipe for Xvfb";
    const std::string fd = std::to_string(fds[1]);
    const char* args[] = {"Xvfb",    "-displayfd", fd.c_str(),     "-nolisten", "tcp",
                          "-screen", "0",          "1280x1024x24", nullptr};
    if (posix_spawn(&pid_, "/usr/bin/Xvfb", nullptr, nullptr, const_cast<char**>(args), environ) != 0) {
      pid_ = 0;
      close(fds[0]);
      close(fds[1]);
      return "Xvfb did not start";
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return "Xvfb found no free display";
    display_ = ":" + number;
    return {};
  }
  const std::string& Display() const { return display_; }
  ~OwnXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// Null with `why` set when the web view cannot run here.
inline QApplication* DisplayApp(std::string& why) {
  static OwnXServer server;
  static std::string failure;
  static QApplication* app = []() -> QApplication* {
    if (QCoreApplication::instance()) {
      failure = "another test of this process opened the offscreen application; run this test on its own";
      return nullptr;
    }
    failure = server.Start();
    if (!failure.empty()) return nullptr;
    qputenv("DISPLAY", server.Display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", geteuid() == 0 ? "--disable-gpu --no-sandbox" : "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName("zefra");
    return new QApplication(Argc(), Argv());
  }();
  why = failure;
  return app;
}

}  // namespace hosttest
