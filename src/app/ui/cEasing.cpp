/*
 * Registers the names through which the two easing components and cAlphaTween can be reached, and
 * implements the fading of cAlphaTween. A fade goes in a circle: Fade hands a table of callback
 * names to the value animation, Fade_OnUpdate stores each value in m_fNow, and the frame hook
 * writes m_fNow into the collected graphics and outlines. The callback strings in that table must
 * match the operation names registered here. Elements are collected once at creation, before the
 * first frame starts the first fade.
 */
#include "app/ui/cEasing.h"

#include <algorithm>

namespace {
// Shared by both easing types, so a member added to the cEasing template needs a single entry here
// to be registered for both.
template <class T>
void DescribeEasing(engine::TypeBuilder<T>& type) {
  // The members belong to the cEasing base, so &T::m_EaseType has the type "pointer to member of
  // that base". The cast turns it into a pointer to member of T, the class being described.
  type.Field("m_EaseType", static_cast<decltype(T::m_EaseType) T::*>(&T::m_EaseType))
      .Field("m_From", static_cast<decltype(T::m_From) T::*>(&T::m_From))
      .Field("m_To", static_cast<decltype(T::m_To) T::*>(&T::m_To))
      .Field("m_Time", static_cast<decltype(T::m_Time) T::*>(&T::m_Time))
      .Field("m_Delay", static_cast<decltype(T::m_Delay) T::*>(&T::m_Delay))
      .Field("m_OnEasingInStart", static_cast<decltype(T::m_OnEasingInStart) T::*>(&T::m_OnEasingInStart))
      .Field("m_OnEasingOutStart", static_cast<decltype(T::m_OnEasingOutStart) T::*>(&T::m_OnEasingOutStart))
      .Field("m_OnEasingInUpdate", static_cast<decltype(T::m_OnEasingInUpdate) T::*>(&T::m_OnEasingInUpdate))
      .Field("m_OnEasingOutUpdate", static_cast<decltype(T::m_OnEasingOutUpdate) T::*>(&T::m_OnEasingOutUpdate))
      .Field("m_OnEasingInComplete", static_cast<decltype(T::m_OnEasingInComplete) T::*>(&T::m_OnEasingInComplete))
      .Field("m_OnEasingOutComplete", static_cast<decltype(T::m_OnEasingOutComplete) T::*>(&T::m_OnEasingOutComplete))
      .Field("m_Now", static_cast<decltype(T::m_Now) T::*>(&T::m_Now))
      .Field("IsEasingInFinish", static_cast<decltype(T::IsEasingInFinish) T::*>(&T::IsEasingInFinish))
      .Field("IsEasingOutFinish", static_cast<decltype(T::IsEasingOutFinish) T::*>(&T::IsEasingOutFinish))
      .Field("FadeMode", static_cast<decltype(T::FadeMode) T::*>(&T::FadeMode))
      .Operation("_fTime", &T::Set_fTime)
      .Operation("EasingIn", &T::EasingIn)
      .Operation("EasingOut", &T::EasingOut)
      .Operation("EasingIn_OnStart", &T::EasingIn_OnStart)
      .Operation("EasingIn_OnUpdate", &T::EasingIn_OnUpdate)
      .Operation("EasingIn_OnComplete", &T::EasingIn_OnComplete)
      .Operation("EasingOut_OnStart", &T::EasingOut_OnStart)
      .Operation("EasingOut_OnUpdate", &T::EasingOut_OnUpdate)
      .Operation("EasingOut_OnComplete", &T::EasingOut_OnComplete)
      .Operation("ClearEasingInStartEvent", &T::ClearEasingInStartEvent)
      .Operation("ClearEasingOutStartEvent", &T::ClearEasingOutStartEvent)
      .Operation("ClearEasingInUpdateEvent", &T::ClearEasingInUpdateEvent)
      .Operation("ClearEasingOutUpdateEvent", &T::ClearEasingOutUpdateEvent)
      .Operation("ClearEasingInCompleteEvent", &T::ClearEasingInCompleteEvent)
      .Operation("ClearEasingOutCompleteEvent", &T::ClearEasingOutCompleteEvent);
}
}  // namespace

