// The home character's talk selection: the greeting after the daily login check, the touch talks
// in their saved rotation, and the reactions when the simulation or contest page closes. Each picks
// one row of the talk table (m_FlavorData) and plays its script.
#include <algorithm>
#include <climits>

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/home/HomeShared.h"
#include "app/home/cSceneHome.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "base/NumberFormat.h"
#include "engine/anim/Animator.h"
#include "engine/core/Asset.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/InputField.h"

namespace {

using Category = cSaveDataInfo::eFlavorCategory;

// Month and day as one number: 5 March becomes 305 and 25 December 1225. The date columns of the
// talk table are compared with this form.
int Today(const base::DateTime& date) { return date.Month() * 100 + date.Day(); }

// The row column sub_flag1 of a touch category.
int TouchKind(int category) {
  switch (static_cast<Category>(category)) {
    case Category::Chat:
      return 3;
    case Category::Self:
      return 5;
    case Category::Question:
      return 6;
    case Category::Learning:
      return 9;
    default:
      return -1;
  }
}

// The saved seed and count of a touch category; null for a value outside the four.
std::pair<std::int32_t*, std::int32_t*> TouchSave(cSaveDataInfo& save, int category) {
  switch (static_cast<Category>(category)) {
    case Category::Chat:
      return {&save.FlavorChatSeed, &save.FlavorChatCount};
    case Category::Self:
      return {&save.FlavorSelfSeed, &save.FlavorSelfCount};
    case Category::Question:
      return {&save.FlavorQuestionSeed, &save.FlavorQuestionCount};
    case Category::Learning:
      return {&save.FlavorLearningSeed, &save.FlavorLearningCount};
    default:
      return {nullptr, nullptr};
  }
}

using home::StoreSave;

}  // namespace

// The strings are the names scene data can refer to, so they have to stay the same even if a C++
// method is renamed. The lambdas fill in or adapt parameters that the plain method signature would
// not accept.
void cSceneHome::DescribeTalks(engine::TypeBuilder<cSceneHome>& type) {
  type.Field("m_InputName", &cSceneHome::m_InputName)
      .Operation("GetHomeMessage", &cSceneHome::GetHomeMessage)
      .Operation("GetTouchMessage", &cSceneHome::GetTouchMessage)
      // For scene data: the page type in x, the index in y.
      .Operation("GetRatioMessage",
                 [](cSceneHome& self, engine::Vector2 page) {
                   self.GetRatioMessage(static_cast<cSystem::eWebViewlType>(static_cast<int>(page.x)),
                                        static_cast<int>(page.y));
                 })
      .Operation("OnEndAnimation", &cSceneHome::OnEndAnimation)
      .Operation("ChangeAnimatorState", [](cSceneHome& self, std::string name) { self.ChangeAnimatorState(name, 0); })
      .Operation("ResetTrigger", &cSceneHome::ResetTrigger)
      .Operation("CheckFirstUI", &cSceneHome::CheckFirstUI)
      .Operation("CheckFirst", &cSceneHome::CheckFirst)
      .Operation("OnTutorialStart", &cSceneHome::OnTutorialStart)
      .Operation("SetTutorialMessage", &cSceneHome::SetTutorialMessage)
      .Operation("OnClickTutorialImage", &cSceneHome::OnClickTutorialImage)
      .Operation("TutoCheck", &cSceneHome::TutoCheck)
      .Operation("OnTutorialEnd", &cSceneHome::OnTutorialEnd)
      .Operation("SetNextTutorial", &cSceneHome::SetNextTutorial)
      .Operation("NextTutoChange", &cSceneHome::NextTutoChange)
      .Operation("TransitionTutorial", [](cSceneHome& self) { self.TransitionTutorial(); })
      .Operation("OnCheckTutorial", &cSceneHome::OnCheckTutorial)
      .Operation("OnCheckChallengeTutorial", &cSceneHome::OnCheckChallengeTutorial)
      .Operation("TutorialSkip", &cSceneHome::TutorialSkip)
      .Operation("NameInputCheck", &cSceneHome::NameInputCheck)
      .Operation("SetErrorPop", [](cSceneHome& self, std::string text) { self.SetErrorPop(text); });
}

