// Journeys on the home: the real app steered by zefra-drive against the stand-in server. A new
// user's first start through the tutorial; the daily bonus on the next day and across midnight;
// touches that raise closeness to the next level; every page and popup opened and closed; settings
// kept over a restart; pages that fail. Each ends on an idle home: touching her starts a talk.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <vector>

#include "app/storage/cSaveDataInfo.h"
#include "journeys/Journey.h"

namespace {

using namespace journey;

const QString kWindow = "/SceneHome/HomeCanvas/MessageObject/Window";
const QString kChoice = "/SceneHome/HomeCanvas/MessageObject/MessageObjs/Choice/Choices";
const QString kField = "/SceneHome/CanvasFront/NameInput/Card/Field";
const QString kButtons = "/SceneHome/HomeCanvas/Panel/UI/Buttons/";
const QString kMenu = "/SceneHome/HomeCanvas/Menu/Sheet/";
const QString kPopups = "/SceneHome/PopupCanvas/";
const QString kStart =
    "timeout 60\nscene Title\nsee タップしてスタート\ntap タップしてスタート\nscene Home\ntimeout 20\n";
// A talk read to its end: the first answer whenever she asks, the window otherwise.
const QString kReadTalk = "taps " + kChoice + " | " + kWindow + "\n";
// The home is idle: its machine rests in TouchStart and touching her (again while she is busy with
// an effect) starts a talk, read to its end.
const QString kIdle = "state /SceneHome TouchStart\ntouch 0.5 0.5 until " + kWindow + "\n" + kReadTalk;

QString LoginBonus(int day, int points) {
  return QString("see %1日目ログインボーナス！\nsee 「%2ポイント」プレゼント\n").arg(day).arg(points);
}
// The bonus sheet closed, and the greeting that follows read.
const QString kCloseBonus = "taps " + kPopups + "LoginPopup(Clone)/Frame/Buttons/RightButton\n" + kReadTalk;

// Waits for the end of each window of the tutorial and taps on; "@" stands before a row that needs
// more than the tap (the name input, a page turn).
QString ReadOn(std::initializer_list<const char*> windows) {
  const std::vector<QString> rows(windows.begin(), windows.end());
  QString lines;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QString& text = rows[i];
    if (text.startsWith('@')) {
      lines += text.mid(1) + "\n";
      continue;
    }
    // A tap can come while her motion still holds the window: tap again until what follows shows.
    QString next;
    if (i + 1 < rows.size() && !rows[i + 1].startsWith('@'))
      next = rows[i + 1];
    else if (i + 1 < rows.size() && rows[i + 1].startsWith("@see "))
      next = rows[i + 1].mid(5);
    lines += "see " + text + "\ntap " + kWindow + (next.isEmpty() ? "" : " until " + next) + "\n";
  }
  return lines;
}

struct HomeJourney : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The app's built-in content: the journeys begin where a content download would have ended.
    server.contentDir.clear();
    server.Settings({{"resourceVersion", "1.0.0"}});
    ASSERT_TRUE(server.Start());
    // A short look first: every wait after a failed one would take its whole time-out.
    const DriveRun title = Drive("timeout 15\nscene Title\n", dir.path() + "/probe", &server);
    if (title.exitCode != 0) GTEST_SKIP() << "the app's start does not reach the title: " << title.Text();
  }
  // Restarts the server on its port with the settings changed.
  void Restart(const QJsonObject& changes) {
    server.Stop();
    server.Settings(changes);
    ASSERT_TRUE(server.Start());
  }
  // A registered user whose tutorial is done, as the save of a finished tutorial has it: the first
  // start registers and meets her; the save then records the tutorial as finished and reported.
  void UserPastTheTutorial(const std::function<void(cSaveDataInfo&)>& more = {}) {
    const DriveRun first = Drive(kStart + "see はじめまして！\n", app, &server);
    ASSERT_EQ(first.exitCode, 0) << first.Text();
    ASSERT_TRUE(EditSave(app, [&more](cSaveDataInfo& save) {
      save.AddTutorialFlag(cSaveDataInfo::eTutorialType::TutorialFinish);
      save.UserStatus = 1;
      save.UserName = "さくら";
      if (more) more(save);
    }));
  }
  // The one registered user's record on the server.
  QJsonObject User() const {
    const QJsonObject users = server.Users();
    return users.isEmpty() ? QJsonObject() : users.begin()->toObject();
  }
  QTemporaryDir dir;
  StandIn server{dir.path() + "/server"};
  QString app = dir.path() + "/app";
};

