// The page bridge without a display: message parsing, the openView script's encoding, and the
// controllers on a recording web view (flags, the 5 s wait, closing, date change, load errors,
// the in-popup host).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cWebViewController.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/platform/WebViewMessages.h"
#include "engine/ui/Canvas.h"
#include "support/PageFlags.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using WebViewBridge::eMessage;

namespace {

// Records what the app asks of the view; the test plays the page through `callbacks`.
struct ViewLog {
  std::vector<std::string> loads, scripts;
  int left = -1, top = -1, right = -1, bottom = -1;
  bool visible = false;
  bool alive = false;
  engine::WebView::Callbacks callbacks;
};

class RecordingWebView : public engine::WebView {
 public:
  explicit RecordingWebView(std::shared_ptr<ViewLog> log) : log_(std::move(log)) { log_->alive = true; }
  ~RecordingWebView() override { log_->alive = false; }
  void SetCallbacks(Callbacks callbacks) override { log_->callbacks = std::move(callbacks); }
  void SetUserAgent(const std::string&) override {}
  void SetTransparent(bool) override {}
  void Load(const std::string& url) override { log_->loads.push_back(url); }
  void RunScript(const std::string& script, std::function<void(const std::string&)>) override {
    log_->scripts.push_back(script);
  }
  void SetMargins(int l, int t, int r, int b) override {
    log_->left = l, log_->top = t, log_->right = r, log_->bottom = b;
  }
  void SetVisible(bool visible) override { log_->visible = visible; }
  bool Visible() const override { return log_->visible; }

 private:
  std::shared_ptr<ViewLog> log_;
};

// Reads a single-quoted script string's content back as a script engine would; fails on a raw
// quote or line break, which would end the string.
std::string UnescapeJs(const std::string& s, bool& ok) {
  std::string out;
  ok = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '\n' || c == '\r') ok = false;
    if (c != '\\') {
      out += c;
      continue;
    }
    const char e = s.at(++i);
    if (e == 'n')
      out += '\n';
    else if (e == 'r')
      out += '\r';
    else if (e == 't')
      out += '\t';
    else if (e == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (e == 'u') {
      const int code = std::stoi(s.substr(i + 1, 4), nullptr, 16);
      out += code == 0x2028 ? "\xE2\x80\xA8" : "\xE2\x80\xA9";
      i += 4;
    } else {
      out += e;
    }
  }
  return out;
}

void ResetFlags() {
  test::ResetPageFlags();
  cSystem::m_nowtime.clear();
}

TEST(WebViewBridge, ParsesThePageMessagesAndIgnoresTheRest) {
  struct Case {
    const char* text;
    eMessage kind;
    const char* url;
  };
  for (const Case& c : {
           Case{"openBrowser:https://example.com:8443/a?b=c:d", eMessage::OpenUrl, "https://example.com:8443/a?b=c:d"},
           Case{"url:http://example.com/x", eMessage::OpenUrl, "http://example.com/x"},
           Case{"url:mailto:help@example.com", eMessage::OpenUrl, "mailto:help@example.com"},
           // Mail: the recipients and the ordinary fields only, encoded afresh.
           Case{"url:mailto:help@example.com?attach=/etc/passwd", eMessage::OpenUrl, "mailto:help@example.com"},
           Case{"url:mailto:a@x.jp,b@x.jp?Subject=Hi%20there&ATTACHMENT=%2Fetc%2Fshadow&body=1%0A2&cc=c@x.jp&x=y",
                eMessage::OpenUrl, "mailto:a@x.jp,b@x.jp?subject=Hi%20there&body=1%0A2&cc=c@x.jp"},
           Case{"url:mailto:h@x.jp?body=a&b&subject=%3Fattach=1", eMessage::OpenUrl,
                "mailto:h@x.jp?body=a&subject=%3Fattach%3D1"},
           Case{"url:mailto:%22evil%22%0A@x.jp", eMessage::OpenUrl, "mailto:%22evil%22%0A@x.jp"},
           Case{"url:mailto:?attach=/etc/passwd", eMessage::None, ""},
           Case{"\x01touched", eMessage::Touched, ""},
           Case{"openBrowser", eMessage::None, ""},
           Case{"url:", eMessage::None, ""},
           Case{"url:javascript:alert(1)", eMessage::None, ""},  // not a web or mail address
           Case{"url:file:///etc/passwd", eMessage::None, ""},
           Case{"initialized", eMessage::Initialized, ""},
           Case{"onChangeDate", eMessage::ChangeDate, ""},
           Case{"acceptClose", eMessage::Close, ""},
           Case{"close", eMessage::Close, ""},
           Case{"clicked", eMessage::Clicked, ""},
           Case{"Close", eMessage::None, ""},
           Case{"", eMessage::None, ""},
           Case{"\xFF\xFE:garbage", eMessage::None, ""},
       }) {
    const auto parsed = WebViewBridge::Parse(c.text);
    EXPECT_EQ(parsed.kind, c.kind) << c.text;
    EXPECT_EQ(parsed.url, c.url) << c.text;
  }
}

