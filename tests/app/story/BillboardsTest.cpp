// Billboards and the visibility watcher: facing rules without drawing, and the per-camera drawing
// hooks with a headless GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/story/cBillboard.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "support/HeadlessGl.h"
#include "support/TestHost.h"

using engine::Quaternion;
using engine::Ref;
using engine::SceneObject;
using engine::Vector3;
using Library::Common::qbzDefine;

namespace {

// Rejects NaN and infinity, which is what normalising a direction of length zero would leave in
// the rotation.
bool Finite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(Billboard, FacesLikeItsTargetAndTheVerticalModeTurnsAboutYAlone) {
  test::TestHost host;
  host.Start();
  auto target = SceneObject::Create("Eye");
  target->transform().SetPosition({0, 5, -10});
  // The target is pitched and turned but not rolled, so a roll of 15 on the sign afterwards can
  // only be its own.
  target->transform().SetRotation(Quaternion::Euler(20, 30, 0));
  auto object = SceneObject::Create("Sign");
  object->transform().SetRotation(Quaternion::Euler(0, 0, 15));
  auto board = object->AddComponent<cBillboard>();
  host.Frame();
  EXPECT_NEAR(object->transform().EulerAngles().z, 15, 1e-3f) << "no target: the rotation stays";

  board->SetTarget(Ref<engine::Transform>(&target->transform()));
  host.Frame();
  const Vector3 forward = object->transform().Forward(), wanted = target->transform().Forward();
  // The dot product of two unit vectors is 1 only when they point the same way. Comparing the
  // directions leaves the roll out, which differs here.
  EXPECT_NEAR(Vector3::Dot(forward, wanted), 1, 1e-4f);
  EXPECT_NEAR(object->transform().LocalEulerAngles().z, 15, 1e-3f) << "its own roll is kept";

  // Vertical-axis mode: the target above and to the side; pitch and roll stay, the back turns to it.
  object->transform().SetRotation(Quaternion::Euler(10, 0, 15));
  board->SetIsAxisOnlyY(true);
  target->transform().SetPosition({-10, 30, -10});
  // The sign stands at the origin, so the height of 30 plays no part and the yaw comes from the
  // ground offset alone: atan2(10, 10) is 45 degrees.
  host.Frame();
  const Vector3 angles = object->transform().EulerAngles();
  EXPECT_NEAR(angles.x, 10, 1e-3f);
  EXPECT_NEAR(angles.z, 15, 1e-3f);
  EXPECT_NEAR(angles.y, 45, 1e-3f);  // away from (-10, -10) on the ground: toward (+1, +1)

  // Straight above: no ground direction, the facing stays and no number breaks.
  target->transform().SetPosition({0, 30, 0});
  host.Frame();
  EXPECT_TRUE(Finite(object->transform().Rotation()));
  EXPECT_NEAR(object->transform().EulerAngles().y, 45, 1e-3f);
}

// Builds a cube around the origin. The three low bits of a corner's number pick the signs of x, y
// and z: corner 5, binary 101, is (+half, -half, +half).
std::shared_ptr<engine::Mesh> Cube(float half) {
  auto mesh = std::make_shared<engine::Mesh>();
  for (int i = 0; i < 8; ++i)
    mesh->vertices.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  engine::SubMesh sub;
  // Splits each four-corner face into two triangles. Face {0, 2, 3, 1} becomes 0, 3, 2 and 0, 1,
  // 3, so the six faces give 36 indices.
  for (const auto& f : faces)
    for (int k : {0, 2, 1, 0, 3, 2}) sub.indices.push_back(static_cast<std::uint32_t>(f[k]));
  mesh->subMeshes.push_back(sub);
  // Normals and bounds are computed from the vertices and indices, so both lists must be complete
  // before these calls.
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

// Records the watcher's messages: command and argument count (-1: no array).
struct Listener : cBehaviourEx {
  ZEFRA_OBJECT(Listener)
  std::vector<std::pair<qbzDefine::eSendType, int>> seen;
  bool Notify(Ref<cBehaviourEx> subject) override {
    for (int i = 0; i < subject->SubjectData().Count(); ++i) {
      const auto& m = subject->SubjectData().Item(i);
      // The -1 keeps a missing array apart from an empty one, which would be recorded as 0.
      seen.emplace_back(m.Command, m.Argument ? static_cast<int>(m.Argument->size()) : -1);
    }
    return cBehaviourEx::Notify(subject);
  }
};
ZEFRA_TYPE(Listener, cBehaviourEx) {}

struct Drawn : ::testing::Test {
  void SetUp() override {
    // The GL check comes before anything is built, which is why the host is held by pointer and
    // created here rather than as a plain member.
    ZEFRA_REQUIRE_GL(gl);
    host = std::make_unique<test::TestHost>();
    host->Start();
    host->runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
    box = SceneObject::Create("Box");
    box->AddComponent<engine::MeshFilter>()->sharedMesh = Cube(0.2f);
    auto material = std::make_shared<engine::Material>();
    material->shader = "Unlit/Texture";
    box->AddComponent<engine::MeshRenderer>()->sharedMaterials = {material};
  }
  // Makes a camera that looks along +z with a small orthographic view. Placed at {0, 0, -5} it has
  // the box at the origin in sight.
  Ref<SceneObject> Camera(const char* name, Vector3 at) {
    auto object = SceneObject::Create(name);
    auto camera = object->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 1;
    object->transform().SetPosition(at);
    return object;
  }
  // Runs one logic frame and then one drawing, n times. The watcher compares the two, so tests
  // that need frames without a drawing call host->Frame directly.
  void Draw(int n = 1) {
    for (int i = 0; i < n; ++i) {
      host->Frame();
      host->runtime().Draw(64, 64);
    }
  }
  // Declared before the host so that it is destroyed after it; the GL context outlives everything
  // that was drawn with it.
  test::HeadlessGl gl;
  std::unique_ptr<test::TestHost> host;
  Ref<SceneObject> box;
};

TEST_F(Drawn, WatcherTellsVisibleOnceAndInvisibleAFrameAfterOnlyForItsCamera) {
  auto other = Camera("Other", {0, 0, -5});
  auto watcher = box->AddComponent<cBecameCameraCallBack>();
  auto listener = SceneObject::Create("Listener")->AddComponent<Listener>();
  watcher->AttachObserver(listener);
  // The camera is given by name before an object called "Watch" exists, so the watcher has to find
  // it later, when it appears.
  watcher->SetEvent("Watch", std::nullopt);
  Draw(3);
  EXPECT_TRUE(listener->seen.empty()) << "another camera's drawing does not count";

  auto watch = Camera("Watch", {0, 0, -5});
  // Four drawings in a row give one message: it marks the change to visible, not each frame in
  // view.
  Draw(4);
  ASSERT_EQ(listener->seen.size(), 1u);
  EXPECT_EQ(listener->seen[0], std::make_pair(qbzDefine::eSendType::BecameVisible, -1)) << "no configuration: no array";

  // Logic frames without a drawing between them (a loading scene) report nothing.
  host->Frame(5);
  EXPECT_EQ(listener->seen.size(), 1u);
  Draw(2);
  EXPECT_EQ(listener->seen.size(), 1u);

  watch->transform().SetRotation(Quaternion::Euler(0, 180, 0));  // looking away
  // One missed drawing is not yet reported; the message follows in the next frame. A maintainer
  // who shortens or lengthens this delay will see one of the two counts fail.
  Draw();                                                        // the first frame not drawn by it
  EXPECT_EQ(listener->seen.size(), 1u);
  Draw();
  ASSERT_EQ(listener->seen.size(), 2u);
  EXPECT_EQ(listener->seen[1].first, qbzDefine::eSendType::BecameInvisible);

  // With a configuration the arrays travel with the messages.
  auto visible = std::make_shared<Library::DesignPattern::cSubjectData::ObjectArray>();
  visible->push_back(std::string("shown"));
  // This call hands over the camera itself instead of its name, and one array for each direction.
  // The visible array has a single element, hence the 1 expected at the end.
  watcher->SetEvent(*watch->GetComponent<engine::Camera>(), cBecameCameraCallBack::cConfigInfo(visible, {}));
  watch->transform().SetRotation(Quaternion::Identity());
  Draw(3);
  ASSERT_EQ(listener->seen.size(), 3u);
  EXPECT_EQ(listener->seen[2], std::make_pair(qbzDefine::eSendType::BecameVisible, 1));
}

TEST_F(Drawn, SimpleBillboardTakesTheDrawingCamerasRotation) {
  auto eye = Camera("Eye", {0, 0, -5});
  // A roll about the viewing axis keeps the box in sight, so the drawing hook still runs, and
  // gives the billboard a rotation it cannot have by default.
  eye->transform().SetRotation(Quaternion::Euler(0, 0, 30));
  box->AddComponent<cSimpleBillboard>();
  // No target is set: the rotation is taken while the camera draws, so a logic frame alone would
  // not be enough.
  Draw();
  EXPECT_NEAR(Quaternion::Angle(box->transform().Rotation(), eye->transform().Rotation()), 0, 1e-2f);
}

}  // namespace
