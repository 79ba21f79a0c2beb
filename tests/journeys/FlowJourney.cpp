// Journeys of the app's start: the logo in a development build offers the server environments and
// waits for one; a release start never shows them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "journeys/Journey.h"

namespace {

QStringList Drive(const QString& lines, const QString& dataDir, const QStringList& options) {
  return journey::Drive(lines, dataDir, nullptr, options, 180).lines;
}

TEST(FlowJourney, ADevelopmentStartOffersTheEnvironmentsAndWaits) {
  QTemporaryDir dir;
  const QStringList lines =
      Drive("see 接続先を選んでください\nsleep 2\nscene Logo\ntexts\n", dir.path() + "/data", {"--development"});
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
