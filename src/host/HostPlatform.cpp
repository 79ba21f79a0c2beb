#include "host/HostPlatform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <exception>

#include "engine/core/Log.h"
#include "host/QtGlyphRasterizer.h"
#include "host/QtSoundOutput.h"

namespace host {
namespace {

bool OnUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Runs `work` on the UI thread and waits for it: the clipboard belongs to that thread.
template <class F>
void OnUiThreadAndWait(F&& work) {
  if (OnUiThread())
    work();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(work), Qt::BlockingQueuedConnection);
}

std::string Absolute(const QString& path) {
  QString clean = QDir::cleanPath(QDir(path).absolutePath());
  return clean.toStdString();
}

std::string MakeFolder(const QString& path) {
  QDir().mkpath(path);
  return Absolute(path);
}

}  // namespace

double QtClock::MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t QtClock::UnixMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void QtServices::SetClipboard(const std::string& text) {
  OnUiThreadAndWait([&] { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); });
}

std::string QtServices::Clipboard() {
  std::string text;
  OnUiThreadAndWait([&] { text = QGuiApplication::clipboard()->text().toStdString(); });
  return text;
}

bool QtServices::IsOpenableUrl(std::string_view url) {
  QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  if (!parsed.isValid()) return false;
  const QString scheme = parsed.scheme().toLower();
  if (scheme == "mailto") return !parsed.path().isEmpty();
  return (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

void QtServices::OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    engine::Log::Warning("not opening '" + url + "': only http, https and mailto links leave the app");
    return;
  }
  QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [parsed] {
    if (!QDesktopServices::openUrl(parsed))
      engine::Log::Warning("no program opened '" + parsed.toString().toStdString() + "'");
  }, Qt::QueuedConnection);
}

void QtServices::RunOnUiThread(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [work = std::move(work)] {
    // An exception must not unwind through Qt's event loop.
    try {
      work();
    } catch (const std::exception& e) {
      engine::Log::Exception("RunOnUiThread", e.what());
    } catch (...) {
      engine::Log::Exception("RunOnUiThread", "unknown exception");
    }
  }, Qt::QueuedConnection);
}

std::vector<std::string> AssetDirectories() {
  const QString exe = QCoreApplication::applicationDirPath();  // build/<preset>/bin
  auto pick = [&](const char* compiled, const QString& relative) {
    QString path = QString::fromUtf8(compiled);
    if (!path.isEmpty() && QFileInfo(path).isDir()) return Absolute(path);
    return Absolute(exe + "/" + relative);
  };
  std::vector<std::string> out;
#ifdef ZEFRA_DEFAULT_ASSETS
  out.push_back(pick(ZEFRA_DEFAULT_ASSETS, "../../../assets"));
#else
  out.push_back(pick("", "../../../assets"));
#endif
#ifdef ZEFRA_GENERATED_ASSETS
  out.push_back(pick(ZEFRA_GENERATED_ASSETS, "../assets"));
#else
  out.push_back(pick("", "../assets"));
#endif
  return out;
}

engine::DeviceDescription DescribeDevice(const Options& options) {
  engine::DeviceDescription d;
  d.language = QLocale().language() == QLocale::English ? "English" : "Japanese";
  d.operatingSystem = QSysInfo::prettyProductName().toStdString();
  // A stable per-machine identifier that does not reveal the machine's own ID.
  QByteArray machine = QSysInfo::machineUniqueId();
  if (machine.isEmpty()) machine = QSysInfo::machineHostName().toUtf8();
  d.uniqueIdentifier =
      QCryptographicHash::hash("zefra:" + machine, QCryptographicHash::Sha256).toHex().left(32).toStdString();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    d.dpi = static_cast<float>(screen->logicalDotsPerInch() * screen->devicePixelRatio());
  d.developmentBuild = options.development;
  if (!options.dataDir.empty()) {
    QString dir = QString::fromStdString(options.dataDir);
    d.dataDirectory = MakeFolder(dir);
    d.cacheDirectory = MakeFolder(dir + "/cache");
  } else {
    d.dataDirectory = MakeFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    d.cacheDirectory = MakeFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
  }
  d.assetDirectories = AssetDirectories();
  if (!options.caFile.empty()) d.extraCaFile = Absolute(QString::fromStdString(options.caFile));
  return d;
}

HostPlatform::HostPlatform(const Options& options)
    : glyphs_(std::make_unique<QtGlyphRasterizer>()), sound_(std::make_unique<QtSoundOutput>()) {
  platform_.clock = &clock_;
  platform_.glyphs = glyphs_.get();
  platform_.sound = sound_.get();
  platform_.services = &services_;
  platform_.device = DescribeDevice(options);
  if (options.development) {
    platform_.logSink = [](int level, std::string_view line) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
  } else {
    platform_.logSink = [](int, std::string_view) {};
  }
  platform_.quit = [] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  };
}

HostPlatform::~HostPlatform() = default;

}  // namespace host
