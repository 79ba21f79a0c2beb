#include "host/QtWebView.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/WebViewMessages.h"

namespace host {
namespace {

// How long a page counts as starting at most: after its load succeeded, and in all after Load.
constexpr int kStartedAfterLoadMs = 1000;
constexpr int kStartingLimitMs = 10000;

int gPagesStarting = 0;          // views whose page is starting (main thread only)
std::vector<QtWebView*> gViews;  // every live view, oldest first (main thread only)

// The page-side bridge's event, dispatched on the document by the page's world and heard by ours.
constexpr char kBridgeEvent[] = "zefra-app-bridge";

// A JavaScript string literal of any text.
QString JsString(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

// The page's world: defines AppBridge in documents of the loaded origin. It can only raise an event
// on its own document; our world decides what becomes a message.
QString PageWorldScript(const QString& origin) {
  return QStringLiteral(R"JS((function () {
  if (location.origin !== %1) return;
  var send = function (text) {
    document.dispatchEvent(new CustomEvent(%2, { detail: String(text) }));
  };
  Object.defineProperty(window, 'AppBridge', {
    value: Object.freeze({ call: function (message) { send(message); } }),
    writable: false, configurable: false, enumerable: false
  });
})();
)JS")
      .arg(JsString(origin), JsString(QString::fromLatin1(kBridgeEvent)));
}

// Our world: the channel to the app. Messages raised before the channel is up wait for it.
QString AppWorldScript(const QString& channelLibrary, const QString& origin) {
  return channelLibrary + QStringLiteral(R"JS(
(function () {
  if (location.origin !== %1) return;
  var pending = [];
  var bridge = null;
  var touchedEarly = false;
  document.addEventListener(%2, function (event) {
    var text = event.detail;
    if (typeof text !== 'string') return;
    if (bridge) bridge.post(text); else pending.push(text);
  });
  // The user's own input, which the page cannot make: only events the browser made are trusted.
  ['pointerdown', 'touchstart', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (!event.isTrusted) return;
      if (bridge) bridge.touched(); else touchedEarly = true;
    }, true);
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.bridge;
    if (touchedEarly) bridge.touched();
    var waiting = pending;
    pending = [];
    waiting.forEach(function (text) { bridge.post(text); });
  });
})();
)JS")
                              .arg(JsString(origin), JsString(QString::fromLatin1(kBridgeEvent)));
}

QString ChannelLibrary() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) {
    engine::Log::Error("the web channel library is missing: pages get no AppBridge");
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

QString OriginOfUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return {};
  QString host = url.host(QUrl::FullyEncoded);
  if (host.contains(':')) host = '[' + host + ']';
  const int port = url.port();
  const int defaultPort = scheme == "https" ? 443 : 80;
  QString origin = scheme + "://" + host;
  if (port != -1 && port != defaultPort) origin += ':' + QString::number(port);
  return origin;
}

std::string ToJson(const QVariant& value) {
  const QByteArray array = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
  return array.mid(1).chopped(1).toStdString();
}

std::string Describe(const QWebEngineLoadingInfo& info) {
  const char* kind = "network";
  switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::CertificateErrorDomain:
      kind = "certificate";
      break;
    case QWebEngineLoadingInfo::HttpErrorDomain:
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
      kind = "HTTP";
      break;
    default:
      break;
  }
  QString text = QStringLiteral("%1 failure loading %2: ").arg(QString::fromLatin1(kind), info.url().toString());
  if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
    text += QStringLiteral("status %1").arg(info.errorCode());
  else
    text += QStringLiteral("%1 (%2)").arg(info.errorString()).arg(info.errorCode());
  return text.toStdString();
}

// The receiving end of AppBridge, published on the channel as "bridge".
class PageBridge final : public QObject {
  Q_OBJECT

 public:
  std::function<void(const QString&)> received;
  std::function<void()> touchedByUser;
  Q_INVOKABLE void post(const QString& message) {
    if (received) received(message);
  }
  Q_INVOKABLE void touched() {
    if (touchedByUser) touchedByUser();
  }
};

// The page, with the view's navigation rule applied to every navigation it starts or a server
// redirects it to.
class GuardedPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  std::function<bool(const QUrl&, bool)> allowed;       // the rule
  std::function<void(const QUrl&)> refusedInMainFrame;  // told of each refusal of the main frame

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!allowed || allowed(url, isMainFrame)) return true;
    engine::Log::Warning("web view: navigation refused: " + url.toString().toStdString());
    if (isMainFrame && refusedInMainFrame) refusedInMainFrame(url);
    return false;
  }
};

}  // namespace

