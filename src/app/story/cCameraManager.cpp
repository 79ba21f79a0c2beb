/*
 * Moves a pivot, the axis object, that cameras refer to, and decides which cached camera is the
 * main one. SetTarget and SetMultiTargetObj only record a move; the physics step runs its clock,
 * lands the axis, raises the finish event and then holds or follows. For a timed SetTarget a tween
 * places the axis in between through CameraTarget_OnUpdate. Both sides share m_vTempPosition, the
 * start or resting point, and two slots for target and offset: 0 is current, 1 is the goal.
 * Cameras come from a cache keyed by name and get the axis as pivot, so OnCreate must run before
 * one is created.
 */
#include "app/story/cCameraManager.h"

#include <algorithm>
#include <cmath>

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cAudioManager.h"
#include "app/story/cCamera.h"
#include "engine/anim/Tween.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Asset.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"

ZEFRA_TYPE(cCameraManager, cBehaviourEx) {
  // The strings are the names that by-name callers use. The tween in SetTarget reaches its update
  // through "CameraTarget_OnUpdate", so renaming that entry alone would leave timed moves without
  // their in-between positions.
  type.Field("m_vMOOffset", &cCameraManager::m_vMOOffset)
      .Field("m_fMOZoomMin", &cCameraManager::m_fMOZoomMin)
      .Field("m_fMOZoomMax", &cCameraManager::m_fMOZoomMax)
      .Field("m_fShake", &cCameraManager::m_fShake)
      .Field("m_fShakeDefuse", &cCameraManager::m_fShakeDefuse)
      .Field("m_vTempPosition", &cCameraManager::m_vTempPosition)
      .Field("curve", &cCameraManager::curve)
      .Field("MainCamera", &cCameraManager::MainCamera)
      .Field("IsAxisMoveFinished", &cCameraManager::IsAxisMoveFinished)
      .Field("IsResetMoveEnable", &cCameraManager::IsResetMoveEnable)
      .Field("IsCameraMoveEnable", &cCameraManager::IsCameraMoveEnable)
      .Field("InGoal", &cCameraManager::InGoal)
      .Operation("SetTargetStop", &cCameraManager::SetTargetStop)
      .Operation("ClearMultiTargetObj", &cCameraManager::ClearMultiTargetObj)
      .Operation("DelMultiTargetObj",
                 [](cCameraManager& self, engine::Ref<engine::SceneObject> target) { self.DelMultiTargetObj(target); })
      // By name the single-value forms: follow a target at once, or a timed move of `time` seconds.
      .Operation("SetTarget",
                 [](cCameraManager& self, engine::Ref<engine::Object> target) {
                   // A scene object or a component is accepted and reduced to its transform.
                   // Anything else, null included, becomes an empty target, which SetTarget treats
                   // as a move without a new target.
                   auto object = engine::RefCast<engine::SceneObject>(target);
                   auto component = engine::RefCast<engine::Component>(target);
                   engine::Ref<engine::Transform> t =
                       object ? engine::Ref<engine::Transform>(&object->transform())
                              : (component ? engine::Ref<engine::Transform>(&component->transform())
                                           : engine::Ref<engine::Transform>());
                   self.SetTarget(t, 0, {}, 0);
                 })
      .Operation("SetShake",
                 [](cCameraManager& self, engine::Vector3 shake) { self.SetShake(shake, self.m_fShakeDefuse); })
      .Operation("SetAxisPosition", &cCameraManager::SetAxisPosition)
      .Operation("AxisPosition", &cCameraManager::AxisPosition)
      .Operation("GetMultiOffset", &cCameraManager::GetMultiOffset)
      .Operation("ChangeMainCamera",
                 [](cCameraManager& self, std::string key) { self.ChangeMainCamera(key, true, true); })
      .Operation("NotifyTransitionFSM", &cCameraManager::NotifyTransitionFSM)
      .Operation("SetLookAtEnable", &cCameraManager::SetLookAtEnable)
      .Operation("ClearMoveFinishEvent", &cCameraManager::ClearMoveFinishEvent)
      .Operation("DisposeAll", [](cCameraManager& self) { self.DisposeAll(); })
      .Operation("CameraTarget_OnUpdate", &cCameraManager::CameraTarget_OnUpdate);
}

