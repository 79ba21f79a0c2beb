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
// The six events are cFadeEvents'. Main thread only.
#include <array>
#include <functional>
#include <string>

#include "app/frame/cBehaviourEx.h"
#include "app/ui/cFadeEvents.h"
#include "engine/anim/Ease.h"
#include "engine/core/Math.h"

namespace engine {
class Graphic;
}

class cFade : public cBehaviourEx, public cFadeEvents {
  ZEFRA_OBJECT(cFade)

  enum class eFadeMode { FadeIn = 0, FadeOut = 1 };

  // ---- Scene data ----
  float m_AwakeAlpha = 1;  // alpha at creation
  engine::EaseType m_EaseType = engine::EaseType::Linear;
  float m_Time = 0.5f;  // seconds of the fade tween
  float m_Delay = 0;    // seconds before it starts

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
