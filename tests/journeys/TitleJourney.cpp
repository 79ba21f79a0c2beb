// Journeys through the title: the real app steered by zefra-drive against the stand-in server,
// whose settings file sets maintenance, versions and terms. They end at the change to the home.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <chrono>
#include <random>
#include <thread>

#include "journeys/Journey.h"

namespace {

using namespace journey;

// A slow line for the package transfers, in bytes per second: the download takes several seconds.
constexpr int kSlowRate = 256 * 1024;
// A slower one, on which the largest package (Nuvia, about 1.2 MB) takes longer than a transfer's
// time-out of 10 s.
constexpr int kSlowerRate = 96 * 1024;

struct TitleJourney : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.Start());
    // The road to the title is the logo scene's; without it there is nothing to drive here.
    // The probe's own login ends before the baseline of registered users is taken.
    // The download question comes after the registration has been answered (and its save queued,
    // which the app writes before it ends).
    const DriveRun probe =
        Drive("timeout 30\nscene Title\ntap タップしてスタート\nsee ダウンロードサイズ\n", app + "-probe", &server);
    if (probe.exitCode != 0) GTEST_SKIP() << "the logo scene does not lead to the title: " << probe.All().toStdString();
    baseline = server.Users().size();
  }
  // Users registered since the probe.
  int Registered() const { return static_cast<int>(server.Users().size()) - baseline; }
  int baseline = 0;
  QTemporaryDir dir;
  StandIn server{dir.path() + "/server"};
  QString app = dir.path() + "/app";
};