// ---- Talk table ---------------------------------------------------------------------------------

std::vector<cSceneHome::FlavorDatas> cSceneHome::ParseFlavorData(std::string_view source, std::string* error) {
  // Carriage returns are dropped first, so both Windows and Unix line ends work. Parsing stops at
  // the first bad number: the rows read before it are returned, and error, if given, names the
  // line.
  std::string text;
  for (char c : source)
    if (c != '\r') text.push_back(c);
  std::vector<FlavorDatas> rows;
  std::size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view row(text.data() + start, end - start);
    start = end + 1;
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
      const std::size_t comma = row.find(',', from);
      fields.push_back(row.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    // Blank and short lines are skipped without an error but still count in the line number. A row
    // with five fields gets 0 as its sixth value, and fields after the sixth are ignored.
    if (fields.size() < 5) continue;
    std::int32_t values[6] = {0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 6 && i < fields.size(); ++i) {
      const auto value = base::ParseInteger<std::int32_t>(fields[i]);
      if (!value) {
        if (error)
          *error = "line " + std::to_string(line) + ": \"" + std::string(fields[i]) + "\" is not a whole number";
        return rows;
      }
      values[i] = *value;
    }
    // Filled by position, so the column order of the table and the field order of FlavorDatas must
    // stay the same.
    rows.push_back({values[0], values[1], values[2], values[3], values[4], values[5]});
  }
  return rows;
}

// The old table is emptied first, so a missing file leaves no talks instead of those of another
// level. The level is brought into 1 to m_LvMax before the path is built.
void cSceneHome::LoadFlavorData(int index) {
  m_FlavorData.clear();
  const int level = std::clamp(index, 1, cSystem::m_LvMax);
  const std::string path = "Story/m/FlavorData" + std::to_string(level);
  auto asset = engine::Resources::Exists(path) ? engine::Resources::Load<engine::TextAsset>(path) : nullptr;
  if (!asset) {
    Debug::LogError("home: the talk table \"" + path + "\" does not exist", this);
    return;
  }
  std::string error;
  // After a parse error the rows before the bad line remain in use.
  m_FlavorData = ParseFlavorData(asset->Text(), &error);
  if (!error.empty()) Debug::LogError(path + " " + error, this);
}

// ---- Pure parts ---------------------------------------------------------------------------------

int cSceneHome::TimeSlotOfHour(int hour) {
  // Both ends of each range belong to it: 10 is slot 1, 11 is slot 2. The hours 0 to 4 fall
  // through to slot 5.
  if (hour >= 5 && hour <= 10) return 1;
  if (hour >= 11 && hour <= 15) return 2;
  if (hour >= 16 && hour <= 18) return 3;
  if (hour >= 19 && hour <= 23) return 4;
  return 5;
}

bool cSceneHome::IsInWindow(int today, int start, int end) {
  // MMDD compares month first and then day, which is plain integer order.
  if (end >= start) return today >= start && today <= end;
  // The window runs over the new year. With start 1225 and end 105, 1231 passes the first test and
  // 103 the second, while 601 fails both. The end days themselves are included.
  return today >= start || today <= end;
}

// Swaps every position with a random one. The result depends only on the state of engine::Random
// and the incoming order, which lets the touch and page talks rebuild an order from its seed. A
// different number of draws here would change the order that a saved seed stands for.
void cSceneHome::ShuffleRows(std::vector<FlavorDatas>& rows) {
  const int n = static_cast<int>(rows.size());
  for (int i = 0; i < n; ++i)
    std::swap(rows[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(engine::Random::Range(0, n))]);
}

// ---- Starting a talk ----------------------------------------------------------------------------

