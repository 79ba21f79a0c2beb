/*
 * Turns drags, countdowns and calls into target positions or bar opacity, and carries them out
 * over the following frames. The carousel and the page grid both pick a target when a drag ends or
 * a countdown runs out; the carousel hands it to a tween that calls back into the object, while
 * the grid eases towards m_TargetPosition in its own OnFrame. The bar faders and the top pin work
 * through flags that input sets and OnFrame later clears. In the three ScrollRect subclasses the
 * drag handlers run the base handler first and then add their own state.
 */
#include "app/ui/cScrollViews.h"

#include <algorithm>
#include <cmath>

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cRealTime.h"
#include "engine/anim/Tween.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

ZEFRA_TYPE(cScrollRectFixed, engine::ScrollRect) {
  // Animate passes the names of the two Tween_ operations as strings, so a rename has to be made
  // here and there together.
  type.Field("m_Smooth", &cScrollRectFixed::m_Smooth)
      .Field("m_SwipeTime", &cScrollRectFixed::m_SwipeTime)
      .Field("m_AutoPagingTime", &cScrollRectFixed::m_AutoPagingTime)
      .Field("m_AutoPagingDirection", &cScrollRectFixed::m_AutoPagingDirection)
      .Operation("PagingForward", &cScrollRectFixed::PagingForward)
      .Operation("PagingReverse", &cScrollRectFixed::PagingReverse)
      .Operation("Index", &cScrollRectFixed::Index)
      .Operation("Tween_ValueToUpdate", &cScrollRectFixed::Tween_ValueToUpdate)
      .Operation("Tween_ValueToFinished", &cScrollRectFixed::Tween_ValueToFinished);
}
ZEFRA_TYPE(cScrollRectSnap, engine::ScrollRect) {
  type.Field("m_Index", &cScrollRectSnap::m_Index)
      .Field("m_Pages", &cScrollRectSnap::m_Pages)
      .Field("m_Smooth", &cScrollRectSnap::m_Smooth)
      .Field("m_ForcePositionUpdate", &cScrollRectSnap::m_ForcePositionUpdate)
      .Field("m_AutoPagingTime", &cScrollRectSnap::m_AutoPagingTime)
      .Field("m_OnIndexChanged", &cScrollRectSnap::m_OnIndexChanged)
      .Field("m_SwipeTime", &cScrollRectSnap::m_SwipeTime)
      .Field("m_SwipeRadius", &cScrollRectSnap::m_SwipeRadius)
      .Operation("UpdateIndex", &cScrollRectSnap::UpdateIndex)
      .Operation("ClearIndexChangedCallBack", &cScrollRectSnap::ClearIndexChangedCallBack);
}
ZEFRA_TYPE(cScrollRectPlus, engine::ScrollRect) {}
ZEFRA_TYPE(cScrollView, cActor) {
  type.Field("scrollBar", &cScrollView::scrollBar)
      .Operation("EnableScrollBar", &cScrollView::EnableScrollBar)
      .Operation("DisableScrollBar", &cScrollView::DisableScrollBar);
}
ZEFRA_TYPE(ScrollController, engine::Behaviour) {
  type.Operation("OnChangedScrollPosition", &ScrollController::OnChangedScrollPosition)
      .Operation("OnClick", &ScrollController::OnClick);
}

// ---- Fixed ----
engine::Ref<cInfiniteScroll> cScrollRectFixed::InfinityScroll() {
  // The search includes inactive children. A hit is cached; a miss is searched for again on the
  // next call.
  if (!m_InfinityScroll) m_InfinityScroll = sceneObject().GetComponentInChildren<cInfiniteScroll>(true);
  return m_InfinityScroll;
}

engine::RectTransform* cScrollRectFixed::ContentRect() {
  if (!m_RectTransform) {
    // An assigned content wins over the first child. The result is cached, so a content assigned
    // later is not picked up while the cached one is set.
    if (content)
      m_RectTransform = content;
    else if (transform().ChildCount() > 0)
      m_RectTransform = engine::RefCast<engine::RectTransform>(engine::Ref<engine::Transform>(transform().GetChild(0)));
  }
  return m_RectTransform.get();
}

