#pragma once
// Plays the tween components (cTweener) of an object from a state and reports, by an event, either
// at once or when the last tween of the group has finished.
#include <cstdint>
#include <vector>

#include "app/frame/qbzDefine.h"
#include "app/ui/cTweener.h"
#include "engine/fsm/Action.h"

// On entry plays the tweens of group `tweenGroup` on `targetObject` (with includeChild also those of
// every descendant, inactive ones too) in `direction`. With eventTiming TweenFinished the action
// stays active and sends `sendEvent` once the last of them has finished; with a disable condition it
// finishes once they have all stopped, deactivating the object when each stopped running in
// `direction`. The finish listener goes onto a tween once per action instance.
class VQX_PlayTween : public engine::Action {
  ZEFRA_OBJECT(VQX_PlayTween)
  using qbzDefine = Library::Common::qbzDefine;
  enum class eResetOnPlay : std::int32_t { Continue = 0, Restart = 1, RestartIfNotPlaying = 2 };
  enum class eEventTiming : std::int32_t { Moment = 0, TweenFinished = 1 };

  engine::FsmObject targetObject;
  engine::FsmBool includeChild = false;
  engine::FsmInt tweenGroup = 0;
  qbzDefine::eTrigger trigger = qbzDefine::eTrigger::Click;  // kept with the graph; not used
  qbzDefine::eDirection direction = qbzDefine::eDirection::Forward;
  qbzDefine::eEnableCondition ifDisabledOnPlay = qbzDefine::eEnableCondition::DoNothing;
  eResetOnPlay playCheck = eResetOnPlay::RestartIfNotPlaying;
  qbzDefine::eDisableCondition disableWhenFinished = qbzDefine::eDisableCondition::DoNotDisable;
  engine::FsmEventTarget eventTarget;
  engine::FsmEvent sendEvent;
  eEventTiming eventTiming = eEventTiming::TweenFinished;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void Play(bool is_forward);
  // The finish listener: one call per finish of each tween.
  void OnFinished();

  engine::Ref<engine::SceneObject> m_SceneObject;  // the object of the last play
  bool m_ResetOnPlay = false;
  bool m_ResetIfDisabled = true;
  std::vector<engine::Ref<cTweener>> m_Tweens;  // found by the last play
  bool m_HasTweens = false;                     // m_Tweens holds a play's list (possibly empty)
  int m_Active = 0;                             // tweens of the group still to finish

 private:
  bool InGroup(const engine::Ref<cTweener>& tween) const { return tween && tween->TweenGroup() == tweenGroup.Get(); }
};

namespace engine {
template <>
struct EnumNames<VQX_PlayTween::eResetOnPlay> {
  static constexpr EnumName list[] = {{"Continue", 0}, {"Restart", 1}, {"RestartIfNotPlaying", 2}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<VQX_PlayTween::eEventTiming> {
  static constexpr EnumName list[] = {{"Moment", 0}, {"TweenFinished", 1}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine
