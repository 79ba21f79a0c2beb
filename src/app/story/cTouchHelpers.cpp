/*
 * Turns touches and 2D contacts into effects on scene objects: filtering touches by a collider,
 * calling listeners, and turning, spinning or zooming. Contacts arrive through the engine's
 * callbacks, are sorted by kind and go first to the calls set in scene data, then to listeners
 * added by code. The touch components poll the input each frame and carry what they need between
 * frames, such as the start of a drag or the finger distance, so the frame on which a gesture
 * begins must be handled before those that follow. Values are checked for being finite before they
 * reach a transform.
 */
#include "app/story/cTouchHelpers.h"

#include <algorithm>
#include <cmath>

#include "app/frame/Debug.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

ZEFRA_TYPE(cColliderMask, engine::Behaviour) {
  type.Field("m_Image", &cColliderMask::m_Image).Field("m_Collider", &cColliderMask::m_Collider);
}

// The operations take a plain number for the contact kind. One that names no entry, such as 6,
// ends in a null from Entry and so gives a count of 0 or no effect.
ZEFRA_TYPE(cCollisionEventTrigger, cBehaviourEx) {
  type.Field("m_pEvent", &cCollisionEventTrigger::m_pEvent)
      .Operation("GetCount", [](cCollisionEventTrigger& self,
                                int type) { return self.GetCount(static_cast<cCollisionEventTrigger::eType>(type)); })
      .Operation("Clear", [](cCollisionEventTrigger& self, int type) {
        self.Clear(static_cast<cCollisionEventTrigger::eType>(type));
      });
}

// The touch state and screen sizes are left out because they are worked out while running. A
// registered initScale is replaced on the first frame when obj is set.
ZEFRA_TYPE(cObjCtrl, cBehaviourEx) {
  type.Field("obj", &cObjCtrl::obj)
      .Field("vMin", &cObjCtrl::vMin)
      .Field("vMax", &cObjCtrl::vMax)
      .Field("v", &cObjCtrl::v)
      .Field("initScale", &cObjCtrl::initScale);
}

ZEFRA_TYPE(cObjectRotate, cBehaviourEx) {
  type.Field("obj", &cObjectRotate::obj).Field("speed", &cObjectRotate::speed);
}

ZEFRA_TYPE(cPinchScalingManager, engine::Behaviour) {
  type.Field("content", &cPinchScalingManager::content)
      .Field("scale", &cPinchScalingManager::scale)
      .Field("RangeScale", &cPinchScalingManager::RangeScale)
      .Field("RangeLimitedScale", &cPinchScalingManager::RangeLimitedScale)
      .Field("TweenSecond", &cPinchScalingManager::TweenSecond)
      .Operation("SetScrollReset", &cPinchScalingManager::SetScrollReset)
      .Operation("SetNewScale", &cPinchScalingManager::SetNewScale)
      .Operation("UpdateScaling", &cPinchScalingManager::UpdateScaling)
      .Operation("StartTweenRoutine", &cPinchScalingManager::StartTweenRoutine);
}

namespace {

bool IsFinite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// A resting finger counts too, since in a two-finger gesture one finger may stay still while the
// other moves.
bool Moving(engine::TouchPhase phase) {
  return phase == engine::TouchPhase::Moved || phase == engine::TouchPhase::Stationary;
}

}  // namespace

// ---- cColliderMask ------------------------------------------------------------------------------

void cColliderMask::OnCreate() {
  // Both references are taken from this object, replacing whatever the scene data had put there.
  m_Image = sceneObject().GetComponent<engine::Image>();
  m_Collider = sceneObject().GetComponent<engine::Collider2D>();
}

bool cColliderMask::IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const {
  // Without a collider no point is accepted, so the image takes no touches at all.
  if (!m_Collider) return false;
  engine::Vector3 world(screenPoint);
  if (eventCamera) {
    // The pointer's ray meets the image's plane (its position, facing along its forward).
    const engine::Transform& plane = m_Image ? m_Image->transform() : transform();
    const engine::Ray ray = eventCamera->ScreenPointToRay(screenPoint);
    const engine::Vector3 normal = plane.Forward();
    const float facing = engine::Vector3::Dot(ray.direction, normal);
    // A ray parallel to the plane has no single meeting point, and the division below would blow
    // up.
    if (std::fabs(facing) < 1e-6f) return false;
    // Distance along the ray to the plane. From z -10 looking along +z at a plane at z 0 it is 10
    // / 1 = 10; if the plane faces the other way, both signs flip and it is still 10. A negative
    // result means the plane lies behind the ray's origin.
    const float distance = engine::Vector3::Dot(plane.Position() - ray.origin, normal) / facing;
    if (!std::isfinite(distance) || distance < 0) return false;
    world = ray.GetPoint(distance);
  }
  // Without an event camera the canvas is an overlay, whose world units are screen pixels.
  return m_Collider->OverlapPoint(world.xy());
}

