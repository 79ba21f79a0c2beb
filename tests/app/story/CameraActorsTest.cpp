// Camera actors driven by injected touches: the main camera's drag pad moving the pivot, its
// pinch, hold and three-step zoom and offset glide; the distance-keeping base; the orbit camera.
#include <gtest/gtest.h>

#include <cmath>

#include "app/frame/cSystem.h"
#include "app/story/cCamera.h"
#include "app/story/cCameraManager.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Feeds touches to the host. Push only queues an event, while Step also runs a frame, so events
// that must arrive in the same frame are pushed first and closed with one Step.
struct Touches {
  explicit Touches(test::TestHost& h) : host(h) {}
  void Push(TouchPhase phase, Vector2 at, int finger = 0) { host.Touch(phase, at, finger); }
  void Step(TouchPhase phase, Vector2 at, int finger = 0) {
    Push(phase, at, finger);
    host.Frame();
  }
  // Moves in equal steps, one per frame: 200 px in 8 steps is 25 px a frame. With release set to
  // false the finger stays down, so a test can look at the state in mid-drag and must send Ended
  // itself.
  void Drag(Vector2 from, Vector2 to, int steps, bool release = true) {
    Step(TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) Step(TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / steps));
    if (release) Step(TouchPhase::Ended, to);
  }
  // Two fingers placed, then spread (or closed) symmetrically about a centre; released at the end.
  void Pinch(Vector2 center, float fromDistance, float toDistance, int steps) {
    const Vector2 half{0.5f, 0};
    // Each finger sits half the distance from the centre: 200 about x = 270 puts them at 170 and
    // 370. The first finger has a frame to itself, so the pinch begins as a single touch.
    Push(TouchPhase::Began, center - half * fromDistance, 0);
    host.Frame();
    Step(TouchPhase::Began, center + half * fromDistance, 1);
    for (int i = 1; i <= steps; ++i) {
      const float d = fromDistance + (toDistance - fromDistance) * (static_cast<float>(i) / steps);
      // Both fingers move within one frame. A frame between them would show a distance that
      // belongs to neither step.
      Push(TouchPhase::Moved, center - half * d, 0);
      Step(TouchPhase::Moved, center + half * d, 1);
    }
    Push(TouchPhase::Ended, center - half * toDistance, 0);
    Step(TouchPhase::Ended, center + half * toDistance, 1);
  }
  test::TestHost& host;
};

// The main camera under the manager, with a drag pad (a scroll view filling the lower screen half)
// whose presses reach the camera through an event trigger, as scene data wires it.
struct MainCamera : ::testing::Test {
  MainCamera() {
    host.Start();
    host.runtime().SetScreen(540, 960, 96);
    manager = cCameraManager::Instance();
    cSystem::CameraMgr = manager;

    auto object = SceneObject::Create("Main Camera");
    // Kept inactive while it is put together, so the components wake only when the state graph is
    // loaded and all of them are present.
    object->SetActive(false);
    fsm = object->AddComponent<engine::StateMachine>();
    fsm->LoadGraph(R"(
states:
  Start: {transitions: {TRANSITION: Ready}}
  Ready: {transitions: {MOVE: Moved}}
  Moved: {transitions: {TRANSITION: Ready}}
)",
                   "Camera.yaml");
    camera = object->AddComponent<engine::Camera>();
    actor = object->AddComponent<cCameraMain>();
    object->SetActive(true);
    // The manager looks the camera up by its object name, so the object has to exist and be active
    // by now.
    manager->ChangeMainCamera("Main Camera", true, true);

