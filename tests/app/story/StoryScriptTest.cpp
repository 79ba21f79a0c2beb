// The scenario player on its shipped message object and state machine, on the virtual clock:
// script text, flow and routes, choices, typing speeds, the back log, staging, bad scripts, and a
// check of every shipped script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cCharaFade.h"
#include "app/story/cStoryScript.h"
#include "app/story/cStoryScriptCheck.h"
#include "app/ui/cAutoBind.h"
#include "base/Hmac.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Package.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/StoryStage.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

using engine::Ref;
using engine::SceneObject;

namespace {

// One folder of test scripts for the whole process.
const std::string& ScriptFolder() {
  // The static initialiser runs once, at the first call, so every fixture shares the folder. The
  // process id in the name keeps test processes that run side by side out of each other's scripts.
  // The Story subfolder has to exist before Play opens a file in it, since an ofstream creates no
  // directories.
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("zefra-story-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "Story");
    return path.string();
  }();
  return folder;
}

// Each test writes a script, lets the talk run on the host's clock and looks at the result through
// the window text, the state name and the back log. Members are built in the order of their
// declaration: the host first, then the stage that takes it, then the handles copied out of the
// stage. Reordering them would read from members not yet built.
struct Story : ::testing::Test {
  // The level table is static, so it is assigned anew for each test and not left to what ran
  // before. The closeness cases below count on these values.
  Story() : host(ScriptFolder()) { cSystem::m_LvUpPoint.assign({1000, 1000, 2000, 3000, 4000, 5000, 6000, 7000}); }

  // Writes the script and starts the talk.
  void Play(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before SetActive starts the talk that reads it. Binary mode keeps the line ends as the test
    // wrote them.
    std::ofstream(ScriptFolder() + "/Story/" + name + ".txt", std::ios::binary) << text;
    story->m_StoryScriptFileName = name;
    message->SetActive(true);
  }
  // Frames until the talk waits in a phase that needs the reader (or has ended).
  void Settle() {
    // The wait phase is not among the stops, so a 待機 row is passed through here. A talk that has
    // ended counts as settled, which lets Tap be used on the last text too.
    host.RunUntil([&] { return !message->ActiveSelf() || State() == "Message" || State() == "Choice"; });
    host.Frame();  // the typing step's first frame
  }
  std::string State() const { return stage.State(); }
  // Looks the component up on each call and dereferences it unchecked, so the stage's message
  // object must hold a Text at Window/Text.
  engine::Text& Window() const {
    return *message->transform().Find("Window/Text")->sceneObject().GetComponent<engine::Text>();
  }
  std::vector<Ref<SceneObject>> Choices() const { return stage.Choices(); }
  static std::string TextOf(const Ref<SceneObject>& object, std::string_view child) {
    return object->transform().Find(child)->sceneObject().GetComponent<engine::Text>()->text;
  }
  // Calls the handler directly and goes round the window's button; the test of the window tap
  // presses the button itself.
  void Tap() {
    story->OnMessageCheck();
    Settle();
  }

  test::TestHost host;
  // Adds two states to the main state machine for the name entry: NAME_INPUT leads into NameInput
  // and DONE leads back.
  test::StoryStage stage{host,
                         "states:\n  TouchStart:\n    transitions: {NAME_INPUT: NameInput}\n"
                         "  NameInput:\n    transitions: {DONE: TouchStart}\n"};
  Ref<SceneObject> message = stage.message;
  Ref<cStoryScript> story = stage.story;
  Ref<engine::StateMachine> fsm = stage.fsm;
  Ref<engine::StateMachine> mainFsm = stage.mainFsm;
};

const char* const kHeader = "変数設定,score,2\n設定完了\n";

}  // namespace

