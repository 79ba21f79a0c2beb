// Journeys: the real app in a real window on its own X server (xvfb-run), steered by zefra-drive.
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

struct DriveRun {
  int exitCode = -1;
  QStringList lines;  // standard output
  QString errors;     // standard error
};

// Runs zefra-drive on a display of its own with the given lines on standard input.
DriveRun Drive(const QString& lines, const QString& dataDir) {
  static int argc = 1;
  static char name[] = "journey_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  QProcess drive;
  // The software renderer's compiled shaders and the window system keep allocations that a leak
  // check reports from unknown code; the app's own leaks are checked by the display-free tests.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
  drive.setProcessEnvironment(environment);
  drive.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", ZEFRA_DRIVE, "--data-dir", dataDir});
  drive.write(lines.toUtf8());
  drive.closeWriteChannel();
  DriveRun run;
  if (!drive.waitForFinished(180000)) {
    drive.kill();
    drive.waitForFinished();
  }
  run.exitCode = drive.exitStatus() == QProcess::NormalExit ? drive.exitCode() : -1;
  run.lines = QString::fromUtf8(drive.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  run.errors = QString::fromUtf8(drive.readAllStandardError());
  return run;
}

TEST(LogoJourney, ShowsTheWelcomeInTheWindow) {
  QTemporaryDir dir;
  const QString shot = dir.path() + "/logo.png";
  DriveRun run = Drive("see ようこそ\n"
                  "shot " + shot + "\n"
                  "texts\n",
                  dir.path() + "/data");
  ASSERT_EQ(run.exitCode, 0) << run.lines.join('\n').toStdString() << "\n" << run.errors.toStdString();
  ASSERT_GE(run.lines.size(), 3);
  EXPECT_EQ(run.lines[0], "ok");
  EXPECT_EQ(run.lines[1], "ok");
  EXPECT_TRUE(run.lines.contains("ようこそ、ゼフラへ")) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.lines.contains("Zefra"));
  EXPECT_EQ(run.lines.last(), "ok");

  QImage image(shot);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 540);
  EXPECT_EQ(image.height(), 960);
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 2u) << "the window shows one colour";
}

TEST(LogoJourney, AnswersEveryLineAndFailsAfterAnError) {
  QTemporaryDir dir;
  DriveRun run = Drive("timeout 0.5\n"
                  "see no such words\n"
                  "frobnicate\n"
                  "page document.title\n"
                  "timeout 20\n"  // the start may take longer than half a second on a busy machine
                  "scene Logo\n",
                  dir.path() + "/data");
  EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
  ASSERT_EQ(run.lines.size(), 6) << run.lines.join('\n').toStdString();
  EXPECT_EQ(run.lines[0], "ok");
  EXPECT_TRUE(run.lines[1].startsWith("error: timed out after 0.5 s")) << run.lines[1].toStdString();
  EXPECT_TRUE(run.lines[2].startsWith("error: unknown line")) << run.lines[2].toStdString();
  EXPECT_EQ(run.lines[3], "error: no page");
  EXPECT_EQ(run.lines[4], "ok");
  EXPECT_EQ(run.lines[5], "ok");
}

}  // namespace