// ---- cCollisionEventTrigger ---------------------------------------------------------------------

int cCollisionEventTrigger::cEventInfo::Set(Callback callback) {
  Clear();
  return Add(std::move(callback));
}

int cCollisionEventTrigger::cEventInfo::Add(Callback callback) {
  if (!callback) return -1;
  // Ids start at 1 and go on rising even after Clear, so an old id cannot remove a listener that
  // was added later.
  m_Event.m_Listeners.emplace_back(++m_Event.m_NextId, std::move(callback));
  return m_Event.m_NextId;
}

void cCollisionEventTrigger::cEventInfo::Remove(int id) {
  std::erase_if(m_Event.m_Listeners, [id](const auto& entry) { return entry.first == id; });
}

void cCollisionEventTrigger::cEventInfo::Invoke(const engine::Contact2D& argument) const {
  m_Event.m_PersistentCalls.Invoke(engine::Value(engine::Ref<engine::Object>(argument.other)));
  // Working on the copy means that a listener added during the call runs from the next contact on,
  // and one removed during the call still runs this time.
  const auto listeners = m_Event.m_Listeners;  // a listener may edit the list
  for (const auto& [id, listener] : listeners) listener(argument);
}

void cCollisionEventTrigger::Init() {
  // Scene data may list fewer than six entries; the missing ones are added empty. A longer list is
  // not cut.
  if (m_pEvent.size() < TYPE_COUNT) m_pEvent.resize(TYPE_COUNT);
}

void cCollisionEventTrigger::OnCreate() { Init(); }

// The bounds check lives here, and every method taking a contact kind goes through it, so a kind
// without an entry is ignored instead of reading past the list.
cCollisionEventTrigger::cEventInfo* cCollisionEventTrigger::Entry(eType type) {
  const auto index = static_cast<std::size_t>(type);
  return index < m_pEvent.size() ? &m_pEvent[index] : nullptr;
}

const cCollisionEventTrigger::cEventInfo* cCollisionEventTrigger::Entry(eType type) const {
  const auto index = static_cast<std::size_t>(type);
  return index < m_pEvent.size() ? &m_pEvent[index] : nullptr;
}

int cCollisionEventTrigger::Set(eType type, Callback callback) {
  cEventInfo* entry = Entry(type);
  return entry ? entry->Set(std::move(callback)) : -1;
}

int cCollisionEventTrigger::Add(eType type, Callback callback) {
  cEventInfo* entry = Entry(type);
  return entry ? entry->Add(std::move(callback)) : -1;
}

void cCollisionEventTrigger::Remove(eType type, int id) {
  if (cEventInfo* entry = Entry(type)) entry->Remove(id);
}

// Counts the calls set in scene data only. Add and Clear work on the code's listeners and do not
// change this number.
int cCollisionEventTrigger::GetCount(eType type) const {
  const cEventInfo* entry = Entry(type);
  return entry ? entry->GetCount() : 0;
}

void cCollisionEventTrigger::Clear(eType type) {
  if (cEventInfo* entry = Entry(type)) entry->Clear();
}

void cCollisionEventTrigger::Invoke(eType type, const engine::Contact2D& argument) {
  if (cEventInfo* entry = Entry(type)) entry->Invoke(argument);
}

void cCollisionEventTrigger::OnContactEnter(const engine::Contact2D& contact) {
  // Trigger and solid contacts share one engine callback; the contact's own flag decides which of
  // the two kinds is told.
  Invoke(contact.isTrigger ? eType::TriggerEnter : eType::CollisionEnter, contact);
}

void cCollisionEventTrigger::OnContactStay(const engine::Contact2D& contact) {
  Invoke(contact.isTrigger ? eType::TriggerStay : eType::CollisionStay, contact);
}