TEST(StoryText, RowsFieldsAndComments) {
  // The cases pin that a trailing comma yields a last empty field, that CRLF leaves no carriage
  // return in a field, and that a last row without a line end still counts. A comment must start
  // in the first column: " //x" stays a row, while an empty line gives none.
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"a,,b,\n", {{"a", "", "b", ""}}},
      {"a\r\n// note\r\nb\r\n", {{"a"}, {"b"}}},
      {"a\n// note\nb", {{"a"}, {"b"}}},
      {"/\n//\n //x\n\n", {{"/"}, {" //x"}}},
  };
  for (const auto& c : cases) {
    auto parsed = cStoryScript::ParseScript(c.text);
    // Stops the test on a wrong row count, because the loop below reads both lists by the same
    // index.
    ASSERT_EQ(parsed.rows.size(), c.rows.size()) << c.text;
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(parsed.rows.at(static_cast<int>(i)), c.rows[i]) << c.text;
  }
  EXPECT_EQ(cStoryScript::ParseScript("a\n// c\nb\n").lines.at(1), 3) << "file lines count comments";
  // The name replaces @@1 and its own underscore becomes a line break like the one in the text.
  // The full-width comma turns into a plain one, which a script cannot write directly because a
  // plain comma splits the row into fields.
  EXPECT_EQ(cStoryScript::PrepareText("@@1さん_こんにちは，元気", "ア_イ"), "ア\nイさん\nこんにちは,元気");
  EXPECT_FALSE(cStoryScript::HasSpokenText("……\n…"));
  EXPECT_FALSE(cStoryScript::HasSpokenText("// 話さない"));
  EXPECT_TRUE(cStoryScript::HasSpokenText("a // more"));
  // With the blanks gone "… / /x" reads "…//x"; cutting the comment leaves only the ellipsis,
  // which is not speech. Cutting first would find no "//" and take the x for spoken text.
  EXPECT_FALSE(cStoryScript::HasSpokenText("… / /x")) << "blanks go before the comment is cut";
  // A surrogate pair is never cut in half.
  EXPECT_EQ(cStoryScript::Utf16Prefix("a😀b", 2), "a");
  // The emoji takes two UTF-16 units, so "a😀b" is four units long. A limit of 2 would fall inside
  // the pair and gives only "a"; a limit of 3 just covers it.
  EXPECT_EQ(cStoryScript::Utf16Prefix("a😀b", 3), "a😀");
}

TEST_F(Story, VariablesConditionsAndRoutes) {
  // The start value 2 comes from the header. Once score is 3, the valid comparison jumps over
  // "skipped". Of the two labels named twice the later one wins, so "first label" never shows, and
  // a jump to a missing route simply falls through to the next row.
  Play("flow", std::string(kHeader) +
                   "score,-5\n"   // 0, not below
                   "score,abc\n"  // stays 0
                   "score,3\n"    // 3
                   "if,score,==,3,three\n"
                   "テキスト,skipped\n"
                   "※ルートthree\n"
                   "if,score,=,3,nowhere\n"  // not an operator: no jump
                   "ルートジャンプ,twice\n"
                   "※ルートtwice\n"
                   "テキスト,first label\n"
                   "※ルートtwice\n"
                   "テキスト,after the later label\n"
                   "ルートジャンプ,missing\n"
                   "テキスト,after a missing route\n"
                   "終了\n");
  Settle();
  // The talk stops at its first shown text, so all the rows before it have run within this one
  // Settle.
  EXPECT_EQ(story->m_ScriptVariable["score"], 3);
  EXPECT_EQ(Window().text, "after the later label");
  Tap();
  EXPECT_EQ(Window().text, "after a missing route");
  Tap();
  EXPECT_FALSE(message->ActiveSelf()) << "終了 ends the talk\n" << fsm->DebugText();
  EXPECT_EQ(host.ErrorsSoFar(), 0);

  // Variables outlive the talk: a second declaration keeps the raised value.
  Play("flow2", std::string(kHeader) + "if,score,>=,score,yes\nテキスト,no\n※ルートyes\nテキスト,kept\n終了\n");
  // The header's start value of 2 must not overwrite the 3 from the first talk. The condition has
  // to hold as well, or the window would stop at "no".
  Settle();
  EXPECT_EQ(story->m_ScriptVariable["score"], 3);
  EXPECT_EQ(Window().text, "kept");
}

