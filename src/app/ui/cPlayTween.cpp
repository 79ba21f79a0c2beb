/*
 * Starts the matching tweens of a target and watches them until they stop. Play collects the
 * tweens, hangs a listener on those of the group and starts them; the list stays in m_apTween.
 * From there two paths run side by side: OnFinished counts the finishes down and raises
 * m_pOnFinished, while OnFrame polls the same list to decide whether to deactivate the target,
 * then drops it.
 */
#include "app/ui/cPlayTween.h"

#include "app/frame/cExtensions.h"

using Library::Common::qbzDefine;

ZEFRA_TYPE(cPlayTween, cBehaviourEx) {
  type.Field("m_pTarget", &cPlayTween::m_pTarget)
      .Field("m_nTweenGroup", &cPlayTween::m_nTweenGroup)
      .Field("m_eTrigger", &cPlayTween::m_eTrigger)
      .Field("m_eDirection", &cPlayTween::m_eDirection)
      .Field("m_bResetOnPlay", &cPlayTween::m_bResetOnPlay)
      .Field("m_bResetIfDisabled", &cPlayTween::m_bResetIfDisabled)
      .Field("m_eIfDisabledOnPlay", &cPlayTween::m_eIfDisabledOnPlay)
      .Field("m_eDisableWhenFinished", &cPlayTween::m_eDisableWhenFinished)
      .Field("m_bIncludeChildren", &cPlayTween::m_bIncludeChildren)
      .Field("m_pOnFinished", &cPlayTween::m_pOnFinished)
      .Operation("Play", &cPlayTween::Play)
      .Operation("PlayForward", &cPlayTween::PlayForward)
      .Operation("PlayReverse", &cPlayTween::PlayReverse)
      .Operation("ResetToBegining", &cPlayTween::ResetToBegining)
      .Operation("OnFinished", &cPlayTween::OnFinished);
}

namespace {
// The trigger kind each engine event answers to; -1 for events the trigger never takes.
int TriggerOf(engine::EventType type) {
  using E = engine::EventType;
  // HandlesEvent compares these numbers with m_eTrigger cast to int, so they have to keep step
  // with the values of eTrigger.
  switch (type) {
    case E::PointerEnter:
      return 0;
    case E::PointerExit:
      return 1;
    case E::PointerDown:
      return 2;
    case E::PointerUp:
      return 3;
    case E::PointerClick:
      return 4;
    case E::BeginDrag:
      return 5;
    case E::EndDrag:
      return 6;
    case E::Drag:
      return 7;
    case E::Drop:
      return 8;
    case E::Scroll:
      return 9;
    case E::Move:
      return 10;
    case E::Select:
      return 11;
    case E::Deselect:
      return 12;
    case E::UpdateSelected:
      return 13;
    case E::Submit:
      return 14;
    case E::Cancel:
      return 15;
    default:
      return -1;
  }
}
}  // namespace

// Claiming an event is not yet playing: set to DragLeave, this takes begin, move and end, but Fire
// plays on the end alone.
bool cPlayTween::HandlesEvent(engine::EventType type) const {
  const int trigger = TriggerOf(type);
  // A drag is taken only as a whole: begin, move and end together.
  if (m_eTrigger == qbzDefine::eTrigger::DragEnter || m_eTrigger == qbzDefine::eTrigger::DragLeave ||
      m_eTrigger == qbzDefine::eTrigger::DragOver)
    if (trigger >= 5 && trigger <= 7) return true;
  return trigger == static_cast<int>(m_eTrigger);
}

void cPlayTween::Play(bool forward) {
  m_nActive = 0;
  engine::SceneObject* go = m_pTarget ? m_pTarget.get() : &sceneObject();
  if (!go->ActiveSelf()) {
    if (m_eIfDisabledOnPlay != qbzDefine::eEnableCondition::EnableThenPlay) return;
    go->SetActive(true);
  }
  if (m_bIncludeChildren)
    m_apTween = go->GetComponentsInChildren<cTweener>(false);
  else
    m_apTween = go->GetComponents<cTweener>();
  m_bHasList = true;
  if (m_apTween.empty()) {
    if (m_eDisableWhenFinished != qbzDefine::eDisableCondition::DoNotDisable)
      cExtensions::SafeSetActivate(m_pTarget, false);
    return;
  }
  const Library::UI::cCallback listener(this, [self = engine::Ref<cPlayTween>(this)] {
    if (self) self->OnFinished();
  });
  const auto list = m_apTween;  // a tween's handlers may start another play
  for (const auto& tween : list) {
    if (!tween || tween->TweenGroup() != m_nTweenGroup) continue;
    // Counted before the start, so that a finish reported from inside Play or Switch already finds
    // the tween in the count.
    ++m_nActive;
    if (m_eDirection != qbzDefine::eDirection::Toggle) {
      if (m_bResetOnPlay || (m_bResetIfDisabled && !tween->Enabled())) tween->ResetToBeginning();
      // A tween played again keeps its listener; a second one would count its finish twice.
      if (!tween->HasOnFinished(listener)) tween->AddOnFinished(listener);
      // With a setting other than Forward the request is inverted: PlayReverse then plays the
      // tween forward.
      tween->Play(m_eDirection == qbzDefine::eDirection::Forward ? forward : !forward);
    } else {
      if (!tween->HasOnFinished(listener)) tween->AddOnFinished(listener);
      // Toggle ignores the forward argument and both reset flags.
      tween->Switch();
    }
  }
}

void cPlayTween::ResetToBegining() {
  if (!m_bHasList) return;
  for (const auto& tween : m_apTween)
    if (tween && tween->TweenGroup() == m_nTweenGroup) tween->ResetToBeginning();
}

void cPlayTween::OnFinished() {
  // With three tweens the old count runs 3, 2, 1 and the event comes at 1; a stray later finish
  // sees 0 or less and raises nothing. The count drops before Invoke, so a handler may call Play,
  // which starts it anew.
  const int before = m_nActive--;
  if (before == 1) m_pOnFinished.Invoke();
}

void cPlayTween::OnFirstFrame() {
  if (!m_pTarget) m_pTarget = engine::Ref<engine::SceneObject>(&sceneObject());
}

void cPlayTween::OnFrame() {
  if (m_eDisableWhenFinished == qbzDefine::eDisableCondition::DoNotDisable || !m_bHasList) return;
  bool any = false, agree = true;
  for (const auto& tween : m_apTween) {
    if (!tween || tween->TweenGroup() != m_nTweenGroup) continue;
    // One tween still running puts the decision off to a later frame.
    if (tween->Enabled()) return;
    any = true;
    if (static_cast<int>(tween->Direction()) != static_cast<int>(m_eDisableWhenFinished)) agree = false;
  }
  // Having no tween of the group left also counts as finished.
  if ((!any || agree) && m_pTarget) cExtensions::SafeSetActivate(m_pTarget, false);
  // Forgotten whatever the outcome, so a play is judged just once.
  Forget();
}
