/*
 * Shows web pages through a platform browser view and exchanges text messages with them.
 * cWebViewController2 runs the full dialogue: Show loads the address, the page reports
 * "initialized", and the controller answers with a script naming the view to open. Replies pass
 * through WebViewBridge::Parse into OnMessage, which opens links or closes the view. Progress is
 * shared with the rest of the app through static flags of cSystem, and OnFrame reads them to end a
 * page that stays silent too long. cWebViewController is the plainer variant: it places and shows
 * a page, logs what the page sends and leaves those flags alone.
 */
#include "app/scenes/cWebViewController.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <utility>

#include "app/frame/Debug.h"
#include "app/storage/cPreferenceManager.h"
#include "base/Url.h"
#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/WebViewMessages.h"
#include "engine/ui/Canvas.h"

ZEFRA_TYPE(cWebViewObject, engine::Behaviour) {}

// CloseWebView has two overloads, a member without arguments and one taking a RectTransform, so
// the cast is needed to pick the member for registration.
ZEFRA_TYPE(cWebViewController2, cBehaviourEx) {
  type.Field("m_Margins", &cWebViewController2::m_Margins)
      .Operation("Show", &cWebViewController2::Show)
      .Operation("Close", &cWebViewController2::Close)
      .Operation("CloseWebView", static_cast<void (cWebViewController2::*)()>(&cWebViewController2::CloseWebView))
      .Operation("SetMarginsWebView", &cWebViewController2::SetMarginsWebView)
      .Operation("SetVisibilityWebView", &cWebViewController2::SetVisibilityWebView)
      .Operation("OnChangeWebview", &cWebViewController2::OnChangeWebview)
      .Operation("TestOpenView", &cWebViewController2::TestOpenView);
}

ZEFRA_TYPE(cWebViewController, cBehaviourEx) {
  type.Field("m_Margins", &cWebViewController::m_Margins)
      .Operation("Close", &cWebViewController::Close)
      .Operation("CallFromJS", &cWebViewController::CallFromJS);
}

namespace {

// After the page's load event, a click listener on the window. The older controller reports the
// click; the current one keeps the report switched off.
constexpr std::string_view kListenerScriptSilent =
    "window.addEventListener('load', function () {"
    " window.addEventListener('click', function () { /* AppBridge.call('clicked'); */ }); });";
constexpr std::string_view kListenerScriptReporting =
    "window.addEventListener('load', function () {"
    " window.addEventListener('click', function () { AppBridge.call('clicked'); }); });";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The device browser is only handed web and mail addresses; a page cannot make it open files or
// run scripts of other schemes.
bool IsOpenableAddress(std::string_view url) {
  return StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "mailto:");
}

// Null while no runtime exists, for which Current() must not be asked; callers test the result.
engine::Services* RunningServices() {
  return engine::Runtime::Exists() ? engine::Runtime::Current().platform().services : nullptr;
}

}  // namespace

// ---- Bridge ----------------------------------------------------------------------------------

namespace WebViewBridge {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes bytes, not characters, so a multi-byte UTF-8 character is rebuilt from its successive
// escapes. A "+" stays a plus.
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound needs two characters after the percent sign. "%41" becomes "A", while a cut-off
    // "%4" or a non-hex "%zz" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string SafeMailto(std::string_view url) {
  if (!StartsWithNoCase(url, "mailto:")) return {};
  std::string_view rest = url.substr(7);
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  const auto question = rest.find('?');
  const std::string_view to = rest.substr(0, question);
  // Recipients keep their "@" and the commas between them; everything else is encoded.
  std::string out = "mailto:" + base::PercentEncode(PercentDecode(to), false, "-._~@,+");
  // Tracks whether there is a recipient or an accepted field. "mailto:?x=1" has neither and gives
  // an empty string.
  bool any = !to.empty();
  char separator = '?';
  if (question != std::string_view::npos) {
    std::string_view query = rest.substr(question + 1);
    while (!query.empty()) {
      // The query is split before anything is decoded, so an escaped "%26" inside a value stays
      // part of that value and is encoded again on output.
      const auto amp = query.find('&');
      const std::string_view field = query.substr(0, amp);
      query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
      const auto equals = field.find('=');
      // Without "=", `equals` is npos and the whole field is the name; its value is then empty.
      // Names are decoded and lowered before the comparison, so "Subject" is accepted too.
      const std::string name = Lower(PercentDecode(field.substr(0, equals)));
      if (name != "subject" && name != "body" && name != "cc" && name != "bcc") continue;
      const std::string value = equals == std::string_view::npos ? "" : PercentDecode(field.substr(equals + 1));
      out += separator;
      out += name + "=" + base::PercentEncode(value, false, name == "cc" || name == "bcc" ? "-._~@,+" : "-._~");
      // The first accepted field follows "?", later ones "&". Skipped fields leave the separator
      // alone, so the first survivor still gets the "?".
      separator = '&';
      any = true;
    }
  }
  return any ? out : std::string();
}

