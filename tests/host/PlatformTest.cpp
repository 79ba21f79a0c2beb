#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>

#include "engine/core/Application.h"
#include "host/HostPlatform.h"
#include "host/QtGlyphRasterizer.h"
#include "host/QtTestApp.h"

namespace {

long Ink(const engine::GlyphBitmap& g) { return std::accumulate(g.coverage.begin(), g.coverage.end(), 0L); }

TEST(QtGlyphRasterizer, RendersJapaneseAtTheAskedSize) {
  hosttest::App();
  std::string error;
  ASSERT_TRUE(host::QtGlyphRasterizer::FontInstalled(error)) << error;
  host::QtGlyphRasterizer glyphs;

  engine::GlyphBitmap a;
  ASSERT_TRUE(glyphs.Render(U'あ', 38, false, a));
  // A full-width kana fills most of its em square and sits on the baseline.
  EXPECT_NEAR(a.advance, 38, 1);
  EXPECT_GT(a.width, 25);
  EXPECT_LE(a.width, 40);
  EXPECT_GT(a.height, 25);
  EXPECT_LE(a.height, 40);
  EXPECT_GT(a.bearingY, 25);
  EXPECT_LT(a.bearingY, 38);
  EXPECT_GE(a.bearingX, 0);
  ASSERT_EQ(a.coverage.size(), static_cast<std::size_t>(a.width * a.height));
  // Trimmed to the ink: the first and last rows and columns each hold some coverage.
  auto rowInk = [&](int y) {
    long s = 0;
    for (int x = 0; x < a.width; ++x) s += a.coverage[y * a.width + x];
    return s;
  };
  auto colInk = [&](int x) {
    long s = 0;
    for (int y = 0; y < a.height; ++y) s += a.coverage[y * a.width + x];
    return s;
  };
  EXPECT_GT(rowInk(0), 0);
  EXPECT_GT(rowInk(a.height - 1), 0);
  EXPECT_GT(colInk(0), 0);
  EXPECT_GT(colInk(a.width - 1), 0);
  // Antialiased, not thresholded.
  EXPECT_TRUE(std::any_of(a.coverage.begin(), a.coverage.end(), [](std::uint8_t c) { return c > 0 && c < 255; }));

  // Twice the size: about twice the extent and advance.
  engine::GlyphBitmap big;
  ASSERT_TRUE(glyphs.Render(U'あ', 76, false, big));
  EXPECT_NEAR(big.advance, 2 * a.advance, 1);
  EXPECT_NEAR(big.height, 2 * a.height, 3);

  // Bold puts down more ink than regular.
  engine::GlyphBitmap bold;
  ASSERT_TRUE(glyphs.Render(U'あ', 38, true, bold));
  EXPECT_GT(Ink(bold), Ink(a) * 11 / 10);

  // Proportional Latin (narrower than a kana, and an i narrower than an m) and descenders.
  engine::GlyphBitmap g, i, mm;
  ASSERT_TRUE(glyphs.Render(U'g', 38, false, g));
  ASSERT_TRUE(glyphs.Render(U'i', 38, false, i));
  ASSERT_TRUE(glyphs.Render(U'm', 38, false, mm));
  EXPECT_LT(g.advance, a.advance * 0.8f);
  EXPECT_LT(i.advance, mm.advance * 0.6f);
  EXPECT_LT(g.bearingY - g.height, 0);  // reaches below the baseline

  engine::FontMetrics m = glyphs.Metrics(38);
  EXPECT_GT(m.ascent, 25);
  EXPECT_GT(m.descent, 0);
  EXPECT_GE(m.lineGap, 0);
}

// The font database names a family in the user's language, which it learns from the environment
// once per process: each locale gets a fresh process (gtest's re-executing death-test style) that
// sets the environment before the application exists, checks the font and draws with it. Its exit
// code is the check's answer; it prints the names the database listed the family under.
TEST(QtGlyphRasterizer, FindsItsFontInEveryLocale) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* locale;
    const char* listedAs;  // a part of the name the database lists the family under
  } cases[] = {{"ja_JP.UTF-8", "BIZ UDPゴシック"}, {"de_DE.UTF-8", "BIZ UDPGothic"}, {"C", "BIZ UDPGothic"}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          unsetenv("FC_LANG");
          setenv("LC_ALL", c.locale, 1);
          setenv("LANG", c.locale, 1);
          hosttest::App();
          // The check comes first, as in the app: the database is not yet filled when it runs.
          std::string error;
          const bool found = host::QtGlyphRasterizer::FontInstalled(error);
          if (!found) std::fprintf(stderr, "%s\n", error.c_str());
          for (const QString& family : QFontDatabase::families())
            if (family.startsWith("BIZ UDP")) std::fprintf(stderr, "listed as %s\n", family.toUtf8().constData());
          host::QtGlyphRasterizer glyphs;
          engine::GlyphBitmap a;
          const bool drawn = glyphs.Render(U'あ', 38, false, a) && a.width > 20;
          std::fflush(stderr);
          std::_Exit(found && drawn ? 0 : 1);
        },
        testing::ExitedWithCode(0), std::string("listed as ") + c.listedAs)
        << c.locale;
  }
}