TEST_F(Story, ChoicesBecomeButtonsThatJumpAndEnterTheLog) {
  // Route no opens straight into a second block, so the test goes from one set of buttons to the
  // next without a text between them. The label 終了 is also the keyword that ends a talk, which
  // makes it the sharpest test of how rows inside a block are read.
  Play("choice", std::string(kHeader) +
                     "選択肢設定\n"
                     "はい,yes\n"
                     "終了,no\n"
                     "選択肢設定終了\n"
                     "※ルートyes\nテキスト,chose yes\n終了\n"
                     "※ルートno\n"
                     "選択肢設定\nもう一度,again\n選択肢設定終了\n"
                     "※ルートagain\nテキスト,chose again\n終了\n");
  Settle();
  ASSERT_EQ(State(), "Choice");
  auto buttons = Choices();
  // Guards the indexing below: with fewer buttons the test stops here and does not read past the
  // end of the vector.
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(TextOf(buttons[0], "Text"), "はい");
  EXPECT_EQ(TextOf(buttons[1], "Text"), "終了") << "inside a block every row is a choice";
  EXPECT_EQ(TextOf(buttons[1], "Num"), "2");
  buttons[1]->GetComponent<engine::Button>()->Press();
  Settle();
  ASSERT_EQ(State(), "Choice");
  host.Frame();  // the last block's buttons are gone at the end of the frame
  buttons = Choices();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(TextOf(buttons[0], "Num"), "1") << "numbers restart with each block";
  buttons[0]->GetComponent<engine::Button>()->Press();
  Settle();
  EXPECT_EQ(Window().text, "chose again");
  // Index -1 returns the whole log as one string with a blank line between entries. Of each block
  // only the pressed label is recorded, indented under the 選択肢 heading, so はい does not appear.
  EXPECT_EQ(story->GetDrawLogMsg(-1), "選択肢\n　終了\n\n選択肢\n　もう一度\n\nchose again");
}

TEST_F(Story, TypingFollowsTheSpeedAndATapCompletesFirst) {
  // The speed is set before Play, and at this setting the count grows by 6 each frame. The count
  // is in tenths of a character, so 60 stands for six characters shown.
  cSystem::PrefMgr->SaveData->MessageSpeed = 3;
  Play("typing", std::string(kHeader) + "テキスト,0123456789\nテキスト,next\n終了\n");
  host.RunUntil([&] { return State() == "Message"; });
  // 6 tenths a frame: nothing after the first step, all ten after the 17th, complete at the 19th.
  const int first = story->m_MessageCountUp;
  ASSERT_EQ(first % 6, 0);
  // 17 steps of 6 make 102 tenths, enough for all ten characters. The typing still counts as
  // running at this point, and the two frames that follow bring it to the 19th step, where it is
  // complete.
  host.RunUntil([&] { return story->m_MessageCountUp >= 102; });
  EXPECT_EQ(Window().text, "0123456789");
  EXPECT_TRUE(story->m_Action) << "complete only one step after the last character";
  host.Frame(2);
  EXPECT_FALSE(story->m_Action);

  Tap();
  ASSERT_EQ(Window().text.substr(0, 0), "");
  host.Frame();
  EXPECT_NE(Window().text, "next") << "still typing";
  // The tap falls within the typing, so it only fills in the rest of the text; the state stays
  // Message until another tap comes.
  story->OnMessageCheck();
  host.Frame();
  EXPECT_EQ(Window().text, "next") << "a tap while typing completes the text";
  EXPECT_EQ(State(), "Message") << "and does not move on";

  // A tap in the frame before the last character shows: its own step would reach the length, yet
  // the reader has not seen the whole text, so it completes it.
  message->SetActive(false);
  Play("last", std::string(kHeader) + "テキスト,0123456789\nテキスト,after\n終了\n");
  // At 96 tenths nine characters show, and one more step makes 102, past the length of 100. The
  // tap is sent exactly in between, where judging by the count after the step would wrongly move
  // on to "after".
  host.RunUntil([&] { return State() == "Message" && story->m_MessageCountUp >= 96; });
  ASSERT_EQ(Window().text, "012345678");
  story->OnMessageCheck();
  host.Frame();
  EXPECT_EQ(Window().text, "0123456789");
  EXPECT_EQ(State(), "Message");

  // The talk was left in its message phase, so the object is switched off first; Play starts a
  // talk by switching it on, which would do nothing on an active object.
  message->SetActive(false);
  cSystem::PrefMgr->SaveData->MessageSpeed = 5;
  Play("typing5", std::string(kHeader) + "テキスト,all at once😀\n終了\n");
  host.RunUntil([&] { return State() == "Message"; });
  // One frame is enough at speed 5. The emoji at the end checks that the full length reaches past
  // both halves of its surrogate pair.
  host.Frame();
  EXPECT_EQ(Window().text, "all at once😀");
}

