// The scenario player: loading, the per-frame step, the row loop and its command table, the flow
// rows (routes, variables, conditions, choices, name entry, waits, the end) and skip mode.
// Header rows: cStoryScript_Header.cpp; staging: cStoryScript_Stage.cpp; texts and the back log:
// cStoryScript_Message.cpp; sounds: cStoryScript_Sound.cpp; the home: home/cStoryScript_Home.cpp.
#include "app/story/cStoryScript.h"

#include <charconv>
#include <cmath>

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cAudioManager.h"
#include "base/Utf.h"
#include "engine/core/Asset.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using Library::Common::qbzDefine;

namespace {

// Finds the part at any position, not only at the start.
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// A decimal 32-bit integer; 0 for anything else (blanks, fractions, overflow).
std::int32_t cStoryScript::ToInt(std::string_view text) {
  // The whole text has to be consumed, so "12a" gives 0 and not 12. from_chars accepts neither
  // leading blanks nor a plus sign, so "+5" gives 0 too, while "-5" is read as -5.
  std::int32_t value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

// A decimal number; 0 for anything else.
float cStoryScript::ToFloat(std::string_view text) {
  float value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "inf" and "nan" read as numbers but are none: a wait of them never ends, a position of them
  // breaks the layout.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
  return value;
}

// ---- Script text --------------------------------------------------------------------------------

cStoryScript::ParsedScript cStoryScript::ParseScript(std::string_view text) {
  ParsedScript out;
  std::string clean;
  clean.reserve(text.size());
  // Carriage returns go first, so that files with Windows line ends leave none in the last field
  // of a row.
  for (char c : text)
    if (c != '\r') clean.push_back(c);
  std::int32_t row = 0;
  int line = 0;
  std::size_t start = 0;
  while (start <= clean.size()) {
    std::size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string_view piece(clean.data() + start, end - start);
    ++line;
    // Only a line that begins with the slashes is a comment; slashes further along stay part of
    // their field. The line counter has already moved on, so skipped lines still count.
    if (!piece.empty() && !piece.starts_with("//")) {
      ScriptRow fields;
      std::size_t from = 0;
      while (true) {
        std::size_t comma = piece.find(',', from);
        // Text without a further comma is the last field, even when it is empty: "Y," gives "Y"
        // and "". A kept row therefore has at least one field, and the row loop relies on that
        // when it reads row[0].
        if (comma == std::string_view::npos) {
          fields.emplace_back(piece.substr(from));
          break;
        }
        fields.emplace_back(piece.substr(from, comma - from));
        from = comma + 1;
      }
      out.rows.emplace(row, std::move(fields));
      out.lines.emplace(row, line);
      ++row;
    }
    if (end == clean.size()) break;
    start = end + 1;
  }
  return out;
}

std::string cStoryScript::PrepareText(std::string text, const std::string& userName) {
  auto replaceAll = [](std::string& s, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // part is not replaced again and the loop ends.
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
      s.replace(pos, from.size(), to);
  };
  replaceAll(text, "@@1", userName);
  replaceAll(text, "_", "\n");
  // Fields are split at the ASCII comma, so a script writes the full-width one inside a text and
  // it is turned into a plain comma only here, after the split.
  replaceAll(text, "，", ",");
  return text;
}

std::optional<cStoryScript::eCharaFacialType> cStoryScript::FacialOfLabel(std::string_view label) {
  // The labels belong to the message enum, and the result is cast by number, so both enums must
  // give the same number to the same expression.
  for (const auto& [type, text] : Library::Common::EnumLabels<eCharaFacialMessageType>::table)
    if (label == text) return static_cast<eCharaFacialType>(static_cast<std::int32_t>(type));
  return std::nullopt;
}

bool cStoryScript::HasSpokenText(const std::string& text) {
  // In this order: white space out (line feeds included), then "//" and all after it, then "…".
  std::u32string squeezed;
  for (char32_t c : base::Utf8ToCodePoints(text)) {
    const bool blank = c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x3000 ||
                       c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                       c == 0x205F || c == 0x85 || c == 0x1680;
    if (!blank) squeezed.push_back(c);
  }
  // Since blanks are already gone, "/ /" counts as a comment mark as well. A text such as "…
  // …//memo" shrinks to two ellipses and has nothing to speak; an empty text gives false too.
  if (auto comment = squeezed.find(U"//"); comment != std::u32string::npos) squeezed.resize(comment);
  for (char32_t c : squeezed)
    if (c != U'…') return true;
  return false;
}

// Counts UTF-16 units, the same measure Utf16Prefix cuts by: a character outside the basic plane,
// such as an emoji, counts as 2.
int cStoryScript::Utf16Length(const std::string& text) { return static_cast<int>(base::Utf8ToUtf16(text).size()); }

// For "a", an emoji and "b" the wide text has 4 units. Asking for 2 would cut inside the emoji, so
// the result is "a"; asking for 3 gives "a" and the emoji. More units than the text has return all
// of it, and zero or fewer return nothing.
std::string cStoryScript::Utf16Prefix(const std::string& text, int units) {
  std::u16string wide = base::Utf8ToUtf16(text);
  if (units <= 0) return {};
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(units), wide.size());
  // Never show half of a surrogate pair: a cut after a high surrogate keeps the pair out.
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  return base::Utf16ToUtf8(std::u16string_view(wide).substr(0, n));
}

// ---- Life cycle ---------------------------------------------------------------------------------

void cStoryScript::OnFirstFrame() {
  cActor::OnFirstFrame();
  // The variable is looked up and preset only while it is not yet known, so a value set later is
  // not overwritten by another first frame.
  if (m_MainFsm && !m_AllocateValue) {
    m_AllocateValue = GetFsmVariable("AllocationSwitcher", engine::FsmVariableKind::Int);
    if (m_AllocateValue) SetValueFSM("AllocationSwitcher", static_cast<int>(eAllocationType::Home));
  }
  ClearBackLog();
  // The pool is emptied once in the component's life, before the first talk stores its table.
  if (!m_FirstFrameDone && cSystem::ObjPoolMgr) cSystem::ObjPoolMgr->ReleaseAll();
  m_FirstFrameDone = true;
}

void cStoryScript::ClearBackLog() {
  m_LogMsg.clear();
  m_LogMsgCount = 0;
  m_LogMsgCountNow = 0;
}

void cStoryScript::OnStoryLoad() {
  // A load that comes before the first frame empties the pool itself, so that the first frame
  // cannot drop the table this load stores.
  if (!m_FirstFrameDone) {
    if (cSystem::ObjPoolMgr) cSystem::ObjPoolMgr->ReleaseAll();
    m_FirstFrameDone = true;
  }
  Home_ResetTriggers();
  m_TalkFailed = false;
  m_RowPending = false;

  // The load: the whole table at once.
  Home_SetCangeFace(1);  // cChangeFace::eFaceType::Normal
  Home_ChangeAnimator("Wait1");
  Home_ResetTriggers();
  const std::string path = "Story/" + m_StoryScriptFileName;
  std::shared_ptr<engine::TextAsset> asset;
  // The existence test comes before the load, so a wrong file name ends in the logged error below
  // with an empty asset.
  if (!m_StoryScriptFileName.empty() && engine::Resources::Exists(path))
    asset = engine::Resources::Load<engine::TextAsset>(path);
  if (!asset) {
    Debug::LogError("story " + m_StoryScriptFileName + ": the script \"" + path + "\" does not exist", this);
    // The set-up finds no table and ends the talk.
    if (cSystem::ObjPoolMgr)
      cSystem::ObjPoolMgr->Release(std::string(cObjectPoolManager::NONE_CONTENT_PACKAGE), m_StoryScriptFileName);
  } else {
    ParsedScript parsed = ParseScript(asset->Text());
    m_ScriptLines = parsed.lines;
    // The table is stored under the script's file name, the same key the failure branch releases,
    // so a missing script cannot run on the rows of an earlier load.
    auto data = std::make_shared<cObjectPoolManager::ObjectArray>();
    data->push_back(std::make_shared<ScriptTable>(std::move(parsed.rows)));
    if (cSystem::ObjPoolMgr)
      cSystem::ObjPoolMgr->SetObjectPool(data, m_StoryScriptFileName, nullptr, nullptr, nullptr, nullptr, {}, true);
  }
  // Sent only after the pool has been brought up to date, because the set-up that follows looks
  // for the table there.
  TransitionFSM("TRANSITION");

  // One step routine serves all talks; a second load while it runs must not start another, or each
  // step would run twice a frame.
  if (!m_StepRunning) {
    m_StepRunning = true;
    StartRoutine(StepRoutine());
  }
}

engine::Routine cStoryScript::StepRoutine() {
  // The loop below never returns, so the flag is lowered by this destructor when the routine's
  // frame is destroyed. Without it, a later load would believe the routine still ran and would
  // start none.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{m_StepRunning};
  while (true) {
    // The request is cleared before the transition, because the row it leads to may ask for a
    // later row again, and that new request must survive.
    if (m_RowPending) {
      m_RowPending = false;
      TransitionFSM("SWITCH_2");
    }
    if (m_Action) {
      auto action = m_Action;  // the step may replace m_Action while it runs
      if (action()) {
        // Clear only the step that finished, not one it put in its place.
        if (m_Action && m_Action.target_type() == action.target_type()) m_Action = nullptr;
      }
    }
    co_await engine::NextFrame{};
  }
}

// The sender is recognised by its address, and the queue is read only for the package and server
// managers. Every subject, known or not, still goes to the base class at the end.
bool cStoryScript::Notify(engine::Ref<cBehaviourEx> subject) {
  const bool fromPackages = subject && cSystem::ContentPackageMgr &&
                            subject.get() == static_cast<cBehaviourEx*>(cSystem::ContentPackageMgr.get());
  const bool fromServer =
      subject && cSystem::ServerMgr && subject.get() == static_cast<cBehaviourEx*>(cSystem::ServerMgr.get());
  if (fromPackages || fromServer) {
    auto& queue = subject->SubjectData();
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue[i];
      if (fromPackages && message.Command == qbzDefine::eSendType::GetContentPackage) {
        const auto* object = message.Get<engine::Ref<engine::SceneObject>>(0);
        if (!object || !*object) continue;
        auto source = (*object)->GetComponent<engine::AudioSource>();
        if (!source || !cSystem::AudioMgr) continue;
        // The object's name decides: one beginning with "bgm" is registered and played at once,
        // after the mixer snapshot and listener are set, while any other sound is only registered
        // for later use.
        if ((*object)->name.starts_with("bgm")) {
          cSystem::AudioMgr->ChangeSnapshot(cAudioManager::eSnapshot::Main, 0);
          cSystem::AudioMgr->ActiveListener(true);
          cSystem::AudioMgr->RegisterDirect(source);
          cSystem::AudioMgr->PlayBGM((*object)->name, 0, 0);
        } else {
          cSystem::AudioMgr->RegisterDirect(source);
        }
      } else if (fromServer && message.Command == qbzDefine::eSendType::ConnectFinished) {
        // Argument 0 is the kind of connection, 1 its data and 2 the success flag. A kind or flag
        // that cannot be read keeps its former value, whereas missing data empties the stored
        // data.
        if (const auto* kind = message.Get<cServerConnectManager::eConnectType>(0)) m_ConnectInfo.Type = *kind;
        m_ConnectInfo.Data = message.ArgumentCount() > 1 ? message[1] : std::any();
        if (const auto* connected = message.Get<bool>(2)) m_ConnectInfo.IsConnect = *connected;
      }
    }
  }
  return cBehaviourEx::Notify(subject);
}