    auto canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    pad = SceneObject::Create("Pad", &canvas->transform());
    auto padRect = pad->AddComponent<engine::RectTransform>();
    padRect->SetSizeDelta({540, 480});
    // The pad covers screen heights 0 to 480. Drags at 240 land on it, while the pinches at 600
    // pass above it and do not move the content.
    padRect->SetAnchoredPosition({0, -240});
    pad->AddComponent<engine::Graphic>();
    auto content = SceneObject::Create("Content", &pad->transform());
    contentRect = content->AddComponent<engine::RectTransform>();
    contentRect->SetSizeDelta({540, 480});
    auto scroll = pad->AddComponent<engine::ScrollRect>();
    scroll->content = contentRect;
    // Without elastic limits or inertia the content moves only while the finger does, which keeps
    // its position usable in the expected values.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    scroll->inertia = false;
    auto trigger = pad->AddComponent<engine::EventTrigger>();
    // The handlers are bound by name, so renaming these methods on the actor has to be matched
    // here.
    trigger->AddCall(engine::EventType::PointerDown, Ref<engine::Object>(actor.get()), "OnPointerDown");
    trigger->AddCall(engine::EventType::PointerUp, Ref<engine::Object>(actor.get()), "OnPointerUp");

    host.Frame();
    // Set after the first frame and before OnOperate, so the actor has its content rectangle when
    // it begins to take input.
    actor->m_PointerInfo[0].m_Content = contentRect;
    actor->OnOperate();
    manager->SetAxisPosition({100, 0, -50});
    host.Frame(2);
  }
  ~MainCamera() override { cSystem::CameraMgr = {}; }

  test::TestHost host;
  // Holds a reference to the host, so it must stay below it: members are built in the order of
  // their declaration.
  Touches touches{host};
  Ref<cCameraManager> manager;
  Ref<engine::StateMachine> fsm;
  Ref<engine::Camera> camera;
  Ref<cCameraMain> actor;
  Ref<SceneObject> pad;
  Ref<engine::RectTransform> contentRect;
};

TEST_F(MainCamera, StartsAtItsOffsetFromThePivotLookingAtIt) {
  EXPECT_EQ(fsm->ActiveStateName(), "Ready");  // "TRANSITION" at the first frame
  EXPECT_EQ(actor->Axis, manager->m_pAxis);
  const Vector3 pivot = manager->AxisPosition();
  EXPECT_EQ(pivot, (Vector3{100, 0, -50}));
  const Vector3 at = actor->transform().Position();
  // The camera starts 100 above the pivot and 75 along +z: -50 + 75 = 25. It therefore looks
  // toward -z, which turns its right side to world -x.
  EXPECT_NEAR(at.y, 100, 1e-3f);
  EXPECT_NEAR(at.z, 25, 1e-3f);
  const Vector3 toPivot = (pivot - at).Normalized();
  EXPECT_NEAR(Vector3::Dot(actor->transform().Forward(), toPivot), 1, 1e-4f);
}

TEST_F(MainCamera, ADragMovesThePivotAgainstThePadAndStopsAtTheLimit) {
  // Facing -z from above: the camera's right is world -x, so a drag to the right moves the pivot
  // to +x by content x * 0.1 * (zoom 1 + 0.66).
  touches.Drag({100, 240}, {300, 240}, 8, false);
  // Read from the pad instead of assuming the finger's 200 px, since a scroll view may swallow the
  // start of a drag. The expected pivot is computed from this value.
  const float contentX = contentRect->LocalPosition().x;
  ASSERT_GT(contentX, 150);
  // The actor may pick up the content's last movement a frame later, so the pivot is read after
  // one more frame.
  host.Frame();
  Vector3 pivot = manager->AxisPosition();
  EXPECT_NEAR(pivot.x, 100 + contentX * 0.166f, 0.01f);
  EXPECT_NEAR(pivot.z, -50, 1e-3f);
  EXPECT_NEAR(actor->transform().Position().x, pivot.x, 1e-3f);
  EXPECT_GT(contentRect->LocalScale().x, 1.5f) << "the pad grows with the drag";
  touches.Step(TouchPhase::Ended, {300, 240});

  // A new press starts from the pivot where it stands; far enough it stops at x = 218 and z = -6.
  actor->m_MoveValue = 1;
  // With the larger factor, 480 px go far beyond the range, so the result is the limit itself and
  // does not depend on where the pivot stood before.
  touches.Drag({50, 50}, {530, 450}, 10, false);
  host.Frame();
  pivot = manager->AxisPosition();
  EXPECT_FLOAT_EQ(pivot.x, 218);
  EXPECT_FLOAT_EQ(pivot.z, -6) << "a drag up pushes the pivot toward the camera's forward ground direction";
  touches.Step(TouchPhase::Ended, {530, 450});
}

