#pragma once
// The embedded web view and the bridge to the single-page web application that shows every
// information page.
//
// cWebViewObject: the component that owns one platform web view (engine::WebView) on its scene
//   object; without a host web view (tests, hosts without a browser) it keeps its state but shows
//   nothing. Destroying the component destroys the view.
// cWebViewController2: shows a page, waits at most PAGE_READY_TIMEOUT seconds (scaled frame time)
//   for "initialized", then asks the page to open the view of cSystem::m_WebViewType for the saved
//   user, and turns the page's messages into the shared flags of cSystem:
//     m_WebViewEnable    set by Show / OnChangeWebview: a page shows, popups refuse to open
//     m_WebViewOpenOk    set at "initialized" / OnChangeWebview
//     m_WebViewCloseOk   set by Close / TestOpenView: an open popup closes itself
//     m_WebViewCloseNext 1 at Close / CloseWebView; popups 1 -> 2; the scene 2 -> 0
//     m_WebViewError     1 at a time-out or load error; popups 1 -> 2; the scene 2 -> 0
//     m_OnChangeDate     set at "onChangeDate"
// cWebViewController: the older controller; margins laid out for 800 x 1280, messages only logged.
//
// Page to app (the text the page hands to AppBridge.call): "initialized", "close", "acceptClose",
// "onChangeDate", "url:<address>", "openBrowser:<address>", "clicked"; anything else is ignored.
// App to page: window.openView({...}) and window.closeView(). Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/frame/Timer.h"
#include "app/frame/cBehaviourEx.h"
#include "app/frame/cSystem.h"
#include "engine/core/Math.h"
#include "engine/platform/Platform.h"
#include "engine/ui/RectTransform.h"

namespace WebViewBridge {

enum class eMessage { None, Clicked, OpenUrl, Initialized, ChangeDate, Close, Touched };

struct sMessage {
  eMessage kind = eMessage::None;
  std::string url;  // OpenUrl: the text after the first colon, its own colons kept
};

// Parses one message from the page. Unknown texts, a "url"/"openBrowser" without an address, and
// "clicked" yield None or Clicked, which nothing acts on. A mail address comes back as SafeMailto
// gives it; the web view's touch report (engine::kWebViewTouchedMessage) is Touched.
sMessage Parse(std::string_view message);

// A mailto address as the device's mail program may be handed it: the recipients and the
// "subject", "body", "cc" and "bcc" fields, each percent-encoded afresh; every other field (an
// "attach" naming a file of the device, say) is dropped. Empty when there is no recipient and no field.
std::string SafeMailto(std::string_view url);

// `value` as the content of a single-quoted script string (no quotes around it): backslash, quotes,
// line breaks, U+2028/U+2029, other control characters and "<" (so "</script>" cannot end a script
// block) are escaped, so no value can leave the string.
std::string EscapeJsString(std::string_view value);

// "window.openView({  viewName: '…',  uuid: '…',  requestDate: '…'});" with each value escaped.
std::string OpenViewScript(std::string_view viewName, std::string_view uuid, std::string_view requestDate);
inline constexpr std::string_view CLOSE_VIEW_SCRIPT = "window.closeView();";

// The view name the page knows for a type; "" for a value outside the enum.
std::string_view ViewName(cSystem::eWebViewlType type);

// The margins (left, top, right, bottom in screen pixels, as x, y, width, height) that leave the
// view over `rect`: from its local rectangle r, world position p and world scale s,
// left = p.x + r.xMin·s.x, top = H − (p.y + r.yMax·s.y), right = W − (p.x + r.xMax·s.x),
// bottom = p.y + r.yMin·s.y, with the screen W x H (the overlay canvas's units are pixels).
engine::Rect MarginsFromRect(const engine::RectTransform& rect);

}  // namespace WebViewBridge

class cWebViewObject : public engine::Behaviour {
  ZEFRA_OBJECT(cWebViewObject)

