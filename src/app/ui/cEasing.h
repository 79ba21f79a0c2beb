/*
 * Moves, scales and fades interface objects between a start and an end value. In cEasing, EasingIn
 * or EasingOut starts the animation, the update callback stores the value in m_Now, and OnFrame
 * lets the derived class write it to the rectangle. cEasingPosition and cEasingScale supply that
 * writing and the test for easing out, reached by a static cast instead of virtual calls.
 * cAlphaTween follows the same course with m_fNow, but starts by itself on its first frame, while
 * the easing components wait for a caller.
 */
#pragma once
// Components that drive the value-animation package directly (without the tween base):
// cEasingPosition slides a rectangle between two positions, cEasingScale scales it uniformly between
// two sizes, cAlphaTween fades or blinks the alpha of the graphics and outlines below it. Each keeps
// its current value and writes it every frame; the package only feeds the value through callbacks
// called by name. A new movement stops every value animation of the same object first. Times are
// seconds; the package runs them on scaled game time.
#include <string>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "app/ui/cUiEvent.h"
#include "engine/anim/Ease.h"
#include "engine/anim/Tween.h"
#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

// What the two easing components share; V is a 2D position or a uniform scale.
template <class Kind, class V>
class cEasing : public cBehaviourEx {
 public:
  enum class eFadeMode { EasingIn = 0, EasingOut = 1 };

  engine::EaseType m_EaseType = engine::EaseType::Linear;
  // EasingIn runs from m_From to m_To and EasingOut runs back. m_From is also the value shown from
  // creation on.
  V m_From{}, m_To{};
  float m_Time = 0.5f;
  float m_Delay = 0;
  Library::UI::cEvent m_OnEasingInStart, m_OnEasingOutStart, m_OnEasingInUpdate, m_OnEasingOutUpdate,
      m_OnEasingInComplete, m_OnEasingOutComplete;
  // Written to the rectangle every frame, also between movements, so a position or scale set from
  // elsewhere does not last.
  V m_Now{};
  engine::Ref<engine::RectTransform> m_Pos;
  // Each flag is cleared only when its own direction starts again. After a finished EasingIn
  // followed by a finished EasingOut, both are true.
  bool IsEasingInFinish = false, IsEasingOutFinish = false;
  // The direction started last; completion does not change it.
  eFadeMode FadeMode = eFadeMode::EasingIn;

  void Set_fTime(float t) { m_Time = t; }

  // Begins at m_From even when another movement is under way, and does nothing on an inactive
  // object.
  void EasingIn() {
    if (!sceneObject().ActiveInHierarchy()) return;
    m_Now = m_From;
    // The position is written at once instead of waiting for the next OnFrame; the scale leaves it
    // to that frame.
    self().WriteAtEasingIn();
    engine::TweenParams table{{"from", engine::Value(m_Now)},
                              {"to", engine::Value(m_To)},
                              {"onstarttarget", engine::Value(engine::Ref<engine::SceneObject>(&sceneObject()))},
                              {"onstart", engine::Value("EasingIn_OnStart")},
                              {"onupdatetarget", engine::Value(engine::Ref<engine::SceneObject>(&sceneObject()))},
                              {"onupdate", engine::Value("EasingIn_OnUpdate")},
                              {"oncompletetarget", engine::Value(engine::Ref<engine::SceneObject>(&sceneObject()))},
                              {"oncomplete", engine::Value("EasingIn_OnComplete")}};
    EasingAnimation(table);
    FadeMode = eFadeMode::EasingIn;
    IsEasingInFinish = false;
  }
  // Begins at m_To, not at the current value: with m_From 0 and m_To 100, a call made at 40 first
  // jumps to 100 and then runs to 0. CanEaseOut refuses the call when the value already rests at
  // m_From.
  void EasingOut() {
    if (!self().CanEaseOut()) return;
    m_Now = m_To;
    engine::TweenParams table{{"from", engine::Value(m_Now)},
                              {"to", engine::Value(m_From)},
                              {"onstarttarget", engine::Value(engine::Ref<engine::SceneObject>(&sceneObject()))},
                              {"onstart", engine::Value("EasingOut_OnStart")},
                              {"onupdatetarget", engine::Value(engine::Ref<engine::SceneObject>(&sceneObject()))},
                              {"onupdate", engine::Value("EasingOut_OnUpdate")},
                              {"oncompletetarget", engine::Value(engine::Ref<engine::SceneObject>(&sceneObject()))},
                              {"oncomplete", engine::Value("EasingOut_OnComplete")}};
    EasingAnimation(table);
    FadeMode = eFadeMode::EasingOut;
    IsEasingOutFinish = false;
  }
  void EasingAnimation(engine::TweenParams table) {
    table.Set("time", engine::Value(m_Time));
    table.Set("delay", engine::Value(m_Delay));
    table.Set("easetype", m_EaseType);
    // Stop is given the object, not this component, so a fade or another easing running on the
    // same object ends too. Without it the old animation would go on feeding m_Now beside the new
    // one.
    engine::Tweens::Stop(sceneObject());
    engine::Tweens::ValueTo(sceneObject(), table);
  }