bool cStoryScript::CheckFsmName(const std::string& name) const {
  return m_MainFsm && m_MainFsm->IsRunning() && m_MainFsm->ActiveStateName() == name;
}

// ---- Row loop -----------------------------------------------------------------------------------

void cStoryScript::NextRow() {
  // Limits how many rows one frame may run. The count restarts when the frame number changes, and
  // the call that reaches kRowsPerFrame is put off through m_RowPending. A script whose route
  // jumps form a loop is thus spread over frames and does not hold up one of them.
  const long long frame = engine::Time::FrameCount();
  if (frame != m_RowFrame) {
    m_RowFrame = frame;
    m_RowsThisFrame = 0;
  }
  if (++m_RowsThisFrame >= kRowsPerFrame) {
    NextRowLater();
    return;
  }
  TransitionFSM("SWITCH_2");
}

// Only raises a flag, so several requests before the next pass of StepRoutine still lead to a
// single row.
void cStoryScript::NextRowLater() { m_RowPending = true; }

// Returns true for a row that must not run. The report also marks the talk as failed, and the
// callers in the row loop end it at once, so a command may index its fields up to minFields - 1
// without checking.
bool cStoryScript::RowTooShort(const ScriptRow& row, std::size_t minFields, std::int32_t rowNumber) {
  if (row.size() >= minFields) return false;
  ReportScriptError(
      "\"" + row[0] + "\" needs " + std::to_string(minFields) + " fields, the row has " + std::to_string(row.size()),
      rowNumber);
  return true;
}