TEST_F(HomeJourney, FirstStartRunsTheTutorialWithTheNameAndTheNextStartDoesNot) {
  const QString lines =
      kStart +
      ReadOn({"一緒に学ぶ案内役です。", "教えてください。",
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
              "さくらさん、これからどうぞよろしくお願いします！", "同意していただくと、始められます。",
              // The terms page: agreeing ends the tutorial, and the day's bonus follows.
              "@see 同意する", "@timeout 40", "@tap 同意する until gone 同意する"}) +
      "timeout 20\n" + LoginBonus(1, 10) + kCloseBonus + kIdle;
  const DriveRun first = Drive(lines, app, &server);
  ASSERT_EQ(first.exitCode, 0) << first.Text();
  EXPECT_EQ(User()["userName"].toString(), "さくら") << "the tutorial's end did not report the name";

  cSaveDataInfo save;
  ASSERT_TRUE(ReadSave(app, save));
  EXPECT_TRUE(save.IsTutorialFinished(cSaveDataInfo::eTutorialType::TutorialFinish));

  // The next start on the same day is an ordinary one: her greeting and an idle home, no bonus again.
  const DriveRun second = Drive(kStart + "watch はじめまして\nwatch ログインボーナス\n" + kReadTalk + kIdle +
                                    "saw はじめまして\nsaw ログインボーナス\n",
                                app, &server);
  // The only errors are the watched tutorial greeting and bonus sheet, which never showed.
  EXPECT_EQ(second.lines.filter("error:"), (QStringList{"error: \"はじめまして\" never showed since its watch",
                                                        "error: \"ログインボーナス\" never showed since its watch"}))
      << second.Text();
}

TEST_F(HomeJourney, TheNextDayBringsTheNextDaysBonusAndItsPoints) {
  UserPastTheTutorial();
  Restart({{"loginBonusPoints", QJsonArray{10, 25, 40}}});
  const QString points = kButtons + "ButtonZefra/Text";
  const DriveRun today =
      Drive(kStart + LoginBonus(1, 10) + kCloseBonus + "reads " + points + " 10\n" + kIdle, app, &server);
  ASSERT_EQ(today.exitCode, 0) << today.Text();

  // The server lives a day later; the app takes the date from its replies.
  Restart({{"clockOffsetDays", 1}});
  const QDate tomorrow = QDate::currentDate().addDays(1);
  const DriveRun next = Drive(kStart + LoginBonus(2, 25) + kCloseBonus + "reads " + points + " 35\n" +
                                  "reads /SceneHome/HomeCanvas/Panel/UI/Date/TextMonthDay " +
                                  QString("%1/%2\n").arg(tomorrow.month()).arg(tomorrow.day()) +
                                  "reads /SceneHome/HomeCanvas/Panel/UI/Date/TextProgressDate 2\n" + kIdle,
                              app, &server);
  ASSERT_EQ(next.exitCode, 0) << next.Text();
  EXPECT_EQ(User()["points"].toInt(), 35);
  EXPECT_EQ(User()["consecutive"].toInt(), 2);
}

// Mean brightness of a picture, 0 to 255; -1 when it cannot be read.
double Brightness(const QString& path) {
  QImage picture(path);
  if (picture.isNull()) return -1;
  picture = picture.convertToFormat(QImage::Format_Grayscale8);
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const uchar* row = picture.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) sum += row[x];
  }
  return sum / (static_cast<double>(picture.width()) * picture.height());
}

// The sample talk, started from the development build's script panel, fades the screen to black
// before its park and Poco show, waits for the fade and fades back in: seen in the window half-way,
// darker than the idle home, and bright again once its first text shows.
TEST_F(HomeJourney, AShippedTalkFadesTheScreenOutAndBackIn) {
  UserPastTheTutorial([](cSaveDataInfo& save) { save.ClosenessLv = 1; });  // script 1 plays story1_1
  const QString debug = kPopups + "HomeDebug/";
  const QString idle = dir.path() + "/idle.png", fading = dir.path() + "/fading.png", shown = dir.path() + "/shown.png";
  const QString lines = "timeout 60\nscene Logo\ntap 本番\n" + kStart + LoginBonus(1, 10) + kCloseBonus +
                        "state /SceneHome TouchStart\nsleep 1\nshot " + idle + "\ntap " + debug + "OpenScript\ntap " +
                        debug + "Script/Plus1\ntap " + debug + "Script/Play\n" +
                        "state /SceneHome/HomeCanvas/MessageObject Wait\nsleep 0.1\nshot " + fading +
                        "\nsee おはようございます\nshot " + shown + "\n" + kReadTalk + "state /SceneHome TouchStart\n";
  const DriveRun run = Drive(lines, app, &server, {"--development"});
  ASSERT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_GE(run.errors.indexOf("[INFO] home: talk story1_1"), 0) << run.Text();
  const double before = Brightness(idle), during = Brightness(fading), after = Brightness(shown);
  ASSERT_GT(before, 0) << idle.toStdString();
  ASSERT_GE(during, 0) << fading.toStdString();
  EXPECT_LT(during, before * 0.75) << "the screen did not darken: " << during << " against " << before;
  EXPECT_GT(after, before * 0.7) << "the screen stayed dark: " << after << " against " << before;
}

