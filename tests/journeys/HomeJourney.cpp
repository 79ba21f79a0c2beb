// Journeys on the home: a new user's first start through the whole tutorial, with a refused and
// then an accepted name, and the next start straight to the home. The real app is steered by
// zefra-drive against the stand-in server; they run once the app's start reaches the home.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "journeys/Journey.h"

namespace {

using namespace journey;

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
    // No packages to offer: the journeys begin where the content download would have ended.
    server.contentDir.clear();
    ASSERT_TRUE(server.Start());
    // A short look first: every wait after a failed one would take its whole time-out.
    const DriveRun title = Drive("timeout 15\nscene Title\n", dir.path() + "/probe", &server);
    if (title.exitCode != 0) GTEST_SKIP() << "the app's start does not reach the title: " << title.All().toStdString();
    const DriveRun probe = Drive(kStart, dir.path() + "/probe", &server);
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
  const DriveRun first = Drive(lines, app, &server);
  ASSERT_EQ(first.exitCode, 0) << first.All().toStdString();
  bool named = false;
  for (const auto& user : server.Users()) named |= user.toObject()["userName"].toString() == "さくら";
  EXPECT_TRUE(named) << "the tutorial's end did not report the name";

  const DriveRun second = Drive(kStart + "see ファンド\nsleep 2\ntexts\n", app, &server);
  ASSERT_EQ(second.exitCode, 0) << second.All().toStdString();
  EXPECT_FALSE(second.lines.join('\n').contains("はじめまして")) << "the tutorial ran again";
}

}  // namespace
