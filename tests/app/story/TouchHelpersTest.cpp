// Touch and contact helpers with injected touches, and the controller stubs.
#include <gtest/gtest.h>

#include <cmath>

#include "app/story/cControllerInputManager.h"
#include "app/story/cTouchHelpers.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/TestHost.h"

using engine::Quaternion;
using engine::Ref;
using engine::SceneObject;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

namespace {

// Catches NaN as well as infinity, either of which a division by a finger distance of zero could
// produce.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Touching : ::testing::Test {
  // The default screen has its centre at (270, 480), the point around which most gestures below
  // are made. The host must be started before the screen size is set.
  explicit Touching(int width = 540, int height = 960) {
    host.Start();
    host.runtime().SetScreen(width, height, 96);
  }
  void Push(TouchPhase phase, Vector2 at, int finger = 0) { host.Touch(phase, at, finger); }
  // Two fingers down at a distance, moved apart to another in `steps` frames, and held.
  void Spread(Vector2 center, float from, float to, int steps) {
    // Each finger stands half the distance from the centre, so the midpoint stays put and only the
    // distance changes.
    Push(TouchPhase::Began, center - Vector2{from / 2, 0}, 0);
    Push(TouchPhase::Began, center + Vector2{from / 2, 0}, 1);
    host.Frame();
    for (int i = 1; i <= steps; ++i) {
      // Goes in equal parts and ends exactly at `to`, as i runs from 1 to steps: 200 to 400 in 4
      // steps gives 250, 300, 350 and 400.
      const float d = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
      Push(TouchPhase::Moved, center - Vector2{d / 2, 0}, 0);
      Push(TouchPhase::Moved, center + Vector2{d / 2, 0}, 1);
      host.Frame();
    }
  }
  // The distance should be the one at which the Spread before it ended, otherwise the fingers
  // would jump as they lift.
  void Lift(Vector2 center, float distance) {
    Push(TouchPhase::Ended, center - Vector2{distance / 2, 0}, 0);
    Push(TouchPhase::Ended, center + Vector2{distance / 2, 0}, 1);
    host.Frame(2);
  }
  test::TestHost host;
};

TEST_F(Touching, ColliderMaskLetsOnlyTheColliderShapeTakeTouches) {
  auto canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  auto round = SceneObject::Create("Round", &canvas->transform());
  // The square of 200 sits in the middle of the canvas and so reaches 100 to each side of (270,
  // 480), exactly as far as the circle does.
  round->AddComponent<engine::RectTransform>()->SetSizeDelta({200, 200});
  round->AddComponent<engine::Image>();
  round->AddComponent<engine::CircleCollider2D>()->radius = 100;
  auto mask = round->AddComponent<cColliderMask>();
  host.Frame();
  ASSERT_TRUE(mask->m_Image);
  EXPECT_TRUE(mask->IsRaycastLocationValid({270, 480}, nullptr));
  EXPECT_TRUE(mask->IsRaycastLocationValid({350, 480}, nullptr));
  // The point lies 90 off in both directions: still within the square, but about 127 from the
  // centre and so beyond the radius of 100.
  EXPECT_FALSE(mask->IsRaycastLocationValid({360, 570}, nullptr)) << "a corner of the square outside the circle";

  // Through a camera: the ray meets the image's plane.
  auto eye = SceneObject::Create("Eye");
  auto camera = eye->AddComponent<engine::Camera>();
  camera->orthographic = true;
  // Half the view height of 480 units on a screen 960 pixels high makes one unit per pixel. With
  // the camera above (270, 480), screen points and world points have the same x and y, so the
  // expected answers are those of the check without a camera.
  camera->orthographicSize = 480;
  eye->transform().SetPosition({270, 480, -10});
  EXPECT_TRUE(mask->IsRaycastLocationValid({270, 480}, camera.get()));
  EXPECT_FALSE(mask->IsRaycastLocationValid({360, 570}, camera.get()));
}