TEST_F(HomeJourney, TouchesRaiseClosenessToTheNextLevelWhoseTalksFollow) {
  // Ten points short of level 2: any talk that grants closeness completes level 1.
  UserPastTheTutorial([](cSaveDataInfo& save) {
    save.ClosenessLv = 1;
    save.ClosenessPoint = 990;
  });
  // A cycle of eight touches holds a question and a learning talk, which grant closeness; the ninth
  // touch begins the next cycle, so at least one talk follows the level-up.
  // A development build, whose log tells each talk: its logo asks for the environment first.
  QString lines = "timeout 60\nscene Logo\ntap 本番\n" + kStart + LoginBonus(1, 10) + kCloseBonus +
                  "watch なかよしレベルアップ！\n";
  for (int touch = 0; touch < 9; ++touch) lines += kIdle;
  lines += "saw なかよしレベルアップ！\n";
  const DriveRun run = Drive(lines, app, &server, {"--development"});
  ASSERT_EQ(run.exitCode, 0) << run.Text();
  cSaveDataInfo save;
  ASSERT_TRUE(ReadSave(app, save));
  EXPECT_EQ(save.ClosenessLv, 2);
  // Talks are played by the saved level's name: after the level-up they are level 2's.
  const qsizetype up = run.errors.indexOf("[INFO] home: talk story2_");
  EXPECT_GE(up, 0) << run.Text();
  EXPECT_EQ(run.errors.indexOf("[INFO] home: talk story1_", up), -1) << "a level-1 talk after the level-up";
}

TEST_F(HomeJourney, EveryPageAndPopupOpensAndClosesBackToAnIdleHome) {
  UserPastTheTutorial();
  // Pages may take a while on a busy machine: the browser starts with the first one.
  QString lines = kStart + LoginBonus(1, 10) + kCloseBonus + "timeout 60\n";
  // The page popups: caption, then closed by their close mark, again until the page has taken it.
  const QString page = kPopups + "WebViewPopup(Clone)";
  // The full-screen page lies on the popup panel, over the guard.
  const QString fullPage = kPopups + "Panel/WebViewPopupSimlator(Clone)";
  struct Opened {
    QString button, popup, caption;
    bool talk = false;  // she reacts to the page with a talk when it closes
  };
  const Opened inHome[] = {
      {kButtons + "ButtonZefra", page, "Zefraポイント"},
      {kButtons + "ButtonNews", page, "ニュース"},
      {kButtons + "ButtonHelp", page, "ヘルプ"},
      {kButtons + "ButtonFund", page, "ファンド"},
      {kButtons + "ButtonSim", fullPage, "シミュレーション", true},
      {kButtons + "ButtonDerby", fullPage, "Zefraダービー", true},
      {kButtons + "ButtonConfig", kPopups + "HomeConfigPopup(Clone)", "設定"},
      // News and points from the menu close it and open the home's own pages.
      {kButtons + "ButtonMenu until " + kMenu + "Items/ButtonNews\ntap " + kMenu + "Items/ButtonNews", page,
       "ニュース"},
      {kButtons + "ButtonMenu until " + kMenu + "Items/ButtonPoint\ntap " + kMenu + "Items/ButtonPoint", page,
       "Zefraポイント"}};
  for (const Opened& o : inHome)
    lines += "state /SceneHome TouchStart\ntap " + o.button + " until " + o.popup + "\nreads " + o.popup +
             "/Frame/Caption " + o.caption + "\n" +
             // The first page is asked where it is: the page itself, not only its popup, has come.
             (&o == &inHome[0] ? "page 'at ' + location.pathname\n" : "") + "tap " + o.popup +
             "/Frame/CloseButton until gone " + o.popup + "\n" + (o.talk ? kReadTalk : "");
  // The menu's own pages open over it and close back to it.
  const Opened inMenu[] = {{"ButtonHelp", page, "ヘルプ"},
                           {"ButtonFaq", page, "よくある質問と答え"},
                           {"ButtonContract", page, "利用規約・プライバシーポリシー"},
                           {"ButtonPurchase", page, "ファンドのご購入をご検討される方へ"},
                           {"ButtonQuestion", page, "お問い合わせ/サポート"},
                           {"ButtonCredit", page, "クレジット"}};
  lines += "state /SceneHome TouchStart\ntap " + kButtons + "ButtonMenu until " + kMenu + "Close\n";
  for (const Opened& o : inMenu)
    lines += "tap " + kMenu + "Items/" + o.button + " until " + o.popup + "\nreads " + o.popup + "/Frame/Caption " +
             o.caption + "\ntap " + o.popup + "/Frame/Buttons/LeftButton until gone " + o.popup + "\nreads " + kMenu +
             "Caption メニュー\n";
  lines += "tap " + kMenu + "Close\ngone /SceneHome/HomeCanvas/Menu\n" + kIdle;
  const DriveRun run = Drive(lines, app, &server, {}, 600);
  ASSERT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_NE(run.Text().find("\"at /webview/"), std::string::npos) << run.Text();
}

