/*
 * Gives the engine its clock, clipboard, links, UI-thread work, web views and platform calls
 * through Qt, and describes the machine it runs on. The HostPlatform constructor ties these
 * together: it fills one Platform with pointers to its own members, builds the device description
 * and passes that to the services. Work that touches the desktop goes to the application object's
 * thread, either waited for (clipboard) or queued (links, posted work, quit), so the application
 * object must exist first. Web views also need SetWindow, and web debugging has to be switched on
 * before the first view.
 */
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
#include <QSslCertificate>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "host/Modules.h"
#include "host/QtGlyphRasterizer.h"

namespace host {
namespace {

// The UI thread is the one the application object lives in; instance() is dereferenced, so this
// needs a live application.
bool OnUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Runs `work` on the UI thread and waits for it: the clipboard belongs to that thread.
template <class F>
void OnUiThreadAndWait(F&& work) {
  // A blocking queued call to the caller's own thread would deadlock, hence the direct call. From
  // another thread the caller sleeps until the event loop gets to the work, so it must hold no
  // lock that the UI thread may want.
  if (OnUiThread())
    work();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(work), Qt::BlockingQueuedConnection);
}

// Resolves a relative path against the working directory and folds "..", so "/b/p/bin/../assets"
// becomes "/b/p/assets". The path need not exist.
std::string Absolute(const QString& path) {
  QString clean = QDir::cleanPath(QDir(path).absolutePath());
  return clean.toStdString();
}

// mkpath also creates missing parents and accepts a folder that is already there, so this can run
// at every start.
std::string MakeFolder(const QString& path) {
  QDir().mkpath(path);
  return Absolute(path);
}

}  // namespace

double QtClock::MonotonicSeconds() {
  using namespace std::chrono;
  // The steady clock's zero point is arbitrary: only differences mean anything, but setting the
  // system time never makes it jump. Host::Run stamps the first frame on the same clock.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t QtClock::UnixMilliseconds() {
  using namespace std::chrono;
  // Wall-clock time, which can step backwards when the system time is set; use MonotonicSeconds
  // for durations.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void QtServices::SetClipboard(const std::string& text) {
  OnUiThreadAndWait([&] { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); });
}

std::string QtServices::Clipboard() {
  std::string text;
  // Capturing the local by reference works only because the call returns after the work has
  // finished.
  OnUiThreadAndWait([&] { text = QGuiApplication::clipboard()->text().toStdString(); });
  return text;
}

bool QtServices::IsOpenableUrl(std::string_view url) {
  // Strict mode rejects malformed text instead of repairing it, so what is checked is what was
  // written.
  QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  if (!parsed.isValid()) return false;
  const QString scheme = parsed.scheme().toLower();
  // A mail link has no host; its address is the path, so a bare "mailto:" is refused.
  if (scheme == "mailto") return !parsed.path().isEmpty();
  return (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

void QtServices::OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    engine::Log::Warning("not opening '" + url + "': only http, https and mailto links leave the app");
    return;
  }
  QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  // The link is checked on the calling thread, then opened from the event loop, so the caller
  // never waits for the desktop. The lambda holds its own copy of the URL because the argument may
  // be gone by then.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [parsed] {
        if (!QDesktopServices::openUrl(parsed))
          engine::Log::Warning("no program opened '" + parsed.toString().toStdString() + "'");
      },
      Qt::QueuedConnection);
}

void QtServices::RunOnUiThread(std::function<void()> work) {
  // Queued even when called on the UI thread: the work runs after the current handler returns,
  // never inside this call. It must therefore own, or keep alive, whatever it uses.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [work = std::move(work)] {
        // An exception must not unwind through Qt's event loop.
        try {
          work();
        } catch (const std::exception& e) {
          engine::Log::Exception("RunOnUiThread", e.what());
        } catch (...) {
          engine::Log::Exception("RunOnUiThread", "unknown exception");
        }
      },
      Qt::QueuedConnection);
}

void QtServices::Configure(const engine::DeviceDescription& device) {
  development_ = device.developmentBuild;
  extraCaFile_ = device.extraCaFile;
}

QList<QSslCertificate> QtServices::ExtraAuthorities() const {
  // Having no extra authority is the normal case and logs nothing; only a named file that yields
  // no certificate is an error.
  if (extraCaFile_.empty()) return {};
  // FixedString takes the name literally, so a path containing "*" or "[" is not read as a
  // pattern.
  QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromStdString(extraCaFile_), QSsl::Pem,
                                                                 QSslCertificate::PatternSyntax::FixedString);
  if (authorities.isEmpty())
    engine::Log::Error("no certificate in the authority file '" + extraCaFile_ +
                       "': web pages trust only the system's authorities");
  return authorities;
}

std::unique_ptr<engine::WebView> QtServices::CreateWebView() {
  // The QPointer turns null when the widget is destroyed, so this covers a closed window as well
  // as one not yet set.
  if (!window_) return nullptr;
  // Must come before the view is created, since the browser engine reads the setting once. If the
  // library then fails to load, the flag stays false, but LoadWebModule remembers the failure and
  // later calls return null too.
  if (!webViewCreated_ && development_) EnableWebDebugging();
  const WebModule* web = LoadWebModule();
  if (!web) return nullptr;
  webViewCreated_ = true;
  return web->create(window_, ExtraAuthorities());
}

void QtServices::EnableWebDebugging() {
  // An address already in the environment wins, which also makes a second call do nothing.
  if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_REMOTE_DEBUGGING")) return;
  // The browser engine reads this when it starts, at the first web view.
  qputenv("QTWEBENGINE_REMOTE_DEBUGGING", kWebDebugAddress);
  engine::Log::Info(std::string("web pages can be debugged at http://") + kWebDebugAddress);
}