  // Creates the platform view (once) and hands it the callbacks. Transparent and user agent as the
  // platform takes them ("" keeps the browser's own agent).
  // `onLoaded` hears each document that has finished loading.
  void Init(std::function<void(const std::string&)> onMessage, bool transparent, const std::string& userAgent,
            std::function<void(const std::string&)> onError, std::function<void(const std::string&)> onLoaded = {});
  void LoadURL(const std::string& url);
  void EvaluateJS(const std::string& script);
  void SetMargins(int left, int top, int right, int bottom);
  void SetVisibility(bool visible);
  bool GetVisibility() const { return m_Visible; }
  bool HasView() const { return m_View != nullptr; }      // false without a host web view
  engine::WebView* View() const { return m_View.get(); }  // the platform view, or null; owned here

  std::string m_LastUrl;  // the last URL asked for

 protected:
  void OnDestroy() override;

 private:
  std::unique_ptr<engine::WebView> m_View;
  bool m_Visible = false;
};

class cWebViewController2 : public cBehaviourEx {
  ZEFRA_OBJECT(cWebViewController2)
  static constexpr float PAGE_READY_TIMEOUT = 5;  // seconds of scaled frame time
  // The ready wait counts from the document's arrival: the browser's own start (seconds on a busy
  // desktop, the first time) is no fault of the page. A document that never arrives and never
  // fails gives up after this many seconds from the show.
  static constexpr float PAGE_LOAD_TIMEOUT = 30;
  // A page may open an address only this many unscaled seconds after the user touched it, once
  // per touch: a page cannot send the user to the device's browser on its own.
  static constexpr double OPEN_AFTER_TOUCH = 5;

  engine::Ref<cWebViewObject> m_WebView;  // on this object; taken or added by Show
  engine::Rect m_Margins{0, 100, 0, 0};   // left, top, right, bottom in screen pixels
  Timer m_CloseTimer;
  bool m_PageLoaded = false;  // the shown page's document has arrived; the ready wait runs
  // After CloseWebView, the page's answer is awaited this long; then the view is closed without it,
  // so that a page that broke or never loaded cannot keep its popup open.
  Timer m_CloseAnswerTimer;
  bool m_CloseAsked = false;
  double m_TouchedAt = -1;  // unscaled seconds of the user's last unused touch of the page; -1 = none

  void SetMargins(engine::Rect margins) { m_Margins = margins; }

  void Show(const std::string& url);
  // Hides the view and records the close; with destroy_flag the controller's object goes too.
  void Close(bool destroy_flag);
  // Asks the page to close itself; it answers "acceptClose" (or "close"). Without an answer within
  // PAGE_READY_TIMEOUT, or at once when there is no platform view to ask, it is closed as by "close".
  void CloseWebView();
  void SetMarginsWebView();
  void SetVisibilityWebView(bool visible);
  // Asks the loaded page to open the view of m_WebViewType; sets m_WebViewOpenOk and m_WebViewEnable.
  void OnChangeWebview();
  // Before the page is ready: sets m_WebViewCloseOk, so an open popup closes.
  void TestOpenView();

  static void OpenWebView(engine::RectTransform& rt, const std::string& url);
  static void CloseWebView(engine::RectTransform& rt);

  // The page's message and load-error callbacks (public for tests and the host glue).
  void OnMessage(const std::string& message);
  void OnLoadError(const std::string& error);

 protected:
  void OnFrame() override;

 private:
  void EvaluateOpenView();
};

class cWebViewController : public cBehaviourEx {
  ZEFRA_OBJECT(cWebViewController)
  engine::Ref<cWebViewObject> m_WebView;
  engine::Rect m_Margins{0, 100, 0, 0};

  void SetMargins(engine::Rect margins) { m_Margins = margins; }
  // Shows url; without a view on this object a new object named `obj` gets one.
  void Show(const std::string& url, const std::string& obj);
  void Close();
  void CallFromJS(const std::string& message);  // logs "[WEBVIEW] Call => " + message

  // The margins Show applies for m_Margins with a canvas of reference size `reference` on a screen
  // of `screen` pixels (null reference: no canvas scaler found).
  static engine::Rect ScaledMargins(engine::Rect margins, const engine::Vector2* reference, engine::Vector2 screen);

 protected:
  void OnFirstFrame() override;
};