// The window's tap reads on in the message phase; while the talk waits or offers its choices the
// tap changes nothing (no back-log step, no next row, no event for another phase).
TEST_F(Story, AWindowTapActsInTheMessagePhaseOnly) {
  Play("taps",
       std::string(kHeader) +
           "テキスト,A\n待機,1\nテキスト,B\n選択肢設定\nはい,yes\n選択肢設定終了\n※ルートyes\nテキスト,C\n終了\n");
  // Takes the real button, so the test covers the wiring from a press to the talk and not just the
  // handler that Tap calls.
  auto& window = *message->transform().Find("Window")->sceneObject().GetComponent<engine::Button>();
  auto tap = [&] {
    window.Press();
    host.Frame();
  };
  Settle();
  ASSERT_EQ(Window().text, "A");
  tap();
  ASSERT_EQ(State(), "Wait") << "read on to the wait";
  // Remembers the log position before the taps, so that a tap which stepped through the log during
  // the wait would show up as a difference.
  const int now = story->m_LogMsgCountNow;
  // One frame follows each tap, and the three together are shorter than the wait, so State must
  // still be Wait afterwards.
  for (int i = 0; i < 3; ++i) tap();
  EXPECT_EQ(State(), "Wait");
  EXPECT_EQ(story->m_LogMsgCountNow, now) << "a tap while waiting is nobody's";
  Settle();
  ASSERT_EQ(Window().text, "B");
  tap();
  Settle();
  ASSERT_EQ(State(), "Choice");
  // The row counter shows whether a tap on the window has read on behind the open choices.
  const int row = story->m_ScriptCount;
  tap();
  EXPECT_EQ(State(), "Choice");
  EXPECT_EQ(story->m_ScriptCount, row);
  // The one step since the wait is text B. Offering the choices has not moved the log position,
  // and neither has the tap.
  EXPECT_EQ(story->m_LogMsgCountNow, now + 1);
  Choices().at(0)->GetComponent<engine::Button>()->Press();
  Settle();
  EXPECT_EQ(Window().text, "C");
  tap();
  // Waits for the end itself, as Settle could also stop at a text or a choice.
  host.RunUntil([&] { return !message->ActiveSelf(); });
  EXPECT_FALSE(message->ActiveSelf()) << "the last tap reads on to the end";
  EXPECT_EQ(story->GetDrawLogMsg(-1), "A\n\nB\n\n選択肢\n　はい\n\nC");
}

TEST_F(Story, BackLogStepsBackAndForward) {
  Play("log", std::string(kHeader) + "テキスト,A\nテキスト,B\nテキスト,C\nテキスト,D\n終了\n");
  Settle();
  Tap();
  Tap();
  ASSERT_EQ(Window().text, "C");
  // Two steps back from C, the newest entry, lead over B to A. The talk itself stays where it is,
  // so no script row runs.
  story->SetDrawLogBackMsg();
  story->SetDrawLogBackMsg();
  EXPECT_EQ(Window().text, "A");
  EXPECT_EQ(Window().color.g, 200.0f / 255.0f) << "older entries show in the back-log colour";
  // While an older entry shows, a tap walks forward through the log and runs no script row. The
  // second tap reaches C, which shows in the normal colour again, and only the third runs the row
  // for D.
  Tap();
  EXPECT_EQ(Window().text, "B");
  Tap();
  EXPECT_EQ(Window().text, "C");
  EXPECT_EQ(Window().color.g, 1.0f);
  Tap();
  EXPECT_EQ(Window().text, "D") << "past the newest entry the next row runs";
  // Walking back and forth adds nothing: each text stands in the log once, in the order it was
  // first read.
  EXPECT_EQ(story->GetDrawLogMsg(-1), "A\n\nB\n\nC\n\nD");
  // An index past the four entries gives an empty string and no error.
  EXPECT_EQ(story->GetDrawLogMsg(9), "");
}