// Logs the file's line when the row is known and leaves it out otherwise. It does not stop
// anything itself: m_TalkFailed makes the next OnMainGame end the talk, and the flag stays up
// until the next load.
void cStoryScript::ReportScriptError(const std::string& what, std::int32_t row) {
  std::string where = "story " + m_StoryScriptFileName;
  if (auto line = m_ScriptLines.find(row); line != m_ScriptLines.end())
    where += " line " + std::to_string(line->second);
  Debug::LogError(where + ": " + what, this);
  m_TalkFailed = true;
}

// Reached from the end command and from every failure of the row loop. The step and the pending
// row are dropped before the transition; a request left over would make StepRoutine send
// "SWITCH_2" after the talk is over.
void cStoryScript::EndTalk() {
  StopVoice();
  SetMessageText("", false);
  m_Action = nullptr;
  m_RowPending = false;
  m_ChoiceFlag = false;
  m_IsNameInput = false;
  // Skip mode ends with the talk, so that one skip does not make the next talk flash by unread.
  m_SkipOn = false;
  TransitionFSM("TRANSITION");
  Home_ChangeAnimatorBack();
  Home_SetButtonEnable(true);
  Home_SetCangeFace(1);  // Normal
  Home_ChangeAnimator("Wait1");
  Face_InitAll();
  Face_MouthStop();
}

