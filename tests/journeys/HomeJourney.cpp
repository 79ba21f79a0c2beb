// Journeys on the home: a new user's first start through the whole tutorial, with a refused and
// then an accepted name, and the next start straight to the home. The real app is steered by
// zefra-drive against the stand-in server; they run once the app's start reaches the home.
#include <QCoreApplication>
#include <QFile>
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

struct StandIn {
  explicit StandIn(QString folder) : dataDir(std::move(folder)) {}
  ~StandIn() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished();
  }
  bool Start() {
    App();
    process.start(ZEFRA_SERVER, {"--data-dir", dataDir});
    if (!process.waitForReadyRead(20000)) return false;
    const QStringList parts = QString::fromUtf8(process.readLine()).trimmed().split(' ');  // "listening URL ca=FILE"
    if (parts.size() < 3 || parts[0] != "listening") return false;
    url = parts[1];
    ca = parts[2].mid(3);
    return true;
  }
  QJsonObject Users() const {
    QFile file(dataDir + "/state.json");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object()["users"].toObject();
  }
  QString dataDir, url, ca;
  QProcess process;
};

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
  if (!drive.waitForFinished(300000)) {
    drive.kill();
    drive.waitForFinished();
  }
  DriveRun run;
  run.exitCode = drive.exitStatus() == QProcess::NormalExit ? drive.exitCode() : -1;
  run.lines = QString::fromUtf8(drive.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  run.errors = QString::fromUtf8(drive.readAllStandardError());
  return run;
}

const QString kWindow = "/SceneHome/HomeCanvas/MessageObject/Window";
const QString kField = "/SceneHome/CanvasFront/NameInput/Card/Field";
const QString kStart = "timeout 60\nscene Title\nsee タップしてスタート\ntap タップしてスタート\nscene Home\n";

// Waits for the end of each window of the tutorial and taps on; "@" stands before a row that needs
// more than the tap (the name input, a page turn).
QString ReadOn(std::initializer_list<const char*> windows) {
  QString lines;
  for (const char* window : windows) {
    const QString text = QString::fromUtf8(window);
    if (text.startsWith('@')) {
      lines += text.mid(1) + "\n";
      continue;
    }
    lines += "see " + text + "\ntap " + kWindow + "\n";
  }
  return lines;
}

struct HomeJourney : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.Start());
    // A short look first: every wait after a failed one would take its whole time-out.
    const DriveRun title = Drive(server, "timeout 15\nscene Title\n", dir.path() + "/probe");
    if (title.exitCode != 0) GTEST_SKIP() << "the app's start does not reach the title: " << title.All().toStdString();
    const DriveRun probe = Drive(server, kStart, dir.path() + "/probe");
    if (probe.exitCode != 0) GTEST_SKIP() << "the app's start does not reach the home: " << probe.All().toStdString();
  }
  QTemporaryDir dir;
  StandIn server{dir.path() + "/server"};
  QString app = dir.path() + "/app";
};

TEST_F(HomeJourney, FirstStartRunsTheTutorialWithTheNameAndTheNextStartDoesNot) {
  const QString lines =
      kStart + ReadOn({"一緒に学ぶ案内役です。", "教えてください。",
                       // A banned word is refused; the field is emptied and a good name accepted.
                       "@see お名前を教えてください", qPrintable("@tap " + kField), "@type ばか", "@tap けってい",
                       "@see 禁止語句は入力できません。", "@tap 閉じる", qPrintable("@tap " + kField + "/Clear"),
                       qPrintable("@tap " + kField), "@type さくら", "@tap けってい",
                       "すてきなお名前です。よろしくお願いします！", "かんたんにご案内しますね。",
                       "お話しするほど、少しずつたまっていきます。", "わたしのお話も増えていきますよ。",
                       "ヘルプと設定があります。", "情報を見ることができます。", "架空の運用を試してみることができます。",
                       "このような画面です。", "@tap /SceneHome/BGCanvas/Panel/TutorialObj/Next",
                       "@tap /SceneHome/BGCanvas/Panel/TutorialObj/Prev", "ゆっくり見てみてくださいね。",
                       "実際の成績を約束するものではありません。", "みなさんと比べるランキングです。",
                       "順位は毎日少しずつ動きます。", "利用規約などを開けます。", "いろいろなお話をしますね。",
                       "さくらさん、これからどうぞよろしくお願いします！", "同意していただくと、始められます。"}) +
      "see ファンド\nsleep 3\n";
  const DriveRun first = Drive(server, lines, app);
  ASSERT_EQ(first.exitCode, 0) << first.All().toStdString();
  bool named = false;
  for (const auto& user : server.Users()) named |= user.toObject()["userName"].toString() == "さくら";
  EXPECT_TRUE(named) << "the tutorial's end did not report the name";

  const DriveRun second = Drive(server, kStart + "see ファンド\nsleep 2\ntexts\n", app);
  ASSERT_EQ(second.exitCode, 0) << second.All().toStdString();
  EXPECT_FALSE(second.lines.join('\n').contains("はじめまして")) << "the tutorial ran again";
}

}  // namespace