TEST_F(Story, StagingOnThePhysicsClock) {
  // Both move rows start one after the other without waiting, and so does the text row behind
  // them. The talk therefore already waits for the reader while the character is still on its way.
  Play("stage", std::string("キャラ設定,p,poco,ポコ,0,0,非表示\n背景設定,bg,park,0,0,表示\n設定完了\n") +
                    "表示,p\n"
                    "色変更,p,300,0,0,255\n"
                    "移動,p,100,0,2\n"
                    "移動,p,100,0,2\n"
                    "テキスト,moving\n"
                    "終了\n");
  Settle();
  // A reference into the talk's own map, used again after the second talk has started. That works
  // because characters stay declared from one talk to the next, which is also why stage2 can use p
  // without declaring it.
  auto& data = story->m_CharaData.at("p");
  auto image = data.go->transform().Find("poco")->sceneObject().GetComponent<engine::Image>();
  // 300 is 256 + 44, so the red channel comes out as 44.
  EXPECT_NEAR(image->color.r, 44 / 255.0f, 1e-6) << "300 keeps its low eight bits";
  EXPECT_TRUE(data.go->ActiveSelf());
  EXPECT_TRUE(story->m_BGData.at("bg").go->ActiveSelf());
  const double start = host.clock().now;
  host.RunUntil([&] { return story->m_CharaData.at("p").state == 0; }, 200);
  // The moves run side by side: 2 seconds in all, not 4, while their distances of 100 each sum to
  // 200.
  EXPECT_NEAR(host.clock().now - start, 2.0, 0.1);
  EXPECT_NEAR(data.go->transform().LocalPosition().x, 200, 1e-3) << "two moves add up";

  message->SetActive(false);
  Play("stage2", "設定完了\n表示,p\nキャラフェードアウト,p,0\n移動,p,-50,0,0\nテキスト,x\n終了\n");
  Settle();
  host.Frame(2);
  EXPECT_EQ(image->color.r, 1.0f) << "表示 drops the tint";
  // The character stands at 200 after the first talk, and the move of -50 with no duration takes
  // it to 150.
  EXPECT_NEAR(data.go->transform().LocalPosition().x, 150, 1e-3) << "a zero move lands at the next step";
  // Only the picture below the holder is switched off. The position is still read from the holder,
  // data.go.
  EXPECT_FALSE(image->sceneObject().ActiveSelf()) << "the fade-out hides the picture";
}

TEST_F(Story, BadScriptsEndTheTalkWithTheirLine) {
  struct Case {
    std::string name, text, where;
  } cases[] = {
      {"missing_none", "", "missing_none"},
      {"noend", "変数設定,x,1\nテキスト,a\n", "noend"},
      {"usedup", "設定完了\nテキスト削除\n", "usedup line 2"},
      {"short", "設定完了\n// comment\n移動,p,1\n終了\n", "short line 3"},
  };
  int errors = 0;
  for (const auto& c : cases) {
    if (c.name == "missing_none") {
      // Play would create the file, and this case needs a name for which there is none, so it sets
      // the name and starts the talk by itself.
      story->m_StoryScriptFileName = c.name;
      message->SetActive(true);
    } else {
      Play(c.name, c.text);
    }
    host.ExpectErrors(1);
    ++errors;
    host.RunUntil([&] { return !message->ActiveSelf(); });
    // The host gathers errors over the whole test, so the size is compared with the running count
    // and the newest line is the last one. A wrong count stops here, before back() could be called
    // on an empty list.
    ASSERT_EQ(host.ErrorLines().size(), static_cast<std::size_t>(errors));
    EXPECT_NE(host.ErrorLines().back().find(c.where), std::string::npos) << host.ErrorLines().back();
  }
}

TEST_F(Story, ShortDeclarationsAreNamedAndPassedOverAndATextWithoutTextToo) {
  std::string warnings;
  // The listener writes to a local string, so it has to be removed before the test returns. Only
  // EXPECT checks stand in between; a failing ASSERT would leave the function early and keep a
  // listener with a dangling reference.
  const int listener = engine::Log::AddListener([&](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Warning) warnings += std::string(line) + "\n";
  });
  Play("short_rows",
       "キャラ設定,p,poco,ポコ,0,0\n背景設定,b,park,0,0\n設定完了\nテキスト\nテキスト,\n"
       "テキスト,あ\n終了\n");
  Settle();
  EXPECT_EQ(State(), "Message");
  // Neither a テキスト row without a field nor one with an empty field stops the talk, so the first
  // text to wait for the reader is the third.
  EXPECT_EQ(Window().text, "あ");
  EXPECT_FALSE(story->m_CharaData.contains("p")) << "a character row of six fields declares nothing";
  EXPECT_FALSE(story->m_BGData.contains("b"));
  Tap();
  EXPECT_FALSE(message->ActiveSelf()) << "the talk played on to its end";
  // The message after << is evaluated only if the check fails, that is when the list has a first
  // element, so front() is never called on an empty one.
  EXPECT_TRUE(host.ErrorLines().empty()) << host.ErrorLines().front();
  engine::Log::RemoveListener(listener);
  // Each short declaration is named, with its line, for the script's writer.
  EXPECT_NE(warnings.find("story short_rows line 1: \"キャラ設定\" needs 7 fields"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("story short_rows line 2: \"背景設定\" needs 6 fields"), std::string::npos) << warnings;
}