int cScrollRectFixed::Index() {
  auto list = InfinityScroll();
  if (!list || list->InstantateItemCount() <= 0) return 0;
  const int n = list->InstantateItemCount();
  // The second modulo handles negative indices, because % keeps the sign in C++: with n = 5, index
  // -1 gives -1, then 4, and index 7 gives 2.
  return ((list->Index() % n) + n) % n;
}

float cScrollRectFixed::Velocity() {
  // The sign of y is flipped for a vertical list here, in SetVelocity and in both anchored
  // position methods, so that the paging arithmetic needs one axis only. These four must stay
  // consistent. Without a list, Horizontal() is false and the view counts as vertical.
  return Horizontal() ? engine::ScrollRect::Velocity().x : -engine::ScrollRect::Velocity().y;
}
void cScrollRectFixed::SetVelocity(float v) {
  engine::ScrollRect::SetVelocity(Horizontal() ? engine::Vector2{v, 0} : engine::Vector2{0, -v});
}

float cScrollRectFixed::AnchoredPosition() {
  auto* rect = ContentRect();
  if (!rect) return 0;
  return Horizontal() ? rect->AnchoredPosition().x : -rect->AnchoredPosition().y;
}

void cScrollRectFixed::SetAnchoredPosition(float value) {
  // The cross axis is set to 0, so each tween step also removes sideways drift.
  if (auto* rect = ContentRect())
    rect->SetAnchoredPosition(Horizontal() ? engine::Vector2{value, 0} : engine::Vector2{0, -value});
}

void cScrollRectFixed::OnFirstFrame() {
  m_PagingTime = m_AutoPagingTime;
  m_PagingDirection = m_AutoPagingDirection;
}

void cScrollRectFixed::OnPointerDown(engine::PointerEventData&) {
  engine::Tweens::Stop(sceneObject());
  // A page move stopped here never reports its end: without this a tap during a page would leave
  // PagingForward and PagingReverse ignored for good. IsSwipe stays set (a settle left unfinished).
  m_PagingUpdating = false;
  m_SwipeDuration = cRealTime::Time();
}

void cScrollRectFixed::OnBeginDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnBeginDrag(e);
  IsDrag = true;
  // Holds a start time, not a length. Setting it again here makes the swipe limit count from the
  // start of the drag, not from the press.
  m_SwipeDuration = cRealTime::Time();
}

void cScrollRectFixed::Page(eDirection d) {
  // Requests during a running page are dropped, not queued. An accepted one is carried out by
  // OnFrame, which waits while a drag is on.
  if (m_PagingUpdating) return;
  m_ForcePaging = true;
  m_PagingDirection = d;
}

void cScrollRectFixed::OnFrame() {
  if (IsDrag) return;
  // With auto-paging off the countdown stays at 0, which is not below 0, so only a forced page
  // passes the next test.
  if (m_AutoPagingTime != 0) m_PagingTime -= cRealTime::DeltaTime();
  if (!(m_PagingTime < 0 || m_ForcePaging)) return;
  auto list = InfinityScroll();
  const float s = list ? list->ItemScale() : 0;
  // Without a list or a positive pitch there is no grid, and fmod needs a non-zero divisor. The
  // request is discarded so that it does not fire later.
  if (s <= 0) {
    m_ForcePaging = false;
    m_PagingTime = m_AutoPagingTime;
    return;
  }
  // Stays set until Tween_ValueToFinished or a pointer press clears it.
  m_PagingUpdating = true;
  m_PagingTime = m_AutoPagingTime;
  m_ForcePaging = false;
  StopMovement();
  // One item on, to an item boundary at least a pitch away: forwards p + (s - r), backwards the
  // mirror image p - (s + r). From a boundary (r = 0) that is p + s or p - s. A page stopped halfway
  // by a tap leaves p between boundaries; mirroring keeps a backward page on the grid and going
  // backwards there too.
  const float p = AnchoredPosition();
  const float r = std::fmod(p, s);
  const bool reverse = m_PagingDirection == eDirection::Reverse;
  float t = reverse ? p - (s + r) : p + (s - r);
  // With s = 100 and p = 250, r is 50: forwards t is first 300, only 50 away, and becomes 400;
  // backwards t is 100, already 150 away, and stays.
  if (std::fabs(t - p) < s) t += reverse ? -s : s;
  Animate(p, t);
  // A requested direction holds for one page; the next automatic page uses the configured one
  // again.
  m_PagingDirection = m_AutoPagingDirection;
}