// Keywords are compared whole, so one that is the beginning of another does no harm. A new entry's
// minFields must be one more than the highest index its command reads unchecked: Cmd_If reads
// row[4] and asks for 5, Cmd_Wait reads row[1] and asks for 2.
const std::vector<cStoryScript::CommandEntry>& cStoryScript::Commands() {
  // Matched in this order; the first equal keyword runs. minFields counts field 0.
  static const std::vector<CommandEntry> table{
      {"エフエスエム遷移", 1, &cStoryScript::Cmd_FsmTransition},
      {"アクション遷移", 2, &cStoryScript::Cmd_ActionTransition},
      {"アクション変更", 2, &cStoryScript::Cmd_ActionChange},
      {"アクション初期化", 1, &cStoryScript::Cmd_ActionInit},
      {"表情変更", 2, &cStoryScript::Cmd_FaceChange},
      {"親密度アップ", 2, &cStoryScript::Cmd_ClosenessUp},
      {"チェンジカメラサイズ", 2, &cStoryScript::Cmd_CameraSize},
      {"チュートリアル枠", 6, &cStoryScript::Cmd_TutorialFrame},
      {"チュートリアル枠削除", 1, &cStoryScript::Cmd_TutorialFrameOff},
      {"チュートリアル画像表示", 3, &cStoryScript::Cmd_TutorialImage},
      {"オブジェクト表示設定", 3, &cStoryScript::Cmd_ObjectActive},
      {"ボタン有効設定", 3, &cStoryScript::Cmd_ButtonEnable},
      {"テキスト", 2, &cStoryScript::Cmd_Text},
      {"テキスト削除", 1, &cStoryScript::Cmd_TextClear},
      {"キャプション変更", 3, &cStoryScript::Cmd_Caption},
      {"選択肢設定", 1, &cStoryScript::Cmd_ChoiceOpen},
      {"名前入力", 1, &cStoryScript::Cmd_NameInput},
      {"if", 5, &cStoryScript::Cmd_If},
      {"ルートジャンプ", 2, &cStoryScript::Cmd_RouteJump},
      {"フェードイン", 2, &cStoryScript::Cmd_FadeIn},
      {"フェードアウト", 2, &cStoryScript::Cmd_FadeOut},
      {"キャラフェードイン", 3, &cStoryScript::Cmd_CharaFadeIn},
      {"キャラフェードアウト", 3, &cStoryScript::Cmd_CharaFadeOut},
      {"移動", 5, &cStoryScript::Cmd_Move},
      {"移動完了", 1, &cStoryScript::Cmd_MoveFinish},
      {"初期位置", 2, &cStoryScript::Cmd_InitialPosition},
      {"回転", 3, &cStoryScript::Cmd_Rotate},
      {"表示", 2, &cStoryScript::Cmd_Show},
      {"非表示", 2, &cStoryScript::Cmd_Hide},
      {"表示順", 2, &cStoryScript::Cmd_Front},
      {"色変更", 6, &cStoryScript::Cmd_Color},
      {"目パチなし", 2, &cStoryScript::Cmd_NoBlink},
      {"BGM再生", 1, &cStoryScript::Cmd_BgmPlay},
      {"BGM停止", 1, &cStoryScript::Cmd_BgmStop},
      {"SE再生", 2, &cStoryScript::Cmd_SePlay},
      {"SE停止", 2, &cStoryScript::Cmd_SeStop},
      {"待機", 2, &cStoryScript::Cmd_Wait},
      {"終了", 1, &cStoryScript::Cmd_End},
  };
  return table;
}

