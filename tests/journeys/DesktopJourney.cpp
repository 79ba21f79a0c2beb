// Journeys of the desktops the app is started on: the locale it runs under, an English desktop and a
// display scale.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "journeys/Journey.h"

namespace {

using namespace journey;

// Every journey starts the app under the journeys' locale (ja_JP.UTF-8 unless ZEFRA_JOURNEY_LOCALE
// says otherwise): it is what the C library and the toolkit report inside the app, but for its
// numbers, which stay "C". A locale that is not generated would leave them all at "C".
TEST(DesktopJourney, TheAppRunsUnderTheJourneysLocale) {
  QTemporaryDir dir;
  const QString locale = JourneyLocale();
  const DriveRun run = Drive("locale\n", dir.path() + "/data", nullptr, {}, 180);
  ASSERT_EQ(run.exitCode, 0) << run.Text();
  for (const QString& line : {"LC_CTYPE " + locale, QString("LC_NUMERIC C"), "LC_TIME " + locale,
                              "LC_MESSAGES " + locale, "toolkit " + locale.section('.', 0, 0),
                              QString("language ") + (locale.startsWith("en_") ? "English" : "Japanese")})
    EXPECT_TRUE(run.lines.contains(line)) << line.toStdString() << "\n" << run.Text();
}

// On an English desktop the popups that read the localisation table show its English texts: the
// failed login's popup and its button, which leads to the same popup again.
TEST(DesktopJourney, AnEnglishDesktopShowsTheFailedLoginInEnglish) {
  QTemporaryDir dir;
  StandIn server{dir.path() + "/server"};
  server.contentDir.clear();
  ASSERT_TRUE(server.Start());
  server.Stop();  // its address, with nothing listening there
  const ScopedEnvironment english({{"LANG", "en_US.UTF-8"}});
  const DriveRun run = Drive(
      "timeout 40\nlocale\nscene Title\nsee Connection error\nsee The connection failed.\ntap Retry\n"
      "see Connection error\nready Retry\ntexts\n",
      dir.path() + "/app", &server, {}, 180);
  ASSERT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_TRUE(run.lines.contains("language English")) << run.Text();
  for (const char* japanese : {"通信エラー", "再試行", "タイトルへ"})
    EXPECT_FALSE(run.lines.contains(japanese)) << japanese << "\n" << run.Text();
}

// Under a display scale a tap lands where its label is: each of the window's device-independent
// pixels is two of the X server's. Half the usual window size keeps its pixels (and the screen's).
TEST(DesktopJourney, AtADisplayScaleOfTwoTheStartTapStartsTheApp) {
  QTemporaryDir dir;
  StandIn server{dir.path() + "/server"};
  server.contentDir.clear();
  server.Settings({{"resourceVersion", "1.0.0"}});  // the built-in content: no download question
  ASSERT_TRUE(server.Start());
  const ScopedEnvironment scaled({{"QT_SCALE_FACTOR", "2"}});
  const DriveRun run = Drive("timeout 40\ndisplay\nscene Title\ntap タップしてスタート\nscene Home\n",
                             dir.path() + "/app", &server, {"--size", "270x480"}, 180);
  EXPECT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_EQ(run.lines.mid(1, 3), (QStringList{"ratio 2", "window 270x480", "pixels 540x960"})) << run.Text();
  EXPECT_EQ(server.Users().size(), 1) << "the start tap did not register the user";
}

}  // namespace