TEST_F(Touching, CollisionTriggerForwardsContactsAndCountsOnlyDataListeners) {
  auto self = SceneObject::Create("Self");
  self->AddComponent<engine::BoxCollider2D>()->isTrigger = true;
  auto trigger = self->AddComponent<cCollisionEventTrigger>();
  // One listener from the scene data.
  auto& entry = trigger->m_pEvent[static_cast<std::size_t>(cCollisionEventTrigger::eType::TriggerEnter)];
  // The entry is put in directly, as scene data would do it. Its call is a harmless query; it is
  // there only to be counted.
  entry.m_Event.m_PersistentCalls.entries.push_back({Ref<engine::Object>(trigger.get()), "GetCount", engine::Value(0)});
  using eType = cCollisionEventTrigger::eType;
  std::vector<std::string> log;
  // The returned id is kept because Remove needs it, together with the event type, to find this
  // one listener.
  const int id = trigger->Add(
      eType::TriggerEnter, [&](const engine::Contact2D& c) { log.push_back("enter " + c.other->sceneObject().name); });
  trigger->Add(eType::TriggerExit,
               [&](const engine::Contact2D& c) { log.push_back("exit " + c.other->sceneObject().name); });
  EXPECT_EQ(trigger->GetCount(eType::TriggerEnter), 1);
  EXPECT_EQ(trigger->GetCount(eType::CollisionEnter), 0);

  auto other = SceneObject::Create("Other");
  other->AddComponent<engine::BoxCollider2D>();
  auto body = other->AddComponent<engine::Rigidbody2D>();
  body->bodyType = engine::Rigidbody2D::BodyType::Kinematic;
  // Both objects start at the origin, so their boxes overlap and the enter contact comes in these
  // frames; moving one 5 units away then gives the exit.
  host.Frame(2);
  other->transform().SetPosition({5, 0, 0});
  host.Frame(2);
  EXPECT_EQ(log, (std::vector<std::string>{"enter Other", "exit Other"}));

  trigger->Remove(eType::TriggerEnter, id);
  trigger->Set(eType::TriggerExit, [&](const engine::Contact2D&) { log.push_back("replaced"); });
  other->transform().SetPosition({0, 0, 0});
  host.Frame(2);
  other->transform().SetPosition({5, 0, 0});
  host.Frame(2);
  EXPECT_EQ(log.back(), "replaced");
  // Two entries come from the first round. In the second the enter listener is gone and Set has
  // replaced the exit listener, so only "replaced" is added, which makes three.
  EXPECT_EQ(log.size(), 3u);
  trigger->Clear(eType::TriggerEnter);
  EXPECT_EQ(trigger->GetCount(eType::TriggerEnter), 1) << "data listeners stay";
}

struct ObjCtrlTouches : Touching {
  // The diagonal of 2000 gives round numbers for the pinches: 200 pixels more between the fingers
  // are a tenth more scale.
  ObjCtrlTouches() : Touching(1200, 1600) {  // a diagonal of 2000 pixels
    target = SceneObject::Create("Model");
    auto holder = SceneObject::Create("Control");
    ctrl = holder->AddComponent<cObjCtrl>();
    ctrl->obj = target;
    host.Frame();
  }
  Ref<SceneObject> target;
  Ref<cObjCtrl> ctrl;
};

TEST_F(ObjCtrlTouches, OneFingerTurnsFromItsStartAndTwoScaleWithinBounds) {
  target->transform().SetRotation(Quaternion::Euler(0, 10, 0));
  Push(TouchPhase::Began, {300, 800});
  host.Frame();
  Push(TouchPhase::Moved, {600, 800});
  host.Frame();
  Push(TouchPhase::Moved, {900, 800});  // half the width to the right
  host.Frame();
  // The finger is 600 of 1200 pixels from where it went down, which makes a turn of 45 degrees
  // against the drag: 10 - 45 = -35. Adding up the distance from the start on each of the two
  // moves would turn the model too far.
  EXPECT_NEAR(Quaternion::Angle(target->transform().Rotation(), Quaternion::Euler(0, -35, 0)), 0, 0.01f);
  Push(TouchPhase::Ended, {900, 800});
  host.Frame(2);

  Spread({600, 800}, 200, 400, 4);
  EXPECT_NEAR(ctrl->v, 1.1f, 1e-4f);
  EXPECT_NEAR(target->transform().LocalScale().x, 1.1f, 1e-4f);
  Lift({600, 800}, 400);
  Spread({600, 800}, 100, 1200, 5);  // each pinch continues from the last factor
  // The spread grows by 1100 of 2000 pixels, which is 0.55 on top of the 1.1 from the pinch
  // before. The next one would add 0.6 and reach 2.25, but the factor stops at 2.
  EXPECT_FLOAT_EQ(ctrl->v, 1.65f);
  Lift({600, 800}, 1200);
  Spread({600, 800}, 0, 1200, 5);
  EXPECT_FLOAT_EQ(ctrl->v, 2);
  EXPECT_FLOAT_EQ(target->transform().LocalScale().y, 2);
  Lift({600, 800}, 1200);
  Spread({600, 800}, 0, 0, 2);  // fingers on one spot
  EXPECT_TRUE(Finite(target->transform().LocalScale()));
}