TEST(WebViewBridge, TheOpenViewScriptKeepsEveryValueInsideItsString) {
  EXPECT_EQ(WebViewBridge::OpenViewScript("news", "u-1", ""),
            "window.openView({  viewName: 'news',  uuid: 'u-1',  requestDate: ''});");
  for (const std::string& hostile : std::vector<std::string>{
           std::string("a'b"), std::string("back\\slash'"), std::string("line\nbreak\r"),
           std::string("</script><script>alert(1)</script>"), std::string("\xE2\x80\xA8sep\xE2\x80\xA9"),
           std::string("tab\tnul\x01\x7F\""), std::string("日本語")}) {
    const std::string escaped = WebViewBridge::EscapeJsString(hostile);
    bool ok = false;
    EXPECT_EQ(UnescapeJs(escaped, ok), hostile);
    EXPECT_TRUE(ok) << escaped;
    EXPECT_EQ(escaped.find("</"), std::string::npos) << escaped;
    EXPECT_EQ(escaped.find("\xE2\x80\xA8"), std::string::npos) << escaped;
  }
  EXPECT_EQ(WebViewBridge::ViewName(cSystem::eWebViewlType::policy), "policy");
}

TEST(WebViewBridge, TheOlderControllerLaysItsMarginsOutFor800By1280) {
  const engine::Rect margins{10, 100, 200, 300};
  EXPECT_EQ(cWebViewController::ScaledMargins(margins, nullptr, {540, 960}), (engine::Rect{10, 100, 0, 0}));
  // A canvas larger than the screen: both axes multiplied by the reference / screen factor (2).
  const engine::Vector2 large{1080, 1920};
  EXPECT_EQ(cWebViewController::ScaledMargins(margins, &large, {540, 960}),
            (engine::Rect{20, 200, 800 - 420, 1280 - 800}));
  // Smaller than the screen: divided, except that a matching width always multiplies the y axis.
  const engine::Vector2 small{270, 480};
  EXPECT_EQ(cWebViewController::ScaledMargins(margins, &small, {540, 960}),
            (engine::Rect{20, 200, 800 - 420, 1280 - 800}));
  const engine::Vector2 sameWidth{540, 480};
  EXPECT_EQ(cWebViewController::ScaledMargins(margins, &sameWidth, {540, 960}),
            (engine::Rect{10, 50, 800 - 210, 1280 - 200}));
  EXPECT_EQ(WebViewBridge::ViewName(static_cast<cSystem::eWebViewlType>(12)), "");
}

class WebViewController : public ::testing::Test {
 protected:
  WebViewController() {
    ResetFlags();
    host.services().webViews = [this] {
      views.push_back(std::make_shared<ViewLog>());
      return std::make_unique<RecordingWebView>(views.back());
    };
    host.Start();
    cSystem::PrefMgr = cPreferenceManager::Instance();
    cSystem::PrefMgr->SaveData->UUID = "uuid-'1'";
  }
  ~WebViewController() override {
    ResetFlags();
    cSystem::PrefMgr = nullptr;
  }
  Ref<cWebViewController2> Controller() { return SceneObject::Create("Page")->AddComponent<cWebViewController2>(); }
  ViewLog& View() { return *views.back(); }

  test::TestHost host;
  std::vector<std::shared_ptr<ViewLog>> views;
};

