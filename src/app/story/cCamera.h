#pragma once
// Camera actors.
//
// cCamera keeps its camera between m_Near and m_Far from a pivot (Axis) and, when IsLookAtEnable,
// turned toward it each physics step. cCameraMain is the interactive main camera: it sits at
// m_PositionOffset from the camera manager's pivot, drags the pivot over the ground with one finger
// through an on-screen drag pad (a scroll view's content), zooms with a two-finger pinch or in three
// steps, sends "MOVE" to its state machine after a hold and glides its offset. ObservationCamera is
// a free orbit camera for looking at a model: swipe to turn, pinch, buttons or a slider to zoom,
// buttons to rotate, optional automatic rotation.
//
// Distances are world units, angles degrees, times seconds, finger positions screen pixels.
// Main thread only.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/cActor.h"
#include "base/Record.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Events.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class Camera;
class ScrollRect;
class Slider;
}  // namespace engine

class cCamera : public cActor {
  ZEFRA_OBJECT(cCamera)

  float SPEED_MOVE = 0.05f;
  float THETA_MAX = 179.999f;
  float THETA_MIN = 0.001f;
  float m_fZoom = 0;  // current distance to the pivot
  engine::Vector3 m_vBeforeAxisPosition;
  engine::Vector3 m_vMove;  // correction applied at the next physics step
  float m_Near = 1;         // least distance to the pivot
  float m_Far = 100;        // greatest distance to the pivot
  float _fLimitTheta = 0;
  engine::Ref<engine::Transform> Axis;  // the pivot; the camera manager sets its own here
  bool IsLookAtEnable = false;

  // Called by the camera manager when this object becomes or stops being the main camera.
  virtual void OnChangedMain() {}
  // Raises m_Far to m_Near when it is smaller (after editing values).
  void OnValidate();

  // Position += m_vMove, then the turn toward the pivot (the origin without one).
  void OnPhysicsStep() override;

 protected:
  void OnFirstFrame() override;
  void OnLateFrame() override;
  engine::Vector3 PivotPosition() const;
};

class cCameraMain : public cCamera,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerClickHandler {
  ZEFRA_OBJECT(cCameraMain)

  static constexpr float DOUBLE_TAP_TIME_NONE = -1.0f;
  static constexpr int ZOOM_SPLIT = 3;       // zoom steps
  static constexpr float ZOOM_TIME = 0.25f;  // seconds per zoom step

  // One drag record: a drag pad (scroll view content) for one pointer button.
  struct cInfo {
    float SCALE_OFFSET = 0.005f;                   // pad growth per unit of drag distance
    engine::Ref<engine::RectTransform> m_Content;  // the drag pad's content
    float m_Time = 0.2f;                           // hold before "MOVE", s
    bool m_RealTime = true;                        // count the hold in unscaled time
    ZEFRA_RECORD(cInfo, SCALE_OFFSET, m_Content, m_Time, m_RealTime)

    engine::Ref<engine::ScrollRect> m_pScrollView;
    engine::Vector3 m_vStartPointerPosition;    // in the main camera's "Canvas" child
    std::array<float, 2> m_fBeforeScale{0, 0};  // the content's distance from its origin, last two steps
    // The press that began the drag: its pointer and screen position.
    struct cPress {
      int pointerId = 0;
      engine::Vector2 position;
    };
    std::optional<cPress> m_pPed;
    float m_fMoveMagnitude = 0;
    bool m_bTempFirstMove = false;
    engine::Ref<engine::ScrollRect> m_pScrollRect;
    engine::Ref<cCameraMain> m_pCameraMain;
    float m_DurationTime = 0;  // clock at the press, then increased by the frame deltas
    float m_TargetTime = 0;    // clock at which the hold becomes "MOVE"
    bool IsPressed = false;
    bool IsMove = false;
    bool IsFirstMove = false;

    float DurationTime() const;
    engine::Ref<engine::RectTransform> Transform() const { return m_Content; }
    engine::Ref<engine::ScrollRect> pScrollRect();
    engine::Ref<cCameraMain> pCameraMain();

    // Nothing without a press or while the manager forbids pivot moves.
    void BeginTouch(const engine::PointerEventData* event);
    void BeginTouch(const std::optional<cPress>& press);
    void UpdateDrag();
    void TransitionMove();
    void StopViewMovement();
    void NotTouch(const engine::PointerEventData*) { IsPressed = false; }

   private:
    float ContentDistance() const;
    float Now() const;
  };

