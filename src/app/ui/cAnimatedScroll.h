/*
 * Declares the arrow and the bar that drives it. Control runs one way: the bar holds its arrows as
 * plain scene objects, switches them on and off and calls SetHide on the arrow component if there
 * is one, while the arrow keeps no link back. Steps enter the bar through OnScrollUp and
 * OnScrollDown.
 */
#pragma once
// Scroll arrows. cAnimatedScrollBar sits on a scroll view and shows only the arrows that lead
// somewhere; a click moves the view one step (m_ScrollWidth content units) with a 0.2 s cubic ease,
// and quick clicks add up. cAnimatedScrollButton is the arrow: its picture and its "Cursor" child fade
// in while the pointer rests on it and out when it leaves, and the cursor springs back after a press.
#include "app/frame/Timer.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Events.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"

class cAnimatedScrollButton : public engine::Behaviour,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler,
                              public engine::IPointerEnterHandler,
                              public engine::IPointerExitHandler,
                              public engine::ISelectHandler,
                              public engine::IDeselectHandler,
                              public engine::ISubmitHandler {
  ZEFRA_OBJECT(cAnimatedScrollButton)
  static constexpr engine::Color DISABLED_COLOR{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 0};
  // Factor per axis applied to the original scale, not an absolute size.
  static constexpr engine::Vector3 PRESSED_SCALE{0.86f, 0.86f, 0.86f};
  // Seconds, shared by the fade and the spring.
  static constexpr float CLICKED_ANIMATION_DURATION = 0.5f;

  engine::Ref<engine::SceneObject> m_ImageCursorObj;
  engine::Ref<engine::Image> m_Image;
  engine::Ref<engine::Image> m_ImageCursor;
  engine::Ref<engine::Button> m_Button;
  // Its alpha is the visible end of the fade, not necessarily 1.
  engine::Color m_OriginalColor = engine::Color::White();
  engine::Vector3 m_OriginalScale = engine::Vector3::One(), m_PressedScale = engine::Vector3::One();
  bool m_Interactable = true;
  // Links a release to the press that was accepted before it.
  bool m_Pressed = false;
  bool m_Focus = false;
  // The state the fade is heading for, true for lit; the enter and exit handlers also test it to
  // ignore repeats.
  bool m_ColorSet = false;
  // Times the spring; it is separate from the fade's timer so that both can run at once.
  Timer m_Timer;
  Timer m_TimerColor;

  bool IsFocus() const { return m_Focus; }
  void SetHide();
  void SetImageColor(bool enabled);

  void OnPointerDown(engine::PointerEventData&) override;
  void OnPointerUp(engine::PointerEventData&) override;
  void OnPointerEnter(engine::PointerEventData&) override;
  void OnPointerExit(engine::PointerEventData&) override;
  void OnSelect(engine::EventData&) override {}
  void OnDeselect(engine::EventData&) override {}
  void OnSubmit(engine::EventData&) override;

 protected:
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // An arrow without a button counts as not interactable, so its pointer and submit handlers do
  // nothing.
  bool Interactable() const { return m_Button && m_Button->IsInteractable(); }
  void SetAlphaBoth(float alpha);
};

class cAnimatedScrollBar : public engine::Behaviour {
  ZEFRA_OBJECT(cAnimatedScrollBar)
  enum class eScrollType { horizontal = 0, vertical = 1 };
  static constexpr float SWITCH_SCROLL_DURATION = 0.2f;

  engine::Ref<engine::RectTransform> m_Field;
  // m_First leads towards the start of the content and m_Last towards its end.
  engine::Ref<engine::SceneObject> m_First, m_Last;
  // Arrows appear only when more entries than this are active.
  int m_DrawMax = 1;
  // Length of one entry along the scroll axis; at 0 or below, Step takes the content length from
  // m_Field instead.
  int m_ScrollObjSize = 0;
  int m_ScrollWidth = 50;
  bool m_Infinity = false;
  float m_AddScroll = 0;
  eScrollType m_ScrollType = eScrollType::horizontal;
  engine::Ref<engine::ScrollRect> m_Scroll;
  // Normalised position that the latest step is heading for; it outlives the ease so that the next
  // click can build on it.
  float m_CurrentScrollTerget = 1;
  engine::RoutineHandle m_UpdateScrollEnumerator;
  float _invokeInterval = 0.2f, _waitTime = 0.2f;
  bool m_UpFlag = false, m_DownFlag = false;

  void OnScrollUp() { Step(true); }
  void OnScrollDown() { Step(false); }
  void OnScrollUpEnter() { m_UpFlag = true, _waitTime = _invokeInterval; }
  void OnScrollUpExit() { m_UpFlag = false; }
  void OnScrollDownEnter() { m_DownFlag = true, _waitTime = _invokeInterval; }
  void OnScrollDownExit() { m_DownFlag = false; }
  int GetActiveCount() const;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Step(bool towardsStart);
  float Position() const;
  void SetPosition(float p);
  // Writes the position every frame, so no more than one may run at a time; Step sees to that.
  engine::Routine Move(float from, float to);
  static void Hide(const engine::Ref<engine::SceneObject>& arrow);
};
