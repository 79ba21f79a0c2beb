// 2D physics: point and ray queries on placed shapes, contact order, triggers against solids, and
// colliders taking pointer events through the raycaster.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/Physics2D.h"
#include "engine/ui/Events.h"
#include "support/TestHost.h"

namespace engine {

class ContactLog : public Behaviour, public IPointerClickHandler {
  ZEFRA_OBJECT(ContactLog)
  std::vector<std::string> lines;
  int clicks = 0;
  void OnContactEnter(const Contact2D& c) override { Add("enter", c); }
  void OnContactStay(const Contact2D& c) override {
    if (lines.empty() || lines.back().rfind("stay", 0) != 0) Add("stay", c);  // one line per run of stays
  }
  void OnContactExit(const Contact2D& c) override { Add("exit", c); }
  void OnPointerClick(PointerEventData&) override { ++clicks; }
  void Add(const char* what, const Contact2D& c) {
    lines.push_back(std::string(what) + (c.isTrigger ? " trigger " : " solid ") +
                    (c.other ? c.other->sceneObject().name : std::string("?")));
  }
};
ZEFRA_TYPE(ContactLog, Behaviour) {}

namespace {

Ref<SceneObject> Place(const char* name, Vector3 position, float degrees = 0, Vector3 scale = Vector3::One()) {
  auto o = SceneObject::Create(name);
  o->transform().SetPosition(position);
  o->transform().SetEulerAngles({0, 0, degrees});
  o->transform().SetLocalScale(scale);
  return o;
}

TEST(Physics2D, PointAndRayQueriesFollowThePlacedShapes) {
  test::TestHost host;
  host.Start();
  auto box = Place("Box", {0, 0, 1}, 45);
  box->AddComponent<BoxCollider2D>()->size = {2, 2};
  auto circle = Place("Circle", {5, 0, 0}, 0, {2, 3, 1});
  circle->AddComponent<CircleCollider2D>()->radius = 0.5f;  // 1.5 across the larger scale
  auto hook = Place("Hook", {0, 5, 0});
  hook->AddComponent<PolygonCollider2D>()->points = {{0, 0}, {2, 0}, {2, 2}, {1.5f, 2}, {1.5f, 0.5f}, {0, 0.5f}};
  auto front = Place("Front", {0, 0, -1});
  front->AddComponent<CircleCollider2D>()->radius = 0.2f;

  struct Case {
    Vector2 point;
    const char* hit;  // "" for none
  };
  const Case cases[] = {
      {{1.3f, 0}, "Box"},  // inside the turned square's corner
      {{0.9f, 0.9f}, ""},  // inside the unturned square, outside the turned one
      {{6.4f, 0}, "Circle"}, {{5, 1.6f}, ""}, {{1.75f, 6.5f}, "Hook"}, {{0.5f, 6}, ""},  // the concave gap of the hook
      {{0, 0}, "Front"},                                                                 // lowest z first
  };
  for (const auto& c : cases) {
    auto hit = Physics2D::OverlapPoint(c.point);
    EXPECT_EQ(hit ? hit->sceneObject().name : std::string(), c.hit) << c.point.x << ", " << c.point.y;
  }
  EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}).size(), 2u);

  const RaycastHit2D ray = Physics2D::Raycast({10, 0}, {-1, 0});
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray.collider->sceneObject().name, "Circle");
  EXPECT_NEAR(ray.distance, 3.5f, 1e-4);
  EXPECT_NEAR(ray.normal.x, 1, 1e-4);
  EXPECT_FALSE(Physics2D::Raycast({10, 0}, {-1, 0}, 3));
  EXPECT_EQ(Physics2D::Raycast({0, 0}, {0, 1}).distance, 0);  // starting inside
}

TEST(Physics2D, ContactsEnterStayAndExitAndTriggersLetBodiesThrough) {
  test::TestHost host;
  host.Start();
  Physics2D::SetGravity({0, 0});
  auto gate = Place("Gate", {0, 0, 0});
  gate->AddComponent<BoxCollider2D>()->isTrigger = true;
  auto* gateLog = gate->AddComponent<ContactLog>().get();
  auto wall = Place("Wall", {4, 0, 0});
  wall->AddComponent<BoxCollider2D>();
  auto* wallLog = wall->AddComponent<ContactLog>().get();

  // A body sliding right passes through the trigger and stops at the wall.
  auto ball = Place("Ball", {-2, 0, 0});
  ball->AddComponent<CircleCollider2D>()->radius = 0.25f;
  auto body = ball->AddComponent<Rigidbody2D>();
  body->velocity = {5, 0};
  auto* ballLog = ball->AddComponent<ContactLog>().get();
  host.Frame(45);
  EXPECT_EQ(gateLog->lines, (std::vector<std::string>{"enter trigger Ball", "stay trigger Ball", "exit trigger Ball"}));
  EXPECT_EQ(wallLog->lines, (std::vector<std::string>{"enter solid Ball", "stay solid Ball"}));
  EXPECT_EQ(ballLog->lines, (std::vector<std::string>{"enter trigger Gate", "stay trigger Gate", "exit trigger Gate",
                                                      "enter solid Wall", "stay solid Wall"}));
  EXPECT_NEAR(ball->transform().Position().x, 3.25f, 0.05f);  // resting against the wall, not inside it
  EXPECT_NEAR(body->velocity.x, 0, 1e-4);

  // Switching the wall's collider off ends the contact on both sides at once.
  wall->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(wallLog->lines.back(), "exit solid Ball");
  EXPECT_EQ(ballLog->lines.back(), "exit solid Wall");

  // Gravity pulls a dynamic body; a static floor holds it.
  Physics2D::SetGravity({0, -9.81f});
  auto floor = Place("Floor", {0, -10, 0}, 0, {20, 1, 1});
  floor->AddComponent<BoxCollider2D>();
  auto crate = Place("Crate", {0, -5, 0});
  crate->AddComponent<BoxCollider2D>();
  crate->AddComponent<Rigidbody2D>();
  host.Frame(60);
  EXPECT_NEAR(crate->transform().Position().y, -9, 0.05f);
}

TEST(Physics2D, CollidersTakePointerEventsThroughTheRaycaster) {
  test::TestHost host;
  host.Start();
  auto eye = Place("Eye", {0, 0, -10});
  eye->tag = "MainCamera";
  auto camera = eye->AddComponent<Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 5;  // 10 units over the 960-pixel height
  eye->AddComponent<Physics2DRaycaster>();
  auto target = Place("Target", {2, 0, 0});
  target->AddComponent<CircleCollider2D>()->radius = 1;
  auto* log = target->AddComponent<ContactLog>().get();

  host.Tap({270 + 2 * 96, 480});  // two units right of the centre
  EXPECT_EQ(log->clicks, 1);
  host.Tap({270 - 2 * 96, 480});
  EXPECT_EQ(log->clicks, 1);
}

}  // namespace
}  // namespace engine
