#pragma once
// The engine's web view on Qt: a browser widget laid over the app's window.
//
// The browser widget is a child of the window's widget, created when first needed (Load, or being
// made visible) because starting the browser engine stalls the window for a moment. Settings made
// before then are kept and applied when it is created. The view is built into libzefra_web.so,
// which the host loads with the first page (host/Modules.h).
//
// A page is starting from Load until it first sends a message, fails, or a second after its load
// succeeded (ten seconds at most). Meanwhile the window draws less often (GameWidget): the
// software renderer's threads otherwise take the processor time that the browser's threads need,
// and on a busy machine a page then took seconds to get ready.
//
// Each view has its own in-memory browser profile: its user agent is its own, and nothing a page
// stores (cookies, local storage, accepted certificates) outlives the view.
//
// The page bridge: in the main frame of every document whose origin is the origin of the last
// loaded URL, the page finds an object `AppBridge` whose method call(text) sends text to the
// message callback. The forwarding half runs in a script world of its own that the page cannot
// reach; a document of any other origin, and any sub-frame, gets no bridge, and messages that arrive
// after the page left the loaded origin are dropped. RunScript runs only while the page is at the
// loaded origin.
//
// Navigation: the main frame goes only to the origins that Load was given (so a page or a server
// redirect cannot take it to plain http or to another site dressed as the app's page); a sub-frame
// also to any https address. A refused navigation of the main frame is reported as a load error.
// A trusted press, touch or key in a document of the loaded origin is reported to the message
// callback as engine::kWebViewTouchedMessage; page messages that begin with its control character
// are dropped.
//
// Certificates: the browser's own trust decides. An extra authority (the --ca-file option) makes a
// certificate acceptable that the browser refuses only for its unknown authority, when that
// certificate verifies for the page's host against the extra authority.
//
// Callbacks come on the Qt main thread, which is the engine's main thread.
#include <QList>
#include <QSslCertificate>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

class QWidget;

namespace host {

class QtWebView final : public engine::WebView {
 public:
  // `window`: the widget the view is laid over (margins are measured from its edges); it must
  // outlive the view or take the browser widget with it. `extraAuthorities` may be empty.
  QtWebView(QWidget* window, QList<QSslCertificate> extraAuthorities);
  ~QtWebView() override;
  QtWebView(const QtWebView&) = delete;
  QtWebView& operator=(const QtWebView&) = delete;

  void SetCallbacks(Callbacks callbacks) override;
  void SetUserAgent(const std::string& userAgent) override;
  void SetTransparent(bool transparent) override;
  void Load(const std::string& url) override;
  void RunScript(const std::string& script, std::function<void(const std::string&)> done = {}) override;
  void SetMargins(int left, int top, int right, int bottom) override;
  void SetVisible(bool visible) override;
  bool Visible() const override;

  // Whether the page of any view is starting (see above).
  static bool PageStarting();

  // The newest view that is shown with a page at its loaded origin, where RunScript runs; null
  // when there is none.
  static QtWebView* Shown();

  // The browser widget; null until it is first needed or after its window took it away.
  QWidget* BrowserWidget() const;

  // Whether the view may navigate to `url` (a frame of the page when not `isMainFrame`), given the
  // origins (OriginOf) of the URLs it was asked to load.
  static bool NavigationAllowed(const std::string& url, bool isMainFrame, const std::vector<std::string>& opened);

  // The origin of a URL as a page's location.origin spells it ("https://host:8443", the default
  // port left out); empty for URLs without a host or whose scheme is not http or https.
  static std::string OriginOf(const std::string& url);

  // Whether a certificate the browser refused is acceptable because of the extra authorities: only
  // for an unknown authority, and only when the chain verifies for the host against them.
  static bool AcceptableByExtraAuthority(int browserErrorType, const QList<QSslCertificate>& chain, const QString& host,
                                         const QList<QSslCertificate>& extraAuthorities);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