sMessage Parse(std::string_view message) {
  if (message == engine::kWebViewTouchedMessage) return {eMessage::Touched, {}};
  const auto colon = message.find(':');
  const std::string_view keyword = message.substr(0, colon);
  if (keyword == "url" || keyword == "openBrowser") {
    if (colon == std::string_view::npos) return {};
    const std::string_view address = message.substr(colon + 1);
    if (address.empty() || !IsOpenableAddress(address)) return {};
    // Mail addresses go on in their rebuilt form; web addresses are passed on unchanged.
    if (StartsWithNoCase(address, "mailto:")) {
      std::string mail = SafeMailto(address);
      if (mail.empty()) return {};
      return {eMessage::OpenUrl, std::move(mail)};
    }
    return {eMessage::OpenUrl, std::string(address)};
  }
  if (keyword == "clicked") return {eMessage::Clicked, {}};
  if (keyword == "initialized") return {eMessage::Initialized, {}};
  if (keyword == "onChangeDate") return {eMessage::ChangeDate, {}};
  if (keyword == "acceptClose" || keyword == "close") return {eMessage::Close, {}};
  return {};
}

// Makes a value fit inside a quoted JavaScript string: it's becomes it\'s. In the switch,
// `continue` moves on to the next input byte, while `default` falls to the checks below. UTF-8
// bytes other than the two line separators are copied unchanged.
std::string EscapeJsString(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '\'':
        out += "\\'";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '<':
        out += "\\x3C";
        continue;  // "</script>" and "<!--" cannot appear
      case '>':
        out += "\\x3E";
        continue;
      default:
        break;
    }
    // U+2028 and U+2029 (E2 80 A8/A9) end a line in older script engines.
    if (c == 0xE2 && i + 2 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(value[i + 2]) == 0xA8 || static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // Together with the loop's own increment this consumes all three bytes of the separator.
      i += 2;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02X}", c);
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

// The values stand between single quotes, so each one must be escaped; a bare quote would end the
// string early and break the script.
std::string OpenViewScript(std::string_view viewName, std::string_view uuid, std::string_view requestDate) {
  return "window.openView({  viewName: '" + EscapeJsString(viewName) + "',  uuid: '" + EscapeJsString(uuid) +
         "',  requestDate: '" + EscapeJsString(requestDate) + "'});";
}

std::string_view ViewName(cSystem::eWebViewlType type) {
  static constexpr std::array<std::string_view, 12> names = {"simulator", "derby",    "fundinfo", "news",
                                                             "point",     "question", "contract", "faq",
                                                             "help",      "credit",   "purchase", "policy"};
  // The enum value is the position in `names`, so the two orders must agree: 3 gives "news". A
  // negative value turns into a huge unsigned index and, like one past the end, yields an empty
  // name.
  const auto index = static_cast<std::size_t>(static_cast<std::int32_t>(type));
  return index < names.size() ? names[index] : std::string_view{};
}

// The returned Rect holds distances from the screen edges: x left, y top, width right, height
// bottom. The vertical axis is flipped for the top. On a 1080x1920 screen, a rect at (540, 960)
// with scale 1, x from -500 to 500 and y from -800 to 700 gives 40, 260, 40, 160.
engine::Rect MarginsFromRect(const engine::RectTransform& rect) {
  const engine::Rect r = rect.GetRect();
  const engine::Vector3 p = rect.Position();
  const engine::Vector3 s = rect.LossyScale();
  const auto width = static_cast<float>(engine::Screen::Width());
  const auto height = static_cast<float>(engine::Screen::Height());
  return {p.x + r.xMin() * s.x, height - (p.y + r.yMax() * s.y), width - (p.x + r.xMax() * s.x), p.y + r.yMin() * s.y};
}

}  // namespace WebViewBridge

