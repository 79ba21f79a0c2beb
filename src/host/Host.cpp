#include "host/Host.h"

#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/NumberFormat.h"
#include "engine/core/Application.h"
#include "engine/core/CrashReports.h"
#include "engine/core/Runtime.h"
#include "host/GameWidget.h"
#include "host/HostPlatform.h"
#include "host/QtGlyphRasterizer.h"

namespace host {
namespace {

bool gDevelopment = false;
std::string gProgram = "zefra";
const char* gStartupFailure = nullptr;  // the sentence for a fatal toolkit error during start-up

// Qt's own messages: silent while the window system is being opened (a failure there is reported
// as one sentence), then warnings only in development builds.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s: %s\n", gProgram.c_str(), gStartupFailure ? gStartupFailure : qPrintable(message));
    std::_Exit(1);
  }
  if (gStartupFailure) return;
  if (type == QtCriticalMsg || (gDevelopment && type == QtWarningMsg))
    std::fprintf(stderr, "qt: %s\n", qPrintable(message));
}

QSurfaceFormat WantedFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  // No multisampling: the renderer draws every frame into a target of its own and copies it into
  // the widget's framebuffer, so samples there would smooth nothing and only cost a multisampled
  // framebuffer and its resolve (on the software rasteriser, most of the window's start).
  format.setSwapInterval(1);
  return format;
}

bool HasOpenGl33() {
  QOpenGLContext probe;
  probe.setFormat(WantedFormat());
  if (!probe.create()) return false;
  const QSurfaceFormat got = probe.format();
  if (got.majorVersion() * 10 + got.minorVersion() < 33) return false;
  QOffscreenSurface surface;
  surface.setFormat(probe.format());
  surface.create();
  const bool current = probe.makeCurrent(&surface);
  probe.doneCurrent();
  return current;
}

}  // namespace

std::unique_ptr<Host> Host::Create(int& argc, char** argv, const Options& options, std::string& error) {
  // Refuse early, in plain words, rather than let the toolkit abort with its own.
  const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
  if ((platformName.isEmpty() || platformName.startsWith("xcb")) && qEnvironmentVariableIsEmpty("DISPLAY")) {
    error = "no display to open the window on (DISPLAY is not set; run under an X server or Xvfb).";
    return nullptr;
  }
  gDevelopment = options.development;
  if (argc > 0 && argv[0]) gProgram = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
  gStartupFailure = "the display cannot be opened (is the X server at DISPLAY running and may we use it?).";
  qInstallMessageHandler(&QtMessages);

  // The web view shares the GL widget's context and draws without the GPU; as root it cannot sandbox.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", geteuid() == 0 ? "--disable-gpu --no-sandbox" : "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QSurfaceFormat::setDefaultFormat(WantedFormat());
  QCoreApplication::setApplicationName("zefra");
  QCoreApplication::setApplicationVersion(QString::fromStdString(engine::Application::Version()));

  std::unique_ptr<Host> host(new Host());
  host->options_ = options;
  host->application_ = std::make_unique<QApplication>(argc, argv);
  // The toolkit has set every category from the environment, which the language and the input
  // method need; numbers keep the "C" form, so that no library's conversion depends on the desktop.
  std::setlocale(LC_NUMERIC, "C");
  QGuiApplication::setApplicationDisplayName("Zefra");
  if (!HasOpenGl33()) {
    error = "this display offers no OpenGL 3.3 core profile, which Zefra draws with.";
    return nullptr;
  }
  gStartupFailure = nullptr;
  if (!QtGlyphRasterizer::FontInstalled(error)) return nullptr;

  host->platform_ = std::make_unique<HostPlatform>(options);
  engine::Platform& platform = host->platform_->platform();
  Host* self = host.get();
  platform.quit = [self] {
    QMetaObject::invokeMethod(self->application_.get(), [self] { self->Quit(0); }, Qt::QueuedConnection);
  };
  host->runtime_ = std::make_unique<engine::Runtime>(platform);
  // A crash from here on leaves a report in the data folder for the next run's debug tools.
  engine::CrashReports::InstallFatalHandlers();
  host->widget_ = std::make_unique<GameWidget>(*host->runtime_);
  host->platform_->services().SetWindow(host->widget_.get());
  host->widget_->setWindowTitle("Zefra");
  host->widget_->resize(options.width, options.height);
  QObject::connect(host->widget_.get(), &GameWidget::failed, host->application_.get(), [self](const QString& message) {
    std::fprintf(stderr, "%s: %s\n", gProgram.c_str(), qPrintable(message));
    self->Quit(1);
  });
  return host;
}

void Host::Quit(int exitCode) {
  if (exitCode != 0) exitCode_ = exitCode;
  widget_->StopFrames();
  widget_->close();
  QCoreApplication::exit(exitCode_);
}

int Host::Run() {
  // For the benchmark (zefra-bench): when the first frame has reached the window, in seconds on the
  // monotonic clock that every process shares, so that launch-to-first-frame is measured from outside.
  if (qEnvironmentVariableIsSet("ZEFRA_REPORT_FIRST_FRAME"))
    QObject::connect(
        widget_.get(), &QOpenGLWidget::frameSwapped, widget_.get(),
        [] {
          const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
          std::fprintf(stderr, "first-frame %s\n", base::FormatFixed(now, 6).c_str());
          std::fflush(stderr);
        },
        Qt::SingleShotConnection);
  widget_->show();
  widget_->setFocus();
  widget_->StartFrames();
  const int code = QApplication::exec();
  if (code != 0 && exitCode_ == 0) exitCode_ = code;
  widget_->StopFrames();
  // The runtime's graphics go while their context is current.
  widget_->makeCurrent();
  runtime_->Shutdown();
  widget_->doneCurrent();
  return exitCode_;
}

Host::~Host() {
  if (widget_) {
    widget_->StopFrames();
    widget_->makeCurrent();
  }
  runtime_.reset();
  if (widget_) widget_->doneCurrent();
  widget_.reset();
  platform_.reset();
  application_.reset();
}

}  // namespace host