std::string cSceneHome::TalkScriptName(int level, int id) {
  // Level 3 and row id 12 give "story3_12".
  return "story" + std::to_string(level) + "_" + std::to_string(id);
}

int cSceneHome::SavedClosenessLevel() {
  const auto* save = home::Save();
  return save ? save->ClosenessLv : 0;
}

// The script name is set before the message object is activated, so it is already in place when
// the object starts up.
void cSceneHome::PlayScript(const std::string& name) {
  Debug::Log("[INFO] home: talk " + name, this);
  if (m_goMessage)
    if (auto story = m_goMessage->GetComponent<cStoryScript>()) story->m_StoryScriptFileName = name;
  cExtensions::SafeSetActivate(m_goMessage, true);
  SetButtonEnable(false);
  // The scene's machine leaves its idle state while she talks ("TALK"), so that a touch starts no
  // second talk over this one and nothing enables the buttons before the talk's end ("TALK_END").
  m_TalkRunning = true;
  if (m_MainFsm) m_MainFsm->SendEvent("TALK");
}

// A talk is over once the message object is inactive; a missing object counts as over too.
// Clearing m_TalkRunning first means that one talk sends one "TALK_END", however often this is
// called.
void cSceneHome::WatchTalkEnd() {
  if (!m_TalkRunning || (m_goMessage && m_goMessage->ActiveSelf())) return;
  m_TalkRunning = false;
  if (m_MainFsm) m_MainFsm->SendEvent("TALK_END");
}

void cSceneHome::StartTalk(const FlavorDatas& row) { PlayScript(TalkScriptName(SavedClosenessLevel(), row.id)); }

// ---- Greeting -----------------------------------------------------------------------------------

void cSceneHome::GetHomeMessage() {
  // Three sources are tried in turn: a row for exactly this day, a seasonal row, then a row for
  // the time of day. The first that yields a row ends the search, and if none does she stays
  // silent.
  const base::DateTime now = cSystem::GetServerDate();
  const int today = Today(now);

  // A single-day row has its date in sub_flag2 and 0 in sub_flag3. The first in table order wins,
  // whatever its action value.
  for (const auto& row : m_FlavorData)
    if (row.sub_flag2 == today && row.sub_flag3 == 0) {
      StartTalk(row);
      return;
    }

  std::vector<FlavorDatas> seasonal;
  for (const auto& row : m_FlavorData)
    if (row.action == 1 && row.sub_flag1 == 2 && row.sub_flag2 > 0 && row.sub_flag3 > 0) seasonal.push_back(row);
  // The draw is 0, 1 or 2, so seasonal rows get a one in three chance. It is made before the
  // window is checked; if no row is in season today, the time of day decides after all.
  if (!seasonal.empty() && engine::Random::Range(0, 3) == 1) {
    std::erase_if(seasonal,
                  [today](const FlavorDatas& row) { return !IsInWindow(today, row.sub_flag2, row.sub_flag3); });
    if (!seasonal.empty()) {
      // GetRandom is called with the last valid index, as its upper bound may be returned.
      // Random::Range above leaves its upper bound out.
      StartTalk(seasonal[static_cast<std::size_t>(cSystem::GetRandom(0, static_cast<int>(seasonal.size()) - 1))]);
      return;
    }
  }

  const int slot = TimeSlotOfHour(now.Hour());
  std::vector<FlavorDatas> rows;
  for (const auto& row : m_FlavorData)
    if (row.action == 1 && row.sub_flag1 == 1 && row.sub_flag2 == slot) rows.push_back(row);
  if (rows.empty()) return;
  ShuffleRows(rows);
  StartTalk(rows.front());
}

// ---- Touch talk ---------------------------------------------------------------------------------

