#pragma once
// The fade of one 2D story character image, and the state hook of the home character's animator.
//
// cCharaFade animates its image's alpha with a value tween. Its names follow a screen overlay's:
// FadeIn lowers the alpha to 0 (the character goes), FadeOut raises it to 1 (the character comes).
// The caller sets pfNow, FadeColor and _fTime first. An inactive object ignores every fade, without
// bookkeeping. Starting a fade stops the object's running tweens.
//
// cAnimStateController sits on states of the character's animator controller. When the animator
// leaves "ACTION007" to "ACTION011" (the bodies of the long idle animations started by "Wait2" to
// "Wait6") it clears the matching "Wait2flag" to "Wait6flag"; leaving any other state that carries
// it reports the end of a one-shot animation to the cChangeFace beside the animator.
// Main thread only.
#include "app/frame/cBehaviourEx.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Ease.h"
#include "engine/core/Math.h"

namespace engine {
class Graphic;
}

class cCharaFade : public cBehaviourEx {
  ZEFRA_OBJECT(cCharaFade)

  enum class eFadeMode { FadeIn = 0, FadeOut = 1 };

  float m_AwakeAlpha = 1;  // taken as the current value at creation
  engine::EaseType m_EaseType = engine::EaseType::Linear;
  float m_Time = 0.5f;     // seconds
  float m_Delay = 0;       // seconds before the fade
  float m_fNow = 0;        // current alpha
  float m_fTo = 0;         // alpha the running fade ends at
  bool m_EndFlag = false;  // hide the object when a fade to 0 ends
  bool IsFadeInFinish = false;
  bool IsFadeOutFinish = false;
  eFadeMode FadeMode = eFadeMode::FadeIn;
  engine::Color FadeColor = engine::Color::White();

  void FadeIn();
  void FadeOut();
  // Moves the graphic's alpha by `value` (clamped to 0..1) through the callbacks of the fade-event
  // design (FadeIn_OnStart .. FadeOut_OnComplete), which another component of the object answers.
  void Fade(float value);

  float pfNow() const { return m_fNow; }
  void SetpfNow(float value) { m_fNow = value; }
  bool pEndFlag() const { return m_EndFlag; }
  void SetpEndFlag(bool value) { m_EndFlag = value; }
  void Set_fTime(float seconds) { m_Time = seconds; }
  float Alpha() const;  // the graphic's alpha, 0 without graphic

  // The tween's callbacks, called by name.
  void FadeUpDate(float alpha);
  void FadeEnd();

 protected:
  void OnCreate() override;

 private:
  void StartTween(float from, float to, bool withEnd);
  engine::Ref<engine::Graphic> m_pGraphic;
};

class cAnimStateController : public engine::StateMachineBehaviour {
  ZEFRA_OBJECT(cAnimStateController)
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
};

namespace engine {
template <>
struct EnumNames<cCharaFade::eFadeMode> {
  static constexpr EnumName list[] = {{"FadeIn", 0}, {"FadeOut", 1}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine
