/*
 * Shows or hides a scroll view's two arrows and eases the view by one step per request. Each frame
 * the bar checks how many entries are active and how near the normalised position is to either
 * end, then switches the arrows. A step turns a width in content units into a fraction of the
 * scrollable range, adds it to a running target and starts a routine that writes the position. The
 * arrow keeps one timer for its fade and one for its spring; the pointer handlers start them and
 * OnFrame advances them. Both classes need OnFirstFrame to have gathered their components first.
 */
#include "app/ui/cAnimatedScroll.h"

#include <cmath>

#include "app/frame/cExtensions.h"
#include "app/ui/cAnimatedButton.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/EventTrigger.h"

using Library::UI::CubicOut;
using Library::UI::ElasticOut;

ZEFRA_TYPE(cAnimatedScrollButton, engine::Behaviour) {
  type.Field("m_ImageCursor", &cAnimatedScrollButton::m_ImageCursor)
      .Operation("IsFocus", &cAnimatedScrollButton::IsFocus)
      .Operation("SetHide", &cAnimatedScrollButton::SetHide)
      .Operation("SetImageColor", &cAnimatedScrollButton::SetImageColor);
}
ZEFRA_TYPE(cAnimatedScrollBar, engine::Behaviour) {
  type.Field("m_Field", &cAnimatedScrollBar::m_Field)
      .Field("m_First", &cAnimatedScrollBar::m_First)
      .Field("m_Last", &cAnimatedScrollBar::m_Last)
      .Field("m_DrawMax", &cAnimatedScrollBar::m_DrawMax)
      .Field("m_ScrollObjSize", &cAnimatedScrollBar::m_ScrollObjSize)
      .Field("m_ScrollWidth", &cAnimatedScrollBar::m_ScrollWidth)
      .Field("m_Infinity", &cAnimatedScrollBar::m_Infinity)
      .Operation("OnScrollUp", &cAnimatedScrollBar::OnScrollUp)
      .Operation("OnScrollDown", &cAnimatedScrollBar::OnScrollDown)
      .Operation("OnScrollUpEnter", &cAnimatedScrollBar::OnScrollUpEnter)
      .Operation("OnScrollUpExit", &cAnimatedScrollBar::OnScrollUpExit)
      .Operation("OnScrollDownEnter", &cAnimatedScrollBar::OnScrollDownEnter)
      .Operation("OnScrollDownExit", &cAnimatedScrollBar::OnScrollDownExit)
      .Operation("GetActiveCount", &cAnimatedScrollBar::GetActiveCount);
}

// ---- The arrow ----
void cAnimatedScrollButton::OnFirstFrame() {
  engine::SceneObject& go = sceneObject();
  m_Image = go.GetComponent<engine::Image>();
  m_Button = go.GetComponent<engine::Button>();
  for (auto* child : transform().Children())
    if (child->sceneObject().name == "Cursor") {
      m_ImageCursorObj = engine::Ref<engine::SceneObject>(&child->sceneObject());
      break;
    }
  // An image assigned beforehand wins; the one on the "Cursor" child is the fallback.
  if (!m_ImageCursor && m_ImageCursorObj) m_ImageCursor = m_ImageCursorObj->GetComponent<engine::Image>();
  // An arrow without an image of its own takes the button's target graphic. The button's tinting
  // is then turned off so that it does not compete with the fade for the same colour.
  if (!m_Image && m_Button && m_Button->transition == engine::Selectable::Transition::ColorTint) {
    m_Image = engine::RefCast<engine::Image>(m_Button->targetGraphic);
    if (!m_Button->interactable) m_Button->colors.disabledColor = m_Button->colors.normalColor;
    m_Button->transition = engine::Selectable::Transition::None;
  }
  // Colour must be read before SetAlphaBoth(0) below; read afterwards, the stored alpha would be 0
  // and a fade-in would end invisible.
  m_OriginalColor = m_Image ? m_Image->color : engine::Color::White();
  m_OriginalScale = transform().LocalScale();
  m_PressedScale = {m_OriginalScale.x * PRESSED_SCALE.x, m_OriginalScale.y * PRESSED_SCALE.y,
                    m_OriginalScale.z * PRESSED_SCALE.z};
  SetAlphaBoth(0);
  SetImageColor(false);
  m_Interactable = false;
}

void cAnimatedScrollButton::SetAlphaBoth(float alpha) {
  // Only the alpha is replaced, and both images start from the same stored colour, so the cursor
  // takes the arrow's tint too.
  engine::Color c = m_OriginalColor;
  c.a = alpha;
  if (m_Image) m_Image->SetColor(c);
  if (m_ImageCursor) m_ImageCursor->SetColor(c);
}