void cCollisionEventTrigger::OnContactExit(const engine::Contact2D& contact) {
  Invoke(contact.isTrigger ? eType::TriggerExit : eType::CollisionExit, contact);
}

// ---- cObjCtrl -----------------------------------------------------------------------------------

void cObjCtrl::OnFirstFrame() {
  // The screen size is read once, so a later change of size does not alter how far a drag turns or
  // a pinch scales.
  wid = static_cast<float>(engine::Screen::Width());
  hei = static_cast<float>(engine::Screen::Height());
  diag = std::sqrt(wid * wid + hei * hei);
  if (obj) initScale = obj->transform().LocalScale();
}

void cObjCtrl::OnFrame() {
  if (!obj) return;
  engine::Transform& t = obj->transform();
  const int count = engine::Input::TouchCount();
  if (count == 1) {
    const engine::Touch touch = engine::Input::GetTouch(0);
    if (touch.phase == engine::TouchPhase::Began) {
      sPos = touch.position;
      sRot = t.Rotation();
    } else if (Moving(touch.phase)) {
      // No begin seen (the rotation is still the zero quaternion) or a screen of no size: nothing.
      if (sRot == engine::Quaternion{0, 0, 0, 0} || wid <= 0 || hei <= 0) return;
      tx = (touch.position.x - sPos.x) / wid;
      ty = (touch.position.y - sPos.y) / hei;
      // Each frame starts again from the rotation at the touch's beginning and applies the whole
      // drag, so the turn does not pile up. A drag over a quarter of the screen's width gives tx =
      // 0.25 and -22.5 degrees about y.
      t.SetRotation(sRot);
      t.Rotate({ty * 90, tx * -90, 0}, true);
    }
  } else if (count >= 2) {
    const engine::Touch a = engine::Input::GetTouch(0), b = engine::Input::GetTouch(1);
    const float d = engine::Vector2::Distance(a.position, b.position);
    // The second finger's landing sets the reference distance, so the scale does not jump when the
    // gesture starts.
    if (b.phase == engine::TouchPhase::Began) {
      sDist = d;
    } else if (Moving(a.phase) && Moving(b.phase)) {
      if (!(diag > 0)) return;
      // The factor changes by the finger distance gained since the last step, as a fraction of the
      // screen's diagonal. With a diagonal of 1000, spreading from 200 to 450 pixels adds 0.25.
      // sDist has to follow each step, or the same gain would be added again.
      v += (d - sDist) / diag;
      sDist = d;
      // Movement beyond a bound is dropped, so reversing the fingers takes effect at once.
      if (v > vMax) v = vMax;
      if (v < vMin) v = vMin;
      // The factor is applied to the scale at the start, not to the current one, which keeps the
      // steps from multiplying up.
      const engine::Vector3 scaled = initScale * v;
      if (IsFinite(scaled)) t.SetLocalScale(scaled);
    }
  }
}

// ---- cObjectRotate ------------------------------------------------------------------------------

void cObjectRotate::OnFrame() {
  if (engine::Input::TouchCount() < 1 || !obj) return;
  const engine::Touch touch = engine::Input::GetTouch(0);
  switch (touch.phase) {
    case engine::TouchPhase::Began:
      Debug::Log("touch  Panel start");
      return;
    case engine::TouchPhase::Ended:
      Debug::Log("touch  Panel end");
      return;
    case engine::TouchPhase::Moved:
      break;
    default:
      return;
  }
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return;
  const engine::Vector3 o = transform().Position();
  // The screen point at the depth of this object, so that a perspective camera gives a point on
  // the object's plane rather than its own position.
  const float depth = camera->WorldToScreenPoint(o).z;
  // The y coordinate is mirrored. For an object at mid-height under an upright camera, w.y < o.y
  // therefore means that the finger is above it.
  const engine::Vector3 flipped{touch.position.x, static_cast<float>(engine::Screen::Height()) - touch.position.y,
                                std::isfinite(depth) ? depth : 0};
  const engine::Vector3 w = camera->ScreenToWorldPoint(flipped);
  if (!IsFinite(w)) return;
  const float dx = touch.deltaPosition.x * speed * 10;
  const float dy = touch.deltaPosition.y * speed * 10;
  // The quarter around the object that holds the finger sets the signs, so that circling it keeps
  // one direction of turn. With speed 0.05 a move of 10 pixels makes 5 degrees: to the right above
  // the object gives -5, upwards on its right gives +5.
  float angle = 0;
  if (w.x < o.x)
    angle = w.y < o.y ? -dy - dx : dx - dy;
  else
    angle = w.y < o.y ? dy - dx : dx + dy;
  if (std::isfinite(angle) && angle != 0) obj->transform().Rotate({0, 0, angle}, true);
}

