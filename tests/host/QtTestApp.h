#pragma once
// One QGuiApplication for the host tests, on the offscreen platform: no display needed.
#include <QGuiApplication>

namespace hosttest {

inline QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "host_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName("zefra");
    return new QGuiApplication(argc, argv);  // left to the process's end: Qt objects may outlive tests
  }();
  return *app;
}

}  // namespace hosttest