void cAnimatedScrollButton::SetImageColor(bool enabled) {
  if (m_Image) m_Image->SetColor(enabled ? m_OriginalColor : DISABLED_COLOR);
  if (m_ImageCursor) {
    m_ColorSet = enabled;
    m_TimerColor.Set(CLICKED_ANIMATION_DURATION);
  }
}

void cAnimatedScrollButton::OnFrame() {
  const float dt = engine::Time::DeltaTime();
  // The spring runs the cursor from the pressed scale back to the original: with an original of 1
  // it starts at 0.86 and settles at 1.
  if (!m_Timer.HasCompleted()) {
    m_Timer.OnFrame(dt);
    const float t = m_Timer.GetPercentageComplete();
    if (m_ImageCursorObj)
      cExtensions::SetLocalScale(m_ImageCursorObj, engine::Vector3{ElasticOut(m_PressedScale.x, m_OriginalScale.x, t),
                                                                   ElasticOut(m_PressedScale.y, m_OriginalScale.y, t),
                                                                   ElasticOut(m_PressedScale.z, m_OriginalScale.z, t)});
  }
  if (!m_TimerColor.HasCompleted()) {
    m_TimerColor.OnFrame(dt);
    const float t = m_TimerColor.GetPercentageComplete();
    // The fade ends at the alpha the image had at the start, so an arrow drawn at 0.5 fades in to
    // 0.5, not to 1.
    const float full = m_OriginalColor.a;
    SetAlphaBoth(m_ColorSet ? CubicOut(0, full, t) : CubicOut(full, 0, t));
  }
}

void cAnimatedScrollButton::OnActivate() {
  m_Timer.Reset();
  // m_Button is still null when activation comes before OnFirstFrame, which keeps the default
  // scale of 1 from being written to the cursor.
  if (m_Button && m_ImageCursorObj) cExtensions::SetLocalScale(m_ImageCursorObj, m_OriginalScale);
}

void cAnimatedScrollButton::OnPointerEnter(engine::PointerEventData&) {
  // m_ColorSet is already true while the arrow is lit or fading in, so a repeated enter does not
  // restart the fade.
  if (!Interactable() || m_ColorSet) return;
  m_Timer.Reset();
  m_TimerColor.Reset();
  SetImageColor(true);
  m_Focus = true;
}

void cAnimatedScrollButton::OnPointerExit(engine::PointerEventData&) {
  if (!Interactable() || !m_ColorSet) return;
  m_Timer.Reset();
  m_TimerColor.Reset();
  SetImageColor(false);
  m_Focus = false;
}

void cAnimatedScrollButton::OnPointerDown(engine::PointerEventData&) {
  if (!Interactable()) return;
  // The cursor is put at the pressed scale at once; the spring back is started by OnPointerUp.
  if (m_ImageCursorObj) cExtensions::SetLocalScale(m_ImageCursorObj, m_PressedScale);
  m_Timer.Reset();
  m_Pressed = true;
}

void cAnimatedScrollButton::OnPointerUp(engine::PointerEventData&) {
  // A release counts only after a press that was accepted here, so letting go of a press begun
  // elsewhere plays nothing.
  if (!Interactable() || !m_Pressed) return;
  m_Timer.Set(CLICKED_ANIMATION_DURATION);
  m_Pressed = false;
  m_Focus = false;
}

void cAnimatedScrollButton::OnSubmit(engine::EventData&) {
  // A submit brings no press or release, so the spring is started directly.
  if (!Interactable()) return;
  m_Timer.Set(CLICKED_ANIMATION_DURATION);
}

void cAnimatedScrollButton::SetHide() {
  m_Timer.Reset();
  m_TimerColor.Reset();
  if (!m_ImageCursor) return;
  SetAlphaBoth(0);
  // The pointer may still be over an arrow that is being hidden. Clearing the flag lets the next
  // OnPointerEnter light it again.
  m_ColorSet = false;
}

// ---- The bar ----
void cAnimatedScrollBar::OnFirstFrame() {
  m_Scroll = sceneObject().GetComponent<engine::ScrollRect>();
  if (m_Scroll) {
    // Horizontal wins when the view scrolls both ways, and it is also the default that remains
    // when neither is set.
    if (m_Scroll->horizontal)
      m_ScrollType = eScrollType::horizontal;
    else if (m_Scroll->vertical)
      m_ScrollType = eScrollType::vertical;
  }
  for (auto* arrow : {m_First.get(), m_Last.get()})
    if (arrow && !arrow->GetComponent<engine::EventTrigger>()) arrow->AddComponent<engine::EventTrigger>();
}

// Counts the active children of the content. With m_Infinity a child that has children of its own
// counts only if one of them is active: three active children, one of them with nothing active
// inside, give 2 instead of 3.
int cAnimatedScrollBar::GetActiveCount() const {
  if (!m_Scroll || !m_Scroll->content) return 0;
  int count = 0;
  for (auto* child : m_Scroll->content->Children()) {
    if (!child->sceneObject().ActiveSelf()) continue;
    if (m_Infinity && child->ChildCount() > 0) {
      bool any = false;
      for (auto* grand : child->Children()) any = any || grand->sceneObject().ActiveSelf();
      if (!any) continue;
    }
    ++count;
  }
  return count;
}