TEST_F(Story, EndlessLoopsAndTheNameEntryKeepTheWindowAlive) {
  // The jump leads back to its own label and no row in between waits. The talk has to give the
  // frame back between rounds, otherwise the ten frames below would not come to an end or the
  // state machine would report an error.
  Play("loop", "設定完了\n※ルートa\nルートジャンプ,a\n");
  host.Frame(10);
  EXPECT_TRUE(message->ActiveSelf());
  EXPECT_EQ(host.ErrorsSoFar(), 0) << "no runaway graph";
  // This talk never ends by itself, so it must be switched off before the next one can start.
  message->SetActive(false);

  Play("name", "設定完了\n名前入力\nテキスト,@@1さん\n終了\n");
  host.RunUntil([&] { return mainFsm->ActiveStateName() == "NameInput"; });
  // The talk has to sit still while the main state machine is in NameInput: no error from idle
  // frames and no text yet. DONE then leads the main machine back and lets the talk read on.
  host.Frame(10);
  EXPECT_EQ(host.ErrorsSoFar(), 0);
  EXPECT_NE(State(), "Message");
  mainFsm->SendEvent("DONE");
  Settle();
  EXPECT_EQ(Window().text, "ミナさん");
}

TEST_F(Story, SkipEndsWithTheTalk) {
  cSystem::PrefMgr->SaveData->MessageSpeed = 1;
  Play("skip", std::string(kHeader) + "テキスト,one\nテキスト,two\n待機,100\nテキスト,three\n終了\n");
  host.RunUntil([&] { return State() == "Message"; });
  story->OnClickSkip();
  // The bound is far too small for the 待機 of 100 to be waited out, so this also proves that
  // skipping cuts waits short.
  host.RunUntil([&] { return !message->ActiveSelf(); }, 20);
  // Skipped texts still enter the log, so the reader can look them up afterwards.
  EXPECT_EQ(story->GetDrawLogMsg(-1), "one\n\ntwo\n\nthree");
  Play("after", std::string(kHeader) + "テキスト,read me\n終了\n");
  host.RunUntil([&] { return State() == "Message"; }, 20);
  EXPECT_FALSE(story->m_SkipOn) << "the next talk is read, not skipped";
}

TEST_F(Story, ClosenessRisesAtMostOneLevelAPoint) {
  // Level 1 with 700 + 600 points goes to level 2 and keeps the 300 above 1000. A gain of 2500
  // from level 0 still lifts the level by one only, with 500 left. Level 6 is the top: 5100 points
  // at level 5 reach it with the remainder dropped, and a further gain leaves the points at 0.
  struct Case {
    int level, points, gain, levelAfter, pointsAfter;
  } cases[] = {{1, 700, 600, 2, 300}, {0, 0, 2500, 1, 500}, {5, 4900, 200, 6, 0}, {6, 0, 500, 6, 0}};
  int talk = 0;
  for (const auto& c : cases) {
    auto& save = *cSystem::PrefMgr->SaveData;
    // Level and points are set again for each case, so no case builds on the result of the one
    // before.
    save.ClosenessLv = c.level;
    save.ClosenessPoint = c.points;
    Play("closeness" + std::to_string(talk++), "設定完了\n親密度アップ," + std::to_string(c.gain) + "\n終了\n");
    host.RunUntil([&] { return !message->ActiveSelf(); });
    EXPECT_EQ(save.ClosenessLv, c.levelAfter) << c.level << " " << c.points << " +" << c.gain;
    EXPECT_EQ(save.ClosenessPoint, c.pointsAfter) << c.level << " " << c.points << " +" << c.gain;
  }
}

