// Journeys through the title: the real app steered by zefra-drive against the stand-in server,
// whose settings file sets maintenance, versions and terms. They end at the change to the home.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "journeys/Journey.h"

namespace {

using namespace journey;

struct TitleJourney : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.Start());
    // The road to the title is the logo scene's; without it there is nothing to drive here.
    // The probe's own login ends before the baseline of registered users is taken.
    const DriveRun probe = Drive("timeout 15\nscene Title\nsee タップしてスタート\nsleep 2\n", app + "-probe", &server);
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
  DriveRun run = Drive("timeout 40\nscene Title\nsee タップしてスタート\nsee Ver.\nsleep 1\nshot " + shot +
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
  const DriveRun run = Drive("timeout 40\nscene Title\nsee タップしてスタート\ntap データ修復\nsee 「データ修復」ボタン\nsleep 1\n"
                             "tap /SceneTitle/PopupCanvas/GeneralPurposePopup(Clone)/Frame/Buttons/RightButton\n" + kAcceptDownload +
                                 "scene Home\n",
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
  const DriveRun run = Drive("timeout 40\nscene Title\nsee 新しいアプリがあります\nsee はい\nsee いいえ\n", app, &server);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_EQ(Registered(), 0);
}

TEST_F(TitleJourney, NewTermsAreAgreedOnTheTermsPage) {
  // The save of the new user is written before the app ends.
  DriveRun run = Drive("timeout 40\nscene Title\nsee タップしてスタート\nsleep 2\n", app, &server);
  ASSERT_EQ(run.exitCode, 0) << run.All().toStdString();
  server.Stop();
  server.Settings({{"termsVersion", 2}});
  ASSERT_TRUE(server.Start());
  run = Drive("timeout 40\nscene Title\nsee 利用規約が更新されています\ntap 確認\nsee 同意する\nsleep 3\ntap 同意する\n"
              "sleep 2\ntap タップしてスタート\n" + kAcceptDownload + "scene Home\n",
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
  QProcess later;
  later.start("sh", {"-c", QString("sleep 12; exec '%1' --data-dir '%2' --content-dir '%3' --port %4")
                             .arg(ZEFRA_SERVER, server.dataDir, server.contentDir)
                             .arg(server.port)});
  const DriveRun run = Drive("timeout 40\nscene Title\nsee 再試行\nsleep 1\nshot " + dir.path() +
                                 "/down.png\nsleep 14\ntap 再試行\nsleep 3\ntap タップしてスタート\n" + kAcceptDownload +
                                 "scene Home\n",
                             app, &server);
  later.terminate();
  later.waitForFinished(5000);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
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

}  // namespace