// The parent given is cBehaviourEx, not the cEasing template in between, which is why the
// template's members are described again for each of the two types.
ZEFRA_TYPE(cEasingPosition, cBehaviourEx) { DescribeEasing(type); }
ZEFRA_TYPE(cEasingScale, cBehaviourEx) { DescribeEasing(type); }

// EaseType and LoopType are registered through lambdas that take an int and cast it to the enum,
// so a caller by name passes the enum's number.
ZEFRA_TYPE(cAlphaTween, cBehaviourEx) {
  type.Field("m_AwakeAlpha", &cAlphaTween::m_AwakeAlpha)
      .Field("m_EaseType", &cAlphaTween::m_EaseType)
      .Field("m_LoopType", &cAlphaTween::m_LoopType)
      .Field("m_Time", &cAlphaTween::m_Time)
      .Field("m_Delay", &cAlphaTween::m_Delay)
      .Field("m_OnFadeStart", &cAlphaTween::m_OnFadeStart)
      .Field("m_OnFadeUpdate", &cAlphaTween::m_OnFadeUpdate)
      .Field("m_OnFadeComplete", &cAlphaTween::m_OnFadeComplete)
      .Field("IsFadeInFinish", &cAlphaTween::IsFadeInFinish)
      .Field("IsFadeOutFinish", &cAlphaTween::IsFadeOutFinish)
      .Field("FadeColor", &cAlphaTween::FadeColor)
      .Operation("_fTime", &cAlphaTween::Set_fTime)
      .Operation("Delay", &cAlphaTween::SetDelay)
      .Operation("EaseType", [](cAlphaTween& a, int e) { a.SetEaseType(static_cast<engine::EaseType>(e)); })
      .Operation("LoopType", [](cAlphaTween& a, int l) { a.SetLoopType(static_cast<engine::LoopType>(l)); })
      .Operation("Fade", &cAlphaTween::Fade)
      .Operation("ForceFadeFinish", &cAlphaTween::ForceFadeFinish)
      .Operation("Fade_OnStart", &cAlphaTween::Fade_OnStart)
      .Operation("Fade_OnUpdate", &cAlphaTween::Fade_OnUpdate)
      .Operation("Fade_OnComplete", &cAlphaTween::Fade_OnComplete)
      .Operation("ClearFadeStartEvent", &cAlphaTween::ClearFadeStartEvent)
      .Operation("ClearFadeUpdateEvent", &cAlphaTween::ClearFadeUpdateEvent)
      .Operation("ClearFadeCompleteEvent", &cAlphaTween::ClearFadeCompleteEvent);
}

// Graphics or outlines added below the object after this call are not faded, because the two lists
// are not filled again.
void cAlphaTween::OnCreateFade() {
  m_fNow = m_AwakeAlpha;
  m_pGraphics = sceneObject().GetComponentsInChildren<engine::Graphic>(false);
  m_pOutlines = sceneObject().GetComponentsInChildren<engine::Outline>(false);
}

// Shows m_AwakeAlpha at once, then starts the first fade towards 1. The old m_fNow is put back
// before Fade, which replaces it with m_AwakeAlpha only if the object is active. With m_AwakeAlpha
// 0.2 the fade runs from 0.2 to 1; with the default 1 both ends are equal and no change is seen.
void cAlphaTween::OnFirstFrameFade() {
  const float keep = m_fNow;
  m_fNow = m_AwakeAlpha;
  WriteAll(m_AwakeAlpha);
  m_fNow = keep;
  Fade(1);
}

// Writing every frame means that an alpha set elsewhere on a collected element lasts only until
// the next frame.
void cAlphaTween::OnFrameFade() { WriteAll(m_fNow); }

// SetAlpha reads m_fNow and ignores its argument, so the wanted alpha has to be placed in m_fNow
// during the loops. Without this exchange the elements would get the old current alpha; restoring
// it afterwards leaves the running fade undisturbed.
void cAlphaTween::WriteAll(float alpha) {
  const float keep = m_fNow;
  m_fNow = alpha;
  for (auto& g : m_pGraphics)
    if (g) SetAlpha(*g, alpha);
  // An outline is passed to the Shadow overload, which changes the effect colour rather than the
  // colour of a graphic.
  for (auto& o : m_pOutlines)
    if (o) SetAlpha(*o, alpha);
  m_fNow = keep;
}