// ---- The view component ----------------------------------------------------------------------

void cWebViewObject::Init(std::function<void(const std::string&)> onMessage, bool transparent,
                          const std::string& userAgent, std::function<void(const std::string&)> onError,
                          std::function<void(const std::string&)> onLoaded) {
  // An existing platform view is reused, and a repeated Init replaces its callbacks. Without
  // platform services there is no view, and the calls below that need one do nothing.
  if (!m_View)
    if (engine::Services* services = RunningServices()) m_View = services->CreateWebView();
  if (!m_View) return;
  m_View->SetCallbacks({std::move(onMessage), std::move(onError), std::move(onLoaded)});
  m_View->SetTransparent(transparent);
  m_View->SetUserAgent(userAgent);
}

void cWebViewObject::LoadURL(const std::string& url) {
  m_LastUrl = url;
  if (m_View) m_View->Load(url);
}

void cWebViewObject::EvaluateJS(const std::string& script) {
  if (m_View) m_View->RunScript(script);
}

void cWebViewObject::SetMargins(int left, int top, int right, int bottom) {
  if (m_View) m_View->SetMargins(left, top, right, bottom);
}

void cWebViewObject::SetVisibility(bool visible) {
  m_Visible = visible;
  if (m_View) m_View->SetVisible(visible);
}

void cWebViewObject::OnDestroy() {
  // The platform view goes with the component; it reports nothing afterwards.
  if (m_View) {
    // Callbacks go first, so hiding the view cannot call back into a component being destroyed.
    m_View->SetCallbacks({});
    m_View->SetVisible(false);
  }
  m_View.reset();
  engine::Behaviour::OnDestroy();
}

// ---- cWebViewController2 ---------------------------------------------------------------------

void cWebViewController2::Show(const std::string& url) {
  m_WebView = sceneObject().GetComponent<cWebViewObject>();
  if (!m_WebView) m_WebView = sceneObject().AddComponent<cWebViewObject>();
  const engine::Ref<cWebViewController2> self(this);
  m_WebView->Init(
      [self](const std::string& message) {
        if (self) self->OnMessage(message);
      },
      false, "",
      [self](const std::string& error) {
        if (self) self->OnLoadError(error);
      },
      [self](const std::string&) {
        // Only the first load event counts. Later ones, such as a page moving to another address,
        // must not restart the ready wait.
        if (!self || self->m_PageLoaded) return;
        self->m_PageLoaded = true;
        self->m_CloseTimer.Reset();
        self->m_CloseTimer.Set(PAGE_READY_TIMEOUT);
      });
  m_WebView->LoadURL(url);
  SetMarginsWebView();
  m_WebView->SetVisibility(true);
  m_WebView->EvaluateJS(std::string(kListenerScriptSilent));
  cSystem::m_WebViewEnable = true;
  // A host without a browser reports no document: the plain ready wait.
  m_PageLoaded = !m_WebView->HasView();
  m_CloseTimer.Reset();
  // The wait has two stages: first for the document to load, then, from the load callback on, for
  // the page to report "initialized".
  m_CloseTimer.Set(m_PageLoaded ? PAGE_READY_TIMEOUT : PAGE_LOAD_TIMEOUT);
}

// The flags are set before the view is looked up, so the close is announced even when there is no
// view. With `destroy_flag` the whole scene object goes, not just this component; otherwise the
// view is merely hidden and can be shown again.
void cWebViewController2::Close(bool destroy_flag) {
  m_CloseAsked = false;
  cSystem::m_WebViewCloseNext = 1;
  cSystem::m_WebViewCloseOk = true;
  if (!m_WebView) m_WebView = sceneObject().GetComponent<cWebViewObject>();
  if (!m_WebView) return;
  m_WebView->SetVisibility(false);
  if (destroy_flag) engine::Object::Destroy(&sceneObject());
}