void cAnimatedScrollBar::Hide(const engine::Ref<engine::SceneObject>& arrow) {
  if (!arrow) return;
  // The look is reset before the object is switched off, so the arrow comes back unlit.
  if (auto b = arrow->GetComponent<cAnimatedScrollButton>()) b->SetHide();
  cExtensions::SafeSetActivate(arrow, false);
}

float cAnimatedScrollBar::Position() const {
  if (!m_Scroll) return 0;
  return m_ScrollType == eScrollType::vertical ? m_Scroll->VerticalNormalizedPosition()
                                               : m_Scroll->HorizontalNormalizedPosition();
}

void cAnimatedScrollBar::SetPosition(float p) {
  if (!m_Scroll) return;
  if (m_ScrollType == eScrollType::vertical)
    m_Scroll->SetVerticalNormalizedPosition(p);
  else
    m_Scroll->SetHorizontalNormalizedPosition(p);
}

void cAnimatedScrollBar::OnFrame() {
  if (!m_Scroll) return;
  // Both arrows go while the entries fit: with m_DrawMax 5, five active entries show no arrow and
  // a sixth brings them in.
  if (m_DrawMax >= GetActiveCount()) {
    cExtensions::SafeSetActivate(m_First, false);
    cExtensions::SafeSetActivate(m_Last, false);
    return;
  }
  const float p = Position();
  const bool vertical = m_ScrollType == eScrollType::vertical;
  // A vertical view starts at position 1 and ends at 0, a horizontal one the other way round. The
  // comparisons are >= and <=, so a position pushed beyond 0 to 1 still counts as an end.
  const bool atStart = vertical ? p >= 1 : p <= 0;
  const bool atEnd = vertical ? p <= 0 : p >= 1;
  if (atStart) {
    Hide(m_First);
    m_UpFlag = false;
    cExtensions::SafeSetActivate(m_Last, true);
  } else if (atEnd) {
    cExtensions::SafeSetActivate(m_First, true);
    Hide(m_Last);
    m_DownFlag = false;
  } else {
    cExtensions::SafeSetActivate(m_First, true);
    cExtensions::SafeSetActivate(m_Last, true);
  }
}

// Works out one step as a share of the scrollable range. Ten entries of size 100 in a bar 400 long
// leave a range of 600, so a width of 50 moves the position by 50 / 600, about 0.083.
void cAnimatedScrollBar::Step(bool towardsStart) {
  if (!m_Scroll) return;
  const bool vertical = m_ScrollType == eScrollType::vertical;
  float total = 0;
  if (m_ScrollObjSize > 0)
    total = static_cast<float>(GetActiveCount() * m_ScrollObjSize);
  else if (m_Field)
    total = vertical ? m_Field->SizeDelta().y : m_Field->SizeDelta().x;
  float own = 0;
  if (auto* rect = dynamic_cast<engine::RectTransform*>(&transform()))
    own = vertical ? rect->GetRect().height : rect->GetRect().width;
  const float range = total - own;
  if (range <= 0) return;  // nothing to scroll
  const float step = static_cast<float>(m_ScrollWidth) / range;
  // Towards the start means up to 1 when vertical but down to 0 when horizontal, hence the
  // comparison of the two flags.
  m_AddScroll = (towardsStart == vertical) ? step : -step;
  const float p = Position();
  // A click during an ease builds on the old target: with step 0.1, target 0.9 and position 0.95,
  // another step down aims at 0.8. The target restarts from the current position when the view is
  // already past it in the new direction, or is more than two steps away, as after a drag.
  const bool passed = m_AddScroll > 0 ? p > m_CurrentScrollTerget : p < m_CurrentScrollTerget;
  if (passed || std::fabs(m_CurrentScrollTerget - p) > 2 * std::fabs(step)) m_CurrentScrollTerget = p;
  // The running ease must stop first, or two routines would write the position in turn.
  StopRoutine(m_UpdateScrollEnumerator);
  m_CurrentScrollTerget += m_AddScroll;
  m_UpdateScrollEnumerator = StartRoutine(Move(p, m_CurrentScrollTerget));
}

engine::Routine cAnimatedScrollBar::Move(float from, float to) {
  float elapsed = 0;
  while (elapsed < SWITCH_SCROLL_DURATION) {
    // Time is added before the position is written, so the last pass has a ratio of at least 1 and
    // the ease does not end short of the target.
    elapsed += engine::Time::DeltaTime();
    SetPosition(CubicOut(from, to, elapsed / SWITCH_SCROLL_DURATION));
    co_await engine::NextFrame{};
  }
}