// Both forms write the current alpha m_fNow; the argument is not used (callers pass m_fNow).
void cAlphaTween::SetAlpha(engine::Graphic& g, float) {
  engine::Color c = g.color;
  if (c.a == m_fNow) return;  // nothing to rebuild
  c.a = m_fNow;
  g.SetColor(c);
}

void cAlphaTween::SetAlpha(engine::Shadow& g, float) {
  engine::Color c = g.effectColor;
  if (c.a == m_fNow) return;
  c.a = m_fNow;
  g.SetEffectColor(c);
}

// Starts again from m_AwakeAlpha, whatever alpha is showing. A value of exactly 0 and an inactive
// object are ignored, leaving a running fade alone. Other values are clamped: 1.5 becomes 1 and
// -0.5 becomes 0.
void cAlphaTween::Fade(float value) {
  if (value == 0 || !sceneObject().ActiveInHierarchy()) return;
  m_fNow = m_AwakeAlpha;
  m_fTo = std::clamp(value, 0.0f, 1.0f);
  const engine::Value self{engine::Ref<engine::SceneObject>(&sceneObject())};
  FadeAnimation(engine::TweenParams{{"from", engine::Value(m_fNow)},
                                    {"to", engine::Value(m_fTo)},
                                    {"onstarttarget", self},
                                    {"onupdatetarget", self},
                                    {"oncompletetarget", self},
                                    {"onstart", engine::Value("Fade_OnStart")},
                                    {"onupdate", engine::Value("Fade_OnUpdate")},
                                    {"oncomplete", engine::Value("Fade_OnComplete")}});
  // Stays false until Fade_OnComplete runs with LoopType::None; a looping fade does not set it.
  IsFadeOutFinish = false;
}

// The table is a copy, so the keys added here do not reach the caller's table. Time, delay, ease
// and loop type are read now; changing them later affects the next fade only.
void cAlphaTween::FadeAnimation(engine::TweenParams table) {
  table.Set("time", engine::Value(m_Time));
  table.Set("delay", engine::Value(m_Delay));
  table.Set("easetype", m_EaseType);
  table.Set("looptype", m_LoopType);
  engine::Tweens::Stop(sceneObject());
  engine::Tweens::ValueTo(sceneObject(), table);
}

// Runs the completion by hand, so the complete listeners are called even if no fade was running.
// Without looping the alpha jumps to m_fTo; with looping it stays at the last value received.
void cAlphaTween::ForceFadeFinish() {
  engine::Tweens::Stop(sceneObject());
  Fade_OnComplete();
}

// Listeners run first and still see the flag and alpha from before completion. Assigning m_fTo
// afterwards makes the next frame write the exact target, whatever the last update delivered.
void cAlphaTween::Fade_OnComplete() {
  m_OnFadeComplete.Invoke();
  if (m_LoopType == engine::LoopType::None) {
    IsFadeOutFinish = true;
    m_fNow = m_fTo;
  }
}

// The listener is tied to the object that carries the target, not to the target behaviour itself.
// A null target adds nothing.
void cAlphaTween::AttachFadeStartEvent(const engine::Ref<engine::Behaviour>& target, std::string methodName) {
  if (target)
    m_OnFadeStart.AddListener(Library::UI::cCallback::ByName(engine::Ref<engine::SceneObject>(&target->sceneObject()),
                                                             std::move(methodName)));
}
void cAlphaTween::AttachFadeUpdateEvent(const engine::Ref<engine::Behaviour>& target, std::string methodName) {
  if (target)
    m_OnFadeUpdate.AddListener(Library::UI::cCallback::ByName(engine::Ref<engine::SceneObject>(&target->sceneObject()),
                                                              std::move(methodName)));
}
void cAlphaTween::AttachFadeCompleteEvent(const engine::Ref<engine::Behaviour>& target, std::string methodName) {
  if (target)
    m_OnFadeComplete.AddListener(Library::UI::cCallback::ByName(
        engine::Ref<engine::SceneObject>(&target->sceneObject()), std::move(methodName)));
}
