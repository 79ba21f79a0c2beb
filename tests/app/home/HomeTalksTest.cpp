// The home's talks: the talk tables, the three selectors on the shipped tables and on small ones,
// the name check with the shipped banned-word table, the tutorial's picture pages and done test,
// and every shipped talk played to its end along every choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/frame/cSystem.h"
#include "app/home/cNgWord.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cPopup.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cStoryScript.h"
#include "app/story/cStoryScriptCheck.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "support/StoryStage.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Row = cSceneHome::FlavorDatas;

namespace {

// Binary mode keeps carriage returns as they are in the file. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A home on the test host: its machine idles in "TouchStart", the character in "ACTION001", an
// inactive message object, popups under a canvas, the camera control on.
struct Home : ::testing::Test {
  Home() {
    host.Start();
    cSystem::LoadGlobalSetting();  // the save key
    cSystem::PrefMgr = cPreferenceManager::Instance();
    SceneObject::Create("System");  // the scene base then creates no root of its own
    auto canvas = SceneObject::Create("PopupCanvas");
    canvas->AddComponent<engine::RectTransform>();
    auto popupCanvas = canvas->AddComponent<engine::Canvas>();
    object = SceneObject::Create("Home");
    fsm = object->AddComponent<engine::StateMachine>();
    // NAME_INPUT and then TUTORIAL lead from "TouchStart" to "Named", which has no way out, so the
    // state's name tells a test how far the name entry got.
    fsm->LoadGraph(
        "states:\n  TouchStart:\n    transitions: {NAME_INPUT: NameInput}\n"
        "  NameInput:\n    transitions: {TUTORIAL: Named}\n  Named: {}\n",
        "test home");
    home = object->AddComponent<cSceneHome>();
    home->m_GeneralPurposePopup = engine::Resources::Load<engine::Template>("Template/UI/GeneralPurposePopup");
    home->m_PopupTarget = popupCanvas;
    home->m_goMessage = SceneObject::Create("Message", &object->transform());
    home->m_goMessage->AddComponent<cStoryScript>();
    // The message object must start inactive, because TakeTalk reads an active one as the sign
    // that a talk was started.
    home->m_goMessage->SetActive(false);
    // The talk names carry this level: with 1 they begin with "story1_", with 0 "story0_".
    save().ClosenessLv = 1;
    host.Frame(2);
    // After the start-up: the daily login check done, the gauge at rest, the camera control on.
    auto model = SceneObject::Create("Model", &object->transform());
    home->anim = model->AddComponent<engine::Animator>();
    // The character's states without her clips: the selectors only read the state's name.
    home->anim->SetController(engine::AnimatorController::Parse(
        "parameters:\n  Wait1: trigger\n  Wait2: trigger\nlayers:\n  - name: Base\n    defaultState: ACTION001\n"
        "    states:\n      ACTION001:\n        transitions:\n          - {to: ACTION002, conditions: [Wait2]}\n"
        "      ACTION002:\n        transitions:\n          - {to: ACTION001, conditions: [Wait1]}\n",
        "test character"));
    // While this flag is set a touch starts no talk, and while the gauge's target differs from its
    // present value the page talks are held back, so both are settled here after the start-up
    // frames.
    home->m_LoginBonusCheck = false;
    home->m_ClosenessPointTarget = home->m_ClosenessPointNow;
    cSystem::m_CameraControllerFlag = true;
    cSystem::m_PinchCount = 0;
    cSystem::m_WebViewCloseNext = 0;
    host.Frame();
  }
  // These are statics that outlive the fixture. They are reset here, before the members are
  // destroyed, so that the next test does not inherit this one's save or camera flag.
  ~Home() override {
    cSystem::PrefMgr = {};
    cSystem::m_CameraControllerFlag = false;
  }
  // Goes through the manager on each call, so it is valid only between the assignment in the
  // constructor and the reset in the destructor.
  cSaveDataInfo& save() { return *cSystem::PrefMgr->SaveData; }
  // The script the last talk started, and the message object put back for the next one.
  std::string TakeTalk() {
    // An empty answer means that no talk was started since the last call. The file name stays in
    // the script after a talk, so the active flag decides, not the name.
    if (!home->m_goMessage->ActiveSelf()) return "";
    home->m_goMessage->SetActive(false);
    return home->m_goMessage->GetComponent<cStoryScript>()->m_StoryScriptFileName;
  }
  // The stamp is year, month, day, hour, minute and second without separators: "20241224093000" is
  // 24 December 2024, 09:30:00.
  static void SetDate(const char* stamp) { cSystem::SetServerTime(stamp); }