void cSceneHome::GetTouchMessage() {
  if (!cSystem::PrefMgr) return;
  if (engine::Time::TimeSinceStart() - m_PopupUpAt < kTouchAfterPopup) return;
  // Only a row outside its date window leads to another attempt, and all the conditions are then
  // tested again. The limit ends the search when a category has nothing in season.
  for (int attempt = 0; attempt < kTouchRetryLimit; ++attempt) {
    if (cSystem::m_PinchCount > 0) return;
    if (!IsHomeIdle()) return;  // gauge, heart text, heart effect, machine in "TouchStart"
    if (m_LoginBonusCheck) return;
    if (!anim || anim->GetCurrentAnimatorStateInfo(0).name != "ACTION001") return;
    if (cSystem::m_WebViewCloseNext != 0) return;
    if (!cSystem::m_CameraControllerFlag) return;

    // The category order is redrawn only at the start of a round. A retry at position 0 can
    // therefore land in another category, while a retry later in the round stays in the same one.
    if (m_MesseSelect == 0) {
      // A fresh random key for each entry, then sorted by key.
      std::vector<std::pair<int, int>> keyed;
      for (int category : m_MesseSelectSet) keyed.emplace_back(cSystem::GetRandom(0, INT_MAX - 1), category);
      std::sort(keyed.begin(), keyed.end());
      m_MesseSelectRand.clear();
      for (auto& [key, category] : keyed) m_MesseSelectRand.push_back(category);
    }
    if (m_MesseSelectRand.empty()) return;
    // The modulo keeps the index inside the list even if the list is shorter than the stored
    // position.
    const int category = m_MesseSelectRand[static_cast<std::size_t>(m_MesseSelect) % m_MesseSelectRand.size()];
    const int kind = TouchKind(category);

    std::vector<FlavorDatas> rows;
    for (const auto& row : m_FlavorData)
      if (row.action == 0 && row.sub_flag1 == kind) rows.push_back(row);
    const int n = static_cast<int>(rows.size());

    auto& save = *cSystem::PrefMgr->SaveData;
    auto [seedField, countField] = TouchSave(save, category);
    if (!seedField) return;
    // These copies are the values used for this talk; the fields already move on to the next. With
    // five rows, count 3 becomes 4, and count 4 starts a new order with a fresh seed and count 0,
    // so each order is read through once.
    const int seed = *seedField, count = *countField;
    if (count + 1 < n) {
      *countField = count + 1;
    } else {
      *seedField = cSystem::GetRandom(0, 100);
      *countField = 0;
    }
    Debug::Log("flavor_datas.Length=" + std::to_string(n));
    // The seed and count were reset above, so they are stored even though no talk starts.
    if (n == 0) {
      StoreSave();
      return;
    }

    // Restarting from the saved seed rebuilds the same order on each touch, so only the count
    // moves. Counts 0, 1 and 2 read the first three rows of one order, without repeats. This must
    // come after the GetRandom call above and directly before the shuffle.
    engine::Random::InitState(static_cast<std::uint32_t>(seed));
    ShuffleRows(rows);
    // A saved count can exceed the rows of the current table, for example after a change of level;
    // the first row is then taken.
    const FlavorDatas& row = rows[static_cast<std::size_t>(count < n ? count : 0)];

    // Both dates above 0 mark a row with a window; other rows can be played on any day.
    if (row.sub_flag2 > 0 && row.sub_flag3 > 0) {
      const int today = Today(cSystem::GetServerDate());
      if (!IsInWindow(today, row.sub_flag2, row.sub_flag3)) {
        Debug::Log("kikangai");
        // The count has already moved past this row, so the next attempt in the same category
        // reads the following one.
        continue;
      }
      const bool wraps = row.sub_flag3 < row.sub_flag2;
      Debug::Log(!wraps ? "kikanok1" : today >= row.sub_flag2 ? "kikanok2" : "kikanok3");
    }

    StartTalk(row);
    // The category moves on only after a talk has started. Returning to 0 at the end makes the
    // next touch draw a new order.
    if (++m_MesseSelect >= static_cast<int>(m_MesseSelectRand.size())) m_MesseSelect = 0;
    StoreSave();
    return;
  }
  // Every row tried lay outside its window: no talk this time (the moved counts stay saved).
  StoreSave();
}

