/*
 * Fades a graphic by keeping the moving alpha apart from the drawing. A fade sets the start and
 * target alpha and then starts a tween, which reads both, so they must be set first. The tween
 * reports back through step methods found by name; these raise the events and store the alpha, and
 * the next frame update draws it. The end steps also set the finish flag and put the alpha exactly
 * on the target.
 */
#include "app/scenes/cFade.h"

#include <algorithm>

#include "app/ui/cTouch.h"
#include "engine/anim/Tween.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"

ZEFRA_TYPE(cFade, cBehaviourEx) {
  type.Field("m_AwakeAlpha", &cFade::m_AwakeAlpha)
      .Field("m_EaseType", &cFade::m_EaseType)
      .Field("m_Time", &cFade::m_Time)
      .Field("m_Delay", &cFade::m_Delay)
      .Operation("FadeIn", &cFade::FadeIn)
      .Operation("FadeOut", &cFade::FadeOut)
      .Operation("Fade", &cFade::Fade)
      .Operation("ForceFadeFinish", &cFade::ForceFadeFinish)
      .Operation("FadeIn_OnStart", &cFade::FadeIn_OnStart)
      .Operation("FadeIn_OnUpdate", &cFade::FadeIn_OnUpdate)
      .Operation("FadeIn_OnComplete", &cFade::FadeIn_OnComplete)
      .Operation("FadeOut_OnStart", &cFade::FadeOut_OnStart)
      .Operation("FadeOut_OnUpdate", &cFade::FadeOut_OnUpdate)
      .Operation("FadeOut_OnComplete", &cFade::FadeOut_OnComplete);
  // Adds the members of the events base to the same type, so they are registered along with the
  // fade's own.
  cFadeEvents::Reflect(type);
}

namespace {

// The tween's callbacks of one direction.
struct Steps {
  const char* start;
  const char* update;
  const char* complete;
};
// These must match the operation names registered above letter for letter. The tween gets only the
// strings, so the compiler will not catch a mismatch.
constexpr Steps kFadeInSteps{"FadeIn_OnStart", "FadeIn_OnUpdate", "FadeIn_OnComplete"};
constexpr Steps kFadeOutSteps{"FadeOut_OnStart", "FadeOut_OnUpdate", "FadeOut_OnComplete"};

}  // namespace

void cFade::OnCreate() {
  m_fNow = m_AwakeAlpha;
  m_pGraphic = sceneObject().GetComponent<engine::Graphic>();
  // Keeps the red, green and blue set on the graphic. Its alpha is not used, since OnFrame puts
  // m_fNow in its place.
  if (m_pGraphic) m_FadeColor = m_pGraphic->color;
}

void cFade::OnFrame() {
  if (!m_pGraphic) return;
  m_pGraphic->SetColor({m_FadeColor.r, m_FadeColor.g, m_FadeColor.b, m_fNow});
}

float cFade::Alpha() const { return m_pGraphic ? m_pGraphic->color.a : 0.0f; }

void cFade::FadeIn() {
  if (!sceneObject().ActiveInHierarchy()) return;
  // Set before the early end, because the end step copies m_fTo into m_fNow.
  m_fTo = 0;
  // The exact comparison works because a full fade-in ends by assigning the target, 0, rather than
  // a value close to it.
  if (m_fNow == 0) {
    FadeIn_OnComplete();
    return;
  }
  // A graphic at 0.3 therefore jumps to 1 before it fades.
  m_fNow = 1;
  StartTween(false);
  m_FadeMode = eFadeMode::FadeIn;
  m_IsFadeInFinish = false;
}

void cFade::FadeOut() {
  if (!sceneObject().ActiveInHierarchy()) return;
  m_fTo = 1;
  if (m_fNow == 1) {
    FadeOut_OnComplete();
    return;
  }
  m_fNow = 0;
  StartTween(true);
  m_FadeMode = eFadeMode::FadeOut;
  m_IsFadeOutFinish = false;
}

void cFade::Fade(float value) {
  if (value == 0 || !sceneObject().ActiveInHierarchy() || !m_pGraphic) return;
  // Starts from what is drawn, not from m_fNow, which may have moved since the last frame update.
  m_fNow = m_pGraphic->color.a;
  // From 0.7, a value of 0.5 gives 1.2 and is held at 1, while -0.5 gives 0.2. The second uses the
  // fade-in steps, so touches pass at its end although the graphic is still partly visible.
  m_fTo = std::clamp(m_fNow + value, 0.0f, 1.0f);
  const bool out = value > 0;
  StartTween(out);
  m_FadeMode = out ? eFadeMode::FadeOut : eFadeMode::FadeIn;
  (out ? m_IsFadeOutFinish : m_IsFadeInFinish) = false;
}

void cFade::ForceFadeFinish() {
  // Stopped first, so that no later update overwrites the final alpha. Before the first fade the
  // mode is FadeIn and the target 0, so the call makes the graphic transparent.
  engine::Tweens::Stop(sceneObject());
  if (m_FadeMode == eFadeMode::FadeOut)
    FadeOut_OnComplete();
  else
    FadeIn_OnComplete();
}

void cFade::StartTween(bool fadeOut) {
  engine::Tweens::Stop(sceneObject());
  const Steps& steps = fadeOut ? kFadeOutSteps : kFadeInSteps;
  engine::Tweens::ValueTo(sceneObject(), engine::TweenParams{{"from", m_fNow},
                                                             {"to", m_fTo},
                                                             {"time", m_Time},
                                                             {"delay", m_Delay},
                                                             {"easetype", m_EaseType},
                                                             {"onstart", steps.start},
                                                             {"onupdate", steps.update},
                                                             {"oncomplete", steps.complete},
                                                             {"onstarttarget", engine::Ref<engine::Object>(this)},
                                                             {"onupdatetarget", engine::Ref<engine::Object>(this)},
                                                             {"oncompletetarget", engine::Ref<engine::Object>(this)}});
}

void cFade::SetPassThrough(bool pass) {
  auto ignore = sceneObject().GetComponent<cIgnoreTouch>();
  // Adding only when none is there keeps repeated end steps from piling up components.
  if (pass && !ignore) sceneObject().AddComponent<cIgnoreTouch>();
  // Removed at once: a touch later in this frame is blocked already.
  if (!pass && ignore) engine::Object::DestroyNow(ignore);
}

void cFade::FadeIn_OnStart() { m_OnFadeInStart.Invoke(); }

void cFade::FadeIn_OnUpdate(float value) {
  // Listeners run before the new alpha is stored, so they still see the previous frame's colour.
  m_OnFadeInUpdate.Invoke();
  m_fNow = value;
}

void cFade::FadeIn_OnComplete() {
  // Listeners run before this step sets the finish flag, the final alpha and the touch state.
  m_OnFadeInComplete.Invoke();
  m_IsFadeInFinish = true;
  m_fNow = m_fTo;
  SetPassThrough(true);
}

void cFade::FadeOut_OnStart() {
  m_OnFadeOutStart.Invoke();
  SetPassThrough(false);
}

void cFade::FadeOut_OnUpdate(float value) {
  m_OnFadeOutUpdate.Invoke();
  m_fNow = value;
}

void cFade::FadeOut_OnComplete() {
  m_OnFadeOutComplete.Invoke();
  m_IsFadeOutFinish = true;
  // The target need not be 1: after Fade(0.5) from 0.2 it is 0.7.
  m_fNow = m_fTo;
}