// Runs one row per call, and the row's handler decides how the next one is reached: at once, in a
// later frame, or through another state. The key is tried as a route label, then as a choice while
// a choice is open, then as a variable, a character and finally a command. A variable or character
// named like a command therefore hides that command.
void cStoryScript::OnMainGame() {
  if (m_TalkFailed) {
    EndTalk();
    return;
  }
  if (m_IsNameInput) {
    if (m_MainSceneFsm && m_MainSceneFsm->IsRunning() && m_MainSceneFsm->ActiveStateName() == "NameInput") {
      NextRowLater();  // ask again next frame; the name entry needs frames to run
      return;
    }
    m_IsNameInput = false;
  }
  // A row number without an entry means the script ran past its last row; the report names the row
  // before it.
  auto found = m_ScriptData.find(m_ScriptCount);
  if (found == m_ScriptData.end()) {
    ReportScriptError("the rows are used up without \"" + std::string(kEndCommand) + "\"", m_ScriptCount - 1);
    EndTalk();
    return;
  }
  const std::int32_t number = m_ScriptCount;
  const ScriptRow row = found->second;  // a copy: a command may replace the table's rows
  // The counter moves on before the row runs, because a jump sets it to an absolute row. Raised
  // afterwards, it would step past the row the jump chose.
  ++m_ScriptCount;
  const std::string& key = row[0];

  // Labels do nothing by themselves. A jump lands on the label's own row, which is passed over
  // here so that the row behind it runs.
  if (Contains(key, kRouteMark)) {
    NextRow();
    return;
  }
  // While a choice is open, every row up to the closing keyword is an answer, so its text may
  // equal a command or a name without being taken for one. The closing row also ends skip mode,
  // which leaves the player to choose.
  if (m_ChoiceFlag) {
    if (key == kChoiceEnd) {
      m_ChoiceFlag = false;
      TransitionFSM("SWITCH_4");
      m_SkipOn = false;
      ShowNextIcon(false);
      return;
    }
    if (RowTooShort(row, 2, number)) return EndTalk();
    RunChoiceEntry(row);
    return;
  }
  if (m_ScriptVariable.contains(key)) {
    if (RowTooShort(row, 2, number)) return EndTalk();
    RunVariableRow(row);
    return;
  }
  if (m_CharaData.contains(key)) {
    if (RowTooShort(row, 3, number)) return EndTalk();
    RunDialogueRow(row);
    return;
  }
  for (const auto& entry : Commands()) {
    if (key != entry.keyword) continue;
    // "テキスト" without a text is passed over (it matches no later keyword either).
    if (entry.run == &cStoryScript::Cmd_Text && (row.size() < 2 || row[1].empty())) break;
    if (RowTooShort(row, entry.minFields, number)) return EndTalk();
    // A voiced text needs two more fields than the table asks of a plain one.
    if (entry.run == &cStoryScript::Cmd_Text && row[1] == "ボイス" && RowTooShort(row, 4, number)) return EndTalk();
    (this->*entry.run)(row);
    return;
  }
  // A key that nothing matches is passed over without an error, so a misspelt command shows only
  // by its missing effect.
  NextRow();
}

