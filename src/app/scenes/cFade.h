#pragma once
// A full-screen interface graphic faded in and out by animating its alpha, which also decides
// whether touches reach what lies below. Each scene carries one at its child "Fade/Image".
//
// Naming: a fade-in makes the graphic transparent (alpha 1 -> 0, the screen below shows); a fade-out
// makes it opaque (alpha 0 -> 1, the screen is covered).
//
// The alpha is moved by a value tween on this object (any other tween of the object is stopped
// first); OnFrame writes (FadeColor rgb, current alpha) to the graphic, the only place its colour
// changes. Touches: blocked from the start of a fade-out, while covered and during a fade-in until
// it has ended; after a fade-in has ended they pass (a cIgnoreTouch on this object). Starting a
// fade while another runs drops the running one without its end step; ForceFadeFinish ends a fade
// with its end step. An object inactive in the hierarchy ignores FadeIn, FadeOut and Fade.
//
// Six events (fade in or out x start, update, complete): the calls set in scene data plus listeners
// added at run time; the Clear operations remove only the run-time listeners. Main thread only.
#include <array>
#include <functional>
#include <string>

#include "app/frame/cBehaviourEx.h"
#include "app/ui/cUiEvent.h"
#include "engine/anim/Ease.h"
#include "engine/core/Math.h"

namespace engine {
class Graphic;
}

class cFade : public cBehaviourEx {
  ZEFRA_OBJECT(cFade)

  enum class eFadeMode { FadeIn = 0, FadeOut = 1 };
  // The six events, by direction and moment; the index of m_Events' table.
  enum class eFadeEvent { InStart = 0, InUpdate = 1, InComplete = 2, OutStart = 3, OutUpdate = 4, OutComplete = 5 };

  // ---- Scene data ----
  float m_AwakeAlpha = 1;  // alpha at creation
  engine::EaseType m_EaseType = engine::EaseType::Linear;
  float m_Time = 0.5f;   // seconds of the fade tween
  float m_Delay = 0;     // seconds before it starts
  Library::UI::cEvent m_OnFadeInStart;
  Library::UI::cEvent m_OnFadeOutStart;
  Library::UI::cEvent m_OnFadeInUpdate;
  Library::UI::cEvent m_OnFadeOutUpdate;
  Library::UI::cEvent m_OnFadeInComplete;
  Library::UI::cEvent m_OnFadeOutComplete;

  // ---- Operations ----
  // To transparent: from fully opaque whatever the current alpha; at alpha exactly 0 only the end
  // step runs (completion event, touches pass).
  void FadeIn();
  // To opaque: from fully transparent; at alpha exactly 1 only the end step runs.
  void FadeOut();
  // From the graphic's current alpha by `value` (clamped to 0..1): positive with the fade-out steps,
  // negative with the fade-in steps. Nothing for 0, an inactive object or no graphic.
  void Fade(float value);
  // Stops the tween and runs the end step of the direction of the last fade.
  void ForceFadeFinish();

  void Set_fTime(float seconds) { m_Time = seconds; }
  void SetDelay(float seconds) { m_Delay = seconds; }
  void SetEaseType(engine::EaseType ease) { m_EaseType = ease; }
  engine::Color FadeColor() const { return m_FadeColor; }
  void SetFadeColor(engine::Color color) { m_FadeColor = color; }
  // The graphic's colour alpha; 0 without a graphic.
  float Alpha() const;
  bool IsFadeInFinish() const { return m_IsFadeInFinish; }
  bool IsFadeOutFinish() const { return m_IsFadeOutFinish; }
  eFadeMode FadeMode() const { return m_FadeMode; }

  // Run-time listeners: a callback, or an operation called by name on the target's object.
  void AttachEvent(eFadeEvent which, std::function<void()> callback);
  void AttachEvent(eFadeEvent which, const engine::Ref<engine::Behaviour>& target, const std::string& method);
  void ClearEvent(eFadeEvent which);
  Library::UI::cEvent& Event(eFadeEvent which);

  void AttachFadeInStartEvent(std::function<void()> c) { AttachEvent(eFadeEvent::InStart, std::move(c)); }
  void AttachFadeInUpdateEvent(std::function<void()> c) { AttachEvent(eFadeEvent::InUpdate, std::move(c)); }
  void AttachFadeInCompleteEvent(std::function<void()> c) { AttachEvent(eFadeEvent::InComplete, std::move(c)); }
  void AttachFadeOutStartEvent(std::function<void()> c) { AttachEvent(eFadeEvent::OutStart, std::move(c)); }
  void AttachFadeOutUpdateEvent(std::function<void()> c) { AttachEvent(eFadeEvent::OutUpdate, std::move(c)); }
  void AttachFadeOutCompleteEvent(std::function<void()> c) { AttachEvent(eFadeEvent::OutComplete, std::move(c)); }
  void AttachFadeInStartEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) { AttachEvent(eFadeEvent::InStart, t, m); }
  void AttachFadeInUpdateEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) { AttachEvent(eFadeEvent::InUpdate, t, m); }
  void AttachFadeInCompleteEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) { AttachEvent(eFadeEvent::InComplete, t, m); }
  void AttachFadeOutStartEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) { AttachEvent(eFadeEvent::OutStart, t, m); }
  void AttachFadeOutUpdateEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) { AttachEvent(eFadeEvent::OutUpdate, t, m); }
  void AttachFadeOutCompleteEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) { AttachEvent(eFadeEvent::OutComplete, t, m); }
  void ClearFadeInStartEvent() { ClearEvent(eFadeEvent::InStart); }
  void ClearFadeInUpdateEvent() { ClearEvent(eFadeEvent::InUpdate); }
  void ClearFadeInCompleteEvent() { ClearEvent(eFadeEvent::InComplete); }
  void ClearFadeOutStartEvent() { ClearEvent(eFadeEvent::OutStart); }
  void ClearFadeOutUpdateEvent() { ClearEvent(eFadeEvent::OutUpdate); }
  void ClearFadeOutCompleteEvent() { ClearEvent(eFadeEvent::OutComplete); }

  // The tween's three steps per direction, called by name ("FadeIn_OnStart", ...).
  void FadeIn_OnStart();
  void FadeIn_OnUpdate(float value);
  void FadeIn_OnComplete();
  void FadeOut_OnStart();
  void FadeOut_OnUpdate(float value);
  void FadeOut_OnComplete();

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void StartTween(bool fadeOut);
  void SetPassThrough(bool pass);

  float m_fNow = 1;  // current alpha
  float m_fTo = 0;   // target alpha of the running or last fade
  engine::Ref<engine::Graphic> m_pGraphic;
  bool m_IsFadeInFinish = false;
  bool m_IsFadeOutFinish = false;
  eFadeMode m_FadeMode = eFadeMode::FadeIn;
  engine::Color m_FadeColor = engine::Color::White();
};
