// Texts of the scenario player: dialogue rows, narration, typing, the reader's tap and the back log.
// Typing counts UTF-16 units, in tenths: 2 x speed tenths a frame (speed 1..5 from the save record).
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Color kNewestColour{1, 1, 1, 1};
constexpr engine::Color kBackLogColour{1, 200.0f / 255.0f, 1, 1};

}  // namespace

// Falls back to 3 when there is no save record or when the stored speed lies outside 1 to 5, so
// the typing code can count on a step of 2 to 10 tenths.
int cStoryScript::Speed() const {
  int speed = 3;
  if (cSystem::PrefMgr && cSystem::PrefMgr->SaveData) speed = cSystem::PrefMgr->SaveData->MessageSpeed;
  return speed >= 1 && speed <= 5 ? speed : 3;
}

std::string cStoryScript::UserName() const {
  if (cSystem::PrefMgr && cSystem::PrefMgr->SaveData) return cSystem::PrefMgr->SaveData->UserName;
  return {};
}

void cStoryScript::SetMessageText(const std::string& text, bool backLogColour) {
  auto* label = ChildText(m_MessageWindow, "Text");
  if (!label) return;
  label->material = nullptr;
  label->SetColor(backLogColour ? kBackLogColour : kNewestColour);
  label->SetText(text);
}

// Both counters restart together because m_MessageCount is derived from m_MessageCountUp / 10.
// m_Scriptstr has to be set before this call, since the drawing action reads it afresh on each
// call.
void cStoryScript::StartTyping() {
  m_MessageCount = 0;
  m_MessageCountUp = 0;
  TransitionFSM("SWITCH_1");
  m_Action = [this] { return Action_MessageDraw(); };
}

// The row holds the speaker's key, a face label and then either the text alone or a sound name
// followed by the text. With four or more fields the third is played as a sound effect; with three
// it is the text itself.
void cStoryScript::RunDialogueRow(const ScriptRow& row) {
  StopVoice();
  if (auto facial = FacialOfLabel(row[1])) SetCharaFace(row[0], *facial);
  std::string text;
  if (row.size() >= 4) {
    PlaySe(row[2], false);
    text = row[3];
  } else {
    text = row[2];
  }
  m_Scriptstr = PrepareText(std::move(text), UserName());
  cExtensions::SafeSetActivate(m_CaptionWindow, true);
  if (auto* caption = ChildText(m_CaptionWindow, "CaptionText")) caption->SetText(m_CharaData[row[0]].caption);
  ShowNextIcon(false);
  // The prepared text goes into the back log before the skip test, so rows passed by while
  // skipping can still be read there.
  m_LogMsg.push_back(m_Scriptstr);
  ++m_LogMsgCount;
  // Skipping shows the whole text at once and moves on. StartTyping is not reached, so no drawing
  // action is set for this row.
  if (m_SkipOn) {
    SetMessageText(m_Scriptstr, false);
    NextRow();
    return;
  }
  StartTyping();
}

void cStoryScript::Cmd_Text(const ScriptRow& row) {
  StopVoice();
  std::string text;
  // With the voice marker the row carries the voice name in its third field and the text in its
  // fourth; without it the second field is the text.
  if (row[1] == "ボイス") {
    PlayVoice(row[2]);
    text = row[3];
  } else {
    text = row[1];
  }
  m_Scriptstr = PrepareText(std::move(text), UserName());
  cExtensions::SafeSetActivate(m_CaptionWindow, false);
  ShowNextIcon(false);
  m_LogMsg.push_back(m_Scriptstr);
  ++m_LogMsgCount;
  if (m_SkipOn) {
    SetMessageText(m_Scriptstr, false);
    NextRow();
    return;
  }
  StartTyping();
  // Texts without spoken parts leave the character's animation and mouth alone. A skipped row has
  // already returned, so it starts neither.
  if (HasSpokenText(m_Scriptstr)) {
    Home_ChangeAnimatorTalk();
    Face_MouthStart(m_Scriptstr);
  }
}

void cStoryScript::Cmd_TextClear(const ScriptRow&) {
  cExtensions::SafeSetActivate(m_CaptionWindow, false);
  ShowNextIcon(false);
  m_MessageCount = 0;
  m_MessageCountUp = 0;
  SetMessageText("", false);
  // Dropping the action along with the counters keeps a text that was still typing from being
  // drawn again over the emptied window.
  m_Action = nullptr;
  NextRow();
}