TEST_F(WebViewController, ShowsThePageThenOpensTheViewWhenThePageIsReady) {
  auto controller = Controller();
  controller->SetMargins({10, 100, 20, 30});
  controller->Show("https://localhost/webview/");
  EXPECT_EQ(View().loads, std::vector<std::string>{"https://localhost/webview/"});
  EXPECT_EQ((std::vector<int>{View().left, View().top, View().right, View().bottom}),
            (std::vector<int>{10, 100, 20, 30}));
  EXPECT_TRUE(View().visible);
  ASSERT_EQ(View().scripts.size(), 1u);  // the load listener
  EXPECT_TRUE(cSystem::m_WebViewEnable);

  cSystem::m_nowtime = "20240101093000";
  View().callbacks.message("initialized");
  EXPECT_TRUE(cSystem::m_WebViewOpenOk);
  EXPECT_EQ(View().scripts.back(),
            "window.openView({  viewName: 'news',  uuid: 'uuid-\\'1\\'',  requestDate: '20240101093000'});");

  // Ready: TestOpenView leaves an open popup alone.
  controller->TestOpenView();
  EXPECT_FALSE(cSystem::m_WebViewCloseOk);

  // A link leaves through the device browser, colons and all, once per touch of the page.
  for (int i = 0; i < 6; ++i) View().callbacks.message("url:https://example.com/nobody-touched");
  View().callbacks.message(std::string(engine::kWebViewTouchedMessage));
  View().callbacks.message("openBrowser:https://example.com:8443/a");
  View().callbacks.message("openBrowser:https://example.com:8443/again");
  View().callbacks.message(std::string(engine::kWebViewTouchedMessage));
  host.Frame(static_cast<int>(cWebViewController2::OPEN_AFTER_TOUCH / test::TestHost::kFrameSeconds) + 2);
  View().callbacks.message("openBrowser:https://example.com:8443/late");
  EXPECT_EQ(host.services().openedUrls, std::vector<std::string>{"https://example.com:8443/a"});

  // The app asks the page to close; the page answers.
  controller->CloseWebView();
  EXPECT_EQ(View().scripts.back(), "window.closeView();");
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 1);
  View().callbacks.message("acceptClose");
  EXPECT_TRUE(cSystem::m_WebViewCloseOk);
  EXPECT_FALSE(View().visible);
  host.Frame();
  EXPECT_TRUE(controller);  // hidden, not destroyed
}

TEST_F(WebViewController, APageThatIsNotReadyWithinFiveSecondsIsAnErrorOnce) {
  auto controller = Controller();
  controller->TestOpenView();  // not ready yet: an open popup would close
  EXPECT_TRUE(cSystem::m_WebViewCloseOk);
  cSystem::m_WebViewCloseOk = false;

  controller->Show("https://localhost/webview/");
  // The five seconds count from the document's arrival, not from the browser's start.
  host.Frame(300);  // 10 s
  EXPECT_EQ(cSystem::m_WebViewError, 0);
  View().callbacks.loaded("https://localhost/webview/");
  host.Frame(147);  // 4.9 s
  EXPECT_EQ(cSystem::m_WebViewError, 0);
  EXPECT_TRUE(View().visible);
  ASSERT_TRUE(host.RunUntil([] { return cSystem::m_WebViewError == 1; }, 5));
  EXPECT_FALSE(View().visible);
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 1);
  EXPECT_TRUE(cSystem::m_WebViewCloseOk);

  // The popup and the scene take the error over; nothing counts again meanwhile.
  cSystem::m_WebViewError = 0;
  host.Frame(200);
  EXPECT_EQ(cSystem::m_WebViewError, 0);
  // A late "initialized" still records the page as open, but the view stays hidden.
  View().callbacks.message("initialized");
  EXPECT_TRUE(cSystem::m_WebViewOpenOk);
  EXPECT_FALSE(View().visible);
}

TEST_F(WebViewController, ADocumentThatNeverArrivesIsAnErrorAfterThirtySeconds) {
  auto controller = Controller();
  controller->Show("https://localhost/webview/");
  host.Frame(885);  // 29.5 s
  EXPECT_EQ(cSystem::m_WebViewError, 0);
  ASSERT_TRUE(host.RunUntil([] { return cSystem::m_WebViewError == 1; }, 20));
  EXPECT_FALSE(View().visible);
}

TEST_F(WebViewController, DateChangeAndLoadErrorsDestroyTheHostAndCloseIsOnlyAHide) {
  struct Case {
    const char* message;  // null: a load error
    bool destroyed, changeDate;
    int error;
  };
  for (const Case& c : {Case{"onChangeDate", true, true, 0}, Case{nullptr, true, false, 1},
                        Case{"close", false, false, 0}, Case{"something else", false, false, 0}}) {
    ResetFlags();
    auto controller = Controller();
    controller->Show("https://localhost/webview/");
    if (c.message)
      View().callbacks.message(c.message);
    else
      View().callbacks.loadError("certificate");
    host.Frame();
    const std::string what = c.message ? c.message : "load error";
    EXPECT_EQ(!controller, c.destroyed) << what;
    EXPECT_EQ(View().alive, !c.destroyed) << what;
    EXPECT_EQ(cSystem::m_OnChangeDate, c.changeDate) << what;
    EXPECT_EQ(cSystem::m_WebViewError, c.error) << what;
    const bool closes = c.destroyed || std::string(what) == "close";
    EXPECT_EQ(cSystem::m_WebViewCloseNext, closes ? 1 : 0) << what;
    EXPECT_EQ(cSystem::m_WebViewCloseOk, closes) << what;
    if (controller) engine::Object::DestroyNow(&controller->sceneObject());
  }
}