// ---- Flow rows ----------------------------------------------------------------------------------

void cStoryScript::RunVariableRow(const ScriptRow& row) {
  auto& value = m_ScriptVariable[row[0]];
  // The sum is formed in 64 bits and then limited: 5 with "-8" gives 0 and not -3, and a value at
  // the 32-bit maximum stays there instead of wrapping. A field that is no number adds 0.
  const long long sum = static_cast<long long>(value) + ToInt(row[1]);
  value = static_cast<std::int32_t>(std::clamp<long long>(sum, 0, INT32_MAX));
  NextRow();
}

void cStoryScript::SetRouteJump(const std::string& str_route) {
  const std::string label = std::string(kRouteMark) + str_route;
  // The loop does not stop at a match, so of several equal labels the one visited last wins.
  // Without a match the counter is untouched and the script goes on with the next row.
  for (const auto& [number, row] : m_ScriptData)
    if (!row.empty() && row[0] == label) m_ScriptCount = number;
}

void cStoryScript::Cmd_RouteJump(const ScriptRow& row) {
  SetRouteJump(row[1]);
  NextRow();
}

void cStoryScript::Cmd_If(const ScriptRow& row) {
  auto left = m_ScriptVariable.find(row[1]);
  // The left side must be a known variable; otherwise no jump takes place. The right side may be a
  // variable or a number, and a name that is neither counts as 0. With a variable love at 12,
  // "if,love,>=,10,A" jumps to route A. An unknown operator never holds.
  if (left != m_ScriptVariable.end()) {
    auto named = m_ScriptVariable.find(row[3]);
    const std::int32_t a = left->second;
    const std::int32_t b = named != m_ScriptVariable.end() ? named->second : ToInt(row[3]);
    const std::string& op = row[2];
    const bool holds = (op == "==" && a == b) || (op == "!=" && a != b) || (op == ">=" && a >= b) ||
                       (op == "<=" && a <= b) || (op == ">" && a > b) || (op == "<" && a < b);
    if (holds) SetRouteJump(row[4]);
  }
  NextRow();
}

void cStoryScript::Cmd_ChoiceOpen(const ScriptRow&) {
  if (auto parent = transform().Find("MessageObjs/Choice")) {
    // Walks a copy of the child list, so that destroying the objects cannot disturb the iteration.
    for (auto* child : std::vector<engine::Transform*>(parent->Children()))
      engine::Object::Destroy(&child->sceneObject());
  }
  m_ChoiceFlag = true;
  m_SelectCount = 0;
  NextRow();
}

// Field 0 is the answer's text and field 1 its route. If the parent object or the template is
// missing, the answer is left out and the script goes on. Numbers start at 1, because
// Cmd_ChoiceOpen resets the count and it is raised before use.
void cStoryScript::RunChoiceEntry(const ScriptRow& row) {
  auto* parent = transform().Find("MessageObjs/Choice");
  auto templ = parent ? engine::Resources::Load<engine::Template>("Template/UI/Choices") : nullptr;
  if (parent && templ) {
    ++m_SelectCount;
    auto copy = engine::SceneObject::Instantiate(*templ, parent);
    copy->name = "Choices";
    copy->SetActive(true);
    if (auto* text = ChildText(copy, "Text")) text->SetText(row[0]);
    if (auto* num = ChildText(copy, "Num")) num->SetText(std::to_string(m_SelectCount));
    if (auto button = copy->GetComponent<engine::Button>()) {
      // The click carries no arguments, so the message and route are kept in a component on the
      // copy. The button calls that component's "OnClick" by name, which ties this string to the
      // method's registered name.
      auto choice = copy->AddComponent<cStoryChoice>();
      choice->m_Story = engine::Ref<cStoryScript>(this);
      choice->m_Message = row[0];
      choice->m_Route = row[1];
      button->onClick.entries.push_back({engine::Ref<engine::Object>(choice.get()), "OnClick", {}});
    }
  }
  NextRow();
}