TEST_F(HomeJourney, SettingsChangedInTheirPopupStandAfterARestart) {
  UserPastTheTutorial();
  const QString popup = kPopups + "HomeConfigPopup(Clone)", config = popup + "/Frame/";
  // Sound off, notifications on, the slowest but one speed (the centre of the half-filled track). The
  // switches take taps once the popup has scaled in, which nothing on the screen marks: a second.
  const DriveRun change =
      Drive(kStart + LoginBonus(1, 10) + kCloseBonus + "tap " + kButtons + "ButtonConfig until " + popup + "\nreads " +
                config + "Caption 設定\nsleep 1\ntap " + config + "Row0/Mute\ntap " + config + "Row2/Mute\ntap " +
                config + "Row3/Slider/Track/Fill\ntaps " + config + "Buttons/RightButton\ngone " + popup + "\n" + kIdle,
            app, &server);
  ASSERT_EQ(change.exitCode, 0) << change.Text();
  cSaveDataInfo save;
  ASSERT_TRUE(ReadSave(app, save));
  EXPECT_TRUE(save.MuteBGM);
  EXPECT_TRUE(save.NotificationFlag);
  EXPECT_EQ(save.MessageSpeed, 2);

  // After a restart the popup starts from them: the sound switch flips back on.
  const DriveRun again = Drive(kStart + kReadTalk + "tap " + kButtons + "ButtonConfig until " + popup + "\nreads " +
                                   config + "Caption 設定\nsleep 1\ntap " + config + "Row0/Mute\ntaps " + config +
                                   "Buttons/RightButton\ngone " + popup + "\n" + kIdle,
                               app, &server);
  ASSERT_EQ(again.exitCode, 0) << again.Text();
  ASSERT_TRUE(ReadSave(app, save));
  EXPECT_FALSE(save.MuteBGM);
  EXPECT_TRUE(save.NotificationFlag);
  EXPECT_EQ(save.MessageSpeed, 2);
}

TEST_F(HomeJourney, MidnightWhileTheHomeIsOpenLeadsToTheNewDaysBonus) {
  UserPastTheTutorial();
  // The server's clock starts a minute and a half before midnight and runs on.
  const QDate day(2027, 3, 15);
  Restart({{"clockStart", day.toString("yyyyMMdd") + "235830"}});
  const DriveRun run = Drive(
      kStart + LoginBonus(1, 10) + kCloseBonus + "timeout 120\nsee 日付をまたぎましたので\ntimeout 20\ntaps " +
          kPopups + "GeneralPurposePopup(Clone)/Frame/Buttons/RightButton\nscene Title\n" + kStart + LoginBonus(2, 10) +
          kCloseBonus + "reads /SceneHome/HomeCanvas/Panel/UI/Date/TextMonthDay 3/16\n" + kIdle,
      app, &server);
  ASSERT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_EQ(User()["totalLogin"].toInt(), 2);
}

TEST_F(HomeJourney, APageThatFailsEndsInAPopupThatLeadsBackToAnIdleHome) {
  UserPastTheTutorial();
  // The page refused by the server, and a page that never reports itself ready. The day's bonus
  // comes at the first of these starts; the second begins with her greeting.
  bool first = true;
  for (const char* mode : {"refuse", "neverReady"}) {
    Restart({{"webview", mode}});
    const QString error = kPopups + "GeneralPurposePopup(Clone)";
    const DriveRun run =
        Drive(kStart + (first ? LoginBonus(1, 10) + kCloseBonus : kReadTalk) + "tap " + kButtons + "ButtonNews until " +
                  kPopups + "WebViewPopup(Clone)\nsee サーバーに接続できませんでした。\ngone " + kPopups +
                  "WebViewPopup(Clone)\ntaps " + error + "/Frame/Buttons/RightButton\ngone " + error + "\n" + kIdle,
              app, &server);
    EXPECT_EQ(run.exitCode, 0) << mode << "\n" << run.Text();
    first = false;
  }
}

}  // namespace
