/*
 * Turns pointer events and frame ticks into long-press and drag callbacks, forced raycast hits,
 * panel anchors and activation switches. A long press is armed by OnPointerDown, advanced by
 * OnFrame and ended by OnPointerUp or by running out of time; movement reaches it through
 * OnDragPos. The other components work independently of it and keep no press state.
 */
#include "app/ui/cTouch.h"

#include <cmath>

#include "app/frame/cExtensions.h"
#include "app/frame/cRealTime.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

ZEFRA_TYPE(cLongPress, cBehaviourEx) {
  type.Field("m_Time", &cLongPress::m_Time)
      .Field("m_RealTime", &cLongPress::m_RealTime)
      .Field("m_OnStart", &cLongPress::m_OnStart)
      .Field("m_OnUpdate", &cLongPress::m_OnUpdate)
      .Field("m_OnComplete", &cLongPress::m_OnComplete)
      .Field("m_OnRelease", &cLongPress::m_OnRelease)
      .Field("IsPressed", &cLongPress::IsPressed)
      .Field("IsDrag", &cLongPress::IsDrag)
      .Field("m_TouchPos", &cLongPress::m_TouchPos)
      .Operation("OnDragPos", &cLongPress::OnDragPos)
      .Operation("ClearEvent", [](cLongPress& l, int t) { l.ClearEvent(static_cast<cLongPress::eCallBackType>(t)); });
}
ZEFRA_TYPE(cDrag, engine::Behaviour) {}
ZEFRA_TYPE(cIgnoreTouch, cBehaviourEx) {}
ZEFRA_TYPE(cForceRaycaster, engine::BaseRaycaster) {}
ZEFRA_TYPE(SetCanvasBounds, engine::Behaviour) {
  type.Field("canvas", &SetCanvasBounds::canvas)
      .Field("panel", &SetCanvasBounds::panel)
      .Field("max_change", &SetCanvasBounds::max_change)
      .Operation("ApplySafeArea", &SetCanvasBounds::ApplySafeArea);
}
ZEFRA_TYPE(ObjectActive, engine::Behaviour) { type.Operation("SetObjectActive", &ObjectActive::SetObjectActive); }
ZEFRA_TYPE(cObjectActive, engine::Behaviour) { type.Operation("SetObjectActive", &cObjectActive::SetObjectActive); }

// ---- Long press ----
cLongPress::cCallBackInfo* cLongPress::GetCallBackInfo(eCallBackType type) {
  switch (type) {
    case eCallBackType::Start:
      return &m_OnStart;
    case eCallBackType::Update:
      return &m_OnUpdate;
    case eCallBackType::Complete:
      return &m_OnComplete;
    case eCallBackType::Release:
      return &m_OnRelease;
  }
  // Reached by values outside the enum, which the ClearEvent operation can pass because it casts a
  // plain int. The event methods test for this null before they use the result.
  return nullptr;
}

float cLongPress::Now() const {
  // Now and Delta must read the same clock, because OnPointerDown sets the target from Now and
  // OnFrame advances towards it by Delta.
  return m_RealTime ? cRealTime::Time() : static_cast<float>(engine::Time::TimeSinceStart());
}
float cLongPress::Delta() const { return m_RealTime ? cRealTime::DeltaTime() : engine::Time::DeltaTime(); }

void cLongPress::OnPointerDown(engine::PointerEventData& e) {
  IsPressed = true;
  IsDrag = false;
  m_TouchPos = e.position;
  const float now = Now();
  // Despite its name this holds a point in time, not a length. A press at 20 with m_Time 1.5
  // starts here at 20 and has its target at 21.5.
  m_DurationTime = now;
  m_TargetTime = now + m_Time;
  // Raised last, so that a start listener already sees the state of the new press.
  m_OnStart.Invoke();
}

void cLongPress::OnFrame() {
  if (!IsPressed) return;
  m_DurationTime += Delta();
  m_OnUpdate.Invoke();
  // Update is raised before this test, so the final frame gets both update and complete. Clearing
  // IsPressed makes complete fire at most once a press; a dragged press ends here without it.
  if (m_DurationTime > m_TargetTime) {
    if (!IsDrag) m_OnComplete.Invoke();
    IsPressed = false;
  }
}

void cLongPress::OnPointerUp(engine::PointerEventData&) {
  IsPressed = false;
  // Only a drag suppresses release, so it is also raised when the pointer lifts after a completed
  // press.
  if (!IsDrag) m_OnRelease.Invoke();
}

void cLongPress::OnDragPos(engine::Vector2 pos) {
  // The axes are tested separately, not as a distance: a move of (9, 9) keeps the press, a move of
  // (10, 0) marks it as a drag. The mark stays until the next OnPointerDown, even if the pointer
  // returns.
  if (std::fabs(pos.x - m_TouchPos.x) >= DRAG_TOLERANCE || std::fabs(pos.y - m_TouchPos.y) >= DRAG_TOLERANCE)
    IsDrag = true;
}

// ---- Drag ----
void cDrag::OnDrag(engine::PointerEventData& e) {
  if (CallbackDrag) CallbackDrag(engine::Ref<engine::SceneObject>(&sceneObject()), e.position);
}
void cDrag::OnEndDrag(engine::PointerEventData& e) {
  if (CallbackDragEnd) CallbackDragEnd(engine::Ref<engine::SceneObject>(&sceneObject()), e.position);
}

// ---- Forced hit ----
void cForceRaycaster::Raycast(const engine::PointerEventData& eventData, std::vector<engine::RaycastResult>& results) {
  engine::RaycastResult hit;
  hit.gameObject = engine::Ref<engine::SceneObject>(&sceneObject());
  hit.module = engine::Ref<engine::BaseRaycaster>(this);
  results.push_back(hit);
}

// ---- Safe area ----
engine::Rect SetCanvasBounds::GetSafeArea() const {
  return {0, 0, static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
}

void SetCanvasBounds::OnFrame() {
  const engine::Rect area = GetSafeArea();
  if (area != lastSafeArea) ApplySafeArea(area);
}

void SetCanvasBounds::ApplySafeArea(engine::Rect area) {
  const float w = static_cast<float>(engine::Screen::Width()), h = static_cast<float>(engine::Screen::Height());
  if (panel && w > 0 && h > 0) {
    // Anchors are fractions of the screen, hence the zero check above. On a 1000 by 2000 screen,
    // an area at y 40 with height 1920 gives 0.02 and 0.98 vertically. With max_change off, the
    // lower edge stays at 0.
    panel->SetAnchorMin({area.x / w, max_change ? area.y / h : 0});
    panel->SetAnchorMax({(area.x + area.width) / w, (area.y + area.height) / h});
  }
  lastSafeArea = area;
}

void ObjectActive::SetObjectActive(int flag) {
  cExtensions::SafeSetActivate(engine::Ref<engine::SceneObject>(&transform().sceneObject()), flag != 0);
}
void cObjectActive::SetObjectActive(int flag) {
  cExtensions::SafeSetActivate(engine::Ref<engine::SceneObject>(&sceneObject()), flag != 0);
}