TEST_F(ObjCtrlTouches, ATargetDestroyedMidGestureEndsItQuietly) {
  Push(TouchPhase::Began, {300, 800});
  host.Frame();
  Push(TouchPhase::Moved, {600, 800});
  host.Frame();
  // The finger is still down when the target goes. The moves, the lift and the whole pinch that
  // follow all meet a control whose obj no longer exists.
  engine::Object::Destroy(target.get());
  host.Frame();
  Push(TouchPhase::Moved, {900, 800});
  host.Frame();
  Push(TouchPhase::Ended, {900, 800});
  host.Frame(2);
  Spread({600, 800}, 200, 400, 3);
  Lift({600, 800}, 400);
  EXPECT_FALSE(target);
  EXPECT_TRUE(std::isfinite(ctrl->v));
}

TEST_F(Touching, ObjectRotateSpinsByTheQuadrantOfTheTouch) {
  auto eye = SceneObject::Create("Eye");
  eye->tag = "MainCamera";
  auto camera = eye->AddComponent<engine::Camera>();
  camera->orthographic = true;
  eye->transform().SetPosition({0, 0, -10});
  auto spun = SceneObject::Create("Spun");
  auto rotate = SceneObject::Create("Center")->AddComponent<cObjectRotate>();
  rotate->obj = spun;
  host.Frame();
  // 10 pixels to the right at a point whose flipped screen position is below and to the right.
  Push(TouchPhase::Began, {400, 700});
  host.Frame();
  Push(TouchPhase::Moved, {410, 700});
  host.Frame();
  // 10 pixels turn the object by 5 degrees about z, half a degree a pixel. The sign depends on the
  // quadrant of the touch, so another starting point could turn it the other way.
  EXPECT_NEAR(Quaternion::Angle(spun->transform().Rotation(), Quaternion::Euler(0, 0, -5)), 0, 0.01f);
  Push(TouchPhase::Ended, {410, 700});
  host.Frame();
}

struct Pinching : Touching {
  Pinching() {
    content = SceneObject::Create("Content");
    auto view = SceneObject::Create("View");
    pinch = view->AddComponent<cPinchScalingManager>();
    pinch->content = Ref<engine::Transform>(&content->transform());
    // The first range bounds the zoom while the fingers are down; the second, narrower one is
    // where it comes to rest after they lift. A pinch can thus reach 2.8 and then ease back to 2
    // over TweenSecond.
    pinch->RangeScale = {0.5f, 3};
    pinch->RangeLimitedScale = {1, 2};
    pinch->TweenSecond = 0.5f;
    host.Frame();
  }
  float Scale() const { return content->transform().LocalScale().x; }
  Ref<SceneObject> content;
  Ref<cPinchScalingManager> pinch;
};

