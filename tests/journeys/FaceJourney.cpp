// Journey of her face in the real window: the first talk at the home (the tutorial's greeting) read
// as the face mesh's blend-shape weights, sampled by zefra-drive ten times a second. While a text
// types her lips move; once it has typed they rest; the talk's expression commands change her
// face; and now and then she blinks. Pictures of the window are left beside the readings.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>
#include <vector>

#include "journeys/Journey.h"

namespace {

using namespace journey;

const QString kModel = "/Nuvia_Model_001";
const QString kWindow = "/SceneHome/HomeCanvas/MessageObject/Window";

// One reading of the face: shape name ("BS.nuvia00F_F_M") to weight, for weights above 0.
using Weights = std::map<QString, double>;

struct Face {
  int face = 0, mouth = 0;
};
Face Parse(const QString& shape) {
  static const QRegularExpression name("^BS\\.nuvia00(\\d)_\\d_(\\d)$");
  const auto match = name.match(shape);
  return match.hasMatch() ? Face{match.captured(1).toInt(), match.captured(2).toInt()} : Face{};
}
// A vowel (a, i, u, e, o: mouths 3 to 7) of any expression is open.
bool Speaking(const Weights& w) {
  for (const auto& [shape, weight] : w)
    if (const Face f = Parse(shape); f.mouth >= 3 && f.mouth <= 7 && weight > 0) return true;
  return false;
}
// The closed-eyes shape of an expression is up.
bool EyesClosing(const Weights& w) {
  for (const auto& [shape, weight] : w)
    if (Parse(shape).mouth == 2 && weight > 0) return true;
  return false;
}
// The expressions other than Normal whose base face shows.
std::set<int> Expressions(const Weights& w) {
  std::set<int> out;
  for (const auto& [shape, weight] : w)
    if (const Face f = Parse(shape); f.face > 1 && f.mouth == 1 && weight > 50) out.insert(f.face);
  return out;
}

// A script of drive lines that remembers which answers are readings, and of which phase.
struct Script {
  QString lines;
  std::vector<QString> phases;  // per line: the phase of a reading, empty for any other line
  void Line(const QString& line, const QString& phase = {}) {
    lines += line + "\n";
    phases.push_back(phase);
  }
  void Read(const QString& phase, int count) {
    for (int i = 0; i < count; ++i) {
      Line("shapes " + kModel, phase);
      Line("sleep 0.1");
    }
  }
  // The readings of each phase, from the run's answers: each line's output ends at its "ok".
  std::map<QString, std::vector<Weights>> Readings(const QStringList& answers) const {
    std::map<QString, std::vector<Weights>> out;
    std::size_t line = 0;
    Weights current;
    for (const QString& answer : answers) {
      if (answer == "ok" || answer.startsWith("error:")) {
        if (line < phases.size() && !phases[line].isEmpty()) out[phases[line]].push_back(current);
        ++line;
        current.clear();
        continue;
      }
      const QStringList parts = answer.split(' ');
      if (parts.size() == 3) current[parts[1]] = parts[2].toDouble();
    }
    return out;
  }
};

TEST(FaceJourney, SheBlinksChangesHerFaceAndMovesHerLipsOnlyWhileSheSpeaks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  StandIn server{dir.path() + "/server"};
  ASSERT_TRUE(server.Start());
  // A first start: the tutorial's talk greets her new user. Its first window is Happy, its second
  // Normal, and after the second she waits for the name with nothing to say.
  Script script;
  const QString start = "timeout 60\nscene Title\nsee タップしてスタート\ntap タップしてスタート\n" + kAcceptDownload +
                        "scene Home\nsee はじめまして\n";
  for (const QString& line : start.split('\n', Qt::SkipEmptyParts)) script.Line(line);
  script.Read("speaking1", 12);
  script.Line("shot " + dir.path() + "/speaking1.png");
  script.Line("see 一緒に学ぶ案内役です。");  // the text has typed
  script.Line("sleep 1");
  script.Read("rest1", 10);
  script.Line("shot " + dir.path() + "/rest1.png");
  script.Line("sleep 5");  // her greeting's long motion refuses the tap until it ends
  script.Line("tap " + kWindow);
  script.Read("speaking2", 12);
  script.Line("see 教えてください。");
  script.Line("sleep 1");
  // A blink is drawn every 3 s and comes with a chance of 0.7: 30 s of readings miss every blink
  // once in some 170,000 runs, where 15 s missed them once in 400.
  script.Read("rest2", 300);
  const DriveRun run = Drive(script.lines, dir.path() + "/app", &server);
  ASSERT_EQ(run.exitCode, 0) << run.Text();
  auto readings = script.Readings(run.lines);

  for (const QString& phase : {"speaking1", "rest1", "speaking2", "rest2"})
    ASSERT_FALSE(readings[phase].empty()) << phase.toStdString() << ": no readings\n" << run.Text();
  for (const char* window : {"1", "2"}) {
    int speaking = 0;
    for (const auto& w : readings[QString("speaking") + window]) speaking += Speaking(w);
    EXPECT_GE(speaking, 3) << "window " << window << ": her lips hardly move while the text types";
    for (const auto& w : readings[QString("rest") + window])
      EXPECT_FALSE(Speaking(w)) << "window " << window << ": her lips move after the text has typed";
  }
  // "表情変更,嬉しい" before the first window, "表情変更,通常" before the second.
  for (const auto& w : readings["rest1"])
    EXPECT_EQ(Expressions(w), std::set<int>{2}) << "not Happy in the first window";
  for (const auto& w : readings["rest2"]) EXPECT_TRUE(Expressions(w).empty()) << "not Normal in the second window";
  // Happy's eyes are smiling arcs that do not blink; Normal's blink now and then.
  int closing = 0;
  for (const auto& w : readings["rest2"]) closing += EyesClosing(w);
  EXPECT_GT(closing, 0) << "she never blinked in " << readings["rest2"].size() << " readings of 0.1 s";
  EXPECT_LT(closing, static_cast<int>(readings["rest2"].size()) / 4) << "her eyes stay shut";
}

}  // namespace
