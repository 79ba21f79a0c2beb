/*
 * Plays a group of tweens when a state is entered and follows them to their end. Two separate
 * paths watch for that end: a finish listener counts the tweens down and sends the event, while
 * OnUpdate polls them when a disable condition is set and may deactivate the object. Both rely on
 * the list and the count that Play() prepares.
 */
#include "app/actions/TweenActions.h"

#include "app/frame/cExtensions.h"

using engine::Ref;
using Library::Common::qbzDefine;

ZEFRA_TYPE(VQX_PlayTween, engine::Action) {
  type.Field("targetObject", &VQX_PlayTween::targetObject)
      .Field("includeChild", &VQX_PlayTween::includeChild)
      .Field("tweenGroup", &VQX_PlayTween::tweenGroup)
      .Field("trigger", &VQX_PlayTween::trigger)
      .Field("direction", &VQX_PlayTween::direction)
      .Field("ifDisabledOnPlay", &VQX_PlayTween::ifDisabledOnPlay)
      .Field("playCheck", &VQX_PlayTween::playCheck)
      .Field("disableWhenFinished", &VQX_PlayTween::disableWhenFinished)
      .Field("eventTarget", &VQX_PlayTween::eventTarget)
      .Field("sendEvent", &VQX_PlayTween::sendEvent)
      .Field("eventTiming", &VQX_PlayTween::eventTiming);
}

void VQX_PlayTween::Reset() {
  targetObject.Clear();
  includeChild = false;
  tweenGroup = 0;
  trigger = qbzDefine::eTrigger::Click;
  direction = qbzDefine::eDirection::Forward;
  ifDisabledOnPlay = qbzDefine::eEnableCondition::DoNothing;
  playCheck = eResetOnPlay::RestartIfNotPlaying;
  disableWhenFinished = qbzDefine::eDisableCondition::DoNotDisable;
  eventTarget = engine::FsmEventTarget();
  sendEvent = engine::FsmEvent();
  eventTiming = eEventTiming::TweenFinished;
}

void VQX_PlayTween::OnEnter() {
  // Restart rewinds each tween of the group, RestartIfNotPlaying just those not enabled, and
  // Continue sets neither flag. Toggling does not look at the flags.
  m_ResetOnPlay = playCheck == eResetOnPlay::Restart;
  m_ResetIfDisabled = playCheck == eResetOnPlay::RestartIfNotPlaying;
  Play(true);
  if (eventTiming == eEventTiming::Moment) {
    SendEvent(eventTarget, sendEvent);
    Finish();
  }
}

void VQX_PlayTween::Play(bool is_forward) {
  m_Active = 0;
  Ref<engine::SceneObject> go = targetObject.Get();
  if (!go) return;
  m_SceneObject = go;
  if (!go->ActiveSelf()) {
    if (ifDisabledOnPlay != qbzDefine::eEnableCondition::EnableThenPlay) return;
    cExtensions::SafeSetActivate(go, true);
  }
  m_Tweens = includeChild.Get() ? go->GetComponentsInChildren<cTweener>(true) : go->GetComponents<cTweener>();
  // Set for an empty list too, so that with a disable condition the next OnUpdate still reaches
  // its end and finishes the action.
  m_HasTweens = true;
  if (m_Tweens.empty()) {
    if (disableWhenFinished != qbzDefine::eDisableCondition::DoNotDisable) cExtensions::SafeSetActivate(go, false);
    return;
  }
  const bool countFinishes = eventTiming == eEventTiming::TweenFinished;
  // Keyed by this action, so a tween carries it once however often the state is entered.
  const Library::UI::cCallback listener(this, [self = Ref<VQX_PlayTween>(this)] {
    if (self) self->OnFinished();
  });
  const auto list = m_Tweens;  // a tween's start may run code that plays again
  for (const auto& tween : list) {
    if (!InGroup(tween)) continue;
    // Counted before the tween is started, so a finish reported during the start has its own count
    // to take off.
    if (countFinishes) ++m_Active;
    if (direction != qbzDefine::eDirection::Toggle) {
      if (m_ResetOnPlay || (m_ResetIfDisabled && !tween->Enabled())) tween->ResetToBeginning();
      if (countFinishes && !tween->HasOnFinished(listener)) tween->AddOnFinished(listener);
      // OnEnter passes true, so Forward becomes Play(true) and the opposite direction Play(false);
      // passing false would swap them.
      tween->Play(direction == qbzDefine::eDirection::Forward ? is_forward : !is_forward);
    } else {
      if (countFinishes && !tween->HasOnFinished(listener)) tween->AddOnFinished(listener);
      tween->Switch();
    }
  }
}

void VQX_PlayTween::OnFinished() {
  // With three tweens the calls see 3, 2 and 1, and the third sends the event. The test is for
  // exactly 1, so a further finish, which sees 0 or less, sends nothing; Play() starts the count
  // again from 0.
  const int before = m_Active--;
  if (before == 1 && eventTiming == eEventTiming::TweenFinished) SendEvent(eventTarget, sendEvent);
}

void VQX_PlayTween::OnUpdate() {
  if (disableWhenFinished == qbzDefine::eDisableCondition::DoNotDisable || !m_HasTweens) return;
  bool agree = true;
  for (const auto& tween : m_Tweens) {
    if (!InGroup(tween)) continue;
    if (tween->Enabled()) return;
    // Two different enums are compared by number, so their values must stay in step. One tween
    // that stopped in another direction is enough to keep the object active.
    if (static_cast<int>(tween->Direction()) != static_cast<int>(direction)) agree = false;
  }
  // A list without a tween of the group counts as stopped and agreeing.
  if (agree && m_SceneObject) cExtensions::SafeSetActivate(m_SceneObject, false);
  // Dropping the list ends the watch: later updates return at the top until Play() gathers tweens
  // again.
  m_Tweens.clear();
  m_HasTweens = false;
  Finish();
}