TEST_F(Pinching, ZoomEasesBackIntoTheLimitedRangeAfterTheFingersLift) {
  Spread({270, 480}, 100, 280, 6);
  // The zoom follows the ratio of the distances, 280 / 100, and not their difference as in
  // cObjCtrl.
  EXPECT_NEAR(pinch->scale, 2.8f, 1e-4f);
  EXPECT_FLOAT_EQ(Scale(), pinch->scale);
  Lift({270, 480}, 280);
  ASSERT_TRUE(host.RunUntil([&] { return std::fabs(pinch->scale - 2) < 0.05f; }, 20));
  // The clock has run since the host started, so the bound covers the gesture too; the 0.5 in it
  // is TweenSecond.
  EXPECT_LE(host.clock().now, 0.35 + 0.5 + 0.1);
  host.Frame(10);
  EXPECT_NEAR(pinch->scale, 2, 0.05f);

  // Continues from the current zoom; inside the limited range it stays after the lift.
  Spread({270, 480}, 200, 150, 4);
  // 150 / 200 of a zoom near 2 is 1.5. The zoom may still be up to 0.05 off 2 when the pinch
  // begins, which the ratio shrinks to 0.0375, just within this tolerance.
  EXPECT_NEAR(pinch->scale, 1.5f, 0.04f);
  const float held = pinch->scale;
  Lift({270, 480}, 150);
  host.Frame(20);
  // 1.5 lies between 1 and 2, so no easing starts and the value must stay exactly the same over
  // the 20 frames.
  EXPECT_FLOAT_EQ(pinch->scale, held);

  // Fingers on one spot: nothing to measure against, the zoom stays a number.
  Spread({270, 480}, 0, 0, 3);
  EXPECT_TRUE(std::isfinite(pinch->scale));
  EXPECT_TRUE(Finite(content->transform().LocalScale()));
  Lift({270, 480}, 0);
  pinch->SetScrollReset();
  EXPECT_FLOAT_EQ(Scale(), 1);
}

TEST(Controllers, OnlyControllerOneIsOnAndNoButtonIsEverPressed) {
  test::TestHost host;
  host.Start();
  auto manager = cControllerInputManager::Instance();
  using Id = cControllerInputManager::eControllerID;
  EXPECT_TRUE(manager->IsControllerOn(Id::Controller1, true));
  EXPECT_FALSE(manager->IsControllerOn(Id::Controller2, false));
  EXPECT_FALSE(manager->IsHandheldMode());
  // A touch on the screen must not pass for a controller button, so one is made before the
  // queries.
  host.Tap({100, 100});
  for (Id id : {Id::Controller1, Id::Controller4}) {
    EXPECT_FALSE(manager->GetInputButtonOK(id) || manager->GetInputButtonOKDown(id) || manager->GetInputButtonLUp(id) ||
                 manager->GetInputButtonDown(id) || manager->GetInputButtonUpDown(id));
    EXPECT_EQ(manager->GetInputStickL(id), Vector2{});
    const auto colors = manager->GetControllerColors(id);
    EXPECT_EQ(colors.LeftColor, manager->DEFAULT_CONTROLLER_COLOR);
    EXPECT_EQ(colors.RightColor, manager->DEFAULT_CONTROLLER_COLOR);
  }
  // Scene data reaches every button query by name; each answers false.
  for (const char* button : {"OK", "Cancel", "X", "Y", "L", "R", "Up", "Right", "Down", "Left"})
    for (const char* when : {"", "Up", "Down"}) {
      // Ten buttons with three endings each make 30 method names, all of which have to be
      // reachable by name.
      const std::string name = std::string("GetInputButton") + button + when;
      // Starts out as true, so a call that never wrote its answer would fail the comparison with
      // false.
      engine::Value answer(true);
      EXPECT_TRUE(engine::CallByName(*manager, name, engine::Value(1), &answer)) << name;
      EXPECT_EQ(answer, engine::Value(false)) << name;
    }
  // A value set from outside doesn't last: the manager's next frame puts the number back to 0.
  manager->現在の接続数 = 3;
  host.Frame();
  EXPECT_EQ(manager->現在の接続数, 0);

  auto button = SceneObject::Create("Button")->AddComponent<cControllerExclusiveButton>();
  EXPECT_TRUE(button->Check(Id::Controller1));
  button->SetControllerID(Id::Controller3);
  EXPECT_FALSE(button->Check(Id::Controller1));
  // Checks only that Check can be reached by name with a plain number for the controller; its
  // answer is not read.
  EXPECT_TRUE(engine::CallByName(*button, "Check", engine::Value(3)));
}

}  // namespace