// ---- Page talk ----------------------------------------------------------------------------------

void cSceneHome::GetRatioMessage(cSystem::eWebViewlType type, int index) {
  // A page talk needs the idle home and the waiting animation, like a touch talk, but makes a
  // single attempt: if the home is busy, the reaction is dropped.
  if (!IsHomeIdle() || m_LoginBonusCheck) return;
  if (!anim || anim->GetCurrentAnimatorStateInfo(0).name != "ACTION001") return;

  int kind = 0, flag2 = 0;
  bool continued = false;
  int* seed = nullptr;
  int* position = nullptr;
  if (type == cSystem::eWebViewlType::simulator) {
    if (!cSystem::PrefMgr) return;
    auto& save = *cSystem::PrefMgr->SaveData;
    // Converting a double outside the int range is undefined in C++, so the saved count is limited
    // first.
    const double clampedRun = std::clamp(save.previousDayRatio, double(INT_MIN), double(INT_MAX));
    const int run = static_cast<int>(clampedRun);
    const bool rose = index == 0;
    // Index 0 means a rise, anything else a fall. If the saved streak is 0 or points the other
    // way, it restarts: a rise at -3 stores 1 and counts as a first day. A rise at 3 is a
    // continued run, while one at 1 is not.
    if (rose ? run <= 0 : run >= 0) {
      save.previousDayRatio = rose ? 1 : -1;
      StoreSave();
    } else {
      continued = rose ? run >= 2 : run <= -2;
    }
    kind = 7;
    flag2 = rose ? 1 : 2;
    // The page rotations keep their seed and position in members of the scene, not in the save
    // data, so nothing is stored after they move.
    seed = &m_SimSeed;
    position = &m_Simcount;
  } else if (type == cSystem::eWebViewlType::derby) {
    kind = 8;
    // Indexes 0 to 3 select their own rows; any other value, such as 4 or -1, uses the rows marked
    // 5.
    flag2 = index >= 0 && index <= 3 ? index : 5;
    seed = &m_DerbySeed;
    position = &m_Derbycount;
  } else {
    return;
  }

  std::vector<FlavorDatas> rows;
  for (const auto& row : m_FlavorData) {
    if (row.action != 0 || row.sub_flag1 != kind || row.sub_flag2 != flag2) continue;
    // Only simulation rows are divided by sub_flag3: above 0 for a continued run, exactly 0 for a
    // first day. Contest rows ignore the column.
    if (kind == 7 && (continued ? row.sub_flag3 <= 0 : row.sub_flag3 != 0)) continue;
    rows.push_back(row);
  }
  const int n = static_cast<int>(rows.size());
  // The old values choose this talk while the members move on. With three rows, positions 0, 1 and
  // 2 share one order; at 2 a new seed is drawn for the next talk.
  const int s = *seed, p = *position;
  if (p + 1 >= n) {
    *seed = cSystem::GetRandom(0, 100);
    *position = 0;
  } else {
    *position = p + 1;
  }
  Debug::Log("flavor_datas.Length=" + std::to_string(n));
  if (n == 0) return;
  engine::Random::InitState(static_cast<std::uint32_t>(s));
  ShuffleRows(rows);
  // The position may come from a different selection with more rows, since one pair serves every
  // result of a page. Beyond the end, the first row is used.
  StartTalk(rows[static_cast<std::size_t>(p < n ? p : 0)]);
}

// ---- Character ----------------------------------------------------------------------------------

void cSceneHome::OnEndAnimation() {
  // Touch and page talks start only in "ACTION001", so returning to it makes them possible again
  // after an animation.
  ChangeAnimatorState("ACTION001", 0);
  if (anim) anim->SetTrigger(m_AnimStateWaitPre);
}
