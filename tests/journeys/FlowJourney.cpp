// Journeys of the app's start: the logo in a development build offers the server environments and
// waits for one; a release start never shows them.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList Drive(const QString& lines, const QString& dataDir, const QStringList& options) {
  static int argc = 1;
  static char name[] = "journey_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  QProcess drive;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
  drive.setProcessEnvironment(environment);
  drive.start("xvfb-run", QStringList{"-a", "-s", "-screen 0 1280x1024x24", ZEFRA_DRIVE, "--data-dir", dataDir} + options);
  drive.write(lines.toUtf8());
  drive.closeWriteChannel();
  if (!drive.waitForFinished(180000)) {
    drive.kill();
    drive.waitForFinished();
  }
  return QString::fromUtf8(drive.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(FlowJourney, ADevelopmentStartOffersTheEnvironmentsAndWaits) {
  QTemporaryDir dir;
  const QStringList lines = Drive("see 接続先を選んでください\nsleep 2\nscene Logo\ntexts\n", dir.path() + "/data", {"--development"});
  ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "ok");
  EXPECT_EQ(lines[2], "ok");  // still the logo: it waits for a button
  for (const char* label : {"開発", "ステージング", "検証", "本番"}) EXPECT_TRUE(lines.contains(label)) << label;
}

TEST(FlowJourney, AReleaseStartShowsNoEnvironments) {
  QTemporaryDir dir;
  const QStringList lines = Drive("see ようこそ\nsleep 2.5\ntexts\n", dir.path() + "/data", {});
  ASSERT_GE(lines.size(), 2) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "ok");
  EXPECT_FALSE(lines.join('\n').contains("接続先")) << lines.join('\n').toStdString();
}

}  // namespace