void cScrollRectFixed::OnEndDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnEndDrag(e);
  IsDrag = false;
  m_PagingTime = m_AutoPagingTime;
  // Read before StopMovement ends the coasting, since its sign decides the swipe direction below.
  const float v = Velocity();
  StopMovement();
  IsSwipe = true;
  auto list = InfinityScroll();
  const float s = list ? list->ItemScale() : 0;
  if (s <= 0) return;
  const float p = AnchoredPosition();
  const float r = std::fmod(p, s);
  float t;
  if (cRealTime::Time() - m_SwipeDuration <= m_SwipeTime) {
    if (movementType == MovementType::Clamped) {
      if (auto* rect = ContentRect()) {
        const bool useY = vertical;
        const float d = useY ? rect->AnchoredPosition().y : rect->AnchoredPosition().x;
        const float size = useY ? rect->GetRect().height : rect->GetRect().width;
        if (d <= 0.01f || d >= size - 0.01f - s) return;  // at an end: no item to move to
      }
    }
    // Aims for the next boundary in the direction of v. With s = 100 and p = 250, v > 0 gives 300.
    // Otherwise t is first 100, more than one pitch away, and the next line brings it back to 200.
    // From a boundary the move is exactly one pitch.
    t = p + (v > 0 ? s : -s) - r;
    if (std::fabs(t - p) > s) t += t > p ? -s : s;
  } else if (std::fabs(r) > s / 2) {
    // Past the middle, away from zero to the next boundary: p = 270 gives 300 and p = -270 gives
    // -300, as fmod keeps the sign of p. The else branch takes 230 back to 200.
    t = p + (p > 0 ? s : -s) - r;
  } else {
    t = p - r;
  }
  Animate(p, t);
}

void cScrollRectFixed::Animate(float from, float to) {
  // A tween still running would go on writing the same position, so it is stopped before the new
  // one starts.
  engine::Tweens::Stop(sceneObject());
  engine::Tweens::ValueTo(sceneObject(),
                          engine::TweenParams{{"from", engine::Value(from)},
                                              {"to", engine::Value(to)},
                                              {"easetype", engine::EaseType::OutCirc},
                                              {"time", engine::Value(m_Smooth)},
                                              {"onupdate", engine::Value("Tween_ValueToUpdate")},
                                              {"oncomplete", engine::Value("Tween_ValueToFinished")},
                                              {"onupdatetarget", engine::Value(engine::Ref<engine::Object>(this))},
                                              {"oncompletetarget", engine::Value(engine::Ref<engine::Object>(this))}});
}

// ---- Snap ----
void cScrollRectSnap::OnCreate() {
  engine::ScrollRect::OnCreate();
  // The normalised distance between neighbouring pages: 3 pages give 0.5, hence stops at 0, 0.5
  // and 1. A single page gives 0, which avoids a division by zero and which UpdateIndex tests for.
  m_PageValue = {m_Pages.m_X > 1 ? 1.0f / static_cast<float>(m_Pages.m_X - 1) : 0.0f,
                 m_Pages.m_Y > 1 ? 1.0f / static_cast<float>(m_Pages.m_Y - 1) : 0.0f};
}

void cScrollRectSnap::OnFirstFrame() { m_TargetPosition = SnapPosition(); }

engine::Vector2 cScrollRectSnap::SnapPosition() const {
  // An axis that does not scroll keeps its current position, so the easing does not pull it
  // anywhere.
  const engine::Vector2 now = NormalizedPosition();
  return {horizontal && m_Pages.m_X > 0 ? static_cast<float>(m_Index.m_X) * m_PageValue.m_fX : now.x,
          vertical && m_Pages.m_Y > 0 ? static_cast<float>(m_Index.m_Y) * m_PageValue.m_fY : now.y};
}