struct QtWebView::Impl final : public QObject {
  QPointer<QWidget> window;
  QList<QSslCertificate> extraAuthorities;
  Callbacks callbacks;
  std::string userAgent;
  bool transparent = false;
  int margins[4] = {0, 0, 0, 0};  // screen pixels: left, top, right, bottom
  bool visible = false;
  QString loadedOrigin;    // empty: nothing loaded, or a URL without a web origin
  bool loadAsked = false;  // Load was called: until then, no load is reported
  // The origins of every URL Load was given: where the main frame may go.
  std::vector<std::string> openedOrigins;
  bool starting = false;  // counted in gPagesStarting
  QTimer startingLimit;   // ends `starting`
  QString notRunToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Cleared first thing in the destructor: script results that Qt delivers while the page goes
  // away must not reach the engine.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  QWebEngineProfile* profile = nullptr;  // child of this
  QWebChannel* channel = nullptr;        // child of this
  PageBridge* bridge = nullptr;          // child of this
  QPointer<QWebEngineView> view;         // child of window
  QString defaultUserAgent;

  Impl() {
    startingLimit.setSingleShot(true);
    connect(&startingLimit, &QTimer::timeout, this, [this] { SetStarting(false); });
  }

  ~Impl() override {
    *alive = false;
    SetStarting(false);
    if (window) window->removeEventFilter(this);
    delete view.data();  // the page goes before its profile (a child of this)
  }

  bool AtLoadedOrigin() const {
    return view && !loadedOrigin.isEmpty() && OriginOfUrl(view->page()->url()) == loadedOrigin;
  }

