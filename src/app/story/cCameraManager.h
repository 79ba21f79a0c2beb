#pragma once
// The app's cameras and the point they look at.
//
// The manager owns a pivot object "Axis" under its own object. Each physics step it moves the pivot:
// following a target with an offset, moving over to a new target (a timed move eases the pivot with
// a value tween; the move counts as finished once delay + time of physics steps have passed, and
// then raises the move-finished event), or following the mean of several targets; a decaying shake
// is added on top. It also keeps a registry of camera objects by key (a resource path of a template
// or the name of a scene object) and switches which one is the main camera, at once or after a delay.
//
// One instance (cSystem::CameraMgr), made by the root object's start-up and kept across scenes.
// Before every background scene load the root's reset calls DisposeAll. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/frame/cFlyweight.h"
#include "app/frame/cListenerList.h"
#include "engine/anim/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

class cCameraMain;

using cMoveFinishEvent = Library::Common::cListenerList;  // the move-finished listeners

class cCameraManager
    : public Library::DesignPattern::cFlyweight<engine::Ref<engine::SceneObject>, std::string, cCameraManager> {
  ZEFRA_OBJECT(cCameraManager)

  using CameraObject = engine::Ref<engine::SceneObject>;

  enum class eNowNew : std::uint8_t { Now = 0, New = 1 };

  // A pending main-camera switch.
  class cChangeInfo {
   public:
    std::string CameraType;              // the registry key of the camera
    bool IsChangeActive = false;         // enable the new camera's camera component
    bool IsChangeAudioListener = false;  // enable the new camera's listener
    float ChangeDelay = 0;               // seconds left
    bool IgnoreTimeScale = false;        // count the delay in unscaled time
  };

  static constexpr std::string_view AXIS_NAME = "Axis";
  static constexpr std::string_view MAIN_CAMERA_TAG = "MainCamera";
  static constexpr std::string_view UNTAGGED = "Untagged";

  engine::Ref<engine::Transform> m_pAxis;                   // the pivot, made when the component is created
  std::array<engine::Ref<engine::Transform>, 2> m_pTarget;  // by eNowNew: current and new target
  std::vector<CameraObject> m_lMultiTargetObj;              // targets whose mean position is followed
  float m_fTargetChangeDelayTime = 0;                       // s before a move is counted
  float m_fTargetChangeTime = 0;                            // s; -1 marks a switch at once
  float m_fTargetChangeDurationTime = -2;                   // s counted of the move
  std::array<engine::Vector3, 2> m_vTargetOffset{};         // by eNowNew
  engine::Vector3 m_vTempPosition;                          // the followed position when no target gives it
  std::optional<cChangeInfo> m_pChangeInfo;                 // a pending delayed switch
  cMoveFinishEvent m_pTargetMoveFinish;                     // raised when a move ends
  engine::Vector3 m_vMOOffset{0, 50, 90};                   // offset direction for several targets
  float m_fMOZoomMin = 1;                                   // lower bound of the spread factor
  float m_fMOZoomMax = 0;                                   // upper bound; 0 = none
  engine::Vector3 m_fShake;                                 // current shake displacement
  float m_fShakeDefuse = 0;                                 // shake factor per physics step
  engine::Ref<cCameraMain> m_pCameraMain;                   // never filled by the manager
  engine::EaseType curve = engine::EaseType::OutCubic;      // easing of the timed move

  CameraObject MainCamera;          // the current main camera object
  bool IsAxisMoveFinished = false;  // the pivot has reached its target
  bool IsResetMoveEnable = false;
  bool IsCameraMoveEnable = false;  // whether the main camera actor may drag the pivot
  CameraObject InGoal;

  // ---- Target following ----
  // Starts a move of the pivot to `target` (none: stay where the pivot is): over `time` seconds
  // (0: at the next physics step) after `delay` seconds, ending at target + offset. Needs a main
  // camera object (a warning is logged otherwise and nothing changes).
  void SetTarget(const engine::Ref<engine::Transform>& target, float time, engine::Vector3 offset, float delay);
  void SetTargetStop();
  // Follows the mean of several targets. `add` appends even an object already listed.
  void SetMultiTargetObj(const CameraObject& target, float time, engine::Vector3 offset, float delay, bool add);
  void ClearMultiTargetObj() { m_lMultiTargetObj.clear(); }
  void DelMultiTargetObj(const CameraObject& target);
  void SetMultiOffset(engine::Vector3 offset, float zoomMin, float zoomMax);
  // (spread factor - 1) x m_vMOOffset, from the targets' spread in the main camera's viewport;
  // zero without a main camera or targets.
  engine::Vector3 GetMultiOffset();
  void SetShake(engine::Vector3 shake, float factor);
  void SetAxisPosition(engine::Vector3 position) { m_vTempPosition = position; }
  engine::Vector3 AxisPosition() const;
  engine::Ref<engine::Transform> NowTarget() const { return m_pTarget[0]; }
  engine::Ref<engine::Transform> NewTarget() const { return m_pTarget[1]; }
  // Per-update callback of the timed move's tween (value 0..1).
  void CameraTarget_OnUpdate(float value);

  // ---- Main camera ----
  // time 0: ChangeMainCamera at once; else after max(time, 0) seconds (a new call replaces a
  // pending one).
  void SetMainCamera(const std::string& key, bool active, bool changeListener, float time, bool ignoreTimeScale);
  void ChangeMainCamera(const std::string& key, bool active, bool changeListener);
  // Sends the event to the state machine of the main camera object's camera actor.
  void NotifyTransitionFSM(const std::string& eventName);
  // Starts the main camera actor's offset glide.
  void SetManiCameraPos(engine::Vector3 offset, float time);
  void SetLookAtEnable(bool value);

  // ---- Move-finished event ----
  int AddMoveFinishEvent(std::function<void()> callback) { return m_pTargetMoveFinish.Add(std::move(callback)); }
  void RemoveMoveFinishEvent(int id) { m_pTargetMoveFinish.Remove(id); }
  int SetMoveFinishEvent(std::function<void()> callback);
  void ClearMoveFinishEvent() { m_pTargetMoveFinish.Clear(); }

  // The cache's DisposeAll, then every child but the pivot destroyed at once; the pivot back at the
  // origin, targets and offsets cleared. The main camera, the target list, the shake and a pending
  // switch stay.
  void DisposeAll() override;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

  // Makes or finds the camera object of a key (template resource, else a scene object of that name),
  // re-parents it under the manager and gives it a camera actor; none when neither exists.
  CameraObject Creator(const std::string& key) override;
  void Deletor(CameraObject& obj) override;
  void Dispose(CameraObject& obj) override;
  void ForceDispose(CameraObject& obj) override;
  bool Checker(CameraObject& entryObject, CameraObject& obj) override { return entryObject == obj; }
  bool EqualKey(const std::string& a, const std::string& b) override { return a == b; }

 private:
  // Camera and listener enabled flags, the actor's OnChangedMain, the tag.
  void ApplyMain(const CameraObject& obj, bool active, bool listener, std::string_view tag);
  // Removes list entries whose object is gone, from the last.
  void DropMissingTargets();
  void SetAxis(engine::Vector3 position);
  bool m_bFrameSeen = false;  // the delayed switch counts from the second frame
  bool m_bMoving = false;     // a started move has not completed yet
};