// Advances the tenths counter by one frame and draws the prefix that is due. Answers true once the
// count would pass the length, not when it first equals it. With 3 units at speed 3 the counter
// runs 6, 12, 18, 24, 30, 36, 42: the full text stands from the fifth call and the seventh answers
// true.
bool cStoryScript::Action_MessageDraw() {
  auto* label = ChildText(m_MessageWindow, "Text");
  if (!label) return false;
  const int speed = Speed();
  const int length = Utf16Length(m_Scriptstr);
  m_MessageCountUp += 2 * speed;
  // The top speed does not type: the counters jump to the end and the full text is drawn on the
  // first call.
  if (speed == 5) {
    m_MessageCount = length;
    m_MessageCountUp = 10 * length;
    // A running voice keeps the lips moving after the text is complete; VoiceCheck or StopVoice
    // closes them then.
    if (m_playVoiceId < 0) Face_MouthStop();
    ShowNextIcon(true);
    Home_ChangeAnimatorBack();
  }
  m_MessageCount = m_MessageCountUp / 10;
  bool done = false;
  if (m_MessageCount > length) {
    m_MessageCount = length;
    m_MessageCountUp = 10 * length;
    ShowNextIcon(true);
    if (m_playVoiceId < 0) Face_MouthStop();
    Home_ChangeAnimatorBack();
    done = true;
  }
  // An entry with a newer one behind it takes the back log colour. With 5 entries, index 3 gives 4
  // < 5 and is tinted, while index 4 is the newest and stays white.
  SetMessageText(Utf16Prefix(m_Scriptstr, m_MessageCount), m_LogMsgCountNow + 1 < m_LogMsgCount);
  return done;
}

// A tap has one of four results: it completes a text still being typed, does nothing while a long
// idle animation plays, steps to the next newer log entry, or leaves the newest text by SWITCH_1.
void cStoryScript::OnMessageCheck() {
  const int speed = Speed();
  const int length = Utf16Length(m_Scriptstr);
  // Judged on what the reader has seen: the tap's own step below could reach the length and move on
  // from a text whose last characters never showed.
  const bool unseen = m_MessageCount < length;
  m_MessageCountUp += 2 * speed;
  if (speed == 5) {
    m_MessageCount = length;
    m_MessageCountUp = 10 * length;
    ShowNextIcon(true);
  }
  m_MessageCount = m_MessageCountUp / 10;
  if (unseen || m_MessageCount < length) {
    // Still typing: complete the text and stay.
    m_MessageCount = length;
    m_MessageCountUp = 10 * length;
    TransitionFSM("TRANSITION");
    if (m_playVoiceId < 0) Face_MouthStop();
    ShowNextIcon(true);
    Home_ChangeAnimatorBack();
    return;
  }
  if (Home_CheckAnimatorFlag()) {
    TransitionFSM("TRANSITION");  // a long idle animation plays: the reader waits
    return;
  }
  Home_ResetTriggers();
  // With 5 entries, a tap at index 3 gives 4 and shows that entry; a tap at index 4 gives 5, which
  // is no longer below the count, so the story goes on.
  ++m_LogMsgCountNow;
  StopVoice();
  if (m_LogMsgCountNow < m_LogMsgCount) {
    // Stepping forward through older entries.
    m_Scriptstr = GetDrawLogMsg(m_LogMsgCountNow);
    // Older entries appear in full. The draw below adds at most 10 tenths, which cannot push the
    // count past the length, so its result can be ignored.
    m_MessageCount = Utf16Length(m_Scriptstr);
    m_MessageCountUp = 10 * m_MessageCount;
    Action_MessageDraw();
    TransitionFSM("TRANSITION");
    return;
  }
  TransitionFSM("SWITCH_1");
}

// An index of -1 answers the whole log, entries parted by a blank line, and leaves the reading
// position alone. A valid index also moves m_LogMsgCountNow to that entry; one out of range gives
// an empty text and moves nothing.
std::string cStoryScript::GetDrawLogMsg(int index) {
  if (index == -1) {
    std::string all;
    for (std::size_t i = 0; i < m_LogMsg.size(); ++i) {
      if (i > 0) all += "\n\n";
      all += m_LogMsg[i];
    }
    return all;
  }
  if (index < 0 || index >= m_LogMsgCount || static_cast<std::size_t>(index) >= m_LogMsg.size()) return {};
  m_LogMsgCountNow = index;
  return m_LogMsg[static_cast<std::size_t>(index)];
}

void cStoryScript::SetDrawLogBackMsg() {
  if (m_LogMsg.empty()) return;
  // Stepping back stops at the oldest entry, index 0, which is then simply drawn again.
  m_LogMsgCountNow = std::max(0, m_LogMsgCountNow - 1);
  m_Scriptstr = GetDrawLogMsg(m_LogMsgCountNow);
  m_MessageCount = Utf16Length(m_Scriptstr);
  m_MessageCountUp = 10 * m_MessageCount;
  Action_MessageDraw();
}

void cStoryScript::Cmd_Caption(const ScriptRow& row) {
  // Changes the stored caption only; the caption window picks it up at the character's next
  // dialogue row. An unknown key is ignored.
  if (auto chara = m_CharaData.find(row[1]); chara != m_CharaData.end()) chara->second.caption = row[2];
  NextRow();
}