  bool EnsureView() {
    if (view) return true;
    if (!window) return false;
    profile = new QWebEngineProfile(this);  // no storage name: in memory only
    defaultUserAgent = profile->httpUserAgent();
    channel = new QWebChannel(this);
    bridge = new PageBridge();
    bridge->setParent(this);
    bridge->received = [this](const QString& message) {
      SetStarting(false);             // the page runs its scripts: it has started
      if (!AtLoadedOrigin()) return;  // a message of a document that is gone, or of another origin
      // The view's own messages begin with a control character; the page cannot pass for one.
      if (message.startsWith(QChar(static_cast<char16_t>(engine::kWebViewTouchedMessage.front())))) return;
      if (callbacks.message) callbacks.message(message.toStdString());
    };
    bridge->touchedByUser = [this] {
      if (AtLoadedOrigin() && callbacks.message) callbacks.message(std::string(engine::kWebViewTouchedMessage));
    };
    channel->registerObject(QStringLiteral("bridge"), bridge);

    view = new QWebEngineView(window);
    auto* page = new GuardedPage(profile, view);
    page->allowed = [this](const QUrl& url, bool isMainFrame) {
      return NavigationAllowed(url.toString(QUrl::FullyEncoded).toStdString(), isMainFrame, openedOrigins);
    };
    page->refusedInMainFrame = [this](const QUrl& url) {
      if (!loadAsked) return;
      SetStarting(false);
      const std::string error =
          "navigation refused: " + url.toString().toStdString() + " is not at an origin this view opened";
      // After the browser's call returns, as a failed load would be reported.
      QTimer::singleShot(0, this, [this, error] {
        if (callbacks.loadError) callbacks.loadError(error);
      });
    };
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    view->setPage(page);
    view->setFocusPolicy(Qt::StrongFocus);

    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) { Loading(info); });
    connect(page, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& error) {
      QWebEngineCertificateError decision = error;
      if (AcceptableByExtraAuthority(error.type(), error.certificateChain(), error.url().host(), extraAuthorities))
        decision.acceptCertificate();
      else
        decision.rejectCertificate();  // the load then fails and is reported by loadingChanged
    });
    window->installEventFilter(this);
    ApplyUserAgent();
    ApplyTransparency();
    Place();
    view->setVisible(visible);
    return true;
  }

  void Loading(const QWebEngineLoadingInfo& info) {
    if (!loadAsked) return;
    const bool httpFailure =
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
        (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && httpFailure)) {
      // A load that another load replaced was not a failure of the page.
      if (info.errorCode() == -3 && info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain) return;
      SetStarting(false);
      if (callbacks.loadError) callbacks.loadError(Describe(info));
    } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
      // The page's own load handlers run now; a page that says nothing has started a moment later.
      if (starting) startingLimit.start(std::min(startingLimit.remainingTime(), kStartedAfterLoadMs));
      if (callbacks.loaded) callbacks.loaded(info.url().toString().toStdString());
    }
  }

  void SetStarting(bool now) {
    if (now == starting) return;
    starting = now;
    gPagesStarting += now ? 1 : -1;
    if (now)
      startingLimit.start(kStartingLimitMs);
    else
      startingLimit.stop();
  }

  void ApplyUserAgent() {
    if (profile) profile->setHttpUserAgent(userAgent.empty() ? defaultUserAgent : QString::fromStdString(userAgent));
  }

  void ApplyTransparency() {
    if (view) view->page()->setBackgroundColor(transparent ? QColor(Qt::transparent) : QColor(Qt::white));
  }

  // Margins are screen (device) pixels; widget geometry is in the window's logical pixels.
  void Place() {
    if (!view || !window) return;
    const double ratio = window->devicePixelRatioF();
    auto logical = [&](int pixels) { return static_cast<int>(std::lround(pixels / ratio)); };
    const int left = logical(margins[0]), top = logical(margins[1]);
    const int right = logical(margins[2]), bottom = logical(margins[3]);
    view->setGeometry(left, top, std::max(0, window->width() - left - right),
                      std::max(0, window->height() - top - bottom));
  }

  void InstallBridge(const QString& origin) {
    QWebEngineScriptCollection& scripts = view->page()->scripts();
    scripts.clear();
    if (origin.isEmpty()) return;
    static const QString library = ChannelLibrary();
    if (library.isEmpty()) return;
    QWebEngineScript pageSide;
    pageSide.setName(QStringLiteral("zefra-bridge-page"));
    pageSide.setInjectionPoint(QWebEngineScript::DocumentCreation);
    pageSide.setWorldId(QWebEngineScript::MainWorld);
    pageSide.setRunsOnSubFrames(false);
    pageSide.setSourceCode(PageWorldScript(origin));
    QWebEngineScript appSide;
    appSide.setName(QStringLiteral("zefra-bridge-app"));
    appSide.setInjectionPoint(QWebEngineScript::DocumentCreation);
    appSide.setWorldId(QWebEngineScript::ApplicationWorld);
    appSide.setRunsOnSubFrames(false);
    appSide.setSourceCode(AppWorldScript(library, origin));
    scripts.insert(appSide);
    scripts.insert(pageSide);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window && (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal))
      Place();
    return false;
  }
};

QtWebView::QtWebView(QWidget* window, QList<QSslCertificate> extraAuthorities) : impl_(std::make_unique<Impl>()) {
  impl_->window = window;
  impl_->extraAuthorities = std::move(extraAuthorities);
  gViews.push_back(this);
}

QtWebView::~QtWebView() { std::erase(gViews, this); }

QtWebView* QtWebView::Shown() {
  for (auto it = gViews.rbegin(); it != gViews.rend(); ++it)
    if ((*it)->Visible() && (*it)->impl_->AtLoadedOrigin()) return *it;
  return nullptr;
}

QWidget* QtWebView::BrowserWidget() const { return impl_->view.data(); }

void QtWebView::SetCallbacks(Callbacks callbacks) { impl_->callbacks = std::move(callbacks); }

void QtWebView::SetUserAgent(const std::string& userAgent) {
  impl_->userAgent = userAgent;
  impl_->ApplyUserAgent();
}

void QtWebView::SetTransparent(bool transparent) {
  impl_->transparent = transparent;
  impl_->ApplyTransparency();
}

