/*
 * Drives an image's alpha through value tweens that call back by name, so the operations
 * registered here must keep the names the tweens are given. FadeIn and FadeOut always run the full
 * range and come back through FadeUpDate, which paints the image and keeps m_fNow current. Fade
 * instead moves by an amount from the alpha on screen and sends its callbacks under the fade-event
 * names. All three share m_fTo, FadeMode and the finish flags, and each stops the object's tweens
 * before starting its own. The animator hook at the end either clears an idle flag or passes the
 * end of an animation on.
 */
#include "app/story/cCharaFade.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/story/cChangeFace.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"

ZEFRA_TYPE(cCharaFade, cBehaviourEx) {
  type.Field("m_AwakeAlpha", &cCharaFade::m_AwakeAlpha)
      .Field("m_EaseType", &cCharaFade::m_EaseType)
      .Field("m_Time", &cCharaFade::m_Time)
      .Field("m_Delay", &cCharaFade::m_Delay)
      .Field("m_EndFlag", &cCharaFade::m_EndFlag)
      .Field("FadeColor", &cCharaFade::FadeColor)
      .Operation("FadeIn", &cCharaFade::FadeIn)
      .Operation("FadeOut", &cCharaFade::FadeOut)
      .Operation("Fade", &cCharaFade::Fade)
      .Operation("FadeUpDate", &cCharaFade::FadeUpDate)
      .Operation("FadeEnd", &cCharaFade::FadeEnd);
}

ZEFRA_TYPE(cAnimStateController, engine::StateMachineBehaviour) {}

// ---- cCharaFade ---------------------------------------------------------------------------------

void cCharaFade::OnCreate() {
  // The starting value comes from the field, not from the graphic's colour; FadeIn and FadeOut
  // test it to see whether there is anything to do.
  m_fNow = m_AwakeAlpha;
  m_pGraphic = GetComponent<engine::Graphic>();
}

float cCharaFade::Alpha() const { return m_pGraphic ? m_pGraphic->GetColor().a : 0; }

void cCharaFade::StartTween(float from, float to, bool withEnd) {
  engine::TweenParams params{{"from", from},
                             {"to", to},
                             {"time", m_Time},
                             {"delay", m_Delay},
                             {"easetype", m_EaseType},
                             {"onupdate", std::string("FadeUpDate")},
                             {"onupdatetarget", engine::Value(engine::Ref<engine::SceneObject>(&sceneObject()))}};
  // FadeEnd hides the object, so it is attached only on request: FadeIn passes m_EndFlag, FadeOut
  // passes false because its image has to stay visible.
  if (withEnd) {
    params.Set("oncomplete", std::string("FadeEnd"));
    params.Set("oncompletetarget", engine::Value(engine::Ref<engine::SceneObject>(&sceneObject())));
  }
  engine::Tweens::Stop(sceneObject());
  engine::Tweens::ValueTo(sceneObject(), params);
}

void cCharaFade::FadeIn() {
  if (!sceneObject().ActiveInHierarchy()) return;
  m_fTo = 0;
  // Already at 0, no tween is needed and the object is hidden at once, whatever m_EndFlag says.
  if (m_fNow == 0) {
    m_AwakeAlpha = 0;
    FadeColor.a = 0;
    sceneObject().SetActive(false);
    return;
  }
  // Any other value, 0.4 for instance, is set to 1 first, so the tween covers 1 to 0 in m_Time.
  m_fNow = 1;
  StartTween(1, 0, m_EndFlag);
  FadeMode = eFadeMode::FadeIn;
  IsFadeInFinish = false;
}

void cCharaFade::FadeOut() {
  if (!sceneObject().ActiveInHierarchy()) return;
  m_fTo = 1;
  if (m_fNow == 1) {
    m_AwakeAlpha = 1;
    FadeColor.a = 1;
    return;
  }
  m_fNow = 0;
  StartTween(0, 1, false);
  FadeMode = eFadeMode::FadeOut;
  IsFadeOutFinish = false;
}

void cCharaFade::FadeUpDate(float alpha) {
  if (m_pGraphic) m_pGraphic->SetColor({FadeColor.r, FadeColor.g, FadeColor.b, alpha});
  // The current value follows the image, so that the next fade starts from what is shown, and the
  // direction's finish flag tells when the tween has reached its end.
  m_fNow = alpha;
  // This is an exact comparison: the flag rises only on an update that delivers m_fTo itself, not
  // a value close to it.
  if (alpha == m_fTo) (FadeMode == eFadeMode::FadeIn ? IsFadeInFinish : IsFadeOutFinish) = true;
}

void cCharaFade::FadeEnd() { sceneObject().SetActive(false); }

void cCharaFade::Fade(float value) {
  if (value == 0 || !sceneObject().ActiveInHierarchy() || !m_pGraphic) return;
  m_fNow = m_pGraphic->GetColor().a;
  // An image at 0.8 moved by 0.5 ends at 1, and one at 0.2 moved by -0.5 ends at 0. The sign of
  // the value picks the callback set, even when clamping leaves no distance to cover.
  m_fTo = std::clamp(m_fNow + value, 0.0f, 1.0f);
  const bool out = value > 0;
  const std::string prefix = out ? "FadeOut_On" : "FadeIn_On";
  const engine::Value self{engine::Ref<engine::SceneObject>(&sceneObject())};
  engine::TweenParams params{{"from", m_fNow},          {"to", m_fTo},
                             {"time", m_Time},          {"delay", m_Delay},
                             {"easetype", m_EaseType},  {"onstart", prefix + "Start"},
                             {"onstarttarget", self},   {"onupdate", prefix + "Update"},
                             {"onupdatetarget", self},  {"oncomplete", prefix + "Complete"},
                             {"oncompletetarget", self}};
  engine::Tweens::Stop(sceneObject());
  engine::Tweens::ValueTo(sceneObject(), params);
  if (out) {
    FadeMode = eFadeMode::FadeOut;
    IsFadeOutFinish = false;
  } else {
    FadeMode = eFadeMode::FadeIn;
    IsFadeInFinish = false;
  }
}

// ---- cAnimStateController -----------------------------------------------------------------------

void cAnimStateController::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int) {
  // The bodies of the long idle animations and the flags their triggers set.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kLongIdles{{
      {"ACTION007", "Wait2flag"},
      {"ACTION008", "Wait3flag"},
      {"ACTION009", "Wait4flag"},
      {"ACTION010", "Wait5flag"},
      {"ACTION011", "Wait6flag"},
  }};
  // The early return keeps a long idle from being reported as the end of a one-shot animation.
  for (const auto& [name, flag] : kLongIdles)
    if (state.name == name) {
      animator.SetBool(flag, false);
      return;
    }
  if (auto face = animator.GetComponent<cChangeFace>()) face->OnEndAnimation();
}
