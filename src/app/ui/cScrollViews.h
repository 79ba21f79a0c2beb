#pragma once
// Scroll-view variants:
// - cScrollRectFixed: a carousel over an endless list; a quick swipe moves exactly one item, a slow
//   drag settles on the nearest item, auto-paging and PagingForward / PagingReverse move one item;
//   every move is a circular ease-out of m_Smooth seconds;
// - cScrollRectSnap: snaps to a grid of pages, handles swipes, auto-pages, reports the page index;
// - cScrollRectPlus: fades its vertical scroll bar in while dragged and out at rest;
// - cScrollView: fades a scroll-bar object in on demand, keeps it 30 frames, fades it out;
// - ScrollController: keeps a view at its top unless it is dragged or still coasting.
// Times are seconds of real time unless said otherwise.
#include <vector>

#include "app/frame/Geometry.h"
#include "app/frame/cActor.h"
#include "app/frame/qbzDefine.h"
#include "app/ui/cInfiniteScroll.h"
#include "app/ui/cUiEvent.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"

class cScrollRectFixed : public engine::ScrollRect, public engine::IPointerDownHandler {
  ZEFRA_OBJECT(cScrollRectFixed)
  using eDirection = Library::Common::qbzDefine::eDirection;
  float m_Smooth = 0.5f;
  float m_SwipeTime = 0.5f;
  float m_AutoPagingTime = 0;  // 0: off
  eDirection m_AutoPagingDirection = eDirection::Forward;
  engine::Ref<cInfiniteScroll> m_InfinityScroll;
  engine::Ref<engine::RectTransform> m_RectTransform;
  engine::Vector2 m_Direction;
  float m_SwipeDuration = 0;
  float m_PagingTime = 0;
  eDirection m_PagingDirection = eDirection::Forward;
  bool m_ForcePaging = false;
  bool m_PagingUpdating = false;
  bool IsDrag = false;
  bool IsSwipe = false;

  engine::Ref<cInfiniteScroll> InfinityScroll();
  void PagingForward() { Page(eDirection::Forward); }
  void PagingReverse() { Page(eDirection::Reverse); }
  // The list's index wrapped into 0 .. copies - 1.
  int Index();
  float Velocity();
  void SetVelocity(float v);
  float AnchoredPosition();
  void SetAnchoredPosition(float value);
  void Tween_ValueToUpdate(float value) { SetAnchoredPosition(value); }
  void Tween_ValueToFinished() { IsSwipe = m_PagingUpdating = false; }

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  bool Horizontal() {
    return InfinityScroll() && InfinityScroll()->Direction() == cInfiniteScroll::eDirection::Horizontal;
  }
  engine::RectTransform* ContentRect();
  void Page(eDirection d);
  void Animate(float from, float to);
};

class cScrollRectSnap : public engine::ScrollRect {
  ZEFRA_OBJECT(cScrollRectSnap)
  using IndexChanged = Library::UI::cEventOf<Library::Common::Point>;
  Library::Common::Point m_Index;
  Library::Common::Point m_Pages{3, 3};
  float m_Smooth = 10;
  bool m_ForcePositionUpdate = false;
  engine::Vector2 m_AutoPagingTime;
  IndexChanged m_OnIndexChanged;
  float m_SwipeTime = 0.5f;
  float m_SwipeRadius = 50;  // screen pixels
  engine::Vector2 m_TargetPosition;
  Library::Common::PointF m_PageValue;
  bool m_DraggingSnap = false;
  engine::Vector2 m_PagingTime;
  engine::Vector2 m_SwipeStartPosition;
  float m_SwipeStartTime = 0;

  Library::Common::Point Index() const { return m_Index; }
  engine::Vector2 SnapPosition() const;
  void UpdateIndex();
  void AddIndexChangedCallBack(const void* key, IndexChanged::Listener l) {
    m_OnIndexChanged.AddListener(key, std::move(l));
  }
  void RemoveIndexChangedCallBack(const void* key) { m_OnIndexChanged.RemoveListener(key); }
  void SetIndexChangedCallBack(const void* key, IndexChanged::Listener l) {
    ClearIndexChangedCallBack();
    AddIndexChangedCallBack(key, std::move(l));
  }
  void ClearIndexChangedCallBack() { m_OnIndexChanged.RemoveAllListeners(); }

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void ReloadCountdowns() { m_PagingTime = m_AutoPagingTime; }
};

class cScrollRectPlus : public engine::ScrollRect {
  ZEFRA_OBJECT(cScrollRectPlus)
  static constexpr float FADE_SECONDS = 0.25f;
  engine::Ref<engine::Image> scrollHandle;
  bool isScroll = false;
  bool isDrag = false;
  engine::Ref<engine::Image> scroll;

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnFrame() override;

 private:
  void FadeTo(float alpha, float seconds);
};

class cScrollView : public cActor {
  ZEFRA_OBJECT(cScrollView)
  engine::Ref<engine::SceneObject> scrollBar;
  bool scrollBarEnabled = false;
  int fade_count = 0;
  float alpha = 0;
  bool alpha_flag = false;

  void EnableScrollBar();
  void DisableScrollBar() { scrollBarEnabled = alpha_flag = false; }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Apply();
};

class ScrollController : public engine::Behaviour,
                         public engine::IInitializePotentialDragHandler,
                         public engine::IEndDragHandler {
  ZEFRA_OBJECT(ScrollController)
  enum class ScrollState { Wait = 0, BeginDrag = 1, EndDrag = 2 };
  ScrollState state = ScrollState::Wait;
  engine::Ref<engine::ScrollRect> scrollRect;

  void OnChangedScrollPosition(engine::Vector2 position);
  void OnClick();
  void OnInitializePotentialDrag(engine::PointerEventData&) override { state = ScrollState::BeginDrag; }
  void OnEndDrag(engine::PointerEventData&) override { state = ScrollState::EndDrag; }

 protected:
  void OnCreate() override;
  void OnFrame() override;
};