  std::vector<cInfo> m_PointerInfo;              // primary, secondary, middle; missing ones made before the first frame
  engine::Vector3 m_PositionOffset{0, 100, 75};  // camera position relative to the pivot
  float m_MoveValue = 0.1f;                      // drag speed
  bool m_ReverseOperation = false;
  bool m_AxisPositionLimit = true;
  engine::Rect m_AxisPositionLimitValue{2.5f, -6, 218, -109};  // least x, greatest z, greatest x, least z
  engine::Vector3 m_MoveBase;                                  // pivot position when the drag began
  engine::Vector3 m_vTargetOffset;                             // goal of the offset glide
  engine::Vector3 m_vTempPosition;                             // start of the offset glide
  float m_fTargetChangeTime = 0;
  float m_fTargetChangeDurationTime = -2;
  bool m_bChangePos = false;
  bool m_bUpdateWait = false;  // paused: the camera only follows the pivot
  float m_fZoomOffset = 1;     // zoom factor: 1 = field of view 60 degrees
  float m_fZoomTouch = 0;      // finger distance at the previous pinch step
  bool m_bMultiTouched = false;
  bool m_TouchFlag = false;
  bool IsEnableTouch = false;
  float zoomLimitMin = 0;
  float zoomLimitMax = 0;
  bool CameraFarstMove = false;
  engine::Ref<engine::SceneObject> m_pCursor;  // the engine's cursor object; this platform has none, so it stays empty

  engine::Camera* pCamera();
  engine::Vector3 PosOffset() const { return m_PositionOffset; }
  engine::Ref<engine::SceneObject> pCursor() const { return m_pCursor; }

  void SetCameraZoom(float zoom);
  // One step of the three-step zoom: 1 -> middle -> closest -> back to the widest.
  void ChangeCameraZoom();
  void SetCameraPos(engine::Vector3 offset, float time);
  void StopView();
  void OnWaitView();
  void OnOperate();
  void OnOperateWait();
  void ChangeCursorTarget(int) {}
  static float ToRoundDown(float value, int digits);

  // Pointer handlers: from the event system when the object takes pointer events, or by name from
  // an event trigger (the primary record, with the pointer at that screen position).
  void OnPointerClick(engine::PointerEventData&) override {}
  void OnPointerDown(engine::PointerEventData& event) override;
  void OnPointerUp(engine::PointerEventData& event) override;
  void PointerDownAt(engine::Vector2 screenPosition);
  void PointerUpAt(engine::Vector2 screenPosition);

  void OnPhysicsStep() override;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void PlaceAtPivot();
  void Resume();
  engine::Ref<engine::Camera> m_pCamera;
  engine::RoutineHandle m_ZoomRoutine;
  engine::Routine ZoomTo(float goal, float seconds);
};

class ObservationCamera : public engine::Behaviour {
  ZEFRA_OBJECT(ObservationCamera)

  enum class eZoomState { ZoomNone = 0, ZoomIn = 1, ZoomOut = 2, ZoomSlider = 3 };
  enum class eRotateState { RotateNone = 0, RotateClockwise = 1, RotateAnticlockwise = 2 };

  engine::Ref<engine::Transform> camera;  // moved along its local z to zoom
  bool isAutoRotate = false;
  float minCameraAngleX = 310;
  float maxCameraAngleX = 20;  // greatest pitch by swiping
  float swipeTurnSpeed = 30;   // degrees per 100 pixels
  float pinchZoomSpeed = 100;
  float autoRotateSpeed = 20;             // degrees per second
  float zoommin = -0.3f, zoommax = 1.5f;  // range of the camera's local z
  float angleMin = 10;                    // least pitch by swiping
  engine::Vector3 baseMousePos;
  engine::Vector3 baseCameraPos;
  float basePinchZoomDistanceX = 0, basePinchZoomDistanceY = 0;
  float basePinchDistance = 0;
  bool isMouseDown = false;
  bool isPinchStart = true;
  bool m_Touch = false;
  engine::Ref<engine::Slider> m_ZoomSlider;
  eZoomState m_ZoomState = eZoomState::ZoomNone;
  float m_ZoomStep = 0.1f;  // slider change per second
  eRotateState m_RotateState = eRotateState::RotateNone;
  float m_RotateStep = 0.1f;  // degrees per second

  void SetTouchFlag(bool value) { m_Touch = value; }
  void OnRotateClockwise() { m_RotateState = eRotateState::RotateClockwise; }
  void OnRotateAnticlockwise() { m_RotateState = eRotateState::RotateAnticlockwise; }
  void OnRotateEnd() { m_RotateState = eRotateState::RotateNone; }
  void OnZoomInStart() { m_ZoomState = eZoomState::ZoomIn; }
  void OnZoomOutStart() { m_ZoomState = eZoomState::ZoomOut; }
  void OnZoomEnd() { m_ZoomState = eZoomState::ZoomNone; }
  void OnZoomSlider() { m_ZoomState = eZoomState::ZoomSlider; }

 protected:
  void OnFrame() override;

 private:
  void EndDrag();
  void Turn(float pitch, float yaw);
  void SetCameraZ(float z);
};
