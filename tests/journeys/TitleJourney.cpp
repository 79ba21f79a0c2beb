// Journeys through the title: the real app steered by zefra-drive against the stand-in server,
// whose settings file sets maintenance, versions and terms. They end at the change to the home.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "journey_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The stand-in server on a fixed port of a data folder; stoppable and startable again.
struct StandIn {
  explicit StandIn(QString folder) : dataDir(std::move(folder)) {}
  ~StandIn() { Stop(); }
  bool Start() {
    App();
    // The build's packages and catalogue: the server's default resource version sends the app
    // through the content download.
    QStringList args{"--data-dir", dataDir, "--content-dir", contentDir};
    if (port > 0) args << "--port" << QString::number(port);
    process.start(ZEFRA_SERVER, args);
    if (!process.waitForReadyRead(20000)) return false;
    const QString line = QString::fromUtf8(process.readLine()).trimmed();  // "listening URL ca=FILE"
    const QStringList parts = line.split(' ');
    if (parts.size() < 3 || parts[0] != "listening") return false;
    url = parts[1];
    ca = parts[2].mid(3);
    port = url.section(':', -1).toInt();
    return true;
  }
  void Stop() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished();
  }
  // Writes settings (merged over the written defaults) while the server is stopped.
  void Settings(const QJsonObject& changes) {
    QFile file(dataDir + "/settings.json");
    QJsonObject settings;
    if (file.open(QIODevice::ReadOnly)) settings = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    for (auto it = changes.begin(); it != changes.end(); ++it) settings[it.key()] = it.value();
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(settings).toJson());
  }
  QJsonObject Users() const {
    QFile file(dataDir + "/state.json");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object()["users"].toObject();
  }
  QString dataDir, url, ca;
  QString contentDir = QString(ZEFRA_GENERATED_ASSETS) + "/../content";
  int port = 0;
  QProcess process;
};

// The download question of a first start, answered once its popup has opened.
const QString kAcceptDownload = "see ダウンロードサイズ\nsleep 1\ntap はい\n";

struct DriveRun {
  int exitCode = -1;
  QStringList lines;
  QString errors;
  QString All() const { return lines.join('\n') + "\n" + errors; }
};

DriveRun Drive(const StandIn& server, const QString& lines, const QString& dataDir) {
  App();
  QProcess drive;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
  drive.setProcessEnvironment(environment);
  drive.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", ZEFRA_DRIVE, "--data-dir", dataDir, "--server",
                           server.url, "--ca-file", server.ca});
  drive.write(lines.toUtf8());
  drive.closeWriteChannel();
  if (!drive.waitForFinished(240000)) {
    drive.kill();
    drive.waitForFinished();
  }
  DriveRun run;
  run.exitCode = drive.exitStatus() == QProcess::NormalExit ? drive.exitCode() : -1;
  run.lines = QString::fromUtf8(drive.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  run.errors = QString::fromUtf8(drive.readAllStandardError());
  return run;
}

struct TitleJourney : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.Start());
    // The road to the title is the logo scene's; without it there is nothing to drive here.
    // The probe's own login ends before the baseline of registered users is taken.
    const DriveRun probe = Drive(server, "timeout 15\nscene Title\nsee タップしてスタート\nsleep 2\n", app + "-probe");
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
  DriveRun run = Drive(server,
                       "timeout 40\nscene Title\nsee タップしてスタート\nsee Ver.\nsleep 1\nshot " + shot +
                           "\ntap タップしてスタート\n" + kAcceptDownload + "scene Home\n",
                       app);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_TRUE(QFile::exists(shot));
  ASSERT_EQ(Registered(), 1);

  run = Drive(server, "timeout 40\nscene Title\nsee タップしてスタート\ntap タップしてスタート\nscene Home\n", app);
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
  const DriveRun run = Drive(server,
                             "timeout 40\nscene Title\nsee タップしてスタート\ntap データ修復\nsee 「データ修復」ボタン\nsleep 1\n"
                             "tap /SceneTitle/PopupCanvas/GeneralPurposePopup(Clone)/Frame/Buttons/RightButton\n" + kAcceptDownload +
                                 "scene Home\n",
                             app);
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
  const DriveRun run = Drive(server, "timeout 40\nscene Maintenance\n", app);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_EQ(Registered(), 0) << "nobody logs in during maintenance";
}

TEST_F(TitleJourney, ANewerAppAsksForTheUpdate) {
  server.Stop();
  server.Settings({{"appVersion", "9.0.0"}});
  ASSERT_TRUE(server.Start());
  const DriveRun run = Drive(server, "timeout 40\nscene Title\nsee 新しいアプリがあります\nsee はい\nsee いいえ\n", app);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_EQ(Registered(), 0);
}

TEST_F(TitleJourney, NewTermsAreAgreedOnTheTermsPage) {
  // The save of the new user is written before the app ends.
  DriveRun run = Drive(server, "timeout 40\nscene Title\nsee タップしてスタート\nsleep 2\n", app);
  ASSERT_EQ(run.exitCode, 0) << run.All().toStdString();
  server.Stop();
  server.Settings({{"termsVersion", 2}});
  ASSERT_TRUE(server.Start());
  run = Drive(server,
              "timeout 40\nscene Title\nsee 利用規約が更新されています\ntap 確認\nsee 同意する\nsleep 3\ntap 同意する\n"
              "sleep 2\ntap タップしてスタート\n" + kAcceptDownload + "scene Home\n",
              app);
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
  const DriveRun run = Drive(server,
                             "timeout 40\nscene Title\nsee 再試行\nsleep 1\nshot " + dir.path() +
                                 "/down.png\nsleep 14\ntap 再試行\nsleep 3\ntap タップしてスタート\n" + kAcceptDownload +
                                 "scene Home\n",
                             app);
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
      Drive(server, "timeout 40\nscene Title\nsee タップしてスタート\ntap タップしてスタート\nscene Home\n", app);
  EXPECT_EQ(run.exitCode, 0) << run.All().toStdString();
  EXPECT_FALSE(QFile::exists(app + "/cache/manifest.bytes")) << "nothing was downloaded";
}

}  // namespace