  // Declared first, so the host is destroyed last, after the references below have let go of their
  // objects.
  test::TestHost host;
  Ref<SceneObject> object;
  Ref<engine::StateMachine> fsm;
  Ref<cSceneHome> home;
};

}  // namespace

TEST(TalkTable, FormatOfTheRows) {
  std::string error;
  // The fields are id, lv, action and the three sub flags, in that order. The text mixes both line
  // endings, spaces around numbers, explicit signs, a line that is too short and one that is too
  // long.
  auto rows =
      cSceneHome::ParseFlavorData("1,1,1,1,1\r\n2,1,0,3\r\n 3, 1 ,0,3,1201,110,99\r\n\r\n-4,+5,0,7,1,2\n", &error);
  EXPECT_TRUE(error.empty()) << error;
  ASSERT_EQ(rows.size(), 3u) << "the four-field line is skipped, blank lines add nothing";
  EXPECT_EQ(rows[0].sub_flag3, 0) << "five fields: sub_flag3 is 0";
  EXPECT_EQ(rows[1].id, 3);
  EXPECT_EQ(rows[1].sub_flag3, 110) << "fields after the sixth are ignored";
  EXPECT_EQ(rows[2].id, -4);
  EXPECT_EQ(rows[2].lv, 5);
  // Checks that a null error pointer is accepted and that the line ending does not change the
  // number of rows.
  EXPECT_EQ(cSceneHome::ParseFlavorData("1,1,1,1,1\n", nullptr).size(),
            cSceneHome::ParseFlavorData("1,1,1,1,1\r\n", nullptr).size());

  // The third line is well formed but comes after the bad field, so it must not be loaded. The
  // message counts lines from 1.
  rows = cSceneHome::ParseFlavorData("1,1,1,1,1\n2,1,x,1,1\n3,1,1,1,1\n", &error);
  EXPECT_EQ(rows.size(), 1u) << "a bad field stops the load; the rows before it stay";
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

TEST_F(Home, TablesByLevelAndScriptsForEveryRow) {
  std::map<int, std::size_t> sizes;
  for (int level : {1, 6}) {
    home->LoadFlavorData(level);
    sizes[level] = home->m_FlavorData.size();
  }
  home->LoadFlavorData(0);
  EXPECT_EQ(home->m_FlavorData.size(), sizes[1]) << "level 0 reads the table of level 1";
  // Levels above 6 fall back to the table of level 6, as 0 falls back to that of level 1.
  home->LoadFlavorData(9);
  EXPECT_EQ(home->m_FlavorData.size(), sizes[6]) << "loading again keeps only the second table";

  // Every table has rows of every kind, and every row's talk exists under its level's names.
  std::set<int> ids;
  for (int level = 1; level <= 6; ++level) {
    home->LoadFlavorData(level);
    std::set<std::string> kinds;
    for (const auto& row : home->m_FlavorData) {
      ids.insert(row.id);
      // Rows with action 1 are greetings: sub_flag1 is 1 for a time slot, held in sub_flag2, and 2
      // for a season. Rows with action 0 answer touches, except that sub_flag1 7 and 8 belong to
      // the simulator and derby pages.
      if (row.action == 1 && row.sub_flag1 == 1) kinds.insert("slot" + std::to_string(row.sub_flag2));
      if (row.action == 1 && row.sub_flag1 == 2) kinds.insert("season");
      // A special day stores month times 100 plus day in sub_flag2, such as 1224, with no end
      // date. The bound of 100 keeps out slots and page indexes, which are small numbers.
      if (row.sub_flag3 == 0 && row.sub_flag2 > 100) kinds.insert("day");
      if (row.action == 0 && row.sub_flag1 != 7 && row.sub_flag1 != 8)
        kinds.insert("touch" + std::to_string(row.sub_flag1));
      if (row.action == 0 && row.sub_flag1 == 7)
        kinds.insert("sim" + std::to_string(row.sub_flag2) + (row.sub_flag3 > 0 ? "+" : ""));
      if (row.action == 0 && row.sub_flag1 == 8) kinds.insert("derby" + std::to_string(row.sub_flag2));
      // The table of level 1 also serves level 0, so its talks need a script under both names,
      // "story0_" and "story1_".
      for (int name : level == 1 ? std::vector{0, 1} : std::vector{level})
        EXPECT_TRUE(engine::Resources::Exists("Story/story" + std::to_string(name) + "_" + std::to_string(row.id)))
            << "level " << name << " talk " << row.id;
    }
    // Five time slots, season and special day, four touch categories, four simulator kinds and
    // five derby kinds make 20.
    EXPECT_EQ(kinds.size(), 5u + 2 + 4 + 4 + 5) << "level " << level;
  }
  // The set spans the six levels, so an id that several tables share counts once.
  EXPECT_GE(ids.size(), 60u);
}

TEST(TalkSelection, SlotsAndWindows) {
  // The pairs sit on the edges of the slots: 1 is 5 to 10, 2 is 11 to 15, 3 is 16 to 18, 4 is 19
  // to 23, and 5 runs from midnight to 4.
  const std::pair<int, int> hours[] = {{4, 5},  {5, 1},  {10, 1}, {11, 2}, {15, 2},
                                       {16, 3}, {18, 3}, {19, 4}, {23, 4}, {0, 5}};
  for (auto [hour, slot] : hours) EXPECT_EQ(cSceneHome::TimeSlotOfHour(hour), slot) << hour;
  // Dates are month times 100 plus day, and both ends belong to the window. When start is greater
  // than end the window runs over the new year: for 1201 to 110, 1224 and 105 are inside, while
  // 111 and 1130 are outside. By the same rule 315 to 310 leaves out just 11 to 14 March.
  struct Case {
    int start, end, today;
    bool inside;
  } windows[] = {{1201, 110, 1224, true}, {1201, 110, 105, true}, {1201, 110, 111, false}, {1201, 110, 1130, false},
                 {301, 301, 301, true},   {301, 301, 302, false}, {315, 310, 310, true},   {315, 310, 311, false},
                 {315, 310, 314, false},  {315, 310, 315, true}};
  for (const auto& c : windows)
    EXPECT_EQ(cSceneHome::IsInWindow(c.today, c.start, c.end), c.inside) << c.start << "-" << c.end << " " << c.today;
}

TEST_F(Home, GreetingSpecialDaySeasonAndTimeOfDay) {
  home->LoadFlavorData(1);
  SetDate("20241224093000");
  home->GetHomeMessage();
  EXPECT_EQ(TakeTalk(), "story1_132") << "the special day wins, though its row lies further down";

  // Only the level in the save changes. The table loaded for level 1 stays, and the talks are now
  // named "story0_".
  save().ClosenessLv = 0;
  SetDate("20240615080000");
  std::map<std::string, int> heard;
  // Three equally likely talks give about 100 each in 300 draws, with a standard deviation near 8.
  // The tolerance of 35 is more than four of these, so a fair draw hardly ever fails.
  for (int i = 0; i < 300; ++i) {
    home->GetHomeMessage();
    ++heard[TakeTalk()];
  }
  // Summer: a third of the greetings are the season's, the rest the two morning talks.
  EXPECT_NEAR(heard["story0_122"], 100, 35);
  EXPECT_NEAR(heard["story0_101"], 100, 35);
  EXPECT_NEAR(heard["story0_106"], 100, 35);
  // A call that started no talk would be counted under the empty name, so a size of 3 also shows
  // that each of the 300 calls played something.
  EXPECT_EQ(heard.size(), 3u);

  // The one row left has action 0, a touch talk, which the greeting must not pick.
  home->m_FlavorData = {{5, 1, 0, 3, 0, 0}};
  home->GetHomeMessage();
  EXPECT_EQ(TakeTalk(), "") << "no greeting row: nothing at all";
}

// Each visit makes a new home; the greeting draws from the one generator of the process, which the
// touch talks seed: visits do not repeat one greeting, and a touch's seed fixes the next greeting.
TEST_F(Home, GreetingsOfLaterVisitsGoOnFromTheSharedGenerator) {
  SetDate("20240615080000");  // summer morning: the season's talk or one of two morning talks
  const std::vector<Row> table = {
      {122, 1, 1, 2, 601, 831}, {101, 1, 1, 1, 1, 0}, {106, 1, 1, 1, 1, 0}, {11, 1, 0, 3, 0, 0}, {12, 1, 0, 3, 0, 0}};
  const auto greetingOfANewVisit = [&] {
    auto visit = SceneObject::Create("Visit")->AddComponent<cSceneHome>();
    // The visits share the fixture's message object, so TakeTalk can still read the talk after the
    // visiting home is destroyed.
    visit->m_goMessage = home->m_goMessage;
    visit->m_FlavorData = table;
    visit->GetHomeMessage();
    engine::Object::DestroyNow(Ref<SceneObject>(&visit->sceneObject()));
    return TakeTalk();
  };
  std::set<std::string> heard;
  // With three equally likely talks, twelve independent draws agree about once in 177,000 runs, so
  // a single greeting points to a generator that starts afresh with each home.
  for (int visit = 0; visit < 12; ++visit) heard.insert(greetingOfANewVisit());
  EXPECT_GT(heard.size(), 1u) << "twelve visits, one greeting";

  home->m_FlavorData = table;
  // Category 1 is the sole entry, so the touch must use the rows with sub_flag1 3 and the
  // FlavorChat seed and count.
  home->m_MesseSelectSet = {1};
  std::vector<std::string> afterTouch;
  for (int round = 0; round < 2; ++round) {
    // Seed and count are put back in both rounds, because the touch moves the count. Only then do
    // both rounds leave the generator in the same state.
    save().FlavorChatSeed = 33;
    save().FlavorChatCount = 0;
    home->GetTouchMessage();
    // The touch's own talk is dropped, which leaves the message object inactive for the greeting
    // that follows.
    TakeTalk();
    afterTouch.push_back(greetingOfANewVisit());
  }
  EXPECT_EQ(afterTouch[0], afterTouch[1]) << "the touch's seed fixes what the greeting draws next";
}

TEST_F(Home, TouchRotationPlaysEachRowOncePerCycle) {
  // Row 90 is a greeting and must never turn up among the touch talks. The other three form the
  // rotation.
  home->m_FlavorData = {{11, 1, 0, 3, 0, 0}, {12, 1, 0, 3, 0, 0}, {13, 1, 0, 3, 0, 0}, {90, 1, 1, 1, 1, 0}};
  home->m_MesseSelectSet = {1, 1, 1};
  save().FlavorChatSeed = 42;
  save().FlavorChatCount = 0;
  std::set<std::string> played;
  // The count is saved after each touch and returns to 0 once the third of the three rows has
  // played.
  for (int expectedCount : {1, 2, 0}) {
    home->GetTouchMessage();
    played.insert(TakeTalk());
    EXPECT_EQ(save().FlavorChatCount, expectedCount);
  }
  // Three plays that yield three different names mean that no row was repeated within the cycle.
  EXPECT_EQ(played, (std::set<std::string>{"story1_11", "story1_12", "story1_13"}));

  // The same seed gives the same order.
  std::vector<std::string> first, second;
  for (auto* order : {&first, &second}) {
    save().FlavorChatSeed = 7;
    save().FlavorChatCount = 0;
    for (int i = 0; i < 3; ++i) {
      home->GetTouchMessage();
      order->push_back(TakeTalk());
    }
  }
  EXPECT_EQ(first, second);

  // A count beyond the rows (the table changed) plays the first of the order and restarts.
  save().FlavorChatCount = 9;
  // With three rows, a count of 9 points past the end of the order. It must neither index out of
  // range nor silence the touch.
  home->GetTouchMessage();
  EXPECT_NE(TakeTalk(), "");
  EXPECT_EQ(save().FlavorChatCount, 0);

  // Guards: nothing happens, nothing moves.
  save().FlavorChatCount = 1;
  // Each guard is tripped alone and restored before the next, so none can hide behind another. A
  // touch that got through would move the count from 1 to 2.
  cSystem::m_CameraControllerFlag = false;
  home->GetTouchMessage();
  cSystem::m_CameraControllerFlag = true;
  cSystem::m_PinchCount = 3;
  home->GetTouchMessage();
  cSystem::m_PinchCount = 0;
  home->m_LoginBonusCheck = true;
  home->GetTouchMessage();
  home->m_LoginBonusCheck = false;
  EXPECT_EQ(TakeTalk(), "");
  EXPECT_EQ(save().FlavorChatCount, 1);
}

TEST_F(Home, TouchOutsideEveryWindowEndsWithoutATalk) {
  // 15 June is 615, which lies outside both 1201 to 110 and 301 to 310. The search must give up
  // instead of retrying forever.
  SetDate("20240615120000");
  home->m_FlavorData = {{21, 1, 0, 9, 1201, 110}, {22, 1, 0, 9, 301, 310}};
  // Category 4 uses the rows with sub_flag1 9, whose other two flags are a date window, and keeps
  // its position in FlavorLearningCount.
  home->m_MesseSelectSet = {4};
  home->GetTouchMessage();
  EXPECT_EQ(TakeTalk(), "");
  home->m_FlavorData.push_back({23, 1, 0, 9, 601, 630});
  home->GetTouchMessage();
  EXPECT_EQ(TakeTalk(), "story1_23") << "the retries of one touch reach the row inside its window";

  // A category without rows starts nothing but still saves its moved count.
  home->m_FlavorData.clear();
  // The count of 5 lies beyond a table of no rows, so it goes back to 0 even though no talk is
  // found.
  save().FlavorLearningCount = 5;
  home->GetTouchMessage();
  EXPECT_EQ(TakeTalk(), "");
  EXPECT_EQ(save().FlavorLearningCount, 0);
}

TEST_F(Home, PageTalksFollowTheRunAndTheContestSituation) {
  home->LoadFlavorData(2);
  save().ClosenessLv = 2;
  // The sign of the run gives its direction and its size the length, so -3 stands for three falls.
  // Index 0 reports a rise, which turns the run to 1 rather than adding to -3.
  save().previousDayRatio = -3;
  home->GetRatioMessage(cSystem::eWebViewlType::simulator, 0);
  EXPECT_TRUE(std::set<std::string>({"story2_601", "story2_602"}).contains(TakeTalk()));
  EXPECT_EQ(save().previousDayRatio, 1) << "a rise after falls restarts the run";

  // The run stops growing at 4, so a further rise leaves it there and plays the talk for a long
  // run.
  save().previousDayRatio = 4;
  home->GetRatioMessage(cSystem::eWebViewlType::simulator, 0);
  EXPECT_EQ(TakeTalk(), "story2_603");
  EXPECT_EQ(save().previousDayRatio, 4);

  save().previousDayRatio = -1e300;  // an edited save
  // The stored value is far outside the range of an int, yet it must still select the talk for a
  // long run of falls.
  home->GetRatioMessage(cSystem::eWebViewlType::simulator, 1);
  EXPECT_EQ(TakeTalk(), "story2_606");

  // Indexes 0 to 4 map to talks 701 to 705. The index -1 shares the last talk instead of reaching
  // outside the table.
  const std::pair<int, std::string> derby[] = {{0, "701"}, {1, "702"}, {2, "703"}, {3, "704"}, {4, "705"}, {-1, "705"}};
  for (const auto& [index, id] : derby) {
    home->GetRatioMessage(cSystem::eWebViewlType::derby, index);
    EXPECT_EQ(TakeTalk(), "story2_" + id) << index;
  }

  home->m_ClosenessPointTarget = home->m_ClosenessPointNow + 10;  // the gauge is moving
  home->GetRatioMessage(cSystem::eWebViewlType::derby, 0);
  EXPECT_EQ(TakeTalk(), "");
}

TEST(NameEntry, RefusalsAndCommonNames) {
  const std::string banned = "禁止語句が入力されています。\n禁止語句は入力できません。";
  const std::string tooLong = "文字数をオーバーしています。\n全角10文字以内で入力してください。";
  const std::string empty = "名前が入力されていません。\n全角10文字以内で入力してください。";
  // No value means that the name is accepted. An empty string gets the banned-word text, while a
  // name of blanks, half or full width, gets the text for an empty name. Length counts characters,
  // not bytes, and a space inside counts too: ten pass, eleven do not. Matching respects case and
  // does not skip spaces, but half-width katakana is still caught.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", banned},
      {"   ", empty},
      {"\u3000\u3000", empty},
      {"あいうえおかきくけこ", std::nullopt},
      {"あいうえおかきくけこさ", tooLong},
      {"あいうえお かきくけこ", tooLong},
      {"ミナ.", banned},
      {"ミナ！", std::nullopt},
      {"ばか", banned},
      {"ば か", std::nullopt},
      {"ADMIN", std::nullopt},
      {"admin", banned},
      {"ﾊﾞｶ", banned},
      {"ミナ😀", banned},
      {"한국", banned},
      {"運営スタッフ", banned},
      {"line.me", banned},
      {"Taro", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(cSceneHome::NameRefusal(name), expected) << name;

  // Stops the test if the table has another size. With an empty table the common names below would
  // pass without proving anything.
  ASSERT_EQ(cNgWord::ngWord().size(), 1782u);
  // Runs through the printable ASCII symbols, skipping letters and digits. Each is refused when
  // appended to an accepted name, except the backslash. The cast is needed because isalnum is
  // undefined for negative char values.
  for (char c = '!'; c <= '~'; ++c)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      EXPECT_EQ(cSceneHome::NameRefusal(std::string("ミナ") + c).has_value(), c != '\\') << c;

  const char* names[] = {"佐藤",   "鈴木",   "高橋",   "田中",   "伊藤",     "渡辺",   "山本",   "中村",      "小林",
                         "加藤",   "吉田",   "山田",   "佐々木", "山口",     "松本",   "井上",   "木村",      "斎藤",
                         "清水",   "林",     "翔太",   "陽菜",   "結衣",     "大翔",   "蓮",     "美咲",      "麻衣",
                         "麻美",   "健太",   "直子",   "恵子",   "花子",     "太郎",   "一郎",   "誠",        "愛",
                         "優子",   "由美",   "真由美", "智子",   "はると",   "ゆい",   "あおい", "そうた",    "ひな",
                         "めい",   "さくら", "みなと", "ゆうと", "りこ",     "あさぎ", "かすみ", "ゆうか",    "まりこ",
                         "しんじ", "たかし", "ひろし", "けんじ", "えみ",     "あい",   "カスミ", "アサギ",    "ユウカ",
                         "コウタ", "ケンジ", "ヒロシ", "マリコ", "シンイチ", "タイチ", "リン",   "ミナ",      "レン",
                         "ソラ",   "ハル",   "ユキ",   "ﾐﾅ",     "ｹﾝｼﾞ",     "たろう", "はなこ", "佐藤 花子", "春日",
                         "かすが", "カスガ", "やくも", "ヤクモ", "日下部",   "麻生",   "鬼塚",   "犬飼",      "あさひ"};
  // These names must stay accepted whenever the banned-word table changes.
  for (const char* name : names) EXPECT_EQ(cSceneHome::NameRefusal(name), std::nullopt) << name;
}

// The input label's own symbols stay out of this program: the engine's interface types live in the
// app's library, and a second copy here would split their registries.
TEST_F(Home, RefusedNamePopup) {
  home->SetErrorPop("文字数をオーバーしています。");
  host.Frame();
  EXPECT_EQ(home->CurrentPopupCount(), 1);
  home->NameInputCheck();  // without an input label nothing happens
  EXPECT_EQ(fsm->ActiveStateName(), "TouchStart");
}

TEST_F(Home, TutorialPagesAndDone) {
  // Each case opens a picture set, presses next (true) or back (false) in turn, and names the page
  // it should end on. Set 0 has four pages and set 1 three, and both wrap: back from page 0 leads
  // to 3 or 2.
  struct Case {
    int set;
    std::vector<bool> steps;
    int page;
  } cases[] = {{0, {false}, 3}, {0, {true, true, true, true}, 0}, {1, {true, true, true}, 0}, {1, {false}, 2}};
  for (const auto& c : cases) {
    // Opening a set must return to page 0. The first case leaves page 3 behind, and without the
    // reset the four steps of the second would end on 3 again.
    home->SetTutorialImage(c.set, false);
    for (bool next : c.steps) home->OnClickTutorialImage(next);
    EXPECT_EQ(home->m_TutorialImageCount, c.page) << "set " << c.set;
  }

  using T = Library::Common::qbzDefine::eTutorialType;
  // The tutorial counts as done only when the finish flag and the server's user status are both
  // set. With the status at 0, CheckFirst starts it again despite the flag.
  save().TutorialFlag = T::TutorialFinish;
  save().UserStatus = 0;
  EXPECT_FALSE(cSceneHome::IsTutorialDone()) << "the server never recorded it";
  home->CheckFirst();
  EXPECT_TRUE(home->IsPlayingTutorial());
  save().UserStatus = 1;
  EXPECT_TRUE(cSceneHome::IsTutorialDone());

  // The flag is cleared first, so that the finish checked below can only come from OnTutorialEnd.
  save().TutorialFlag = T::None;
  home->OnTutorialEnd();
  EXPECT_FALSE(home->IsPlayingTutorial());
  EXPECT_TRUE(save().IsTutorialFinished(T::TutorialFinish));
  EXPECT_TRUE(cSystem::m_CameraControllerFlag);
}

// ---- Every shipped talk, along every choice ------------------------------------------------------

namespace {

struct Player : ::testing::Test {
  std::string State() const { return stage.State(); }
  std::vector<Ref<SceneObject>> Choices() const { return stage.Choices(); }

  // Plays the talk taking choice `path[k]` at the k-th choice (the first after the path runs out).
  // Answers the number of choices offered at each step, or nothing when the talk did not end.
  std::optional<std::vector<int>> Play(const std::string& name, const std::vector<int>& path) {
    // The name must be set before the object is activated, since activation is what starts the
    // script.
    story->m_StoryScriptFileName = name;
    message->SetActive(true);
    std::vector<int> offered;
    // The bound ends a talk that loops forever. Running out of steps gives no value, the same as a
    // talk that got stuck.
    for (int step = 0; step < 400; ++step) {
      // Runs frames until the talk has ended or waits for the player: a message to confirm, a
      // choice, or the name entry on the main machine.
      const bool waiting = host.RunUntil([&] {
        return !message->ActiveSelf() || State() == "Message" || State() == "Choice" ||
               (mainFsm->IsRunning() && mainFsm->ActiveStateName() == "NameInput");
      });
      if (!waiting) {
        ADD_FAILURE() << name << " stuck in " << State() << " at row " << story->m_ScriptCount << " main "
                      << mainFsm->ActiveStateName();
        return std::nullopt;
      }
      // The script switches its message object off at the end, so this is the one successful way
      // out, and the object is ready for the next talk.
      if (!message->ActiveSelf()) return offered;
      if (mainFsm->ActiveStateName() == "NameInput") {
        // Stands in for a name that was typed and accepted, so the talk can go on without an input
        // field.
        mainFsm->SendEvent("TUTORIAL");
      } else if (State() == "Message") {
        story->OnMessageCheck();
      } else {
        // One more frame is run before the buttons are collected and pressed.
        host.Frame();
        auto buttons = Choices();
        if (buttons.empty()) return std::nullopt;
        const std::size_t k = offered.size();
        offered.push_back(static_cast<int>(buttons.size()));
        const int pick = k < path.size() ? path[k] : 0;
        // A pick beyond the buttons on offer throws here and fails the test instead of reading
        // past the vector.
        buttons.at(static_cast<std::size_t>(pick))->GetComponent<engine::Button>()->Press();
      }
    }
    return std::nullopt;
  }

  // The order of the members matters: the stage is built from the host, and the references below
  // are copied from the stage.
  test::TestHost host;
  // Here TUTORIAL leads back to "TouchStart", because one machine serves all the talks and must be
  // able to enter the name input again.
  test::StoryStage stage{host,
                         "states:\n  TouchStart:\n    transitions: {NAME_INPUT: NameInput}\n"
                         "  NameInput:\n    transitions: {TUTORIAL: TouchStart}\n"};
  Ref<SceneObject> message = stage.message;
  Ref<cStoryScript> story = stage.story;
  Ref<engine::StateMachine> mainFsm = stage.mainFsm;
};

}  // namespace

TEST_F(Player, EveryShippedTalkEndsAlongEveryChoice) {
  const std::filesystem::path source = std::filesystem::path(ZEFRA_SOURCE_DIR) / "assets/Story";
  cStoryScriptCheck::Context context;
  context.resourceExists = [](std::string_view path) { return engine::Resources::Exists(path); };
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(source / "Talk")) {
    const std::string id = entry.path().stem().string();
    // Problems are added as non-fatal failures, so one run reports those of all the talks.
    for (const auto& problem : cStoryScriptCheck::Check(id, ReadFile(entry.path()), context)) ADD_FAILURE() << problem;
    // Every talk of the tables exists as a generated script; one level's name plays it.
    for (int level = 0; level <= 6; ++level)
      if (engine::Resources::Exists("Story/story" + std::to_string(level) + "_" + id)) {
        // The lowest level that has the script is enough. A talk without a generated script adds
        // no name, which the count below can reveal.
        names.push_back("story" + std::to_string(level) + "_" + id);
        break;
      }
  }
  names.push_back("tutorial");
  EXPECT_GE(names.size(), 61u);
  int withChoices = 0;
  for (const auto& name : names) {
    // Depth first over the choices: each path is a prefix of picks, extended until the talk ends.
    std::vector<std::vector<int>> pending{{}};
    int endings = 0;
    // The list starts with one empty path, which takes the first button at each choice.
    while (!pending.empty()) {
      const auto path = pending.back();
      pending.pop_back();
      const auto offered = Play(name, path);
      // Stops the whole test, because the loop below reads the offered counts.
      ASSERT_TRUE(offered) << name << " did not end";
      ++endings;
      // Branches only at choices after the given path, so no sequence of picks is played twice. If
      // the empty path was offered 2 and then 3 buttons, it adds {1}, {0,1} and {0,2}. The zeros
      // from resize are the first buttons that Play took on its own.
      for (std::size_t k = path.size(); k < offered->size(); ++k) {
        auto next = path;
        next.resize(k, 0);
        for (int pick = 1; pick < (*offered)[k]; ++pick) {
          next.push_back(pick);
          pending.push_back(next);
          next.pop_back();
        }
      }
    }
    // More than one ending means that the talk offered at least one choice with two or more
    // buttons.
    if (endings > 1) ++withChoices;
  }
  EXPECT_GE(withChoices, 8);
}