TEST_F(Story, TheSampleTalkPlaysToItsEnd) {
  // Starts from a fixed level and from zero points, so that the 100 points checked at the end can
  // only come from the talk.
  cSystem::PrefMgr->SaveData->ClosenessLv = 1;
  cSystem::PrefMgr->SaveData->ClosenessPoint = 0;
  story->m_StoryScriptFileName = "story1_1";
  message->SetActive(true);
  // The step limit makes a talk that hangs fail at the check below instead of looping without end.
  // A text can take two steps, since a tap during typing only completes it and the next one reads
  // on.
  for (int step = 0; step < 40 && message->ActiveSelf(); ++step) {
    host.RunUntil([&] { return !message->ActiveSelf() || State() == "Message" || State() == "Choice"; }, 600);
    if (State() == "Choice") {
      host.Frame();
      // Takes the first choice each time, which fixes the route and so the variable and the log
      // text checked below.
      Choices().at(0)->GetComponent<engine::Button>()->Press();
    } else if (State() == "Message") {
      host.Frame();
      story->OnMessageCheck();
    }
  }
  EXPECT_FALSE(message->ActiveSelf());
  EXPECT_EQ(story->m_ScriptVariable["understand"], 1);
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ClosenessPoint, 100);
  EXPECT_NE(story->GetDrawLogMsg(-1).find("ミナさん。\n今日は"), std::string::npos);
  EXPECT_NE(story->GetDrawLogMsg(-1).find("さすがです"), std::string::npos) << "the route of the first choice";
  EXPECT_FALSE(story->m_CharaData.at("poco").go->transform().Find("poco")->sceneObject().ActiveSelf());
}

// A declared character comes out of its content package through the model binder: the catalogue
// gives the version, the package is fetched from the resource server and its template copied under
// the holder.
// The resource server outlives the host, whose connections close first, so that it stops at once.
struct ResourceServer {
  // The authority comes before the server because the server's certificate is issued from it
  // during construction.
  test::TestAuthority authority;
  test::TestTlsServer server{authority.Issue({"127.0.0.1"})};
};
// Bases are built from left to right and destroyed in reverse, so the server must stay the first
// one to outlive the host in Story.
struct StoryFromPackages : ResourceServer, Story {};

TEST_F(StoryFromPackages, CharactersComeThroughTheModelBinderFromTheirPackage) {
  namespace fs = std::filesystem;
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  auto poco = engine::Package::Write(
      {{"Story/Chara/poco/poco.yaml", read(fs::path(ZEFRA_SOURCE_DIR) / "assets/Story/Chara/poco/poco.yaml")},
       {"Story/Chara/poco/poco_picture.png",
        read(fs::path(ZEFRA_GENERATED_ASSETS) / "Story/Chara/poco/poco_picture.png")}});
  const std::string dependencies = "packageDependencies:\n  story/chara/poco: []\n";
  auto manifest = engine::Package::Write({{"ContentPackageManifest.yaml", {dependencies.begin(), dependencies.end()}}});
  ASSERT_TRUE(poco && manifest);
  // The handler is stored in the server, which lives longer than this function's locals. Shared
  // ownership keeps the counter alive for it, and the atomic allows requests to be answered on
  // another thread.
  auto fetched = std::make_shared<std::atomic<int>>(0);
  server.Route("/res/Android/Android",
               [body = std::string(manifest->begin(), manifest->end())](const test::TestRequest&) {
                 return test::TestReply{200, "application/octet-stream", body};
               });
  server.Route("/res/Android/story/chara/poco",
               [fetched, body = std::string(poco->begin(), poco->end())](const test::TestRequest&) {
                 ++*fetched;
                 return test::TestReply{200, "application/octet-stream", body};
               });
  ASSERT_TRUE(server.Start());
  // The test authority's certificate goes into a file that the device settings name as an extra
  // root, so that the client accepts the server's certificate.
  authority.WritePem(host.dataDirectory() + "/ca.pem");
  host.runtime().platform().device.extraCaFile = host.dataDirectory() + "/ca.pem";
  cSystem::m_UrlResource = server.Url("/res/");
  cThreadManager::Instance();
  cConnectionManager::Instance();
  cSystem::ContentPackageMgr = cContentPackageManager::Instance();
  cSystem::DatabaseMgr = cDatabaseManager::Instance();
  // Hash, checksum and size are taken from the same bytes that the route serves, so the catalogue
  // entry matches what is downloaded.
  cSystem::DatabaseMgr->SetContentPackageInfo(std::make_shared<cContentPackageManifestInfo>(
      cContentPackageManifestInfo::DataList{std::make_shared<cContentPackageDataInfo>(
          engine::Hash128::Of(*poco), base::Crc32(*poco), "story/chara/poco", static_cast<std::int64_t>(poco->size()))},
      1, std::vector<std::string>{}, cContentPackageManifestInfo::SceneList{}));
  // With this template hook cleared, the character has to come through the model binder, which the
  // checks below look for on its holder.
  cStoryScript::s_LoadTemplate = nullptr;

  Play("packaged", "キャラ設定,poco,poco,ポコ,-200,0,表示\n設定完了\nテキスト,hello\n終了\n");
  // The transfer runs in real time on its own thread; frames of no game time go on meanwhile.
  host.RunUntilInRealTime([&] { return State() == "Message"; });
  ASSERT_EQ(State(), "Message") << fsm->DebugText();
  const auto& chara = story->m_CharaData.at("poco");
  auto binder = chara.go->GetComponent<cModelAutoBind>();
  ASSERT_TRUE(binder && binder->m_ModelIns);
  EXPECT_EQ(binder->ContentPackageName(), "story/chara/poco");
  auto* instance = chara.go->transform().Find("poco");
  ASSERT_TRUE(instance);
  // The object found below the holder is the binder's own instance, not a second copy.
  EXPECT_EQ(&instance->sceneObject(), binder->m_ModelIns.get());
  auto image = instance->sceneObject().GetComponent<engine::Image>();
  EXPECT_TRUE(image && image->sprite) << "the picture came out of the same package";
  EXPECT_TRUE(chara.go->ActiveSelf());
  EXPECT_EQ(fetched->load(), 1);

  // Holds on to the object while the map entry is cleared. The frame after Destroy lets the model
  // go before its package is released, and the static pointers are reset last so that they don't
  // reach into later tests.
  const auto holder = chara.go;
  story->m_CharaData.clear();
  engine::Object::Destroy(holder);
  host.Frame();
  cSystem::ContentPackageMgr->Release("story/chara/poco", true);
  cSystem::ContentPackageMgr = {};
  cSystem::DatabaseMgr = {};
  cSystem::m_UrlResource.clear();
}

