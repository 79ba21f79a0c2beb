/*
 * Keeps a camera within a distance range of its pivot, lets the player drag and zoom the main
 * view, and turns and zooms an observation rig. The base camera measures its correction in the
 * late frame hook and applies it in the next physics step. On top of that, the main camera's
 * pointer events fill press slots, and its physics step turns the scroll content's offset into a
 * move of the pivot and the camera together, with the camera manager's consent. Waiting states pin
 * the camera to the pivot instead. ObservationCamera works apart from the manager and handles its
 * input once a frame.
 */
#include "app/story/cCamera.h"

#include <algorithm>
#include <cmath>

#include "app/frame/cSystem.h"
#include "app/story/cCameraManager.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"

ZEFRA_TYPE(cCamera, cActor) {
  type.Field("m_Near", &cCamera::m_Near)
      .Field("m_Far", &cCamera::m_Far)
      .Field("m_fZoom", &cCamera::m_fZoom)
      .Field("_fLimitTheta", &cCamera::_fLimitTheta)
      .Field("Axis", &cCamera::Axis)
      .Field("IsLookAtEnable", &cCamera::IsLookAtEnable)
      .Operation("OnChangedMain", [](cCamera& self) { self.OnChangedMain(); })
      .Operation("OnValidate", &cCamera::OnValidate);
}

ZEFRA_TYPE(cCameraMain, cCamera) {
  type.Field("m_PointerInfo", &cCameraMain::m_PointerInfo)
      .Field("m_PositionOffset", &cCameraMain::m_PositionOffset)
      .Field("m_MoveValue", &cCameraMain::m_MoveValue)
      .Field("m_ReverseOperation", &cCameraMain::m_ReverseOperation)
      .Field("m_AxisPositionLimit", &cCameraMain::m_AxisPositionLimit)
      .Field("m_AxisPositionLimitValue", &cCameraMain::m_AxisPositionLimitValue)
      .Field("m_fZoomOffset", &cCameraMain::m_fZoomOffset)
      .Field("m_bUpdateWait", &cCameraMain::m_bUpdateWait)
      .Field("IsEnableTouch", &cCameraMain::IsEnableTouch)
      .Field("zoomLimitMin", &cCameraMain::zoomLimitMin)
      .Field("zoomLimitMax", &cCameraMain::zoomLimitMax)
      .Field("CameraFarstMove", &cCameraMain::CameraFarstMove)
      .Operation("SetCameraZoom", &cCameraMain::SetCameraZoom)
      .Operation("ChangeCameraZoom", &cCameraMain::ChangeCameraZoom)
      // By name the offset jumps at the next physics step; code passes a glide time.
      .Operation("SetCameraPos", [](cCameraMain& self, engine::Vector3 offset) { self.SetCameraPos(offset, 0); })
      .Operation("StopView", &cCameraMain::StopView)
      .Operation("OnWaitView", &cCameraMain::OnWaitView)
      .Operation("OnOperate", &cCameraMain::OnOperate)
      .Operation("OnOperateWait", &cCameraMain::OnOperateWait)
      .Operation("ChangeCursorTarget", &cCameraMain::ChangeCursorTarget)
      .Operation("PosOffset", &cCameraMain::PosOffset)
      // Event-trigger entry points: they get the pointer's screen position.
      .Operation("OnPointerDown", &cCameraMain::PointerDownAt)
      .Operation("OnPointerUp", &cCameraMain::PointerUpAt);
}