// Asks the page to close itself. Its "close" or "acceptClose" reply ends in Close through
// OnMessage; if none comes in time, OnFrame closes the view.
void cWebViewController2::CloseWebView() {
  cSystem::m_WebViewCloseNext = 1;
  if (!m_WebView || !m_WebView->HasView()) {
    Close(false);  // no page to answer
    return;
  }
  m_WebView->EvaluateJS(std::string(WebViewBridge::CLOSE_VIEW_SCRIPT));
  m_CloseAsked = true;
  m_CloseAnswerTimer.Reset();
  m_CloseAnswerTimer.Set(PAGE_READY_TIMEOUT);
}

void cWebViewController2::SetMarginsWebView() {
  if (!m_WebView) return;
  // Here width and height carry the right and bottom margins, as MarginsFromRect fills them. The
  // casts cut fractions: 39.9 becomes 39.
  m_WebView->SetMargins(static_cast<int>(m_Margins.x), static_cast<int>(m_Margins.y), static_cast<int>(m_Margins.width),
                        static_cast<int>(m_Margins.height));
}

void cWebViewController2::SetVisibilityWebView(bool visible) {
  if (m_WebView) m_WebView->SetVisibility(visible);
}

// Reads the view type and the date at the moment of the call, so both must be set in cSystem
// beforehand. Without save data the uuid is sent empty.
void cWebViewController2::EvaluateOpenView() {
  const std::string uuid = cSystem::PrefMgr && cSystem::PrefMgr->SaveData ? cSystem::PrefMgr->SaveData->UUID : "";
  const std::string script =
      WebViewBridge::OpenViewScript(WebViewBridge::ViewName(cSystem::m_WebViewType), uuid, cSystem::m_nowtime);
  if (m_WebView) m_WebView->EvaluateJS(script);
}

// Switches a page that is already loaded to the current view type without loading it again, and
// marks it open without awaiting a new "initialized".
void cWebViewController2::OnChangeWebview() {
  EvaluateOpenView();
  cSystem::m_WebViewOpenOk = true;
  cSystem::m_WebViewEnable = true;
}

void cWebViewController2::TestOpenView() {
  if (!cSystem::m_WebViewOpenOk) cSystem::m_WebViewCloseOk = true;
}

void cWebViewController2::OnMessage(const std::string& message) {
  const WebViewBridge::sMessage parsed = WebViewBridge::Parse(message);
  switch (parsed.kind) {
    case WebViewBridge::eMessage::Touched:
      m_TouchedAt = engine::Time::RealtimeSinceStart();
      break;
    case WebViewBridge::eMessage::OpenUrl: {
      const double now = engine::Time::RealtimeSinceStart();
      // A negative m_TouchedAt means there is no unused touch. An address is opened only within
      // OPEN_AFTER_TOUCH of one.
      if (m_TouchedAt < 0 || now - m_TouchedAt > OPEN_AFTER_TOUCH) {
        Debug::LogWarning("[WEBVIEW] not opening " + parsed.url + ": the page was not touched just before");
        break;
      }
      m_TouchedAt = -1;  // one open per touch
      engine::Application::OpenURL(parsed.url);
      break;
    }
    case WebViewBridge::eMessage::Initialized:
      EvaluateOpenView();
      cSystem::m_WebViewOpenOk = true;
      break;
    case WebViewBridge::eMessage::ChangeDate:
      // The flag is static and outlives the scene object, which Close(true) destroys.
      cSystem::m_OnChangeDate = true;
      Close(true);
      break;
    case WebViewBridge::eMessage::Close:
      Close(false);
      break;
    case WebViewBridge::eMessage::Clicked:
    case WebViewBridge::eMessage::None:
      break;
  }
}

void cWebViewController2::OnLoadError(const std::string& error) {
  Debug::LogWarning("[WEBVIEW] load error: " + error);
  cSystem::m_WebViewError = 1;
  Close(true);
}

void cWebViewController2::OnFrame() {
  // Close clears m_CloseAsked, so this runs once per request, and a page that answered in time
  // never gets here.
  if (m_CloseAsked && (m_CloseAnswerTimer.OnFrame() || m_CloseAnswerTimer.HasCompleted())) {
    Debug::LogWarning("[WEBVIEW] the page did not answer the close; closed without it");
    Close(false);
  }
  // Only the controller whose own view is showing waits for its page; a hidden host kept for later
  // must not time out a page that another controller shows.
  if (!cSystem::m_WebViewEnable || cSystem::m_WebViewOpenOk || cSystem::m_WebViewError != 0) return;
  if (!m_WebView || !m_WebView->GetVisibility()) return;
  if (m_CloseTimer.OnFrame() || m_CloseTimer.HasCompleted()) {
    // Setting the error also ends this wait: the check above returns on later frames while the
    // error stands.
    cSystem::m_WebViewError = 1;
    Close(false);
    m_CloseTimer.Reset();
    m_CloseTimer.Set(PAGE_READY_TIMEOUT);
  }
}