  void EasingIn_OnStart() { m_OnEasingInStart.Invoke(); }
  void EasingIn_OnUpdate(V value) {
    // Listeners run before the assignment, so one that reads m_Now gets the previous value.
    m_OnEasingInUpdate.Invoke();
    m_Now = value;
  }
  void EasingIn_OnComplete() {
    // Listeners still see IsEasingInFinish as false. Setting m_Now to m_To afterwards makes the
    // movement end on the exact value.
    m_OnEasingInComplete.Invoke();
    IsEasingInFinish = true;
    m_Now = m_To;
  }
  void EasingOut_OnStart() { m_OnEasingOutStart.Invoke(); }
  void EasingOut_OnUpdate(V value) {
    m_OnEasingOutUpdate.Invoke();
    m_Now = value;
  }
  void EasingOut_OnComplete() {
    m_OnEasingOutComplete.Invoke();
    IsEasingOutFinish = true;
    // Resting exactly on m_From makes CanEaseOut false, so a second EasingOut in a row is ignored.
    m_Now = m_From;
  }

  // The Clear methods drop every listener of their event, including those attached by other
  // components.
  void ClearEasingInStartEvent() { m_OnEasingInStart.RemoveAllListeners(); }
  void ClearEasingOutStartEvent() { m_OnEasingOutStart.RemoveAllListeners(); }
  void ClearEasingInUpdateEvent() { m_OnEasingInUpdate.RemoveAllListeners(); }
  void ClearEasingOutUpdateEvent() { m_OnEasingOutUpdate.RemoveAllListeners(); }
  void ClearEasingInCompleteEvent() { m_OnEasingInComplete.RemoveAllListeners(); }
  void ClearEasingOutCompleteEvent() { m_OnEasingOutComplete.RemoveAllListeners(); }
  // Each adds a listener that calls methodName by name on the target's object.
  void AttachEasingInStartEvent(const engine::Ref<engine::Behaviour>& t, std::string m) {
    Attach(m_OnEasingInStart, t, m);
  }
  void AttachEasingOutStartEvent(const engine::Ref<engine::Behaviour>& t, std::string m) {
    Attach(m_OnEasingOutStart, t, m);
  }
  void AttachEasingInUpdateEvent(const engine::Ref<engine::Behaviour>& t, std::string m) {
    Attach(m_OnEasingInUpdate, t, m);
  }
  void AttachEasingOutUpdateEvent(const engine::Ref<engine::Behaviour>& t, std::string m) {
    Attach(m_OnEasingOutUpdate, t, m);
  }
  void AttachEasingInCompleteEvent(const engine::Ref<engine::Behaviour>& t, std::string m) {
    Attach(m_OnEasingInComplete, t, m);
  }
  void AttachEasingOutCompleteEvent(const engine::Ref<engine::Behaviour>& t, std::string m) {
    Attach(m_OnEasingOutComplete, t, m);
  }

 protected:
  // Replaces the placement the rectangle had with m_From, even if no movement is ever started. An
  // m_From left at its default puts a position at 0, 0 and gives a scale of 0.
  void OnCreate() override {
    m_Pos = engine::RefCast<engine::RectTransform>(engine::Ref<engine::Transform>(&transform()));
    m_Now = m_From;
    self().WriteNow();
  }
  void OnFrame() override { self().WriteNow(); }

 private:
  // Valid only while Kind is the class that derives from this template, as both classes below do.
  // Kind has to supply WriteNow, WriteAtEasingIn and CanEaseOut.
  Kind& self() { return static_cast<Kind&>(*this); }
  static void Attach(Library::UI::cEvent& e, const engine::Ref<engine::Behaviour>& target, std::string method) {
    if (!target) return;
    e.AddListener(
        Library::UI::cCallback::ByName(engine::Ref<engine::SceneObject>(&target->sceneObject()), std::move(method)));
  }
};