void cScrollRectSnap::OnFrame() {
  if (!IsDragging()) {
    bool paged = false;
    const float dt = cRealTime::DeltaTime();
    // Runs one axis: a span of 0 turns it off, and after the last page it wraps, so 3 pages go 0,
    // 1, 2, 0.
    auto page = [&](float& countdown, float span, int& index, int pages) {
      if (span == 0) return;
      countdown -= dt;
      if (countdown >= 0) return;
      countdown = span;
      index = index + 1 > pages - 1 ? 0 : index + 1;
      m_TargetPosition = SnapPosition();
      paged = true;
    };
    page(m_PagingTime.x, m_AutoPagingTime.x, m_Index.m_X, m_Pages.m_X);
    page(m_PagingTime.y, m_AutoPagingTime.y, m_Index.m_Y, m_Pages.m_Y);
    // Raised once after both axes, so listeners see the final index even when both page in the
    // same frame.
    if (paged) m_OnIndexChanged.Invoke(m_Index);
    const engine::Vector2 now = NormalizedPosition();
    if (now != m_TargetPosition) {
      // Covers a share of the remaining distance: m_Smooth 10 and a frame of 0.02 s give 20
      // percent. This uses engine::Time, whereas the countdowns use cRealTime.
      engine::Vector2 next = engine::Vector2::Lerp(now, m_TargetPosition, m_Smooth * engine::Time::DeltaTime());
      const engine::Vector2 d = next - m_TargetPosition;
      // Such easing only creeps closer to its target, so the last stretch is jumped.
      if (std::sqrt(d.x * d.x + d.y * d.y) < 0.009f) next = m_TargetPosition;
      SetNormalizedPosition(next);
    }
  }
  // Lets a caller that wrote m_Index directly move the view; the easing starts next frame and no
  // listener is told.
  if (m_ForcePositionUpdate) {
    m_ForcePositionUpdate = false;
    m_TargetPosition = SnapPosition();
  }
}

void cScrollRectSnap::OnBeginDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnBeginDrag(e);
  m_DraggingSnap = true;
  m_SwipeStartTime = cRealTime::Time();
  m_SwipeStartPosition = e.position;
}

void cScrollRectSnap::OnEndDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnEndDrag(e);
  if (cRealTime::Time() - m_SwipeStartTime <= m_SwipeTime) {
    // Start minus end, so a drag to the left is positive and leads to the next page: from x 300 to
    // 220 gives 80, beyond the radius of 50. The radius tests the whole length, then each axis
    // steps by its sign alone, so a slanted swipe can change both.
    const engine::Vector2 d = m_SwipeStartPosition - e.position;
    if (std::sqrt(d.x * d.x + d.y * d.y) >= m_SwipeRadius) {
      if (d.x > 0) m_Index.m_X = std::min(m_Index.m_X + 1, m_Pages.m_X - 1);
      if (d.x < 0) m_Index.m_X = std::max(m_Index.m_X - 1, 0);
      if (d.y > 0) m_Index.m_Y = std::min(m_Index.m_Y + 1, m_Pages.m_Y - 1);
      if (d.y < 0) m_Index.m_Y = std::max(m_Index.m_Y - 1, 0);
    }
    // Raised for every quick release, even if the index stayed the same; UpdateIndex raises it
    // only on a change.
    m_OnIndexChanged.Invoke(m_Index);
  } else {
    UpdateIndex();
  }
  // Must follow the index update, as the target is computed from m_Index. After a swipe that was
  // too short this brings the view back to its page.
  m_TargetPosition = SnapPosition();
  ReloadCountdowns();
  m_DraggingSnap = false;
}

// Takes the page nearest to the current position: 0.7 with a step of 0.5 is 1.4, so page 1.
// Clamping covers positions dragged past an end. m_TargetPosition is left alone, so the caller has
// to refresh it.
void cScrollRectSnap::UpdateIndex() {
  const Library::Common::Point before = m_Index;
  const engine::Vector2 now = NormalizedPosition();
  if (horizontal && m_Pages.m_X > 0 && m_PageValue.m_fX > 0)
    m_Index.m_X = std::clamp(static_cast<int>(std::lround(now.x / m_PageValue.m_fX)), 0, m_Pages.m_X - 1);
  if (vertical && m_Pages.m_Y > 0 && m_PageValue.m_fY > 0)
    m_Index.m_Y = std::clamp(static_cast<int>(std::lround(now.y / m_PageValue.m_fY)), 0, m_Pages.m_Y - 1);
  if (before.m_X != m_Index.m_X || before.m_Y != m_Index.m_Y) m_OnIndexChanged.Invoke(m_Index);
}

