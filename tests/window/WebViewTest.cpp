// The web view on a real browser engine, on an X server of the test's own, against HTTPS servers on
// loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/WebViewMessages.h"
#include "host/HostPlatform.h"
#include "host/Modules.h"
#include "host/QtTestApp.h"
#include "host/QtWebView.h"
#include "support/TestTls.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEFRA_TEST_ASAN 1
#endif
#endif

namespace {

// Under AddressSanitizer the browser engine needs two of its checks off. They are read at process
// start, so the test runs itself again, alone, with them.
void RerunForTheBrowserUnderSanitizer() {
#ifdef ZEFRA_TEST_ASAN
  if (std::getenv("ZEFRA_BROWSER_SANITIZER_OPTIONS")) return;
  std::string options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  options += std::string(options.empty() ? "" : ":") + "new_delete_type_mismatch=0:detect_leaks=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  setenv("ZEFRA_BROWSER_SANITIZER_OPTIONS", "1", 1);
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::fflush(nullptr);
  execl("/proc/self/exe", "host_tests", filter.c_str(), static_cast<char*>(nullptr));
#endif
}

// Processes events until the condition holds; false after `seconds` (a limit for a hung browser,
// not a measurement).
bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
  QDeadlineTimer limit(seconds * 1000);
  while (!condition()) {
    if (limit.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

std::string Html(const std::string& body) {
  return "<!doctype html><html><head><meta charset=utf-8></head><body>" + body + "</body></html>";
}

test::TestReply Page(const std::string& body) { return {200, "text/html", Html(body)}; }

// Records what a view reports.
struct Seen {
  std::vector<std::string> messages, errors, loaded;
  engine::WebView::Callbacks Callbacks() {
    return {[this](const std::string& m) { messages.push_back(m); },
            [this](const std::string& e) { errors.push_back(e); },
            [this](const std::string& u) { loaded.push_back(u); }};
  }
};

class WebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    RerunForTheBrowserUnderSanitizer();
    std::string why;
    if (!hosttest::DisplayApp(why)) GTEST_SKIP() << why;
    window_ = std::make_unique<QOpenGLWidget>();
    window_->resize(540, 960);
    window_->show();
    ASSERT_TRUE(WaitFor([&] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }));
    ASSERT_TRUE(folder_.isValid());
  }
  void TearDown() override { window_.reset(); }

  // Services over the window, trusting `authority` in addition when given.
  host::QtServices& Services(const test::TestAuthority* authority = nullptr) {
    engine::DeviceDescription device;
    if (authority) {
      device.extraCaFile = (folder_.path() + "/ca.pem").toStdString();
      EXPECT_TRUE(authority->WritePem(device.extraCaFile));
    }
    services_.Configure(device);
    services_.SetWindow(window_.get());
    return services_;
  }

  std::unique_ptr<QOpenGLWidget> window_;
  QTemporaryDir folder_;
  host::QtServices services_;
};

TEST_F(WebViewTest, LaidOverTheWindowWithMarginsThatFollowIt) {
  auto view = Services().CreateWebView();
  ASSERT_NE(view, nullptr);
  auto* web = dynamic_cast<host::QtWebView*>(view.get());
  view->SetMargins(10, 100, 30, 40);
  EXPECT_EQ(web->BrowserWidget(), nullptr);  // made when first needed
  EXPECT_FALSE(view->Visible());
  view->SetVisible(true);
  ASSERT_NE(web->BrowserWidget(), nullptr);
  const double ratio = window_->devicePixelRatioF();
  auto expected = [&](int w, int h) {
    return QRect(qRound(10 / ratio), qRound(100 / ratio), w - qRound(10 / ratio) - qRound(30 / ratio),
                 h - qRound(100 / ratio) - qRound(40 / ratio));
  };
  EXPECT_EQ(web->BrowserWidget()->geometry(), expected(540, 960));
  EXPECT_TRUE(web->BrowserWidget()->isVisible());
  window_->resize(600, 800);
  EXPECT_TRUE(WaitFor([&] { return web->BrowserWidget()->geometry() == expected(600, 800); }))
      << web->BrowserWidget()->geometry().width() << "x" << web->BrowserWidget()->geometry().height();
  view->SetVisible(false);
  EXPECT_FALSE(view->Visible());
  EXPECT_FALSE(web->BrowserWidget()->isVisible());
  // Without a window there is no view at all.
  host::QtServices bare;
  EXPECT_EQ(bare.CreateWebView(), nullptr);
}