namespace {

// "1.2.3" -> 10203: each part below 100, as a store's build number.
std::string VersionCode(const std::string& version) {
  // Traced for "1.2.3": 0, 1, 102, 10203.
  long long code = 0;
  int parts = 0;
  std::string_view rest = version;
  while (parts < 3) {
    const std::size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    int value = 0;
    // Reads leading digits only, so "3-beta" counts as 3; a part without any, or too large for an
    // int, leaves 0.
    std::from_chars(part.data(), part.data() + part.size(), value);
    // The clamp keeps a part within its two digits, so it cannot carry into the one before:
    // "1.200.3" gives 19903.
    code = code * 100 + std::clamp(value, 0, 99);
    ++parts;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  // Missing parts count as zero, so "1.2" gives 10200 and still sorts between 1.1.9 and 1.2.1.
  for (; parts < 3; ++parts) code *= 100;
  return std::to_string(code);
}

}  // namespace

std::optional<std::string> QtServices::PlatformCall(std::string_view target, std::string_view method,
                                                    const std::vector<std::string>& args) {
  namespace call = engine::platform_call;
  // An empty optional means the call is not known here, while an empty string answers a known call
  // that has nothing to return.
  if (target == call::kPackage) {
    if (method == call::kGetPackageVersion) return engine::Application::Version();
    if (method == call::kGetPackageVersionCode) return VersionCode(engine::Application::Version());
    return std::nullopt;
  }
  if (target == call::kLocalNotification && method == call::kCancelNotification) {
    // This host schedules no local notifications, so there is never one to cancel; the id is still
    // checked so that a wrong call shows up here as it would on a phone.
    int id = 0;
    const std::string text = args.empty() ? std::string() : args[0];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be the number: for "12x" parsing stops at the "x", so `end` falls short
    // and the warning is logged.
    if (args.size() != 1 || error != std::errc() || end != text.data() + text.size())
      engine::Log::Warning("cancelNotification takes one notification id (a 32-bit integer)");
    return std::string();
  }
  if (target == call::kWebDebug && method == call::kSetWebDebug) {
    if (!development_) return std::string();  // release builds keep their pages closed
    // Tested before webViewCreated_, so asking again once debugging is on stays silent even after
    // a view exists.
    if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_REMOTE_DEBUGGING")) return std::string();
    if (webViewCreated_) {
      engine::Log::Warning("web debugging is switched on only before the first web view");
      return std::string();
    }
    EnableWebDebugging();
    return std::string();
  }
  return std::nullopt;
}

std::vector<std::string> AssetDirectories() {
  const QString exe = QCoreApplication::applicationDirPath();  // build/<preset>/bin
  // The fallback is returned without checking that it exists. From build/<preset>/bin,
  // "../../../assets" reaches the source tree and "../assets" the preset's own folder.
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
  // Any language other than English, French for instance, is reported as Japanese.
  d.language = QLocale().language() == QLocale::English ? "English" : "Japanese";
  d.operatingSystem = QSysInfo::prettyProductName().toStdString();
  // A stable per-machine identifier that does not reveal the machine's own ID.
  QByteArray machine = QSysInfo::machineUniqueId();
  // Without a machine ID the host name stands in, and then renaming the machine changes the
  // identifier.
  if (machine.isEmpty()) machine = QSysInfo::machineHostName().toUtf8();
  // 32 hex digits keep the first 128 bits of the hash.
  d.uniqueIdentifier =
      QCryptographicHash::hash("zefra:" + machine, QCryptographicHash::Sha256).toHex().left(32).toStdString();
  // Scaled to device pixels, the engine's screen unit: 96 logical dots at ratio 2 give 192.
  // Without a screen the description keeps its default.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    d.dpi = static_cast<float>(screen->logicalDotsPerInch() * screen->devicePixelRatio());
  d.developmentBuild = options.development;
  if (!options.dataDir.empty()) {
    QString dir = QString::fromStdString(options.dataDir);
    d.dataDirectory = MakeFolder(dir);
    d.cacheDirectory = MakeFolder(dir + "/cache");
  } else {
    // These locations contain the application name, which Host::Create sets before it builds the
    // platform.
    d.dataDirectory = MakeFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    d.cacheDirectory = MakeFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
  }
  d.assetDirectories = AssetDirectories();
  // Left empty when not given, because Absolute would turn an empty name into the working
  // directory.
  if (!options.caFile.empty()) d.extraCaFile = Absolute(QString::fromStdString(options.caFile));
  return d;
}

HostPlatform::HostPlatform(const Options& options)
    : glyphs_(std::make_unique<QtGlyphRasterizer>()), sound_(std::make_unique<LazySoundOutput>()) {
  // The Platform holds plain pointers into this object, so the runtime must be destroyed first, as
  // Host's destructor does.
  platform_.clock = &clock_;
  platform_.glyphs = glyphs_.get();
  platform_.sound = sound_.get();
  platform_.services = &services_;
  platform_.device = DescribeDevice(options);
  services_.Configure(platform_.device);
  if (options.development) {
    // A string_view need not end in a null, so the length is passed explicitly.
    platform_.logSink = [](int level, std::string_view line) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
  } else {
    platform_.logSink = [](int, std::string_view) {};
  }
  // A default that Host::Create replaces with its own before the runtime is built.
  platform_.quit = [] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  };
}

HostPlatform::~HostPlatform() = default;

}  // namespace host