// ---- Plus ----
void cScrollRectPlus::OnCreate() {
  engine::ScrollRect::OnCreate();
  // Without a vertical scroll bar both images stay null, and FadeTo skips them.
  if (verticalScrollbar) {
    scrollHandle = verticalScrollbar->sceneObject().GetComponentInChildren<engine::Image>(true);
    scroll = SceneObjectExt::GetComponentInChild<engine::Image>(
        engine::Ref<engine::SceneObject>(&verticalScrollbar->sceneObject()), "Sliding Area/Handle");
  }
}

void cScrollRectPlus::OnActivate() {
  engine::ScrollRect::OnActivate();
  FadeTo(0, 0);
}

void cScrollRectPlus::FadeTo(float alpha, float seconds) {
  for (auto* image : {scrollHandle.get(), scroll.get()}) {
    if (!image) continue;
    engine::Color c = image->color;
    c.a = alpha;
    // The immediate case also stops a running fade first, which would otherwise overwrite the
    // colour set here.
    if (seconds <= 0) {
      engine::Tweens::Stop(image->sceneObject(), "color");
      image->SetColor(c);
      continue;
    }
    engine::Tweens::Stop(image->sceneObject(), "color");
    engine::Tweens::ColorTo(image->sceneObject(), engine::TweenParams{{"color", engine::Value(c)},
                                                                      {"time", engine::Value(seconds)},
                                                                      {"ignoretimescale", engine::Value(true)},
                                                                      {"includechildren", engine::Value(false)}});
  }
}

void cScrollRectPlus::OnBeginDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnBeginDrag(e);
  isScroll = isDrag = true;
  FadeTo(0.5f, FADE_SECONDS);
}

void cScrollRectPlus::OnEndDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnEndDrag(e);
  // isScroll stays set, so the bar remains visible while the content coasts.
  isDrag = false;
}

void cScrollRectPlus::OnFrame() {
  // Clearing isScroll below makes the fade-out start once per scroll instead of anew in each slow
  // frame.
  if (std::fabs(engine::ScrollRect::Velocity().y) < 10 && !isDrag && isScroll) {
    FadeTo(0, FADE_SECONDS);
    isScroll = false;
  }
}

// ---- Scroll bar fade ----
void cScrollView::OnFirstFrame() {
  cActor::OnFirstFrame();
  Apply();
}

void cScrollView::OnFrame() {
  // Steps per frame, not per second: a full fade takes about five frames at any frame rate.
  alpha = alpha_flag ? std::min(alpha + 0.2f, 1.0f) : std::max(alpha - 0.2f, 0.0f);
  Apply();
  // The count advances only while enabled. The 31st frame clears both flags, and alpha starts to
  // fall in the next one.
  if (scrollBarEnabled && ++fade_count > 30) alpha_flag = scrollBarEnabled = false;
}

void cScrollView::Apply() {
  if (!scrollBar) return;
  for (auto& g : scrollBar->GetComponentsInChildren<engine::Graphic>(true)) {
    engine::Color c = g->color;
    // Graphics already at this alpha are left alone, since this runs every frame.
    if (c.a == alpha) continue;
    c.a = alpha;
    g->SetColor(c);
  }
}

void cScrollView::EnableScrollBar() {
  // Calls while the bar is enabled do not extend its time. One during the fade-out starts again
  // from the current alpha.
  if (scrollBarEnabled) return;
  scrollBarEnabled = alpha_flag = true;
  fade_count = 0;
}

// ---- Top pin ----
void ScrollController::OnCreate() {
  state = ScrollState::Wait;
  scrollRect = sceneObject().GetComponent<engine::ScrollRect>();
}

void ScrollController::OnFrame() {
  // Leaving Wait to the moment the speed is exactly zero keeps the pin from cutting off the
  // coasting after a drag.
  if (state == ScrollState::EndDrag && scrollRect && scrollRect->Velocity() == engine::Vector2{0, 0})
    state = ScrollState::Wait;
}

void ScrollController::OnChangedScrollPosition(engine::Vector2) {
  // Position changes that come in Wait, so not from a drag or its coasting, are sent back to the
  // top, which is 1 in normalised terms.
  if (state == ScrollState::Wait && scrollRect) scrollRect->SetVerticalNormalizedPosition(1);
}

void ScrollController::OnClick() {
  // Unlike the pin, this jumps to the top in any state.
  if (scrollRect) scrollRect->SetVerticalNormalizedPosition(1);
}