TEST_F(WebViewTest, BridgeAndScriptsOnlyForTheLoadedOrigin) {
  test::TestAuthority authority;
  test::TestTlsServer home(authority.Issue({"127.0.0.1"}));
  test::TestTlsServer foreign(authority.Issue({"127.0.0.1"}));
  // A foreign document tries every road to the app, then says what it saw.
  const std::string probe =
      "<script>var seen = typeof window.AppBridge;"
      "try { parent.AppBridge.call('parent'); seen += '+parent'; } catch (e) {}"
      "try { AppBridge.call('foreign'); seen += '+own'; } catch (e) {}"
      "document.dispatchEvent(new CustomEvent('zefra-app-bridge', {detail: 'forged'}));"
      "fetch('/beacon?' + seen);</script>";
  foreign.Route("/frame", [&](const test::TestRequest&) { return Page(probe); });
  foreign.Route("/page", [&](const test::TestRequest&) { return Page(probe); });
  foreign.Route("/beacon", [](const test::TestRequest&) { return test::TestReply{200, "text/plain", "ok"}; });
  ASSERT_TRUE(foreign.Start());
  const std::string frameUrl = foreign.Url("/frame");
  home.Route("/a", [&](const test::TestRequest&) {
    return Page(
        "<script>window.fromApp = function (x) { AppBridge.call('app:' + x); return x * 2; };"
        "AppBridge.call('hello ' + location.pathname);</script><iframe src='" +
        frameUrl + "'></iframe>");
  });
  ASSERT_TRUE(home.Start());
  auto beacons = [&] {
    std::vector<std::string> out;
    for (const auto& r : foreign.Requests())
      if (r.path == "/beacon") out.push_back(r.query);
    return out;
  };

  auto view = Services(&authority).CreateWebView();
  Seen seen;
  view->SetCallbacks(seen.Callbacks());
  view->SetUserAgent("ZefraTest/1.0");
  view->SetMargins(0, 100, 0, 0);
  view->SetVisible(true);
  view->Load(home.Url("/a"));
  ASSERT_TRUE(WaitFor([&] { return !seen.messages.empty() && beacons().size() == 1; })) << seen.errors.size();
  EXPECT_EQ(seen.messages, std::vector<std::string>{"hello /a"});
  EXPECT_EQ(beacons()[0], "undefined");  // the sub-frame of another origin has no bridge and cannot reach ours
  EXPECT_EQ(home.Requests().at(0).headers.at("User-Agent"), "ZefraTest/1.0");

  // Scripts run in the page and answer JSON.
  struct Case {
    const char* script;
    const char* result;
  } cases[] = {
      {"1 + 2", "3"},
      {"({a: [1, 'x'], b: null, c: true})", "{\"a\":[1,\"x\"],\"b\":null,\"c\":true}"},
      {"'it\\'s \"quoted\"'", "\"it's \\\"quoted\\\"\""},
      {"fromApp(21)", "42"},
      {"var declared = 5; declared", "5"},
  };
  for (const Case& c : cases) {
    std::string result;
    bool done = false;
    view->RunScript(c.script, [&](const std::string& r) {
      result = r;
      done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done; })) << c.script;
    EXPECT_EQ(result, c.result) << c.script;
  }
  ASSERT_TRUE(WaitFor([&] { return seen.messages.size() == 2; }));
  EXPECT_EQ(seen.messages[1], "app:21");
  view->RunScript("AppBridge.call('no result wanted')");
  ASSERT_TRUE(WaitFor([&] { return seen.messages.size() == 3; }));

  // The page tries to go to another origin: refused before anything is asked of it, reported as a
  // failed load, and the page stays where it was, bridge and scripts with it.
  view->RunScript("location.href = '" + foreign.Url("/page") + "'");
  ASSERT_TRUE(WaitFor([&] { return !seen.errors.empty(); }));
  EXPECT_NE(seen.errors[0].find("navigation refused"), std::string::npos) << seen.errors[0];
  view->RunScript("AppBridge.call('still ' + location.pathname)");
  ASSERT_TRUE(WaitFor([&] { return seen.messages.size() == 4; }));
  EXPECT_EQ(seen.messages[3], "still /a");
  EXPECT_EQ(beacons().size(), 1u);
  for (const auto& r : foreign.Requests()) EXPECT_NE(r.path, "/page");
}