// Keeps one controller per object, adding it on first use. Margins come before Show, which hands
// them to the view.
void cWebViewController2::OpenWebView(engine::RectTransform& rt, const std::string& url) {
  auto controller = rt.sceneObject().GetComponent<cWebViewController2>();
  if (!controller) controller = rt.sceneObject().AddComponent<cWebViewController2>();
  controller->SetMargins(WebViewBridge::MarginsFromRect(rt));
  controller->Show(url);
}

void cWebViewController2::CloseWebView(engine::RectTransform& rt) {
  auto controller = rt.sceneObject().GetComponent<cWebViewController2>();
  if (!controller) return;
  controller->Close(true);
  // Close(true) returns early when it finds no view and then destroys nothing, so the controller
  // is removed here as well.
  engine::Object::Destroy(controller);
  engine::Object::Destroy(rt.sceneObject().GetComponent<cWebViewObject>());
}

// ---- cWebViewController ----------------------------------------------------------------------

void cWebViewController::OnFirstFrame() {
  cBehaviourEx::OnFirstFrame();
  m_WebView = sceneObject().GetComponent<cWebViewObject>();
}

// Unlike in cWebViewController2, the incoming width and height are a size; the result turns them
// into right and bottom distances within 800x1280. With a reference of 800x1280 on a 400x640
// screen both factors are 2, so {10, 20, 100, 200} scales to {20, 40, 200, 400} and returns {20,
// 40, 580, 840}.
engine::Rect cWebViewController::ScaledMargins(engine::Rect margins, const engine::Vector2* reference,
                                               engine::Vector2 screen) {
  // Also keeps the divisions below from dividing by a zero screen size.
  if (!reference || screen.x <= 0 || screen.y <= 0) return {margins.x, margins.y, 0, 0};
  const float fx = reference->x / screen.x, fy = reference->y / screen.y;
  float x = margins.x, width = margins.width, y = margins.y, height = margins.height;
  if (reference->x > screen.x) {
    x *= fx;
    width *= fx;
  } else {
    x /= fx;
    width /= fx;
  }
  if (reference->x == screen.x || reference->y > screen.y) {
    y *= fy;
    height *= fy;
  } else {
    y /= fy;
    height /= fy;
  }
  return {x, y, 800 - (x + width), 1280 - (y + height)};
}

void cWebViewController::Show(const std::string& url, const std::string& obj) {
  m_WebView = sceneObject().GetComponent<cWebViewObject>();
  if (!m_WebView) {
    // When this object carries no view component, the view lives on a new object named `obj`.
    auto holder = engine::SceneObject::Create(obj);
    m_WebView = holder->AddComponent<cWebViewObject>();
  }
  // Declared outside the `if` because `found` points to it until ScaledMargins has run.
  engine::Vector2 reference;
  const engine::Vector2* found = nullptr;
  if (auto scaler = sceneObject().GetComponentInParent<engine::CanvasScaler>()) {
    reference = scaler->referenceResolution;
    found = &reference;
  }
  const engine::Rect m = ScaledMargins(
      m_Margins, found, {static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())});
  const engine::Ref<cWebViewController> self(this);
  m_WebView->Init(
      [self](const std::string& message) {
        if (self) self->CallFromJS(message);
      },
      false, "", {});
  m_WebView->LoadURL(url);
  m_WebView->SetMargins(static_cast<int>(m.x), static_cast<int>(m.y), static_cast<int>(m.width),
                        static_cast<int>(m.height));
  m_WebView->SetVisibility(true);
  m_WebView->EvaluateJS(std::string(kListenerScriptReporting));
}

// Only hides the view; the component and its page stay for a later Show.
void cWebViewController::Close() {
  if (m_WebView) m_WebView->SetVisibility(false);
}

void cWebViewController::CallFromJS(const std::string& message) { Debug::Log("[WEBVIEW] Call => " + message); }