TEST_F(MainCamera, AHeldPressSendsMoveOnceAndATapDoesNot) {
  touches.Step(TouchPhase::Began, {270, 240});
  // Together with the press this stays under the 0.2 seconds that make a hold. The ten frames
  // after the release show that no late MOVE follows.
  host.Frame(2);  // 0.1 s
  touches.Step(TouchPhase::Ended, {270, 240});
  host.Frame(10);
  EXPECT_EQ(fsm->ActiveStateName(), "Ready");
  EXPECT_FALSE(actor->m_PointerInfo[0].IsPressed);

  touches.Step(TouchPhase::Began, {270, 240});
  EXPECT_TRUE(actor->m_PointerInfo[0].IsPressed);
  host.Frame(7);  // past 0.2 s
  EXPECT_EQ(fsm->ActiveStateName(), "Moved");
  // The flag falls while the finger is still down. That is what keeps a long hold from sending
  // MOVE a second time.
  EXPECT_FALSE(actor->m_PointerInfo[0].IsPressed);
  touches.Step(TouchPhase::Ended, {270, 240});
}

TEST_F(MainCamera, PinchZoomsWithinTheLimitsAndDegenerateFingersChangeNothing) {
  touches.Pinch({270, 600}, 200, 300, 4);
  // Spreading by 100 px lowers the zoom value by 0.1, which is 0.001 per pixel, and the field of
  // view is 60 times that value: 60 * 0.9 = 54.
  EXPECT_NEAR(actor->m_fZoomOffset, 0.9f, 1e-4f);
  EXPECT_NEAR(camera->fieldOfView, 54, 1e-3f);
  touches.Pinch({270, 600}, 100, 1100, 10);
  // 1000 px more would give 0.9 - 1 = -0.1, so the lower limit of 0.16 holds. The pinch back would
  // reach 1.16 and stops at 1.
  EXPECT_FLOAT_EQ(actor->m_fZoomOffset, 0.16f);
  EXPECT_NEAR(camera->fieldOfView, 9.6f, 1e-3f);
  touches.Pinch({270, 600}, 1000, 0, 10);
  EXPECT_FLOAT_EQ(actor->m_fZoomOffset, 1);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
  // Both fingers on one spot, then apart: a plain distance change, nothing that is not a number.
  touches.Pinch({270, 600}, 0, 0, 3);
  // Starts from a distance of 0, where a ratio of distances would divide by zero. A difference
  // works as usual: 100 px again give 0.9.
  touches.Pinch({270, 600}, 0, 100, 2);
  EXPECT_NEAR(actor->m_fZoomOffset, 0.9f, 1e-4f);
  host.Frame();  // the ended fingers are gone
  EXPECT_TRUE(Finite(actor->transform().Position()));
  EXPECT_TRUE(Finite(manager->AxisPosition()));
  EXPECT_FALSE(actor->m_bMultiTouched);
}

