// Journeys: the real app in a real window on its own X server (xvfb-run), steered by zefra-drive.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <set>

#include "journeys/Journey.h"

namespace {

using journey::DriveRun;

// Runs without a server, in a shorter limit than the default 300 s.
DriveRun Drive(const QString& lines, const QString& dataDir) {
  return journey::Drive(lines, dataDir, nullptr, {}, 180);
}

TEST(LogoJourney, ShowsTheWelcomeInTheWindow) {
  QTemporaryDir dir;
  const QString shot = dir.path() + "/logo.png";
  DriveRun run = Drive(
      "see ようこそ\n"
      "shot " +
          shot +
          "\n"
          "texts\n",
      dir.path() + "/data");
  ASSERT_EQ(run.exitCode, 0) << run.lines.join('\n').toStdString() << "\n" << run.errors.toStdString();
  // Stops here when answers are missing, since the indexing below needs them.
  ASSERT_GE(run.lines.size(), 3);
  EXPECT_EQ(run.lines[0], "ok");
  EXPECT_EQ(run.lines[1], "ok");
  EXPECT_TRUE(run.lines.contains("ようこそ、ゼフラへ")) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.lines.contains("Zefra"));
  // "see" and "shot" answer with one line each, so the listing of "texts" lies between the second
  // "ok" and this one.
  EXPECT_EQ(run.lines.last(), "ok");

  QImage image(shot);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 540);
  EXPECT_EQ(image.height(), 960);
  std::set<QRgb> colours;
  // Every second pixel both ways is enough: 270 x 480 samples of the 540 x 960 window.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  // Two colours or fewer would be a blank window, or little more.
  EXPECT_GT(colours.size(), 2u) << "the window shows one colour";
}

TEST(LogoJourney, AnswersEveryLineAndFailsAfterAnError) {
  QTemporaryDir dir;
  DriveRun run = Drive(
      "timeout 0.5\n"
      "see no such words\n"
      "frobnicate\n"
      "page document.title\n"
      "timeout 20\n"  // the start may take longer than half a second on a busy machine
      "scene Logo\n",
      dir.path() + "/data");
  // A failed line does not stop the run: all six are answered, and the failure shows in the exit
  // code at the end.
  EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
  ASSERT_EQ(run.lines.size(), 6) << run.lines.join('\n').toStdString();
  EXPECT_EQ(run.lines[0], "ok");
  EXPECT_TRUE(run.lines[1].startsWith("error: timed out after 0.5 s")) << run.lines[1].toStdString();
  EXPECT_TRUE(run.lines[2].startsWith("error: unknown line")) << run.lines[2].toStdString();
  // The 0.5 s set by the first line still holds here, until the fifth raises it to 20.
  EXPECT_EQ(run.lines[3], "error: timed out after 0.5 s for a page to show");
  EXPECT_EQ(run.lines[4], "ok");
  EXPECT_EQ(run.lines[5], "ok");
}

}  // namespace
