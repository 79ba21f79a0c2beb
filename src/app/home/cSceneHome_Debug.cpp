// The home's test panel for the makers: one part plays the character's motions and talk animations
// by number, the other starts any talk script by number. Its buttons are bound in the scene data,
// which shows the panel in development builds only.
#include <cstdio>

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cExtensions.h"
#include "app/home/cSceneHome.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Text.h"

namespace {

std::string ActionName(int id) {
  char text[32];
  std::snprintf(text, sizeof text, "ACTION%03d", id);
  return text;
}

}  // namespace

void cSceneHome::DebugOpen() {
  if (m_DebugActive) {
    cExtensions::SafeSetActivate(m_DebugMotion, false, false);
    m_DebugActive = false;
    return;
  }
  cExtensions::SafeSetActivate(m_DebugMotion, true, false);
  m_DebugActive = true;
  if (DebugActionText) DebugActionText->SetText(ActionName(m_DebugActionId));
}

void cSceneHome::DebugActionChange(int command) {
  std::string name;
  switch (command) {
    case 0:
    case 1:
      m_DebugActionId += command == 0 ? 1 : -1;
      if (m_DebugActionId > MaxDebugId) m_DebugActionId = MaxDebugId;
      if (m_DebugActionId < MinDebugId) m_DebugActionId = MinDebugId;
      name = ActionName(m_DebugActionId);
      ChangeAnimatorState(name, 0);
      break;
    case 2:
      if (++m_DebugActionTrigger > 6) m_DebugActionTrigger = 1;
      if (anim && anim->GetCurrentAnimatorStateInfo(0).name != "ACTION001") ChangeAnimator("Wait1");
      name = "Wait" + std::to_string(m_DebugActionTrigger);
      ChangeAnimator(name);
      break;
    case 3:
      // Talk numbers 1..6; coming from a motion number the count starts again at 1.
      if (++m_DebugActionId > MaxDebugTalk) m_DebugActionId = MinDebugTalk;
      name = "ACTION" + std::to_string(m_DebugActionId) + "TALK";
      ChangeAnimatorState(name, 0);
      break;
    case 4:
      if (DebugActionText) ChangeAnimatorState(DebugActionText->text, 0);
      return;
    default:
      break;
  }
  if (DebugActionText) DebugActionText->SetText(name);
}

void cSceneHome::DebugScriptOpen() { cExtensions::SafeSetActivate(m_goDebugScript, true, false); }

void cSceneHome::DebugScriptClose() { cExtensions::SafeSetActivate(m_goDebugScript, false, false); }

void cSceneHome::DebugScriptNumber(int delta) {
  m_DebugScriptNum += delta;
  if (auto label = SceneObjectExt::GetComponentInChild<engine::Text>(m_goDebugScript, "bg/Text"))
    label->SetText(std::to_string(m_DebugScriptNum));
}

std::string cSceneHome::DebugScriptName(int level, int number) {
  return number == 0 ? "story_test2" : TalkScriptName(level, number);
}

void cSceneHome::DebugScriptPlay() {
  PlayScript(DebugScriptName(SavedClosenessLevel(), m_DebugScriptNum));
  cExtensions::SafeSetActivate(m_goDebugScript, false);
}