TEST_F(MainCamera, ThreeStepZoomAndOffsetGlide) {
  actor->ChangeCameraZoom();
  // The middle step lies halfway between the limits, (1 + 0.16) / 2 = 0.58. The value changes at
  // once; only the field of view glides, here to 60 * 0.58 = 34.8.
  EXPECT_FLOAT_EQ(actor->m_fZoomOffset, 0.58f);
  host.Frame(9);  // 0.3 s
  EXPECT_NEAR(camera->fieldOfView, 34.8f, 1e-3f);
  actor->ChangeCameraZoom();
  EXPECT_FLOAT_EQ(actor->m_fZoomOffset, 0.16f);
  host.Frame(9);
  EXPECT_NEAR(camera->fieldOfView, 9.6f, 1e-3f);
  actor->ChangeCameraZoom();
  EXPECT_FLOAT_EQ(actor->m_fZoomOffset, 1);
  // Half a second is 15 frames, so 8 frames fall short of the end and 16 are past it.
  host.Frame(8);
  EXPECT_LT(camera->fieldOfView, 60) << "the widest step takes 0.5 s";
  host.Frame(8);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60);

  EXPECT_FLOAT_EQ(cCameraMain::ToRoundDown(0.5799f, 2), 0.57f);
  // The cut goes toward zero for both signs. Rounding down in the strict sense would give -0.58
  // here.
  EXPECT_FLOAT_EQ(cCameraMain::ToRoundDown(-0.5799f, 2), -0.57f);

  actor->SetCameraPos({0, 10, 10}, 0);
  host.Frame();
  EXPECT_EQ(actor->m_PositionOffset, (Vector3{0, 10, 10}));
  actor->SetCameraPos({0, 20, 10}, 1);
  // About half of the one-second glide from 10 to 20. The bounds leave room for the shape of the
  // curve and a frame of delay, while the final value is checked exactly.
  host.Frame(15);
  EXPECT_GT(actor->m_PositionOffset.y, 13);
  EXPECT_LT(actor->m_PositionOffset.y, 17);
  host.Frame(16);
  EXPECT_EQ(actor->m_PositionOffset, (Vector3{0, 20, 10}));
}

TEST_F(MainCamera, PausedItOnlyFollowsThePivotAndResumesAfterTheMove) {
  actor->OnWaitView();
  // The finger is lifted again at the end of this drag, so no touch is left over when the actor
  // resumes.
  touches.Drag({100, 240}, {300, 240}, 6);
  host.Frame();
  EXPECT_EQ(manager->AxisPosition(), (Vector3{100, 0, -50}));
  // Resumes once the manager's move has finished.
  auto target = SceneObject::Create("Goal");
  target->transform().SetPosition({150, 0, -60});
  manager->SetTarget(Ref<engine::Transform>(&target->transform()), 0.5f, {}, 0);
  // Waits for the manager's move instead of resuming at once; the flag stays up until then. The
  // empty finish list below shows that the actor's callback was removed after its one use.
  actor->OnOperateWait();
  EXPECT_TRUE(actor->m_bUpdateWait);
  ASSERT_TRUE(host.RunUntil([&] { return !actor->m_bUpdateWait; }, 30));
  EXPECT_EQ(manager->m_pTargetMoveFinish.Count(), 0);
  host.Frame();
  EXPECT_NEAR(actor->transform().Position().x, 150, 1e-3f);
}

TEST(CameraActor, KeepsItsDistanceInRangeAndNeverLeavesNumbers) {
  test::TestHost host;
  host.Start();
  auto pivot = SceneObject::Create("Pivot");
  auto object = SceneObject::Create("Camera");
  auto actor = object->AddComponent<cCamera>();
  actor->Axis = Ref<engine::Transform>(&pivot->transform());
  object->transform().SetPosition({0, 0, -200});
  host.Frame(2);
  // The camera is pulled in from 200 to the greatest distance of 100, along the line it was
  // already on.
  EXPECT_NEAR(object->transform().Position().z, -100, 1e-3f);
  EXPECT_NEAR(object->transform().Forward().z, 1, 1e-5f);
  object->transform().SetPosition({0, 0.5f, 0});
  host.Frame(2);
  EXPECT_NEAR(object->transform().Position().y, 1, 1e-4f) << "pushed out to the least distance";
  object->transform().SetPosition({0, 0, 0});  // on the pivot: no direction to keep
  host.Frame(2);
  // At distance 0 no direction can be computed. The test asks only for finite numbers and leaves
  // the resulting place open.
  EXPECT_TRUE(Finite(object->transform().Position()));
  // A far limit below the near one would leave no valid distance, so validation raises it to the
  // near limit.
  actor->m_Far = 0.5f;
  actor->OnValidate();
  EXPECT_EQ(actor->m_Far, actor->m_Near);
}