class cEasingPosition : public cEasing<cEasingPosition, engine::Vector2> {
  ZEFRA_OBJECT(cEasingPosition)
  void WriteNow() {
    // Local z becomes 0 with every write, so a depth set on the rectangle is not kept.
    if (m_Pos) m_Pos->SetLocalPosition({m_Now.x, m_Now.y, 0});
  }
  void WriteAtEasingIn() { WriteNow(); }
  // Compares the squared distance, so 1e-10 means a distance of 0.00001. An offset of 0.001 gives
  // 1e-6 and passes; 0.000001 gives 1e-12 and counts as still being at m_From.
  bool CanEaseOut() const {
    const engine::Vector2 d = m_Now - m_From;
    return sceneObject().ActiveInHierarchy() && d.x * d.x + d.y * d.y >= 1e-10f;
  }
};

class cEasingScale : public cEasing<cEasingScale, float> {
  ZEFRA_OBJECT(cEasingScale)
  void WriteNow() {
    if (m_Pos) m_Pos->SetLocalScale({m_Now, m_Now, m_Now});
  }
  void WriteAtEasingIn() {}  // the next frame writes it
  // An exact comparison is enough, because creation and a finished EasingOut assign m_From itself
  // to m_Now. Activity of the object is not tested here, unlike in the position form.
  bool CanEaseOut() const { return m_Now != m_From; }
};

class cAlphaTween : public cBehaviourEx {
  ZEFRA_OBJECT(cAlphaTween)
  float m_AwakeAlpha = 1;
  engine::EaseType m_EaseType = engine::EaseType::Linear;
  // With this default the fade repeats; set LoopType::None for one that finishes and sets
  // IsFadeOutFinish.
  engine::LoopType m_LoopType = engine::LoopType::PingPong;
  float m_Time = 0.5f;
  float m_Delay = 0;
  Library::UI::cEvent m_OnFadeStart, m_OnFadeUpdate, m_OnFadeComplete;
  // The alpha that every write uses; the SetAlpha overloads take it from here.
  float m_fNow = 1;
  float m_fTo = 1;
  std::vector<engine::Ref<engine::Graphic>> m_pGraphics;
  std::vector<engine::Ref<engine::Outline>> m_pOutlines;
  bool IsFadeInFinish = false, IsFadeOutFinish = false;
  engine::Color FadeColor = engine::Color::White();

  void Set_fTime(float t) { m_Time = t; }
  void SetDelay(float d) { m_Delay = d; }
  void SetEaseType(engine::EaseType e) { m_EaseType = e; }
  void SetLoopType(engine::LoopType l) { m_LoopType = l; }

  void Fade(float value);
  void FadeAnimation(engine::TweenParams table);
  void ForceFadeFinish();
  // Write the current alpha m_fNow into the element, keeping its red, green and blue; `alpha` is
  // not read.
  void SetAlpha(engine::Graphic& g, float alpha);
  void SetAlpha(engine::Shadow& g, float alpha);
  void Fade_OnStart() { m_OnFadeStart.Invoke(); }
  void Fade_OnUpdate(float value) {
    m_OnFadeUpdate.Invoke();
    m_fNow = value;
  }
  void Fade_OnComplete();
  void ClearFadeStartEvent() { m_OnFadeStart.RemoveAllListeners(); }
  void ClearFadeUpdateEvent() { m_OnFadeUpdate.RemoveAllListeners(); }
  void ClearFadeCompleteEvent() { m_OnFadeComplete.RemoveAllListeners(); }
  void AttachFadeStartEvent(const engine::Ref<engine::Behaviour>& target, std::string methodName);
  void AttachFadeUpdateEvent(const engine::Ref<engine::Behaviour>& target, std::string methodName);
  void AttachFadeCompleteEvent(const engine::Ref<engine::Behaviour>& target, std::string methodName);
  void AttachFadeStartEvent(Library::UI::cCallback call) { m_OnFadeStart.AddListener(std::move(call)); }
  void AttachFadeUpdateEvent(Library::UI::cCallback call) { m_OnFadeUpdate.AddListener(std::move(call)); }
  void AttachFadeCompleteEvent(Library::UI::cCallback call) { m_OnFadeComplete.AddListener(std::move(call)); }

 protected:
  // Hooks for derived classes. An override of OnCreateFade that skips the base version leaves both
  // element lists empty and m_fNow at 1. WriteAll is private, so an override of OnFrameFade
  // reaches the usual writing by calling the base version.
  virtual void OnCreateFade();
  virtual void OnFirstFrameFade();
  virtual void OnFrameFade();
  void OnCreate() override { OnCreateFade(); }
  void OnFirstFrame() override { OnFirstFrameFade(); }
  void OnFrame() override { OnFrameFade(); }

 private:
  void WriteAll(float alpha);
};