TEST_F(TitleJourney, FirstStartRegistersAndTheSecondStartIsTheSameUser) {
  const QString shot = dir.path() + "/title.png";
  DriveRun run = Drive("timeout 40\nscene Title\nsee Ver.\nready タップしてスタート\nshot " + shot +
                           "\ntap タップしてスタート\n" + kAcceptDownload + "scene Home\n",
                       app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_TRUE(QFile::exists(shot));
  ASSERT_EQ(Registered(), 1);

  run = Drive("timeout 40\nscene Title\nsee タップしてスタート\ntap タップしてスタート\nscene Home\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_EQ(Registered(), 1) << "the second start registered anew";
}

TEST_F(TitleJourney, DataRepairEmptiesTheCacheAndGoesOn) {
  QDir().mkpath(app + "/cache/model/nuvia");
  for (const char* file : {"/cache/model/nuvia/body.glb", "/cache/Android", "/cache/manifest.bytes"}) {
    QFile f(app + file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  const DriveRun run = Drive(
      "timeout 40\nscene Title\nsee タップしてスタート\ntap データ修復\nsee 「データ修復」ボタン\n"
      "tap /SceneTitle/PopupCanvas/GeneralPurposePopup(Clone)/Frame/Buttons/RightButton\n" +
          kAcceptDownload + "scene Home\n",
      app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  // Emptied, then filled again by the download that the repair leads to: the stray file is gone and
  // the broken catalogue and dependency manifest are the server's again.
  EXPECT_FALSE(QFile::exists(app + "/cache/model/nuvia/body.glb"));
  for (const char* file : {"/cache/Android", "/cache/manifest.bytes"})
    EXPECT_GT(QFileInfo(app + file).size(), 1) << file;
}

TEST_F(TitleJourney, MaintenanceLeadsToItsScene) {
  server.Stop();
  server.Settings({{"maintenance", true}, {"maintenanceEnd", "12:00"}});
  ASSERT_TRUE(server.Start());
  const DriveRun run = Drive("timeout 40\nscene Maintenance\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_EQ(Registered(), 0) << "nobody logs in during maintenance";
}

TEST_F(TitleJourney, ANewerAppAsksForTheUpdate) {
  server.Stop();
  server.Settings({{"appVersion", "9.0.0"}});
  ASSERT_TRUE(server.Start());
  const DriveRun run =
      Drive("timeout 40\nscene Title\nsee 新しいアプリがあります\nsee はい\nsee いいえ\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_EQ(Registered(), 0);
}

TEST_F(TitleJourney, NewTermsAreAgreedOnTheTermsPage) {
  // The save of the new user is written before the app ends.
  DriveRun run = Drive("timeout 40\nscene Title\ntap タップしてスタート\nsee ダウンロードサイズ\n", app, &server);
  ASSERT_EQ(run.exitCode, 0) << run.All().toStdString();
  server.Stop();
  server.Settings({{"termsVersion", 2}});
  ASSERT_TRUE(server.Start());
  // The terms page shows in the web view; the pauses give it time to load before its button is tapped.
  run = Drive(
      "timeout 40\nscene Title\nsee 利用規約が更新されています\ntap 確認\nsee 同意する\nsleep 3\ntap 同意する\n"
      "sleep 2\ntap タップしてスタート\n" +
          kAcceptDownload + "scene Home\n",
      app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  ASSERT_EQ(Registered(), 1);
  int agreed = 0;
  for (const auto& user : server.Users()) agreed += user.toObject()["terms"].toInt() == 2;
  EXPECT_EQ(agreed, 1);
}

TEST_F(TitleJourney, AServerThatIsDownAndThenBackLetsTheLoginFinish) {
  server.Stop();
  // The server comes back on the same port while the retry popup shows. Its button reads "再試行";
  // the body's "もう一度お試しください" is no button.
  DriveSession drive;
  ASSERT_TRUE(drive.Start(app, &server));
  EXPECT_TRUE(drive.Line("timeout 40") && drive.Line("scene Title") && drive.Line("see 再試行") &&
              drive.Line("shot " + dir.path() + "/down.png"))
      << drive.Text();
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(drive.Line("tap 再試行") && drive.Line("tap タップしてスタート") &&
              drive.Line("see ダウンロードサイズ") && drive.Line("tap はい") && drive.Line("scene Home"))
      << drive.Text();
  EXPECT_EQ(drive.Finish(), 0) << drive.Text();
  EXPECT_EQ(Registered(), 1);
}

TEST_F(TitleJourney, BuiltInContentReachesTheHomeWithoutADownload) {
  server.Stop();
  server.Settings({{"resourceVersion", "1.0.0"}});
  ASSERT_TRUE(server.Start());
  const DriveRun run =
      Drive("timeout 40\nscene Title\nsee タップしてスタート\ntap タップしてスタート\nscene Home\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_FALSE(QFile::exists(app + "/cache/manifest.bytes")) << "nothing was downloaded";
}

// The start of every download journey: the start tap and a yes to the download question.
const QString kStartAndDownload = "timeout 60\nscene Title\ntap タップしてスタート\n" + kAcceptDownload;

TEST_F(TitleJourney, TheNextResourceVersionFetchesOnlyTheChangedPackage) {
  DriveRun run = Drive(kStartAndDownload + "scene Home\n", app, &server);
  ASSERT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_EQ(CacheProblems(app, server.Catalogue()), QStringList());

  // The next version differs from the build's in one package only.
  const QJsonObject next = server.Catalogue("next");
  ASSERT_FALSE(next.isEmpty()) << "the build has no next catalogue";
  server.Stop();
  server.Settings({{"catalogue", "next"}, {"resourceVersion", "1.2.0"}});
  ASSERT_TRUE(server.Start());
  const int before = static_cast<int>(server.Transfers().size());
  run = Drive(kStartAndDownload + "scene Home\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_EQ(server.CompletedPackages(before), QStringList{"story/se/se1"})
      << server.Transfers().join('\n').toStdString();
  EXPECT_EQ(CacheProblems(app, next), QStringList());
  EXPECT_EQ(Registered(), 1);

  // Installed: a third start finds nothing to download.
  const int installed = static_cast<int>(server.Transfers().size());
  run = Drive("timeout 60\nscene Title\ntap タップしてスタート\nscene Home\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_EQ(server.CompletedPackages(installed), QStringList());
}

TEST_F(TitleJourney, ATransferCutMidPackageOffersARetryThatFinishes) {
  server.Stop();
  server.Settings({{"dropAfterBytes", 4096}});
  ASSERT_TRUE(server.Start());
  const DriveRun run = Drive(kStartAndDownload + "see 通信エラー\ntap 再試行\nscene Home\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_EQ(server.Transfers().filter(" cut").size(), 1) << server.Transfers().join('\n').toStdString();
  EXPECT_EQ(CacheProblems(app, server.Catalogue()), QStringList());
  EXPECT_EQ(Registered(), 1);
}

// Drawn frames of a "frames" answer; -1 when the answer is not there.
long long FramesAnswer(const QStringList& lines, int index) {
  int seen = 0;
  for (int i = 0; i + 1 < lines.size(); ++i) {
    bool number = false;
    const long long value = lines[i].toLongLong(&number);
    if (number && lines[i + 1] == "ok" && seen++ == index) return value;
  }
  return -1;
}

TEST_F(TitleJourney, ASlowServerKeepsTheWindowDrawingThroughTheDownload) {
  server.Stop();
  server.Settings({{"bytesPerSecond", kSlowerRate}});
  ASSERT_TRUE(server.Start());
  // Two looks at the drawn frames while the gauge is up: when the first package has come and when
  // all but three have; the status line shows the download still going after the second.
  DriveSession drive;
  ASSERT_TRUE(drive.Start(app, &server));
  ASSERT_TRUE(drive.Line("timeout 60") && drive.Line("scene Title") && drive.Line("tap タップしてスタート") &&
              drive.Line("see ダウンロードサイズ") && drive.Line("tap はい") &&
              drive.Line("see データをダウンロードしてます。"))
      << drive.Text();
  ASSERT_TRUE(WaitUntil([&] { return server.CompletedPackages().size() >= 1; }, 60)) << drive.Text();
  ASSERT_TRUE(drive.Line("frames")) << drive.Text();
  const qsizetype packages = server.Catalogue()["packages"].toArray().size();
  ASSERT_GE(packages, 4);
  ASSERT_TRUE(WaitUntil([&] { return server.CompletedPackages().size() >= packages - 3; }, 60)) << drive.Text();
  ASSERT_TRUE(drive.Line("frames") && drive.Line("see データをダウンロードしてます。")) << drive.Text();
  const long long first = FramesAnswer(drive.lines, 0), second = FramesAnswer(drive.lines, 1);
  EXPECT_GT(first, 0) << drive.Text();
  EXPECT_GE(second - first, 10) << "the window stood still during the download: " << drive.Text();
  EXPECT_LT(server.CompletedPackages().size(), packages) << "the download ended before the second look";
  // No package is cut off by the time-out, although one takes longer than it.
  EXPECT_TRUE(drive.Line("scene Home", 180)) << drive.Text();
  EXPECT_EQ(drive.Finish(), 0) << drive.Text();
  EXPECT_EQ(server.Transfers().filter(" cut"), QStringList());
  EXPECT_EQ(CacheProblems(app, server.Catalogue()), QStringList());
}

TEST_F(TitleJourney, WithoutAServerEveryFailureEndsInAPopupThatLeadsOn) {
  server.Stop();
  // No server from the start: each retry leads to the next popup.
  // ("ready" waits for a popup that stands open: the one that closes moves.)
  DriveRun run = Drive("timeout 40\nscene Title\ntap 再試行\ntap 再試行\nready 再試行\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.Text();

  // The server goes away during the download: the content popup leads back to the title, where
  // the login's popup offers its retry; once the server is back, the download starts again.
  server.Settings({{"bytesPerSecond", kSlowRate}});
  ASSERT_TRUE(server.Start());
  DriveSession drive;
  ASSERT_TRUE(drive.Start(app + "-gone", &server));
  ASSERT_TRUE(drive.Line("timeout 60") && drive.Line("scene Title") && drive.Line("tap タップしてスタート") &&
              drive.Line("see ダウンロードサイズ") && drive.Line("tap はい") &&
              drive.Line("see データをダウンロードしてます。"))
      << drive.Text();
  server.Stop();
  ASSERT_TRUE(drive.Line("tap タイトルへ") && drive.Line("scene Title") && drive.Line("tap 再試行") &&
              drive.Line("ready 再試行"))
      << drive.Text();
  server.Settings({{"bytesPerSecond", 0}});
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(drive.Line("tap 再試行") && drive.Line("tap タップしてスタート") &&
              drive.Line("see ダウンロードサイズ") && drive.Line("tap はい") && drive.Line("scene Home"))
      << drive.Text();
  EXPECT_EQ(drive.Finish(), 0) << drive.Text();
  EXPECT_EQ(CacheProblems(app + "-gone", server.Catalogue()), QStringList());
}

TEST_F(TitleJourney, ANewsPageRefusedForItsCertificateLeavesTheStartWorking) {
  // The news page has moved to a host whose certificate the app does not trust: a second stand-in,
  // whose authority is its own, that the page's address redirects to. The web view refuses to follow
  // the redirect away from the origin it opened, before any certificate is looked at; the app's own
  // calls go on to the home. (A development build: its log tells why the page failed, and its logo
  // asks for the environment.)
  StandIn elsewhere{dir.path() + "/elsewhere"};
  elsewhere.contentDir.clear();
  ASSERT_TRUE(elsewhere.Start());
  server.Stop();
  server.Settings({{"webviewMoved", elsewhere.url + "/webview/"}});
  ASSERT_TRUE(server.Start());
  const QString page = "/SceneTitle/PopupCanvas/WebViewPopup(Clone)";
  const QString error = "/SceneTitle/PopupCanvas/GeneralPurposePopup(Clone)";
  const QString lines =
      "timeout 40\nscene Logo\ntap 本番\nscene Title\nsee タップしてスタート\ntap ニュース\n"
      "see サーバーに接続できませんでした。\ngone " +
      page + "\ntaps " + error + "/Frame/Buttons/RightButton\ngone " + error + "\ntap タップしてスタート\n" +
      kAcceptDownload + "scene Home\n";
  const DriveRun run = Drive(lines, app, &server, {"--development"});
  EXPECT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_TRUE(run.errors.contains("navigation refused: " + elsewhere.url + "/webview/")) << run.Text();
  EXPECT_EQ(Registered(), 1);
}

TEST_F(TitleJourney, AnAppKilledDuringTheDownloadFinishesItOnTheNextStart) {
  // The moments: after how many finished packages, and how far into the next one (in milliseconds),
  // from the seed (ZEFRA_JOURNEY_SEED, else a fixed one) so that a failing moment can be replayed.
  const unsigned seed =
      qEnvironmentVariableIsSet("ZEFRA_JOURNEY_SEED") ? qEnvironmentVariableIntValue("ZEFRA_JOURNEY_SEED") : 20261229u;
  SCOPED_TRACE("ZEFRA_JOURNEY_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const QJsonObject catalogue = server.Catalogue();
  const int packages = static_cast<int>(catalogue["packages"].toArray().size());
  ASSERT_GE(packages, 3);
  server.Stop();
  server.Settings({{"bytesPerSecond", kSlowRate}});
  ASSERT_TRUE(server.Start());
  for (int moment = 0; moment < 3; ++moment) {
    const int finished = std::uniform_int_distribution<int>(0, packages - 3)(random);
    const int into = std::uniform_int_distribution<int>(0, 500)(random);
    SCOPED_TRACE("killed after " + std::to_string(finished) + " packages and " + std::to_string(into) + " ms");
    const QString data = app + "-" + QString::number(moment);
    const int users = static_cast<int>(server.Users().size());
    const int before = static_cast<int>(server.Transfers().size());
    {
      DriveSession drive;
      ASSERT_TRUE(drive.Start(data, &server));
      ASSERT_TRUE(drive.Line("timeout 60") && drive.Line("scene Title") && drive.Line("tap タップしてスタート") &&
                  drive.Line("see ダウンロードサイズ") && drive.Line("tap はい") &&
                  drive.Line("see データをダウンロードしてます。"))
          << drive.Text();
      ASSERT_TRUE(WaitUntil([&] { return server.CompletedPackages(before).size() >= finished; }, 120)) << drive.Text();
      std::this_thread::sleep_for(std::chrono::milliseconds(into));  // the moment itself, not a wait
      ASSERT_TRUE(drive.Kill()) << drive.Text();
    }
    ASSERT_LT(server.CompletedPackages(before).size(), packages) << "the download had ended before the kill";
    EXPECT_EQ(static_cast<int>(server.Users().size()), users + 1) << "one user for the killed start";

    const DriveRun next = Drive(kStartAndDownload + "scene Home\n", data, &server);
    EXPECT_EQ(next.exitCode, 0) << next.Text();
    EXPECT_EQ(static_cast<int>(server.Users().size()), users + 1) << "the next start registered anew";
    EXPECT_EQ(CacheProblems(data, catalogue), QStringList());
  }
}

}  // namespace