void cStoryChoice::OnClick() {
  if (m_Story) m_Story->OnClickChoices(m_Message, m_Route);
}

void cStoryScript::OnClickChoices(const std::string& choice_msg, const std::string& str_route) {
  // The chosen answer enters the back log as an entry of its own, and both counters rise with the
  // list, as ClearBackLog resets all three together.
  m_LogMsg.push_back("選択肢\n　" + choice_msg);
  ++m_LogMsgCount;
  ++m_LogMsgCountNow;
  Home_ResetTriggers();
  // The row counter is set before the transition, so that the rows resume at the chosen route.
  SetRouteJump(str_route);
  TransitionFSM("TRANSITION");
}

void cStoryScript::Cmd_NameInput(const ScriptRow&) {
  if (m_MainSceneFsm) m_MainSceneFsm->SendEvent("NAME_INPUT");
  m_IsNameInput = true;
  // The scene's state machine gets time to enter "NameInput" before the row loop looks at it.
  // Checked at once, the state might not be active yet, and the talk would run on without waiting
  // for the name.
  NextRowLater();
}

void cStoryScript::Cmd_Wait(const ScriptRow& row) {
  // Skip mode passes over waits altogether.
  if (m_SkipOn) {
    NextRow();
    return;
  }
  // The time is stored before the transition, so the waiting state finds it. A field that is no
  // finite number becomes 0.
  SetValueFSM("wait_time", ToFloat(row[1]));
  TransitionFSM("SWITCH_3");
}

void cStoryScript::Cmd_End(const ScriptRow&) { EndTalk(); }

void cStoryScript::OnClickSkip() {
  // A skip counts only while a message is on show; in any other state the click is ignored.
  if (!CheckFsmName("Message")) return;
  // Raised before the transition, so that rows reached through it already see skip mode.
  m_SkipOn = true;
  TransitionFSM("SWITCH_1");
  m_Action = nullptr;
}

// ---- Decide and cancel sounds -------------------------------------------------------------------

namespace {

// Each call plays a new copy of the template, made by the factory when there is one. A copy
// without an audio source is destroyed here, since nothing would ever play it; otherwise its
// source is handed to the audio manager. Without a template or manager nothing happens.
void PlayTemplateSound(const engine::Ref<engine::SceneObject>& templ) {
  if (!templ || !cSystem::AudioMgr) return;
  auto copy = cSystem::TemplateFty ? cSystem::TemplateFty->Create(templ) : engine::SceneObject::Instantiate(*templ);
  if (!copy) return;
  auto source = copy->GetComponent<engine::AudioSource>();
  if (!source) {
    engine::Object::Destroy(copy);
    return;
  }
  cSystem::AudioMgr->Play(source, 0);
}

}  // namespace

void cStoryScript::OnPlaySE() { PlayTemplateSound(m_SoundTemplateOk); }
void cStoryScript::OnPlaySECancel() { PlayTemplateSound(m_SoundTemplateCancel); }

// ---- Shared helpers -----------------------------------------------------------------------------

engine::Text* cStoryScript::ChildText(const engine::Ref<engine::SceneObject>& object, std::string_view child) const {
  // A missing object, child or text component gives null, so callers test the result before use.
  // The pointer is only borrowed and must not outlive the scene object.
  if (!object) return nullptr;
  auto* found = object->transform().Find(child);
  if (!found) return nullptr;
  return found->sceneObject().GetComponent<engine::Text>().get();
}

void cStoryScript::ShowNextIcon(bool show) { cExtensions::SafeSetActivate(m_MessageNextIcon, show); }