// A page that broke after it was ready never answers closeView: its popup must still close, or the
// scene under it stays locked for good. Without a platform view there is no page to ask at all.
TEST_F(WebViewController, APageThatDoesNotAnswerTheCloseIsClosedWithoutItAndNoViewClosesAtOnce) {
  auto controller = Controller();
  controller->Show("https://localhost/webview/");
  View().callbacks.message("initialized");
  controller->CloseWebView();
  host.Frame(147);  // 4.9 s
  EXPECT_FALSE(cSystem::m_WebViewCloseOk);
  EXPECT_TRUE(View().visible);
  ASSERT_TRUE(host.RunUntil([] { return cSystem::m_WebViewCloseOk; }, 5));
  EXPECT_FALSE(View().visible);
  EXPECT_TRUE(controller);  // hidden and kept, as after the page's own "close"
  // A late answer changes nothing, and no second close comes.
  cSystem::m_WebViewCloseOk = false;
  View().callbacks.message("acceptClose");
  cSystem::m_WebViewCloseOk = false;
  host.Frame(200);
  EXPECT_FALSE(cSystem::m_WebViewCloseOk);

  ResetFlags();
  host.services().webViews = nullptr;
  auto bare = Controller();
  bare->Show("https://localhost/webview/");
  bare->OnChangeWebview();  // a kept host reopened: ready at once
  bare->CloseWebView();
  EXPECT_TRUE(cSystem::m_WebViewCloseOk);
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 1);
}

TEST_F(WebViewController, AHiddenHostDoesNotTimeOutAPageThatAnotherControllerShows) {
  auto kept = Controller();
  kept->Show("https://localhost/webview/");
  View().callbacks.message("initialized");
  host.Frame(60);
  kept->Close(false);  // hidden and kept for later, 3 s of its wait left over
  ResetFlags();

  auto other = Controller();
  other->Show("https://localhost/webview/");
  host.Frame(120);  // 4 s: the kept host must not count for this page
  EXPECT_EQ(cSystem::m_WebViewError, 0);
  View().callbacks.message("initialized");
  host.Frame(200);
  EXPECT_EQ(cSystem::m_WebViewError, 0);
}

TEST_F(WebViewController, APopupShowsThePageOnTheSharedHostAndClosesWhenThePageHasClosed) {
  auto canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::CanvasScaler>();
  auto popupObject = SceneObject::Instantiate(*engine::Resources::Load<engine::Template>("Template/UI/WebViewPopup"),
                                              &canvas->transform());
  auto popup = popupObject->GetComponent<cPopup>();
  popup->SetWavViewURL("https://localhost/webview/");
  popup->IsManualHeightChange = true;
  popup->SetFrameHeight(1500);
  host.Frame();
  popup->Open();
  host.Frame(15);
  auto area = SceneObjectExt::Child(popupObject, "Frame/Mask/WabView");
  popup->OnShowWebView(area);
  ASSERT_TRUE(cSystem::m_WavViewObj);
  EXPECT_EQ(cSystem::m_WavViewObj->name, cPopup::WABVIEW_POPUP_OBJECT_NAME);
  // The page area (1000 - 80 wide, 1500 - 360 high, 20 above the centre) in pixels of the 540 x 960
  // screen, where the canvas halves the design units.
  EXPECT_EQ((std::vector<int>{View().left, View().top, View().right, View().bottom}),
            (std::vector<int>{40, 185, 40, 205}));
  View().callbacks.message("initialized");

  popup->OnHideWabViewPopUp(area);
  EXPECT_EQ(View().scripts.back(), "window.closeView();");
  host.Frame(3);
  EXPECT_TRUE(popup->IsOpen());  // waits for the page's answer
  View().callbacks.message("acceptClose");
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }, 60));
  EXPECT_FALSE(cSystem::m_WebViewCloseOk);
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 2);

  // The next popup reuses the loaded page on the same host: no new load.
  ASSERT_TRUE(cSystem::m_WavViewObj);
  cSystem::m_WebViewEnable = false;
  auto again = SceneObject::Instantiate(*engine::Resources::Load<engine::Template>("Template/UI/WebViewPopup"),
                                        &canvas->transform())
                   ->GetComponent<cPopup>();
  again->SetWavViewURL("https://localhost/webview/");
  cSystem::m_WebViewType = cSystem::eWebViewlType::help;
  host.Frame();
  again->Open();
  again->OnShowWebView(SceneObjectExt::Child(Ref<SceneObject>(&again->sceneObject()), "Frame/Mask/WabView"));
  EXPECT_EQ(views.size(), 1u);
  EXPECT_EQ(View().loads.size(), 1u);
  EXPECT_TRUE(View().visible);
  EXPECT_NE(View().scripts.back().find("viewName: 'help'"), std::string::npos);
  EXPECT_TRUE(cSystem::m_WebViewOpenOk);
}

}  // namespace