void QtWebView::Load(const std::string& url) {
  Impl& d = *impl_;
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme().isEmpty() || !d.EnsureView()) {
    // Reported after the call returns, as a failed load would be.
    const std::string error =
        d.window ? "cannot load '" + url + "': not a valid URL" : "cannot load '" + url + "': the window is gone";
    QTimer::singleShot(0, &d, [&d, error] {
      if (d.callbacks.loadError) d.callbacks.loadError(error);
    });
    return;
  }
  d.loadAsked = true;
  d.loadedOrigin = OriginOfUrl(parsed);
  if (!d.loadedOrigin.isEmpty() &&
      std::find(d.openedOrigins.begin(), d.openedOrigins.end(), d.loadedOrigin.toStdString()) == d.openedOrigins.end())
    d.openedOrigins.push_back(d.loadedOrigin.toStdString());
  d.InstallBridge(d.loadedOrigin);
  d.SetStarting(false);
  d.SetStarting(true);
  d.view->load(parsed);
}

void QtWebView::RunScript(const std::string& script, std::function<void(const std::string&)> done) {
  Impl& d = *impl_;
  if (!d.AtLoadedOrigin()) return;
  // The origin is checked again in the page, in the same turn as the script, in case a navigation
  // committed after the check above. A script that did not run answers the token.
  const QString guarded = QStringLiteral("if (location.origin === %1) {\n%2\n} else { %3; }")
                              .arg(JsString(d.loadedOrigin), QString::fromStdString(script), JsString(d.notRunToken));
  if (!done) {
    d.view->page()->runJavaScript(guarded, QWebEngineScript::MainWorld);
    return;
  }
  d.view->page()->runJavaScript(
      guarded, QWebEngineScript::MainWorld,
      [alive = d.alive, token = d.notRunToken, done = std::move(done)](const QVariant& result) {
        if (!*alive) return;
        if (result.typeId() == QMetaType::QString && result.toString() == token) return;
        done(ToJson(result));
      });
}

void QtWebView::SetMargins(int left, int top, int right, int bottom) {
  impl_->margins[0] = left;
  impl_->margins[1] = top;
  impl_->margins[2] = right;
  impl_->margins[3] = bottom;
  impl_->Place();
}

void QtWebView::SetVisible(bool visible) {
  Impl& d = *impl_;
  d.visible = visible;
  if (!visible) d.SetStarting(false);  // a hidden page is waited for by nobody
  if (visible) d.EnsureView();
  if (!d.view) return;
  const bool hadFocus = d.view->isAncestorOf(QApplication::focusWidget()) || d.view->hasFocus();
  d.view->setVisible(visible);
  if (!visible && hadFocus && d.window) d.window->setFocus();  // keys go back to the app
}

bool QtWebView::Visible() const { return impl_->visible; }

bool QtWebView::PageStarting() { return gPagesStarting > 0; }

bool QtWebView::NavigationAllowed(const std::string& url, bool isMainFrame, const std::vector<std::string>& opened) {
  const QUrl parsed(QString::fromStdString(url));
  const QString scheme = parsed.scheme().toLower();
  // Blank documents (the prepared view's, a new frame's) and a frame's own inline document.
  if (scheme == "about") return parsed.path() == "blank" || parsed.path() == "srcdoc";
  const std::string origin = OriginOfUrl(parsed).toStdString();
  if (origin.empty()) return false;
  if (std::find(opened.begin(), opened.end(), origin) != opened.end()) return true;
  // A frame inside an opened page may show another https site; the page itself may not become one.
  return !isMainFrame && scheme == "https";
}

std::string QtWebView::OriginOf(const std::string& url) {
  return OriginOfUrl(QUrl(QString::fromStdString(url))).toStdString();
}

bool QtWebView::AcceptableByExtraAuthority(int browserErrorType, const QList<QSslCertificate>& chain,
                                           const QString& host, const QList<QSslCertificate>& extraAuthorities) {
  if (extraAuthorities.isEmpty() || chain.isEmpty() || host.isEmpty()) return false;
  if (browserErrorType != QWebEngineCertificateError::CertificateAuthorityInvalid) return false;
  // QSslCertificate::verify trusts the default configuration's authorities: for this one check,
  // those are the extra authorities alone. (Nothing else in this process uses Qt's TLS.)
  const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
  QSslConfiguration only = saved;
  only.setCaCertificates(extraAuthorities);
  QSslConfiguration::setDefaultConfiguration(only);
  const QList<QSslError> errors = QSslCertificate::verify(chain, host);
  QSslConfiguration::setDefaultConfiguration(saved);
  for (const QSslError& e : errors)
    engine::Log::Warning("certificate for " + host.toStdString() + " refused: " + e.errorString().toStdString());
  return errors.isEmpty();
}

}  // namespace host

#include "QtWebView.moc"