TEST(QtGlyphRasterizer, SpacesAndMissingGlyphs) {
  hosttest::App();
  host::QtGlyphRasterizer glyphs;
  engine::GlyphBitmap space;
  ASSERT_TRUE(glyphs.Render(U' ', 38, false, space));
  EXPECT_GT(space.advance, 0);
  EXPECT_EQ(space.width, 0);
  EXPECT_TRUE(space.coverage.empty());
  // The font's own extras are there; a code point it lacks is reported as missing.
  for (char32_t present : {U'♪', U'♡', U'★', U'①', U'ｱ', U'鬱'}) {
    engine::GlyphBitmap out;
    EXPECT_TRUE(glyphs.Render(present, 38, false, out)) << static_cast<unsigned>(present);
  }
  engine::GlyphBitmap missing;
  EXPECT_FALSE(glyphs.Render(U'\U0001F600', 38, false, missing));
  EXPECT_EQ(glyphs.Advance(U'\U0001F600', 38, false), 0);
  EXPECT_FALSE(glyphs.Render(0x110000, 38, false, missing));
  EXPECT_EQ(glyphs.Kerning(U'A', U'V', 38), glyphs.Kerning(U'A', U'V', 38));  // defined and stable
}

TEST(QtServices, OnlyWebAndMailLinksLeaveTheApp) {
  hosttest::App();
  struct Case {
    const char* url;
    bool openable;
  } cases[] = {
      {"https://example.test/fund?id=1", true},
      {"http://example.test", true},
      {"HTTPS://EXAMPLE.TEST", true},
      {"mailto:help@example.test", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"zefra://home", false},
      {"https://", false},
      {"mailto:", false},
      {"", false},
      {"example.test", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host::QtServices::IsOpenableUrl(c.url), c.openable) << c.url;
}

TEST(DescribeDevice, FoldersLanguageAndAssets) {
  hosttest::App();
  QTemporaryDir temp;
  host::Options options;
  options.dataDir = (temp.path() + "/data/").toStdString();
  options.caFile = "ca.pem";
  options.development = true;

  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  engine::DeviceDescription d = host::DescribeDevice(options);
  EXPECT_EQ(d.language, "English");
  EXPECT_EQ(d.dataDirectory, (temp.path() + "/data").toStdString());
  EXPECT_EQ(d.cacheDirectory, (temp.path() + "/data/cache").toStdString());
  EXPECT_TRUE(QFileInfo(QString::fromStdString(d.cacheDirectory)).isDir());
  EXPECT_TRUE(QDir::isAbsolutePath(QString::fromStdString(d.extraCaFile)));
  EXPECT_TRUE(d.developmentBuild);
  EXPECT_EQ(d.uniqueIdentifier.size(), 32u);
  EXPECT_EQ(d.uniqueIdentifier, host::DescribeDevice(options).uniqueIdentifier);
  ASSERT_EQ(d.assetDirectories.size(), 2u);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(d.assetDirectories[0]) + "/Scenes/Logo.yaml").isFile());

  for (auto language : {QLocale::Japanese, QLocale::French}) {
    QLocale::setDefault(QLocale(language));
    EXPECT_EQ(host::DescribeDevice(options).language, "Japanese");
  }
  QLocale::setDefault(QLocale::system());
}

}  // namespace

#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <atomic>
#include <thread>

#include "host/QtSoundOutput.h"

namespace {

TEST(QtSoundOutput, PullsFromItsOwnThreadOrRefusesWithoutADevice) {
  hosttest::App();
  host::QtSoundOutput sound;
  std::atomic<int> frames{0};
  std::atomic<bool> offMainThread{false};
  const auto main = std::this_thread::get_id();
  const bool started = sound.Start(48000, [&](float* out, int count) {
    for (int i = 0; i < 2 * count; ++i) out[i] = 0;
    offMainThread = std::this_thread::get_id() != main;
    frames += count;
  });
  if (QMediaDevices::defaultAudioOutput().isNull()) {
    EXPECT_FALSE(started);
  } else {
    ASSERT_TRUE(started);
    QDeadlineTimer limit(10000);
    while (frames == 0 && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GT(frames.load(), 0);
    EXPECT_TRUE(offMainThread);
  }
  sound.Stop();
  sound.Stop();  // twice is harmless
}

}  // namespace

namespace {

TEST(QtServices, AnswersThePlatformCallsItKnows) {
  hosttest::App();
  namespace call = engine::platform_call;
  engine::DeviceDescription device;
  host::QtServices release;
  release.Configure(device);
  struct Case {
    std::string_view target, method;
    std::vector<std::string> args;
    std::optional<std::string> answer;
  } cases[] = {
      {call::kPackage, call::kGetPackageVersion, {}, engine::Application::Version()},
      {call::kPackage, call::kGetPackageVersionCode, {}, "10000"},  // 1.0.0
      {call::kLocalNotification, call::kCancelNotification, {"2"}, ""},
      {call::kWebDebug, call::kSetWebDebug, {}, ""},
      {call::kPackage, "getSomethingElse", {}, std::nullopt},
      {"UnknownPlugin", call::kCancelNotification, {"2"}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(release.PlatformCall(c.target, c.method, c.args), c.answer) << c.target << "." << c.method;

  // The web-debugging switch is honoured in development builds only.
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  release.PlatformCall(call::kWebDebug, call::kSetWebDebug, {});
  EXPECT_TRUE(qEnvironmentVariableIsEmpty("QTWEBENGINE_REMOTE_DEBUGGING"));
  device.developmentBuild = true;
  host::QtServices development;
  development.Configure(device);
  EXPECT_EQ(development.PlatformCall(call::kWebDebug, call::kSetWebDebug, {}), "");
  EXPECT_EQ(qgetenv("QTWEBENGINE_REMOTE_DEBUGGING"), host::QtServices::kWebDebugAddress);
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
}

}  // namespace