// What the main frame may show: the origins the view was asked to load, never plain http or another
// site, whether a page or a server redirect leads there. A sub-frame may show another https site.
TEST(WebViewNavigation, OnlyTheOpenedOriginsAndHttpsFrames) {
  const std::vector<std::string> opened = {"https://app.example:8443", "http://127.0.0.1:8080"};
  struct Case {
    const char* url;
    bool mainFrame, allowed;
  } cases[] = {
      {"https://app.example:8443/webview/?a=1", true, true},
      {"HTTPS://APP.EXAMPLE:8443/other", true, true},
      {"http://app.example:8443/webview/", true, false},  // the same host in the clear
      {"https://app.example/webview/", true, false},      // another port
      {"https://phish.example/transfer-code", true, false},
      {"http://127.0.0.1:8080/page", true, true},  // a plain server the app itself opened
      {"about:blank", true, true},
      {"data:text/html,<p>x", true, false},
      {"javascript:alert(1)", true, false},
      {"https://video.example/embed", false, true},
      {"http://video.example/embed", false, false},
      {"about:srcdoc", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::QtWebView::NavigationAllowed(c.url, c.mainFrame, opened), c.allowed)
        << c.url << (c.mainFrame ? "" : " in a frame");
}

// A redirect to plain http is refused before the plain server is asked, and reported; a touch of the
// page reaches the app as the view's own message, which the page cannot forge.
TEST_F(WebViewTest, ARedirectToHttpIsRefusedAndTouchesAreReported) {
  test::TestAuthority authority;
  test::TestTlsServer server(authority.Issue({"127.0.0.1"}));
  std::atomic<int> plainHits = 0;
  struct Plain {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    ~Plain() {
      server.stop();
      if (thread.joinable()) thread.join();
    }
  } plain;
  plain.server.Get("/code", [&](const httplib::Request&, httplib::Response& response) {
    ++plainHits;
    response.set_content(Html("<p>enter your transfer code</p>"), "text/html");
  });
  plain.port = plain.server.bind_to_any_port("127.0.0.1");
  plain.thread = std::thread([&] { plain.server.listen_after_bind(); });
  while (!plain.server.is_running()) std::this_thread::yield();
  const std::string toPlain = "http://127.0.0.1:" + std::to_string(plain.port) + "/code";
  server.Redirect("/redirect", 302, toPlain);
  server.Route("/touch", [](const test::TestRequest&) {
    return Page(
        "<button id=b style='width:100%;height:400px'>tap</button><script>"
        "AppBridge.call('\\u0001touched');"
        "document.getElementById('b').dispatchEvent(new PointerEvent('pointerdown', {bubbles: true}));"
        "AppBridge.call('ready');</script>");
  });
  ASSERT_TRUE(server.Start());
  auto view = Services(&authority).CreateWebView();
  Seen seen;
  view->SetCallbacks(seen.Callbacks());
  view->SetVisible(true);
  view->Load(server.Url("/redirect"));
  ASSERT_TRUE(WaitFor([&] { return !seen.errors.empty(); }));
  EXPECT_NE(seen.errors[0].find("navigation refused"), std::string::npos) << seen.errors[0];
  EXPECT_EQ(plainHits, 0);
  EXPECT_TRUE(seen.loaded.empty());

  view->Load(server.Url("/touch"));
  ASSERT_TRUE(WaitFor([&] { return !seen.messages.empty(); }));
  EXPECT_EQ(seen.messages, std::vector<std::string>{"ready"});  // neither the forged text nor the synthetic press
  auto* web = dynamic_cast<host::QtWebView*>(view.get());
  QWidget* target = web->BrowserWidget()->focusProxy() ? web->BrowserWidget()->focusProxy() : web->BrowserWidget();
  const QPointF point(target->width() / 2.0, 100);
  auto click = [&] {
    QMouseEvent press(QEvent::MouseButtonPress, point, target->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, point, target->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  };
  // The browser takes input once it has drawn the page; until then a press goes nowhere, so the
  // user presses again now and then.
  int polls = 0;
  ASSERT_TRUE(WaitFor([&] {
    if (polls++ % 25 == 0) click();
    return seen.messages.size() >= 2;
  }));
  EXPECT_EQ(seen.messages[1], std::string(engine::kWebViewTouchedMessage));
}

TEST_F(WebViewTest, TheFirstViewLoadsTheWebLibraryAndAPageStartsUntilItSpeaksOrFails) {
  test::TestAuthority authority;
  test::TestTlsServer server(authority.Issue({"127.0.0.1"}));
  server.Route("/a", [](const test::TestRequest&) {
    return Page("<script>window.addEventListener('load', function () { AppBridge.call('ready'); });</script>");
  });
  ASSERT_TRUE(server.Start());
  host::QtServices& services = Services(&authority);
  EXPECT_EQ(host::LoadedWebModule(), nullptr);  // nothing has asked for a page yet

  auto view = services.CreateWebView();
  const host::WebModule* web = host::LoadedWebModule();
  ASSERT_NE(web, nullptr);
  auto* qtView = dynamic_cast<host::QtWebView*>(view.get());
  ASSERT_NE(qtView, nullptr);
  EXPECT_EQ(qtView->BrowserWidget(), nullptr);  // the browser widget waits for the page
  EXPECT_FALSE(web->pageStarting());
  Seen seen;
  view->SetCallbacks(seen.Callbacks());
  view->SetVisible(true);
  view->Load(server.Url("/a"));
  EXPECT_TRUE(web->pageStarting());
  ASSERT_TRUE(WaitFor([&] { return !seen.messages.empty(); })) << (seen.errors.empty() ? "" : seen.errors[0]);
  EXPECT_FALSE(web->pageStarting());  // it speaks: it has started
  EXPECT_EQ(web->shown(), view.get());
  EXPECT_EQ(seen.messages, std::vector<std::string>{"ready"});
  ASSERT_TRUE(WaitFor([&] { return !seen.loaded.empty(); }));
  EXPECT_EQ(seen.loaded, std::vector<std::string>{server.Url("/a")});
  EXPECT_TRUE(seen.errors.empty());

  // A page that fails has stopped starting too.
  auto next = services.CreateWebView();
  Seen failing;
  next->SetCallbacks(failing.Callbacks());
  next->Load(server.Url("/a").substr(0, server.Url("/a").rfind(':')) + ":1/a");
  EXPECT_TRUE(web->pageStarting());
  ASSERT_TRUE(WaitFor([&] { return !failing.errors.empty(); }));
  EXPECT_FALSE(web->pageStarting());
}

TEST_F(WebViewTest, CertificatesAndFailedLoads) {
  test::TestAuthority trusted("Extra Authority");
  test::TestAuthority stranger("Stranger Authority");
  const long day = 24 * 3600;
  struct Server {
    const char* name;
    test::TestCertificate certificate;
    bool loadsWithExtraAuthority;
  } servers[] = {
      {"trusted", trusted.Issue({"127.0.0.1", "localhost"}), true},
      {"wrong host", trusted.Issue({"elsewhere.test"}), false},
      {"expired", trusted.Issue({"127.0.0.1"}, -10 * day, -day), false},
      {"not yet valid", trusted.Issue({"127.0.0.1"}, day, 10 * day), false},
      {"unknown authority", stranger.Issue({"127.0.0.1"}), false},
  };
  std::vector<std::unique_ptr<test::TestTlsServer>> running;
  for (const Server& s : servers) {
    running.push_back(std::make_unique<test::TestTlsServer>(s.certificate));
    running.back()->Route("/", [](const test::TestRequest&) { return Page("<p>fine</p>"); });
    running.back()->Route("/broken",
                          [](const test::TestRequest&) { return test::TestReply{500, "text/html", Html("oops")}; });
    ASSERT_TRUE(running.back()->Start());
  }
  auto view = Services(&trusted).CreateWebView();
  Seen seen;
  view->SetCallbacks(seen.Callbacks());
  auto loadOnce = [&](const std::string& url) {
    const std::size_t before = seen.errors.size() + seen.loaded.size();
    view->Load(url);
    EXPECT_TRUE(WaitFor([&] { return seen.errors.size() + seen.loaded.size() > before; })) << url;
  };
  for (std::size_t i = 0; i < std::size(servers); ++i) {
    const std::size_t errors = seen.errors.size();
    loadOnce(running[i]->Url("/"));
    EXPECT_EQ(seen.errors.size() == errors, servers[i].loadsWithExtraAuthority) << servers[i].name;
    if (seen.errors.size() > errors)
      EXPECT_NE(seen.errors.back().find("certificate"), std::string::npos) << seen.errors.back();
  }
  // HTTP and network failures.
  std::size_t errors = seen.errors.size();
  loadOnce(running[0]->Url("/broken"));
  ASSERT_EQ(seen.errors.size(), errors + 1);
  EXPECT_NE(seen.errors.back().find("500"), std::string::npos) << seen.errors.back();
  const std::string closed = running[0]->Url("/");
  running[0]->Stop();
  loadOnce(closed);
  ASSERT_EQ(seen.errors.size(), errors + 2);
  EXPECT_NE(seen.errors.back().find("network"), std::string::npos) << seen.errors.back();

  // Without the extra authority, its certificates are as unknown as any other.
  test::TestTlsServer again(trusted.Issue({"127.0.0.1"}));
  again.Route("/", [](const test::TestRequest&) { return Page("<p>fine</p>"); });
  ASSERT_TRUE(again.Start());
  host::QtServices plain;
  plain.SetWindow(window_.get());
  auto untrusting = plain.CreateWebView();
  Seen other;
  untrusting->SetCallbacks(other.Callbacks());
  untrusting->Load(again.Url("/"));
  ASSERT_TRUE(WaitFor([&] { return !other.errors.empty() || !other.loaded.empty(); }));
  EXPECT_TRUE(other.loaded.empty());
}

}  // namespace
