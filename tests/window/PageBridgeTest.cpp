// A real page in a popup: the stand-in server's page on the browser engine, under an X server of
// the test's own, driven by the app's popup and web-view controller on the test host's clock.
// Each case checks the shared flags as the popup and the scene take them over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Pages.h"
#include "app/frame/SceneObjectExt.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cWebViewController.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "host/HostPlatform.h"
#include "host/QtTestApp.h"
#include "support/PageFlags.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

using engine::Ref;
using engine::SceneObject;

namespace {

class PageBridge : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!hosttest::DisplayApp(why)) GTEST_SKIP() << why;
    test::ResetPageFlags();
    window_ = std::make_unique<QOpenGLWidget>();
    window_->resize(540, 960);
    window_->show();
    ASSERT_TRUE(Wait([&] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }));
    ASSERT_TRUE(folder_.isValid());
    engine::DeviceDescription device;
    device.extraCaFile = (folder_.path() + "/ca.pem").toStdString();
    ASSERT_TRUE(authority_.WritePem(device.extraCaFile));
    services_.Configure(device);
    services_.SetWindow(window_.get());
    server_.Route("/webview/", [](const test::TestRequest&) {
      return test::TestReply{200, "text/html; charset=utf-8", WebViewPage()};
    });
    // The back end's calls that the page makes for the user's own news and points.
    for (const char* call : {"/api/GetNewsInfo/0", "/api/putReadNewsUpdate", "/api/getInfo"})
      server_.Route(call, [this, call](const test::TestRequest& request) {
        std::lock_guard lock(callsMutex_);
        calls_.push_back(std::string(call) + " " + request.body);
        if (std::string_view(call) == "/api/GetNewsInfo/0")
          return test::TestReply{200, "application/json",
                                 R"({"result":1,"news_num":1,"news_data":[{"news_id":4,"news_text":"新しいお知らせ",)"
                                 R"("news_start_date":"2024.02.03"}]})"};
        if (std::string_view(call) == "/api/getInfo")
          return test::TestReply{200, "application/json", R"({"resultCode":0,"resultData":{"zefraPoint":43210}})"};
        return test::TestReply{200, "application/json", R"({"resultCode":0,"resultData":{}})"};
      });
    ASSERT_TRUE(server_.Start());

    host_ = std::make_unique<test::TestHost>();
    host_->services().webViews = [this] { return services_.CreateWebView(); };
    host_->Start();
    canvas_ = SceneObject::Create("Canvas");
    canvas_->AddComponent<engine::RectTransform>();
    canvas_->AddComponent<engine::Canvas>();
    canvas_->AddComponent<engine::CanvasScaler>();
  }
  void TearDown() override {
    host_.reset();  // the views go with their objects, before the window
    window_.reset();
    test::ResetPageFlags();
  }

  // Browser events only: the app's clock stands still, so a slow browser start cannot look like a
  // page that never got ready. False after `seconds` (a limit for a hung browser).
  static bool Wait(const std::function<bool()>& condition, int seconds = 60) {
    QDeadlineTimer limit(seconds * 1000);
    while (!condition()) {
      if (limit.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  // App frames with the browser's events between them: at least maxFrames, and at least 30 s of real
  // time, since the browser answers in real time while virtual frames take microseconds.
  bool Frames(const std::function<bool()>& condition, int maxFrames = 300) {
    QDeadlineTimer limit(30000);
    for (int i = 0; i < maxFrames || !limit.hasExpired(); ++i) {
      if (condition()) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      host_->Frame();
    }
    return condition();
  }

  // A page popup, open, with the page shown over its page area.
  Ref<cPopup> ShowInPopup(const std::string& query) {
    auto copy = SceneObject::Instantiate(*engine::Resources::Load<engine::Template>("Template/UI/WebViewPopup"),
                                         &canvas_->transform());
    auto popup = copy->GetComponent<cPopup>();
    popup->IsManualHeightChange = true;
    popup->SetFrameHeight(1500);
    popup->SetIsAutoClose(false);
    popup->SetWavViewURL(server_.Url("/webview/") + query);
    host_->Frame();
    popup->Open();
    EXPECT_TRUE(popup->IsOpen());
    host_->Frame(12);
    popup->OnShowWebView(Area(popup));
    return popup;
  }
  static Ref<SceneObject> Area(const Ref<cPopup>& popup) {
    return SceneObjectExt::Child(Ref<SceneObject>(&popup->sceneObject()), "Frame/Mask/WabView");
  }
  engine::WebView* View() {
    if (!cSystem::m_WavViewObj) return nullptr;
    auto object = cSystem::m_WavViewObj->GetComponent<cWebViewObject>();
    return object ? object->View() : nullptr;
  }
  std::string Evaluate(const std::string& script) {
    std::string result;
    bool done = false;
    View()->RunScript(script, [&](const std::string& r) { result = r, done = true; });
    EXPECT_TRUE(Wait([&] { return done; })) << script;
    return result;
  }

  std::unique_ptr<QOpenGLWidget> window_;
  QTemporaryDir folder_;
  host::QtServices services_;
  test::TestAuthority authority_;
  test::TestTlsServer server_{authority_.Issue({"127.0.0.1"})};
  std::unique_ptr<test::TestHost> host_;
  Ref<SceneObject> canvas_;
  std::mutex callsMutex_;
  std::vector<std::string> calls_;  // path and body of each back-end call the page made
};

TEST_F(PageBridge, APageOpensItsViewInAPopupAndClosesWhenAsked) {
  cSystem::m_WebViewType = cSystem::eWebViewlType::help;
  auto popup = ShowInPopup("");
  ASSERT_TRUE(Wait([] { return cSystem::m_WebViewOpenOk; }));
  EXPECT_TRUE(cSystem::m_WebViewEnable);
  ASSERT_NE(View(), nullptr);
  EXPECT_TRUE(View()->Visible());
  EXPECT_EQ(Evaluate("document.getElementById('title').textContent"), "\"ヘルプ\"");

  // A popup asked for meanwhile stays away from the page.
  auto other = SceneObject::Instantiate(*engine::Resources::Load<engine::Template>("Template/UI/GeneralPurposePopup"),
                                        &canvas_->transform())
                   ->GetComponent<cPopup>();
  host_->Frame();
  other->Open();
  host_->Frame();
  EXPECT_FALSE(other);

  popup->OnHideWabViewPopUp(Area(popup));
  ASSERT_TRUE(Frames([&] { return !popup; }));
  EXPECT_FALSE(View()->Visible());
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 2);  // the scene's turn
  EXPECT_EQ(cSystem::m_WebViewError, 0);
}

// The sample page behaves as a back end would for the user: the news shown are the server's and
// are reported read; the points are the user's balance.
TEST_F(PageBridge, TheNewsViewReportsItsNewsReadAndThePointsViewShowsTheUsersBalance) {
  cSystem::LoadGlobalSetting();
  cSystem::PrefMgr = cPreferenceManager::Instance();
  cSystem::PrefMgr->SaveData->UUID = "u-page";
  const auto called = [&](const std::string& prefix) {
    std::lock_guard lock(callsMutex_);
    for (const auto& call : calls_)
      if (call.starts_with(prefix)) return call;
    return std::string();
  };
  cSystem::m_WebViewType = cSystem::eWebViewlType::news;
  auto news = ShowInPopup("");
  ASSERT_TRUE(Wait([&] { return !called("/api/putReadNewsUpdate").empty(); }));
  EXPECT_NE(called("/api/putReadNewsUpdate").find("\"uuid\":\"u-page\""), std::string::npos);
  EXPECT_NE(Evaluate("document.getElementById('news').textContent").find("新しいお知らせ"), std::string::npos);
  news->OnHideWabViewPopUp(Area(news));
  ASSERT_TRUE(Frames([&] { return !news; }));

  test::ResetPageFlags();  // the scene's take-over of the closed page
  cSystem::m_WebViewType = cSystem::eWebViewlType::point;
  auto points = ShowInPopup("");
  ASSERT_TRUE(Wait([&] { return !called("/api/getInfo").empty(); }));
  EXPECT_NE(called("/api/getInfo").find("\"uuid\":\"u-page\""), std::string::npos);
  ASSERT_TRUE(Wait([&] { return Evaluate("document.getElementById('points').textContent") == "\"43,210 pt\""; }));
  cSystem::PrefMgr = {};
}

// The first page of a fresh process (each test runs in a process of its own) against the
// controller's own five seconds, counted on the real clock: the browser engine starts with that
// page, as in the app.
TEST_F(PageBridge, TheFirstPageOfAProcessIsReadyWithinItsTimeOnTheRealClock) {
  auto popup = ShowInPopup("");
  QElapsedTimer real;
  real.start();
  long long framesRun = 0;
  auto settled = [] { return cSystem::m_WebViewOpenOk || cSystem::m_WebViewError != 0; };
  QDeadlineTimer limit(60 * 1000);
  while (!settled() && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // As many frames of 1/30 s as the real time that passed: the controller's clock is the real one.
    for (; framesRun < real.elapsed() * 30 / 1000 && !settled(); ++framesRun) host_->Frame();
  }
  EXPECT_TRUE(cSystem::m_WebViewOpenOk);
  EXPECT_EQ(cSystem::m_WebViewError, 0);
}

TEST_F(PageBridge, APageThatNeverGetsReadyTimesOutAndThePopupCloses) {
  auto popup = ShowInPopup("?ready=never");
  // The page has arrived, and still says nothing; five seconds from its arrival the app gives up.
  ASSERT_TRUE(Wait([&] {
    auto host = cSystem::m_WavViewObj;
    auto controller = host ? host->GetComponent<cWebViewController2>() : nullptr;
    return controller && controller->m_PageLoaded;
  }));
  ASSERT_TRUE(Frames([&] { return !popup; }, 200));
  EXPECT_FALSE(cSystem::m_WebViewOpenOk);
  EXPECT_EQ(cSystem::m_WebViewError, 2);
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 2);
  EXPECT_FALSE(View()->Visible());
}

TEST_F(PageBridge, ADateChangeFromThePageClosesThePopupAndDropsTheHost) {
  auto popup = ShowInPopup("?then=onChangeDate");
  ASSERT_TRUE(Wait([] { return cSystem::m_OnChangeDate; }));
  EXPECT_TRUE(cSystem::m_WebViewOpenOk);
  ASSERT_TRUE(Frames([&] { return !popup; }));
  EXPECT_FALSE(cSystem::m_WavViewObj);  // the next page gets a new host
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 2);
  EXPECT_EQ(cSystem::m_WebViewError, 0);
}

}  // namespace