TEST(StoryScripts, EveryShippedScriptChecksOut) {
  test::TestHost host;
  host.Start();
  cStoryScriptCheck::Context context;
  context.resourceExists = [](std::string_view path) { return engine::Resources::Exists(path); };
  {
    // Reads the catalogue as plain text, not as YAML: the marker is 8 characters long and the rest
    // of the line is taken as the package name. An unreadable file would leave the set empty,
    // which the check for story/chara/poco catches.
    std::ifstream catalogue(std::string(ZEFRA_SOURCE_DIR) + "/tools/pack/catalogue.yaml");
    std::string line;
    while (std::getline(catalogue, line))
      if (auto at = line.find("- name: "); at != std::string::npos) context.packages.insert(line.substr(at + 8));
  }
  ASSERT_TRUE(context.packages.contains("story/chara/poco"));
  // The model's controller is optional here. Without it both animator sets stay empty and the
  // checks run with the rest of the context.
  if (engine::Resources::Exists("Model/Nuvia_Animator"))
    if (auto controller = engine::Resources::Load<engine::AnimatorController>("Model/Nuvia_Animator")) {
      for (const auto& parameter : controller->parameters)
        if (parameter.type == engine::AnimatorParameterType::Trigger) context.animatorTriggers.insert(parameter.name);
      for (const auto& layer : controller->layers)
        for (const auto& state : layer.states) context.animatorStates.insert(state.name);
    }
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ZEFRA_SOURCE_DIR) + "/assets/Story")) {
    if (entry.path().extension() != ".txt") continue;
    ++scripts;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // Each problem becomes a failure of its own and the loop goes on, so one run lists the faults
    // of all the scripts.
    for (const auto& problem : cStoryScriptCheck::Check(entry.path().stem().string(), text, context))
      ADD_FAILURE() << problem;
  }
  // Without this, an empty folder would pass with nothing checked.
  EXPECT_GT(scripts, 0);

  // The check itself finds what the player would stumble over.
  const auto problems = cStoryScriptCheck::Check(
      "bad", "変数設定,x,0\n設定完了\nif,x,=,1,nowhere\n謎\n表示,ghost\nBGM再生,bgm9\n選択肢設定\nA\n", context);
  const std::string all = [&] {
    std::string s;
    for (auto& p : problems) s += p + "\n";
    return s;
  }();
  // One row can cause several problems: the "if" row has both an unknown comparison and a route
  // that doesn't exist. The block at the end brings three: a choice with too few fields, no
  // closing row and no 終了.
  for (const char* expected : {"unknown comparison", "no route \"nowhere\"", "unknown keyword \"謎\"",
                               "undeclared character or background \"ghost\"", "only bgm1 and bgm2", "a choice needs",
                               "not closed", "no \"終了\""})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}