// The rig turns for yaw and pitch, while its child moves along local z for the zoom, so the two
// can be checked apart.
struct Orbit : ::testing::Test {
  Orbit() {
    host.Start();
    host.runtime().SetScreen(540, 960, 96);
    rig = SceneObject::Create("Rig");
    auto eye = SceneObject::Create("Eye", &rig->transform());
    eye->transform().SetLocalPosition({0, 0, 0.5f});
    orbit = rig->AddComponent<ObservationCamera>();
    orbit->camera = Ref<engine::Transform>(&eye->transform());
    orbit->SetTouchFlag(true);
    rig->transform().SetLocalEulerAngles({15, 0, 0});
    host.Frame();
  }
  // These angles come back in the range 0 to 360, so a turn of -30 degrees reads as 330.
  Vector3 Angles() const { return rig->transform().LocalEulerAngles(); }
  test::TestHost host;
  Touches touches{host};
  Ref<SceneObject> rig;
  Ref<ObservationCamera> orbit;
};

TEST_F(Orbit, SwipesTurnWithinThePitchRangeAndPinchesZoomWithinItsRange) {
  touches.Drag({100, 400}, {200, 400}, 5);  // 100 px right: +30 degrees of yaw
  EXPECT_NEAR(Angles().y, 30, 1e-3f);
  EXPECT_NEAR(Angles().x, 15, 1e-3f);
  touches.Drag({200, 400}, {200, 410}, 2);  // up 10 px: pitch 15 - 3
  EXPECT_NEAR(Angles().x, 12, 1e-3f);
  // Must be a single step. The movement is refused as a whole when it leaves the range, not
  // clamped to 20; in two steps the first 22 px would be accepted and give 12 + 6.6 = 18.6.
  touches.Drag({200, 410}, {200, 366}, 1);  // down 44 px would be 25.2: beyond 20, kept
  EXPECT_NEAR(Angles().x, 12, 1e-3f);

  // The first movement of a pinch is its base; closing in by a quarter pixel more: z + 1.25, clamped.
  touches.Pinch({270, 480}, 200, 200.5f, 2);
  // The first move, to 200.25, only sets the base. The second adds 0.25 px at 5 per pixel, so 0.5
  // + 1.25 = 1.75, held at 1.5.
  EXPECT_FLOAT_EQ(orbit->camera->LocalPosition().z, 1.5f);
  touches.Pinch({270, 480}, 200, 199, 2);
  // Here the base is 199.5 and the change -0.5 px: 1.5 - 2.5 = -1, held at -0.3.
  EXPECT_FLOAT_EQ(orbit->camera->LocalPosition().z, -0.3f);
  touches.Pinch({270, 480}, 0, 0, 2);  // fingers on one spot
  EXPECT_TRUE(Finite(orbit->camera->LocalPosition()));

  orbit->SetTouchFlag(false);
  touches.Drag({100, 400}, {300, 400}, 4);
  EXPECT_NEAR(Angles().y, 30, 1e-3f) << "input off";
}

TEST_F(Orbit, ButtonsRotateAndAutoRotationStopsAtATouch) {
  orbit->m_RotateStep = 30;
  // Clockwise lowers the yaw by m_RotateStep degrees a second: 30 frames are one second, so 0
  // becomes 330.
  orbit->OnRotateClockwise();
  host.Frame(30);
  EXPECT_NEAR(Angles().y, 330, 0.01f);
  // The button's turning has to end first, or it would add to the automatic one. That one makes 10
  // degrees in 15 frames, which is 20 a second, in the same direction.
  orbit->OnRotateEnd();
  orbit->isAutoRotate = true;
  host.Frame(15);
  EXPECT_NEAR(Angles().y, 320, 0.01f);
  touches.Step(TouchPhase::Began, {100, 100});
  EXPECT_FALSE(orbit->isAutoRotate);
  touches.Step(TouchPhase::Ended, {100, 100});
}

}  // namespace