namespace {

bool IsFinite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsZero(engine::Vector3 v) { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

// Replaces every callback registered before, so at most the latest one set here hears the end of a
// move. The result is the number Add gives for it.
int cCameraManager::SetMoveFinishEvent(std::function<void()> callback) {
  m_pTargetMoveFinish.Clear();
  return m_pTargetMoveFinish.Add(std::move(callback));
}

// ---- Life cycle ---------------------------------------------------------------------------------

void cCameraManager::OnCreate() {
  // The pivot is a child of the manager with a neutral local transform. Creator hands this
  // reference to each camera, and DisposeAll spares the object for the same reason.
  auto axis = engine::SceneObject::Create(std::string(AXIS_NAME));
  engine::Transform& t = axis->transform();
  t.SetParent(&transform(), false);
  t.SetLocalPosition({0, 0, 0});
  t.SetLocalRotation(engine::Quaternion::Identity());
  t.SetLocalScale({1, 1, 1});
  axis->layer = sceneObject().layer;
  m_pAxis = engine::Ref<engine::Transform>(&t);
  m_vTempPosition = {};
  InGoal = {};
}

void cCameraManager::OnFirstFrame() {
  IsResetMoveEnable = false;
  IsCameraMoveEnable = false;
  m_bFrameSeen = false;
}

void cCameraManager::OnFrame() {
  // The delayed switch: counted from the second frame on.
  if (!m_bFrameSeen) {
    m_bFrameSeen = true;
    return;
  }
  if (!m_pChangeInfo) return;
  cChangeInfo& info = *m_pChangeInfo;
  // The clock runs down per frame: a delay of 0.05 s with frames of 0.02 s leaves 0.03, then 0.01,
  // and the switch happens on the third counted frame.
  info.ChangeDelay -= info.IgnoreTimeScale ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
  if (info.ChangeDelay > 0) return;
  // Copied because info refers into m_pChangeInfo, which is emptied next. Emptying it before the
  // switch means that a new delayed request made from OnChangedMain is kept instead of being
  // erased afterwards.
  const cChangeInfo pending = info;
  m_pChangeInfo.reset();
  ChangeMainCamera(pending.CameraType, pending.IsChangeActive, pending.IsChangeAudioListener);
}

// ---- Following ----------------------------------------------------------------------------------

void cCameraManager::SetTarget(const engine::Ref<engine::Transform>& target, float time, engine::Vector3 offset,
                               float delay) {
  // Needs a main camera; without one nothing is recorded and no finish event follows. A single
  // target and the multi-target list exclude each other, so the list is emptied here and
  // SetMultiTargetObj empties the single slots.
  if (!MainCamera) {
    Debug::LogWarning("ターゲットが存在しません。");
    return;
  }
  if (auto actor = MainCamera->GetComponent<cCameraMain>()) actor->StopView();
  m_lMultiTargetObj.clear();
  m_pTarget[1] = target;
  m_fTargetChangeDelayTime = delay;
  m_fTargetChangeDurationTime = 0;
  // Zero already means that no move is running, so an immediate move is marked with -1 and picked
  // up by the next physics step.
  m_fTargetChangeTime = time == 0 ? -1 : time;
  // Keeps the move alive in OnPhysicsStep even when the target is null or gets destroyed, since
  // the other conditions there depend on targets being present.
  m_bMoving = true;
  // Letting go of a followed target starts from that target's own position and keeps
  // m_vTargetOffset[0], which the tween adds back to the start point.
  if (!target && m_pTarget[0]) {
    m_vTempPosition = m_pTarget[0]->Position();
    m_pTarget[0] = {};
  } else if (m_pAxis) {
    m_pTarget[0] = {};
    m_vTempPosition = m_pAxis->Position();
    // The axis position already contains the old offset. Left in place, the offset would be added
    // a second time and the move would begin with a jump.
    m_vTargetOffset[0] = {};
  }
  m_vTargetOffset[1] = offset;
  IsAxisMoveFinished = false;
  if (time > 0) {
    engine::Tweens::Stop(sceneObject(), "value");
    engine::Tweens::ValueTo(
        sceneObject(),
        engine::TweenParams{
            {"from", 0.0f}, {"to", 1.0f}, {"time", time}, {"easetype", curve}, {"onupdate", "CameraTarget_OnUpdate"}});
  }
}

// Runs on each tween update with the eased progress. The goal is read afresh, so a moving target
// is still met: from x 0 to x 10, a value of 0.25 gives 2.5 plus the shake. Without a target the
// start position stands in for the goal.
void cCameraManager::CameraTarget_OnUpdate(float value) {
  const engine::Vector3 from = m_vTempPosition + m_vTargetOffset[0];
  const engine::Vector3 to = (m_pTarget[1] ? m_pTarget[1]->Position() : m_vTempPosition) + m_vTargetOffset[1];
  SetAxis(engine::Vector3::Lerp(from, to, value) + m_fShake);
}

void cCameraManager::SetTargetStop() {
  m_lMultiTargetObj.clear();
  // Zero also cancels an immediate move still waiting as -1. A move stopped this way raises no
  // finish event; the next idle step just sets IsAxisMoveFinished again.
  m_fTargetChangeTime = 0;
  m_bMoving = false;
  m_vTempPosition = AxisPosition();
  m_pTarget = {};
  IsAxisMoveFinished = false;
}

void cCameraManager::SetMultiTargetObj(const CameraObject& target, float time, engine::Vector3 offset, float delay,
                                       bool add) {
  m_pTarget = {};
  // With add set, an object already in the list goes in again and then counts twice in the mean.
  // Without it, duplicates are ignored.
  if (add || std::find(m_lMultiTargetObj.begin(), m_lMultiTargetObj.end(), target) == m_lMultiTargetObj.end())
    m_lMultiTargetObj.push_back(target);
  m_fTargetChangeDelayTime = delay;
  m_fTargetChangeDurationTime = 0;
  m_fTargetChangeTime = time == 0 ? -1 : time;
  m_bMoving = true;
  if (m_pAxis) {
    m_vTempPosition = m_pAxis->Position();
    m_vTargetOffset[0] = {};
  }
  // A zero offset asks for one computed from how far the targets spread on screen. This has to
  // come after the push, so that the new target is counted.
  m_vTargetOffset[1] = IsZero(offset) ? GetMultiOffset() : offset;
  IsAxisMoveFinished = false;
}

void cCameraManager::DelMultiTargetObj(const CameraObject& target) {
  auto it = std::find(m_lMultiTargetObj.begin(), m_lMultiTargetObj.end(), target);
  // Removes one entry per call, so a target added twice stays in the list once.
  if (it != m_lMultiTargetObj.end()) m_lMultiTargetObj.erase(it);
}

void cCameraManager::SetMultiOffset(engine::Vector3 offset, float zoomMin, float zoomMax) {
  // A zero offset keeps the previous one, while both zoom limits are overwritten on every call.
  if (!IsZero(offset)) m_vMOOffset = offset;
  m_fMOZoomMin = zoomMin;
  m_fMOZoomMax = zoomMax;
}

void cCameraManager::DropMissingTargets() {
  // Walking backwards keeps the indices still to be visited valid after an erase.
  for (std::size_t i = m_lMultiTargetObj.size(); i-- > 0;)
    if (!m_lMultiTargetObj[i]) m_lMultiTargetObj.erase(m_lMultiTargetObj.begin() + static_cast<std::ptrdiff_t>(i));
}

// Turns the targets' spread in the viewport into a multiple of m_vMOOffset. It also removes
// destroyed targets from the list as it goes, so it is not a pure query.
engine::Vector3 cCameraManager::GetMultiOffset() {
  // The ranges start inverted. If no target yields a finite point, minX stays above maxX and the
  // result is a zero offset.
  float minX = 1, maxX = 0, minY = 1, maxY = 0;
  engine::Camera* camera = engine::Camera::Main();
  for (std::size_t i = m_lMultiTargetObj.size(); i-- > 0;) {
    if (!m_lMultiTargetObj[i]) {
      m_lMultiTargetObj.erase(m_lMultiTargetObj.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!camera) return {};
    const engine::Vector3 v = camera->WorldToViewportPoint(m_lMultiTargetObj[i]->transform().Position());
    if (!IsFinite(v)) continue;
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  if (!camera || minX > maxX) return {};
  // A width of 0.7 or a height of 1 counts as spread 1. Targets from x -0.2 to 1.2 and y 0.3 to
  // 0.5 give max(2, 0.2) = 2, hence one full m_vMOOffset if the limits allow it. A factor below 1
  // turns the offset the other way.
  const float spread = std::max((maxX - minX) / 0.7f, maxY - minY);
  float factor = std::max(spread, m_fMOZoomMin);
  // A maximum of 0 means no upper limit. The cap is applied last, so it wins over a larger
  // minimum.
  if (m_fMOZoomMax != 0 && factor > m_fMOZoomMax) factor = m_fMOZoomMax;
  return m_vMOOffset * (factor - 1);
}

void cCameraManager::SetShake(engine::Vector3 shake, float factor) {
  m_fShake = shake;
  m_fShakeDefuse = factor;
}

engine::Vector3 cCameraManager::AxisPosition() const { return m_pAxis ? m_pAxis->Position() : engine::Vector3{}; }

void cCameraManager::SetAxis(engine::Vector3 position) {
  // A position from a destroyed target or a broken offset never reaches the pivot.
  if (m_pAxis && IsFinite(position)) m_pAxis->SetPosition(position);
}

// Each step takes one of four paths: hold or follow, wait out the delay, land, or advance the
// clock. The shake is damped after all of them.
void cCameraManager::OnPhysicsStep() {
  const float d = engine::Time::FixedDeltaTime();
  // While idle this makes the axis follow the current target. When that target is gone, the last
  // position read remains and the axis stays there.
  if (m_pTarget[0]) m_vTempPosition = m_pTarget[0]->Position();

  // A started move runs to its end even when its new target was destroyed on the way (or there
  // was none), so that whoever waits for the move-finished event hears it.
  const bool moving = m_fTargetChangeTime == -1 || ((m_bMoving || m_pTarget[1] || !m_lMultiTargetObj.empty()) &&
                                                    m_fTargetChangeTime > m_fTargetChangeDurationTime);
  // The mark lasts for one step. With no delay left, the elapsed 0 + d already reaches the new
  // time of 0, so the landing branch runs in this same step.
  if (m_fTargetChangeTime == -1) m_fTargetChangeTime = 0;

  if (!moving) {
    SetAxis((IsFinite(m_vTempPosition) ? m_vTempPosition + m_vTargetOffset[0] : m_vTargetOffset[0]) + m_fShake);
    IsAxisMoveFinished = true;
  } else if (m_fTargetChangeDelayTime - d > 0) {
    // With steps of 0.02 s, a delay of 0.05 s uses up two steps; in the third, 0.01 - 0.02 is no
    // longer positive and the move clock starts.
    m_fTargetChangeDelayTime -= d;
  } else if (m_fTargetChangeDurationTime + d >= m_fTargetChangeTime) {
    m_fTargetChangeDurationTime = m_fTargetChangeTime;
    if (m_pTarget[1]) {
      SetAxis(m_pTarget[1]->Position() + m_vTargetOffset[1] + m_fShake);
      // The goal becomes the current target together with its offset, so later idle steps go on
      // following it from the same place.
      m_pTarget[0] = m_pTarget[1];
      m_pTarget[1] = {};
      m_vTargetOffset[0] = m_vTargetOffset[1];
      m_vTargetOffset[1] = {};
    } else if (m_lMultiTargetObj.empty()) {
      SetAxis(m_vTempPosition + m_vTargetOffset[1] + m_fShake);
    } else {
      // Destroyed targets must go before the mean is taken, because the loop below uses each
      // entry's transform unchecked.
      DropMissingTargets();
      engine::Vector3 mean;
      for (const auto& target : m_lMultiTargetObj) mean += target->transform().Position();
      if (!m_lMultiTargetObj.empty()) {
        mean = mean / static_cast<float>(m_lMultiTargetObj.size());
        SetAxis(mean + m_vTargetOffset[1] + m_fShake);
      } else {
        SetAxis(m_vTargetOffset[1] + m_fShake);
      }
      // The landing point is frozen with the offset folded in, and the offsets are cleared so that
      // idle steps don't add it again. The targets stay listed but are not followed from here on.
      m_vTempPosition = mean + m_vTargetOffset[1];
      m_pTarget = {};
      m_vTargetOffset = {};
    }
    IsAxisMoveFinished = true;
    // Cleared before the event, so that a callback which starts the next move doesn't have its
    // flag wiped out.
    m_bMoving = false;
    m_pTargetMoveFinish.Invoke();
  } else {
    // Only the clock advances here; the axis is not placed in this branch.
    m_fTargetChangeDurationTime = std::min(m_fTargetChangeDurationTime + d, m_fTargetChangeTime);
  }

  // Flips and scales the shake each physics step: 1 with a factor of 0.5 goes 1, -0.5, 0.25. A
  // factor of 1 swings on without fading, a larger one grows, and 0 ends the shake after one step.
  if (!IsZero(m_fShake)) m_fShake = m_fShake * -m_fShakeDefuse;
}

// ---- Main camera --------------------------------------------------------------------------------

void cCameraManager::SetMainCamera(const std::string& key, bool active, bool changeListener, float time,
                                   bool ignoreTimeScale) {
  if (time == 0) {
    ChangeMainCamera(key, active, changeListener);
    return;
  }
  // There is one slot, so a newer delayed request replaces the one still waiting. A negative time
  // becomes 0 and takes effect at the next counted frame.
  m_pChangeInfo = cChangeInfo{key, active, changeListener, std::max(time, 0.0f), ignoreTimeScale};
}

void cCameraManager::ChangeMainCamera(const std::string& key, bool active, bool changeListener) {
  CameraObject obj = GetValue(key);
  // An unknown key leaves the current camera as it is. Asking for the camera that is already main
  // does nothing either, even with different flags.
  if (!obj || obj == MainCamera) return;
  // The outgoing camera gets the opposite flags and must be handled first. Both calls set the
  // sound manager's listener and the last one wins; in reverse order, a switch with changeListener
  // set would leave that listener on beside the new camera's.
  if (MainCamera) ApplyMain(MainCamera, !active, !changeListener, UNTAGGED);
  MainCamera = obj;
  ApplyMain(obj, active, changeListener, MAIN_CAMERA_TAG);
}

void cCameraManager::ApplyMain(const CameraObject& obj, bool active, bool listener, std::string_view tag) {
  if (auto camera = obj->GetComponent<engine::Camera>()) camera->SetEnabled(active);
  if (auto audioListener = obj->GetComponent<engine::AudioListener>()) audioListener->SetEnabled(listener);
  // Called for the outgoing and the incoming camera, before the tag changes. MainCamera still
  // names the old object during the first call and already the new one during the second.
  if (auto actor = obj->GetComponent<cCamera>()) actor->OnChangedMain();
  obj->tag = std::string(tag);
  // Exactly one listener hears the scene: the sound manager's own one stands in while the camera's
  // is off.
  if (cSystem::AudioMgr) cSystem::AudioMgr->ActiveListener(!listener);
}

void cCameraManager::NotifyTransitionFSM(const std::string& eventName) {
  if (!MainCamera) return;
  if (auto actor = MainCamera->GetComponent<cCamera>()) actor->TransitionFSM(eventName);
}

void cCameraManager::SetManiCameraPos(engine::Vector3 offset, float time) {
  if (!MainCamera) return;
  if (auto actor = MainCamera->GetComponent<cCameraMain>()) actor->SetCameraPos(offset, time);
}

void cCameraManager::SetLookAtEnable(bool value) {
  if (m_pCameraMain) m_pCameraMain->IsLookAtEnable = value;
}

// ---- Cache --------------------------------------------------------------------------------------

cCameraManager::CameraObject cCameraManager::Creator(const std::string& key) {
  CameraObject obj;
  // A key naming a resource is instantiated from its template. Otherwise, or when that yields
  // nothing, it is taken as the name of an object already in the scene.
  if (!key.empty() && engine::Resources::Exists(key)) {
    if (auto original = engine::Resources::Load<engine::Template>(key))
      obj = cSystem::TemplateFty ? cSystem::TemplateFty->Create(original) : engine::SceneObject::Instantiate(*original);
  }
  if (!obj) obj = engine::SceneObject::Find(key);
  if (!obj) return {};
  if (auto actor = obj->GetComponent<cCamera>()) actor->Axis = m_pAxis;
  obj->transform().SetParent(&transform(), true);
  // An object without a camera actor gets a plain cCamera, so whatever is returned here has an
  // actor with the axis as its pivot.
  if (!obj->GetComponent<cCamera>()) obj->AddComponent<cCamera>()->Axis = m_pAxis;
  return obj;
}

void cCameraManager::Deletor(CameraObject& obj) {
  if (cSystem::TemplateFty)
    cSystem::TemplateFty->Destroy(obj);
  else if (obj)
    engine::Object::Destroy(obj);
  obj = {};
}

void cCameraManager::Dispose(CameraObject& obj) {
  // Cached cameras go back through the cache's Release, here without force; objects the cache
  // doesn't know are destroyed directly.
  if (IsContains(obj))
    Release(obj, false);
  else if (obj)
    engine::Object::Destroy(obj);
}

void cCameraManager::ForceDispose(CameraObject& obj) {
  if (IsContains(obj))
    Release(obj, true);
  else if (obj)
    engine::Object::Destroy(obj);
}

void cCameraManager::DisposeAll() {
  cFlyweight::DisposeAll();
  // Last child first; the list may shrink as children go.
  for (std::size_t i = transform().Children().size(); i-- > 0;) {
    // Destroying one child may take others out of the list, so the index is checked again before
    // use.
    if (i >= transform().Children().size()) continue;
    engine::Transform* child = transform().Children()[i];
    if (m_pAxis && child == m_pAxis.get()) continue;
    engine::Object::DestroyNow(&child->sceneObject());
  }
  // The resting point and offsets are cleared along with the axis position; otherwise the next
  // idle physics step would move the axis back to the old place.
  m_vTempPosition = {};
  m_pTarget = {};
  m_vTargetOffset = {};
  m_bMoving = false;
  if (m_pAxis) m_pAxis->SetPosition({0, 0, 0});
}