// ---- cPinchScalingManager -----------------------------------------------------------------------

void cPinchScalingManager::OnFirstFrame() {
  // Content that is not a RectTransform leaves this empty; it can still be zoomed, but its
  // anchored position is not adjusted.
  contentRect = content ? engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(content.get()))
                        : engine::Ref<engine::RectTransform>();
  // Kept before any pinch can change the zoom, as SetScrollReset returns to this value.
  m_fDefaultScale = scale;
  UpdateScaling();
  if (contentRect && std::isfinite(scale)) contentRect->SetAnchoredPosition(contentRect->AnchoredPosition() * scale);
}

void cPinchScalingManager::UpdateScaling() {
  if (content && std::isfinite(scale)) content->SetLocalScale({scale, scale, 0});
}

void cPinchScalingManager::SetNewScale(float value) {
  // Only the field is changed here; UpdateScaling has to follow for it to show. With the default
  // range 5 becomes 3 and 0.2 becomes 0.5, while a value that is not finite leaves the zoom alone.
  if (!std::isfinite(value)) return;
  scale = std::max(std::min(value, RangeScale.max), RangeScale.min);
}

void cPinchScalingManager::OnFrame() { MobileControl(); }

void cPinchScalingManager::MobileControl() {
  const int count = engine::Input::TouchCount();
  // Lifting a finger ends the pinch and starts the return into the permitted range.
  if (isPinch && count < 2) {
    isPinch = false;
    StartTweenRoutine();
    return;
  }
  // A pinch begins only with exactly two fingers, but once begun it goes on with the first two
  // when a third is added.
  if (!isPinch && count != 2) return;
  const float d = engine::Vector2::Distance(engine::Input::GetTouch(0).position, engine::Input::GetTouch(1).position);
  if (!isPinch) {
    isPinch = true;
    max_distance = 0;
  }
  // Fingers on one spot (or a zoom of 0) give no distance to measure against: the pinch waits for
  // one, and the zoom stays.
  if (!(max_distance > 0)) {
    // Dividing by the current zoom lets the pinch take over without a jump. Fingers 300 pixels
    // apart at zoom 1.5 give 200, so spreading them to 400 makes the zoom 2.
    if (scale > 0 && std::isfinite(d / scale)) max_distance = d / scale;
    return;
  }
  SetNewScale(d / max_distance);
  UpdateScaling();
}

void cPinchScalingManager::StartTweenRoutine() {
  // A zoom already inside the range is its own target, and the routine then ends at once. With the
  // default range 2.6 goes back to 2 and 0.7 to 1.
  const float target = std::max(std::min(scale, RangeLimitedScale.max), RangeLimitedScale.min);
  StartRoutine(TweenLimitedScale(target));
}

engine::Routine cPinchScalingManager::TweenLimitedScale(float target) {
  if (scale == target) co_return;
  // Without a positive duration the zoom is set directly, which also avoids dividing by zero
  // below.
  if (!(TweenSecond > 0)) {
    scale = target;
    UpdateScaling();
    co_return;
  }
  // The full difference is fixed before the loop, so the zoom returns at an even pace. From 2.6 to
  // 2 over 0.5 seconds, a frame of 0.125 seconds takes off 0.6 x 0.125 / 0.5 = 0.15, and four such
  // frames cover the way.
  const float diff = scale - target;
  float timer = 0;
  while (timer < TweenSecond) {
    const float dt = engine::Time::DeltaTime();
    timer += dt;
    scale -= diff * dt / TweenSecond;
    UpdateScaling();
    co_await engine::NextFrame{};
  }
}

void cPinchScalingManager::SetScrollReset() {
  // Restores the zoom of the first frame; the content's position is not touched.
  scale = m_fDefaultScale;
  UpdateScaling();
}