// Both specializations stand before the type's registration, because a template specialization
// must be declared before a use that would instantiate it.
template <>
struct engine::EnumNames<ObservationCamera::eZoomState> {
  static constexpr EnumName list[] = {{"ZoomNone", 0}, {"ZoomIn", 1}, {"ZoomOut", 2}, {"ZoomSlider", 3}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct engine::EnumNames<ObservationCamera::eRotateState> {
  static constexpr EnumName list[] = {{"RotateNone", 0}, {"RotateClockwise", 1}, {"RotateAnticlockwise", 2}};
  static constexpr std::span<const EnumName> names{list};
};

ZEFRA_TYPE(ObservationCamera, engine::Behaviour) {
  type.Field("camera", &ObservationCamera::camera)
      .Field("isAutoRotate", &ObservationCamera::isAutoRotate)
      .Field("minCameraAngleX", &ObservationCamera::minCameraAngleX)
      .Field("maxCameraAngleX", &ObservationCamera::maxCameraAngleX)
      .Field("swipeTurnSpeed", &ObservationCamera::swipeTurnSpeed)
      .Field("pinchZoomSpeed", &ObservationCamera::pinchZoomSpeed)
      .Field("autoRotateSpeed", &ObservationCamera::autoRotateSpeed)
      .Field("zoommin", &ObservationCamera::zoommin)
      .Field("zoommax", &ObservationCamera::zoommax)
      .Field("angleMin", &ObservationCamera::angleMin)
      .Field("m_ZoomSlider", &ObservationCamera::m_ZoomSlider)
      .Field("m_ZoomState", &ObservationCamera::m_ZoomState)
      .Field("m_ZoomStep", &ObservationCamera::m_ZoomStep)
      .Field("m_RotateState", &ObservationCamera::m_RotateState)
      .Field("m_RotateStep", &ObservationCamera::m_RotateStep)
      .Operation("SetTouchFlag", &ObservationCamera::SetTouchFlag)
      .Operation("OnRotateClockwise", &ObservationCamera::OnRotateClockwise)
      .Operation("OnRotateAnticlockwise", &ObservationCamera::OnRotateAnticlockwise)
      .Operation("OnRotateEnd", &ObservationCamera::OnRotateEnd)
      .Operation("OnZoomInStart", &ObservationCamera::OnZoomInStart)
      .Operation("OnZoomOutStart", &ObservationCamera::OnZoomOutStart)
      .Operation("OnZoomEnd", &ObservationCamera::OnZoomEnd)
      .Operation("OnZoomSlider", &ObservationCamera::OnZoomSlider);
}

namespace {

bool IsFinite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Null when there is no manager; callers test the result.
cCameraManager* Manager() { return cSystem::CameraMgr.get(); }

}  // namespace

// ---- cCamera ------------------------------------------------------------------------------------

engine::Vector3 cCamera::PivotPosition() const { return Axis ? Axis->Position() : engine::Vector3{}; }

// The near limit wins: near 5 and far 3 become 5 and 5.
void cCamera::OnValidate() {
  if (m_Far < m_Near) m_Far = m_Near;
}

// The starting distance is taken from the placed camera. Without an Axis it is measured from the
// world origin, which PivotPosition returns then.
void cCamera::OnFirstFrame() {
  cActor::OnFirstFrame();
  m_fZoom = engine::Vector3::Distance(PivotPosition(), transform().Position());
  IsLookAtEnable = true;
}

// Works out the correction without moving the camera; OnPhysicsStep applies it. With the pivot at
// the origin, the camera at (0, 0, -10) and a far limit of 8, m_fZoom becomes 8 and the move (0,
// 0, 2), which leaves the camera at z -8.
void cCamera::OnLateFrame() {
  if (!Axis) return;
  const engine::Vector3 pivot = Axis->Position();
  const engine::Vector3 position = transform().Position();
  const engine::Vector3 v = pivot - position;
  const float length = v.Length();
  // std::clamp is undefined when its upper bound is below the lower one, and the fields can change
  // without OnValidate, hence the max.
  m_fZoom = std::clamp(length, m_Near, std::max(m_Near, m_Far));
  // At the pivot itself there is no direction to keep the distance along.
  const engine::Vector3 move = length > 1e-6f ? pivot - v / length * m_fZoom - position : engine::Vector3{};
  m_vMove = IsFinite(move) ? move : engine::Vector3{};
}

void cCamera::OnPhysicsStep() {
  // The correction is applied once: a frame may have two physics steps.
  if (m_vMove.SqrLength() > 0) transform().SetPosition(transform().Position() + m_vMove);
  m_vMove = {};
  // Turned after the move, so that the camera looks from its corrected position.
  if (IsLookAtEnable) transform().LookAt(PivotPosition(), engine::Vector3::Up());
}

// ---- cCameraMain --------------------------------------------------------------------------------

engine::Camera* cCameraMain::pCamera() {
  // Cached, and looked up again whenever the reference is empty.
  if (!m_pCamera) m_pCamera = sceneObject().GetComponent<engine::Camera>();
  return m_pCamera.get();
}

void cCameraMain::OnFirstFrame() {
  cCamera::OnFirstFrame();
  // Gives pointer ids 0 to 2 a slot; the handlers ignore ids beyond the list.
  if (m_PointerInfo.size() < 3) m_PointerInfo.resize(3);
  if (Axis) PlaceAtPivot();
  // This and the two zoom limits replace whatever the scene data held, so other values must be set
  // after the first frame.
  IsEnableTouch = true;
  zoomLimitMin = 0.16f;
  zoomLimitMax = 1;
  TransitionFSM("TRANSITION");
}

void cCameraMain::PlaceAtPivot() {
  if (Axis) transform().SetPosition(Axis->Position() + m_PositionOffset);
}

void cCameraMain::OnFrame() {
  // The first pointer's hold is timed here in frame time, whereas its movement is judged in the
  // physics step.
  if (!m_PointerInfo.empty() && m_PointerInfo[0].IsPressed) m_PointerInfo[0].TransitionMove();
}

// Runs in a fixed order: base correction, drag update, pinch, drag, offset glide. A pinch, and the
// wait for its fingers to lift, end the step early, so a running glide stands still meanwhile.
void cCameraMain::OnPhysicsStep() {
  if (m_bUpdateWait || !IsEnableTouch) {
    // Placed before the base step, so that the look-at there starts from the pinned position.
    PlaceAtPivot();
    cCamera::OnPhysicsStep();
    return;
  }
  cCamera::OnPhysicsStep();
  m_TouchFlag = false;
  // Must come before IsMove and IsFirstMove are read below; it sets both for this step.
  for (cInfo& info : m_PointerInfo) info.UpdateDrag();

  if (engine::Input::TouchCount() >= 2) {
    const engine::Touch a = engine::Input::GetTouch(0), b = engine::Input::GetTouch(1);
    const float d = engine::Vector2::Distance(a.position, b.position);
    // The second finger's landing sets the reference distance, so the gap at which it lands causes
    // no zoom jump.
    if (b.phase == engine::TouchPhase::Began) {
      m_fZoomTouch = d;
    } else if (a.phase == engine::TouchPhase::Moved || b.phase == engine::TouchPhase::Moved) {
      // Spreading the fingers lowers the zoom value and so narrows the view: from 200 to 300
      // pixels adds -0.1, taking 0.66 to 0.56.
      const float zoom = std::clamp(m_fZoomOffset + (d - m_fZoomTouch) / -1000.0f, zoomLimitMin, zoomLimitMax);
      SetCameraZoom(zoom);
      // Moving the reference along makes the next change relative to this one; a second physics
      // step in the same frame then adds nothing.
      m_fZoomTouch = d;
    }
    m_bMultiTouched = true;
    return;
  }
  if (m_bMultiTouched) {
    // One finger left over from a pinch must not drag the view, so dragging waits until all have
    // lifted.
    if (engine::Input::TouchCount() > 0) return;
    m_bMultiTouched = false;
    // If the slot still holds a press, this zeroes the scroll content, and the offset gathered
    // during the pinch does not shift the pivot.
    if (!m_PointerInfo.empty()) m_PointerInfo[0].BeginTouch(m_PointerInfo[0].m_pPed);
    return;
  }

  cCameraManager* manager = Manager();
  if (!m_PointerInfo.empty()) {
    cInfo& primary = m_PointerInfo[0];
    if (primary.IsMove && manager && manager->IsCameraMoveEnable && primary.m_Content) {
      if (primary.IsFirstMove) {
        manager->SetTarget({}, 0, {}, 0);
        // The pivot at the start of the drag. The content's position is the whole travel since the
        // press, so it is added to this fixed base and not to the last result.
        m_MoveBase = manager->AxisPosition();
      }
      m_ReverseOperation = true;
      const engine::Vector3 local = primary.m_Content->LocalPosition();
      // Drag speed follows the zoom: at offset 0.34 the factor is m_MoveValue itself, at 0.16 it
      // is 0.82 of it, so a closer view moves less for the same swipe.
      const float k = m_MoveValue * (m_fZoomOffset + 0.66f);
      engine::Vector3 forward = transform().Forward();
      forward.y = 0;
      // Looking straight down the forward has no ground direction; the camera's up takes its place.
      if (forward.SqrLength() < 1e-10f) forward = transform().Up(), forward.y = 0;
      forward = forward.Normalized();
      engine::Vector3 right = transform().Right();
      const float sign = m_ReverseOperation ? -1.0f : 1.0f;
      engine::Vector3 p = m_MoveBase + right * (local.x * k * sign) + forward * (local.y * k * sign);
      if (m_AxisPositionLimit) {
        // The rectangle's fields serve as edges, not as sizes: x and width bound the pivot's x, y
        // and height its z. Either order works; x 5 with width -5 allows -5 to 5.
        const engine::Rect& limit = m_AxisPositionLimitValue;
        p.x = std::clamp(p.x, std::min(limit.x, limit.width), std::max(limit.x, limit.width));
        p.z = std::clamp(p.z, std::min(limit.height, limit.y), std::max(limit.height, limit.y));
      }
      if (IsFinite(p)) {
        manager->m_vTempPosition = p;
        // Camera and pivot get the same p in one step, which keeps m_PositionOffset between them.
        transform().SetPosition(m_PositionOffset + p);
        if (manager->m_pAxis) manager->m_pAxis->SetPosition(p);
      }
    } else if (primary.IsMove || Axis) {
      // Without a drag the camera follows the pivot, so a pivot moved from elsewhere carries it
      // along.
      PlaceAtPivot();
    }
  } else {
    PlaceAtPivot();
  }

  // Glides the offset in fixed time steps; PlaceAtPivot picks the new value up in a later step.
  if (m_bChangePos) {
    const float t = m_fTargetChangeDurationTime + engine::Time::FixedDeltaTime();
    // A time of 0 ends here at the first step, before the division below, and the offset lands
    // exactly on its target.
    if (m_fTargetChangeTime <= t) {
      m_PositionOffset = m_vTargetOffset;
      m_bChangePos = false;
    } else {
      m_fTargetChangeDurationTime = t;
      const engine::Vector3 v = engine::Vector3::Lerp(m_vTempPosition, m_vTargetOffset, t / m_fTargetChangeTime);
      if (IsFinite(v)) m_PositionOffset = v;
    }
  }
}

void cCameraMain::SetCameraZoom(float zoom) {
  if (!std::isfinite(zoom)) return;
  // Stored even without a camera, since the drag speed and the next pinch read it.
  m_fZoomOffset = zoom;
  engine::Camera* camera = pCamera();
  if (!camera) return;
  // A zoom of 1 is a 60 degree field of view, or an orthographic size of 6.
  if (camera->orthographic)
    camera->orthographicSize = zoom * 60 * 0.1f;
  else
    camera->fieldOfView = zoom * 60;
}

// Cuts toward zero: with 2 digits 0.987 gives 0.98 and -0.987 gives -0.98.
float cCameraMain::ToRoundDown(float value, int digits) {
  const double p = std::pow(10.0, digits);
  const double scaled = p * static_cast<double>(value);
  return static_cast<float>((value > 0 ? std::floor(scaled) : std::ceil(scaled)) / p);
}

void cCameraMain::ChangeCameraZoom() {
  engine::Camera* camera = pCamera();
  if (!camera) return;
  // Reads the camera, not m_fZoomOffset, so a call during a glide starts from what is on screen.
  // The cut to two digits lets 0.5849 count as the 0.58 level.
  const float z = ToRoundDown(camera->orthographic ? camera->orthographicSize / 60 * 10 : camera->fieldOfView / 60, 2);
  const float step = (zoomLimitMax - zoomLimitMin) * 0.5f;
  const float l0 = zoomLimitMin, l1 = l0 + step, l2 = l1 + step;
  float goal = 0, seconds = 0;
  if (z <= l0) {
    goal = l2;
    seconds = 0.5f;
  } else {
    goal = z <= l1 ? l0 : l1;
    // A whole step takes ZOOM_TIME and a part of one its share: from 0.79 to 0.58, with steps of
    // 0.42, takes half of it.
    seconds = step > 0 ? (z - goal) / step * ZOOM_TIME : 0;
  }
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // Two running glides would write the same camera field in turn.
  if (m_ZoomRoutine) engine::Behaviour::StopRoutine(m_ZoomRoutine);
  m_ZoomRoutine = StartRoutine(ZoomTo(goal, seconds));
  // The goal is stored at once, so drag speed and a new pinch already go by it while the picture
  // still glides.
  m_fZoomOffset = goal;
}

engine::Routine cCameraMain::ZoomTo(float goal, float seconds) {
  engine::Camera* camera = pCamera();
  if (!camera) co_return;
  const bool ortho = camera->orthographic;
  const float from = ortho ? camera->orthographicSize : camera->fieldOfView;
  const float to = ortho ? goal * 60 * 0.1f : goal * 60;
  // Fetches the camera again for each write, as it may disappear between frames. The projection
  // mode is fixed at the start, so one glide keeps to one field.
  auto apply = [this, ortho](float value) {
    if (engine::Camera* c = pCamera()) (ortho ? c->orthographicSize : c->fieldOfView) = value;
  };
  for (float t = 0; t < seconds;) {
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
    apply(engine::Mathf::Lerp(from, to, t / seconds));
  }
  // Sets the exact end value, and is the whole change when seconds is 0.
  apply(to);
}

void cCameraMain::SetCameraPos(engine::Vector3 offset, float time) {
  m_vTargetOffset = offset;
  // Starting from the offset reached so far lets a call made during a glide continue without a
  // jump.
  m_vTempPosition = m_PositionOffset;
  m_fTargetChangeTime = time;
  m_fTargetChangeDurationTime = 0;
  m_bChangePos = true;
}

void cCameraMain::StopView() {
  if (!m_PointerInfo.empty()) m_PointerInfo[0].StopViewMovement();
}

void cCameraMain::OnWaitView() {
  m_bUpdateWait = true;
  StopView();
}

void cCameraMain::OnOperate() {
  m_bUpdateWait = false;
  if (cCameraManager* manager = Manager()) manager->IsCameraMoveEnable = true;
}

// Ends the wait at once when the pivot has arrived, otherwise when the manager reports the end of
// its move.
void cCameraMain::OnOperateWait() {
  cCameraManager* manager = Manager();
  if (!manager || manager->IsAxisMoveFinished) {
    Resume();
    return;
  }
  // The manager keeps the callback, which may outlast this camera; the reference turns a late call
  // into nothing.
  engine::Ref<cCameraMain> self(this);
  manager->AddMoveFinishEvent([self] {
    if (self) self->Resume();
  });
}

void cCameraMain::Resume() {
  m_bUpdateWait = false;
  if (!m_PointerInfo.empty() && m_PointerInfo[0].m_Content) m_PointerInfo[0].m_Content->SetLocalScale({1, 1, 1});
  // Clears the event so that the callback added by OnOperateWait is not left for a later move.
  if (cCameraManager* manager = Manager()) manager->ClearMoveFinishEvent();
}

void cCameraMain::OnPointerDown(engine::PointerEventData& event) {
  m_TouchFlag = true;
  // The pointer id is the slot index. A negative id or one past the list gets no slot, though
  // m_TouchFlag is set all the same.
  if (event.pointerId >= 0 && static_cast<std::size_t>(event.pointerId) < m_PointerInfo.size())
    m_PointerInfo[static_cast<std::size_t>(event.pointerId)].BeginTouch(&event);
}

void cCameraMain::OnPointerUp(engine::PointerEventData& event) {
  m_TouchFlag = false;
  if (event.pointerId >= 0 && static_cast<std::size_t>(event.pointerId) < m_PointerInfo.size())
    m_PointerInfo[static_cast<std::size_t>(event.pointerId)].NotTouch(&event);
}

void cCameraMain::PointerDownAt(engine::Vector2 screenPosition) {
  // Carries just a position; the event's default pointer id decides which slot it reaches.
  engine::PointerEventData event;
  event.position = screenPosition;
  OnPointerDown(event);
}

void cCameraMain::PointerUpAt(engine::Vector2 screenPosition) {
  engine::PointerEventData event;
  event.position = screenPosition;
  OnPointerUp(event);
}

// ---- cCameraMain::cInfo -------------------------------------------------------------------------

float cCameraMain::cInfo::Now() const {
  // TransitionMove picks its time step by the same flag; both must use one clock, since
  // m_TargetTime is compared with their sum.
  return static_cast<float>(m_RealTime ? engine::Time::RealtimeSinceStart() : engine::Time::TimeSinceStart());
}

float cCameraMain::cInfo::DurationTime() const { return m_Time < m_DurationTime - Now() ? m_Time : m_DurationTime; }

engine::Ref<engine::ScrollRect> cCameraMain::cInfo::pScrollRect() {
  if (!m_pScrollRect && m_Content) m_pScrollRect = m_Content->sceneObject().GetComponentInParent<engine::ScrollRect>();
  return m_pScrollRect;
}

engine::Ref<cCameraMain> cCameraMain::cInfo::pCameraMain() {
  if (!m_pCameraMain) {
    cCameraManager* manager = Manager();
    if (manager && manager->MainCamera) m_pCameraMain = manager->MainCamera->GetComponent<cCameraMain>();
  }
  return m_pCameraMain;
}

float cCameraMain::cInfo::ContentDistance() const { return m_Content ? m_Content->LocalPosition().Length() : 0; }

void cCameraMain::cInfo::BeginTouch(const engine::PointerEventData* event) {
  if (!event) return;
  // Copies what is needed out of the event, because the slot keeps the press after the call, while
  // the event built by PointerDownAt ends with it.
  BeginTouch(std::optional<cPress>(cPress{event->pointerId, event->position}));
}

void cCameraMain::cInfo::BeginTouch(const std::optional<cPress>& press) {
  cCameraManager* manager = Manager();
  // A refused press leaves the slot as it was, including an earlier press.
  if (!press || !manager || !manager->IsCameraMoveEnable) return;
  manager->SetTarget({}, 0, {}, 0);
  if (!m_Content) return;
  // Scrolling is stopped before the content is zeroed, so that leftover motion does not carry it
  // off again.
  StopViewMovement();
  m_pPed = press;
  if (auto main = pCameraMain()) {
    if (engine::Transform* canvas = main->transform().Find("Canvas")) {
      if (auto* rect = dynamic_cast<engine::RectTransform*>(canvas)) {
        engine::Vector2 local;
        if (engine::ScreenPointToLocalPoint(*rect, press->position, local))
          m_vStartPointerPosition = engine::Vector3(local);
      }
    }
  }
  // Differs on purpose from the zeroed content's distance: the next UpdateDrag compares 0 with 1
  // and reports a move even when the finger rests. That lets the main camera record its drag base
  // while the offset is still 0.
  m_fBeforeScale = {1, 1};
  m_Content->SetLocalPosition({0, 0, 0});
  m_Content->SetLocalScale({1, 1, 1});
  // Held until the next UpdateDrag, which hands it to IsFirstMove for a single step.
  m_bTempFirstMove = true;
  IsFirstMove = true;
  IsPressed = true;
  m_DurationTime = Now();
  // The end of the hold: with m_Time 0.5 and the clock at 10, TransitionMove acts once its sum
  // passes 10.5.
  m_TargetTime = m_DurationTime + m_Time;
}

void cCameraMain::cInfo::UpdateDrag() {
  if (!m_pPed || !m_Content) {
    IsMove = false;
    return;
  }
  const float dist = ContentDistance();
  const float scale = 1 + dist * SCALE_OFFSET;
  m_Content->SetLocalScale({scale, scale, scale});
  // [0] the latest distance, [1] the one before.
  IsMove = m_fBeforeScale[1] != m_fBeforeScale[0] || dist != m_fBeforeScale[0];
  // The older slot is filled first. The other way round both would hold the new distance, and
  // IsMove would end one step sooner.
  m_fBeforeScale[1] = m_fBeforeScale[0];
  m_fBeforeScale[0] = dist;
  IsFirstMove = m_bTempFirstMove;
  m_bTempFirstMove = false;
}

void cCameraMain::cInfo::TransitionMove() {
  m_DurationTime += m_RealTime ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
  if (m_DurationTime > m_TargetTime) {
    // Clearing the flag stops OnFrame from calling again, so a press sends MOVE at most once.
    IsPressed = false;
    if (cCameraManager* manager = Manager()) manager->NotifyTransitionFSM("MOVE");
  }
}

void cCameraMain::cInfo::StopViewMovement() {
  if (auto scroll = pScrollRect()) scroll->StopMovement();
  const float dist = ContentDistance();
  // With both slots at the present distance, the next UpdateDrag sees no move unless the content
  // shifts again.
  m_fBeforeScale = {dist, dist};
}

// ---- ObservationCamera --------------------------------------------------------------------------

void ObservationCamera::EndDrag() {
  isMouseDown = false;
  basePinchZoomDistanceX = 0;
  basePinchZoomDistanceY = 0;
}

// Sets the roll to 0 on each turn and skips values that are not finite.
void ObservationCamera::Turn(float pitch, float yaw) {
  if (std::isfinite(pitch) && std::isfinite(yaw)) transform().SetLocalEulerAngles({pitch, yaw, 0});
}

// Changes the depth alone; the camera's local x and y stay.
void ObservationCamera::SetCameraZ(float z) {
  if (!camera || !std::isfinite(z)) return;
  engine::Vector3 p = camera->LocalPosition();
  p.z = z;
  camera->SetLocalPosition(p);
}

void ObservationCamera::OnFrame() {
  if (!m_Touch) {
    // Forgets the press, so that switching touch back on does not turn the rig by the pointer's
    // travel in between.
    isMouseDown = false;
    return;
  }
  const float dt = engine::Time::DeltaTime();
  engine::Vector3 angles = transform().LocalEulerAngles();
  if (isAutoRotate) {
    Turn(angles.x, angles.y - dt * autoRotateSpeed);
    // Read again so that a drag in this frame builds on the automatic turn instead of undoing it.
    angles = transform().LocalEulerAngles();
  }

  if (m_ZoomState != eZoomState::ZoomNone) {
    // A zoom button or slider takes precedence over dragging. The held rotation at the end of the
    // method still runs beside it.
    EndDrag();
    if (m_ZoomSlider) {
      float value = m_ZoomSlider->value;
      if (m_ZoomState == eZoomState::ZoomIn) value += m_ZoomStep * dt;
      if (m_ZoomState == eZoomState::ZoomOut) value -= m_ZoomStep * dt;
      value = std::clamp(value, 0.0f, 1.0f);
      if (value != m_ZoomSlider->value) m_ZoomSlider->SetValue(value);
      // The slider's 0..1 value holds the zoom level. At 0.4, a step of 0.5 per second and 0.02
      // seconds give 0.41; between zoommin -10 and zoommax -2 that is z -6.72.
      SetCameraZ(engine::Mathf::Lerp(zoommin, zoommax, m_ZoomSlider->value));
    }
  } else if (m_RotateState == eRotateState::RotateNone) {
    const engine::Vector3 pointer(engine::Input::PointerPosition());
    const int touches = engine::Input::TouchCount();
    // The single-touch test also catches the finger left after a pinch, which cleared isMouseDown.
    // The drag then starts at that finger, without a jump.
    if ((touches == 1 && !isMouseDown) || engine::Input::GetPointerDown()) {
      baseMousePos = pointer;
      isMouseDown = true;
      isAutoRotate = false;
    } else if (touches == 2) {
      const engine::Touch a = engine::Input::GetTouch(0), b = engine::Input::GetTouch(1);
      if (a.phase == engine::TouchPhase::Ended || b.phase == engine::TouchPhase::Ended) {
        // A lifted finger makes the next pinch record a new base distance and camera position.
        isPinchStart = true;
      } else if (a.phase == engine::TouchPhase::Moved || b.phase == engine::TouchPhase::Moved) {
        const float distance = engine::Vector2::Distance(a.position, b.position);
        if (isPinchStart) {
          basePinchDistance = distance;
          baseCameraPos = camera ? camera->LocalPosition() : engine::Vector3{};
          isPinchStart = false;
        }
        // Measured from the pinch's start, not from the last frame: 200 to 300 pixels at speed 1
        // moves z by +5.
        const float z = baseCameraPos.z + (basePinchDistance - distance) * pinchZoomSpeed * -0.05f;
        SetCameraZ(std::clamp(z, std::min(zoommin, zoommax), std::max(zoommin, zoommax)));
      }
      isMouseDown = false;
      isAutoRotate = false;
    }
    if (engine::Input::GetPointerUp()) {
      EndDrag();
    } else if (isMouseDown) {
      const engine::Vector3 d = pointer - baseMousePos;
      float pitch = angles.x + d.y * swipeTurnSpeed * -0.01f;
      // A pitch outside the range is dropped, not clamped, so the rig keeps its old pitch for this
      // frame while the yaw still turns.
      if (pitch < angleMin || pitch > maxCameraAngleX) pitch = angles.x;
      Turn(pitch, angles.y + d.x * swipeTurnSpeed * 0.01f);
      // Each frame turns by its own travel alone: 50 pixels sideways at speed 10 give 5 degrees.
      baseMousePos = pointer;
    }
    return;
  } else {
    EndDrag();
  }

  if (m_RotateState != eRotateState::RotateNone) {
    angles = transform().LocalEulerAngles();
    // Clockwise lowers the yaw, as the automatic turn does with a positive speed; the step is in
    // degrees per second.
    const float step = m_RotateState == eRotateState::RotateClockwise ? -m_RotateStep : m_RotateStep;
    Turn(angles.x, angles.y + step * dt);
  }
}
