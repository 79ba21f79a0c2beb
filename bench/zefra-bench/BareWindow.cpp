// zefra-bench-bare-window: what the window and OpenGL libraries alone cost. A portrait window of
// the app's size whose GL widget clears to the app's cream, on Qt's widgets and OpenGL only: none of
// the engine, the app, their libraries or their assets. Reports its first frame as the app does
// (ZEFRA_REPORT_FIRST_FRAME), so that zefra-bench reads both the same way.
#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

class BareWidget final : public QOpenGLWidget, protected QOpenGLFunctions {
 protected:
  void initializeGL() override { initializeOpenGLFunctions(); }
  void paintGL() override {
    glClearColor(0.98f, 0.95f, 0.89f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The app's surface: OpenGL 3.3 core with depth and stencil, shared contexts.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  format.setSwapInterval(1);
  QSurfaceFormat::setDefaultFormat(format);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  BareWidget widget;
  widget.setWindowTitle("zefra-bench-bare-window");
  widget.resize(540, 960);
  if (qEnvironmentVariableIsSet("ZEFRA_REPORT_FIRST_FRAME"))
    QObject::connect(
        &widget, &QOpenGLWidget::frameSwapped, &widget,
        [] {
          const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
          std::fprintf(stderr, "first-frame %.6f\n", now);
          std::fflush(stderr);
        },
        Qt::SingleShotConnection);
  widget.show();
  // Frames at the app's pace, so that the memory read later is that of a window that draws.
  QTimer frames;
  QObject::connect(&frames, &QTimer::timeout, &widget, [&widget] { widget.update(); });
  frames.start(16);
  return QApplication::exec();
}
