#pragma once
// Plays the tweens of one group on a target when a chosen pointer or selection event reaches this
// object, or when PlayForward / PlayReverse is called by name. It claims only the event kind it is
// set to, so a drag it ignores still reaches a scroll view behind it.
//
// After a play the trigger raises m_pOnFinished once every tween it started has finished, and, with
// a disable condition, deactivates the target once all tweens of the group have stopped and each
// stopped running in the direction the condition names (DisableAfterForward: forward).
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "app/ui/cTweener.h"
#include "engine/ui/Events.h"

class cPlayTween : public cBehaviourEx, public engine::IInterfaceEventsHandler {
  ZEFRA_OBJECT(cPlayTween)
  using qbzDefine = Library::Common::qbzDefine;

  engine::Ref<engine::SceneObject> m_pTarget;  // none: this object (from the first frame)
  int m_nTweenGroup = 0;
  qbzDefine::eTrigger m_eTrigger = qbzDefine::eTrigger::Click;
  qbzDefine::eDirection m_eDirection = qbzDefine::eDirection::Forward;
  bool m_bResetOnPlay = false;
  bool m_bResetIfDisabled = false;
  qbzDefine::eEnableCondition m_eIfDisabledOnPlay = qbzDefine::eEnableCondition::DoNothing;
  qbzDefine::eDisableCondition m_eDisableWhenFinished = qbzDefine::eDisableCondition::DoNotDisable;
  bool m_bIncludeChildren = false;
  Library::UI::cEvent m_pOnFinished;
  std::vector<engine::Ref<cTweener>> m_apTween;  // found by the last play; empty: none
  bool m_bHasList = false;                       // m_apTween holds a play's list
  int m_nActive = 0;

  void Play(bool forward);
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void ResetToBegining();
  void OnFinished();

  bool HandlesEvent(engine::EventType type) const override;
  void OnPointerEnter(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::HoverEnter); }
  void OnPointerExit(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::HoverLeave); }
  void OnPointerDown(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::PressDown); }
  void OnPointerUp(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::PressUp); }
  void OnPointerClick(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::Click); }
  void OnBeginDrag(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::DragEnter); }
  void OnEndDrag(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::DragLeave); }
  void OnDrag(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::DragOver); }
  void OnDrop(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::DragDrop); }
  void OnScroll(engine::PointerEventData&) override { Fire(qbzDefine::eTrigger::Scroll); }
  void OnMove(engine::AxisEventData&) override { Fire(qbzDefine::eTrigger::Move); }
  void OnSelect(engine::EventData&) override { Fire(qbzDefine::eTrigger::SelectEnter); }
  void OnDeselect(engine::EventData&) override { Fire(qbzDefine::eTrigger::SelectLeave); }
  void OnUpdateSelected(engine::EventData&) override { Fire(qbzDefine::eTrigger::Select); }
  void OnSubmit(engine::EventData&) override { Fire(qbzDefine::eTrigger::Submit); }
  void OnCancel(engine::EventData&) override { Fire(qbzDefine::eTrigger::Cancel); }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Fire(qbzDefine::eTrigger trigger) {
    if (m_eTrigger == trigger) Play(true);
  }
  void Forget() {
    m_apTween.clear();
    m_bHasList = false;
  }
};
