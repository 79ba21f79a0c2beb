// The camera manager: following and timed moves of the pivot, shake, the several-targets offset,
// main-camera switches (at once and delayed) and the reset before scene loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/story/cAudioManager.h"
#include "app/story/cCamera.h"
#include "app/story/cCameraManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using engine::Vector3;

namespace {

// Records the pivot after every physics step (it runs after the manager, which was made first).
struct PivotProbe : engine::Behaviour {
  ZEFRA_OBJECT(PivotProbe)
  std::vector<Vector3> steps;
  void OnPhysicsStep() override { steps.push_back(cSystem::CameraMgr->AxisPosition()); }
};
ZEFRA_TYPE(PivotProbe, engine::Behaviour) {}

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

struct CameraManager : ::testing::Test {
  CameraManager() {
    host.Start();
    manager = cCameraManager::Instance();
    cSystem::CameraMgr = manager;
    manager->AddMoveFinishEvent([this] {
      ++finished;
      atFinish = manager->AxisPosition();
    });
    host.Frame();
  }
  ~CameraManager() override { cSystem::CameraMgr = {}; }

  Ref<SceneObject> Camera(const char* name) {
    auto object = SceneObject::Create(name);
    object->AddComponent<engine::Camera>();
    object->AddComponent<engine::AudioListener>();
    return object;
  }
  // A main camera object, which SetTarget needs.
  void MakeMain() { manager->ChangeMainCamera(Camera("Main")->name, true, true); }
  Ref<engine::Transform> Target(Vector3 at) {
    auto object = SceneObject::Create("Target");
    object->transform().SetPosition(at);
    return Ref<engine::Transform>(&object->transform());
  }
  Vector3 Pivot() const { return manager->AxisPosition(); }

  test::TestHost host;
  Ref<cCameraManager> manager;
  int finished = 0;
  Vector3 atFinish;
};

TEST_F(CameraManager, AMoveAtOnceJumpsAtTheNextStepAndThenFollows) {
  MakeMain();
  auto t = Target({5, 0, 3});
  manager->SetTarget(t, 0, {0, 1, 0}, 0);
  EXPECT_FALSE(manager->IsAxisMoveFinished);
  host.Frame();
  ExpectNear(Pivot(), {5, 1, 3});
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(manager->IsAxisMoveFinished);
  EXPECT_EQ(manager->NowTarget(), t);
  t->SetPosition({7, 0, -2});
  host.Frame(2);
  ExpectNear(Pivot(), {7, 1, -2});
  EXPECT_EQ(finished, 1);

  // Following nothing: the completing step stands at the target's last place, later steps add
  // the offset that was current; the target no longer pulls.
  manager->SetTarget({}, 0, {}, 0);
  t->SetPosition({40, 0, 0});
  host.Frame(2);
  EXPECT_EQ(finished, 2);
  ExpectNear(atFinish, {7, 0, -2});
  ExpectNear(Pivot(), {7, 1, -2});
}

TEST_F(CameraManager, ATimedMoveEasesAtOnceAndCompletesAfterDelayPlusTime) {
  MakeMain();
  manager->SetAxisPosition({0, 0, 0});
  host.Frame();
  auto t = Target({10, 0, 0});
  manager->SetTarget(t, 2, {0, 2, 0}, 0.5f);
  std::vector<float> xs;
  while (host.clock().now < 2.4) {
    host.Frame();
    xs.push_back(Pivot().x);
  }
  EXPECT_EQ(finished, 0);
  // Eased out: most of the way within the first second, monotonic, at the goal by 2 s.
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
  const std::size_t second = static_cast<std::size_t>(1.0 / test::TestHost::kFrameSeconds);
  EXPECT_GT(xs[second], 7.5f);
  ExpectNear(Pivot(), {10, 2, 0});
  ASSERT_TRUE(host.RunUntil([&] { return finished == 1; }, 10));
  EXPECT_GE(host.clock().now, 2.5);
  EXPECT_LE(host.clock().now, 2.5 + 3 * test::TestHost::kFrameSeconds);
  EXPECT_EQ(manager->NowTarget(), t);
}

TEST_F(CameraManager, DestroyedTargetsNeverBreakThePivot) {
  MakeMain();
  auto t = Target({4, 0, 4});
  manager->SetTarget(t, 1, {0, 1, 0}, 0);
  host.Frame(10);
  const Vector3 midway = Pivot();
  engine::Object::DestroyNow(&t->sceneObject());
  ASSERT_TRUE(host.RunUntil([&] { return finished == 1; }, 40));
  host.Frame(2);
  EXPECT_TRUE(std::isfinite(Pivot().x) && std::isfinite(Pivot().y) && std::isfinite(Pivot().z));
  EXPECT_FALSE(manager->NowTarget());
  // The move ends on time at its start plus the new offset, and then rests at its start.
  EXPECT_GT(midway.x, 0);
  ExpectNear(atFinish, {0, 1, 0});
  ExpectNear(Pivot(), {0, 0, 0});

  // Every member of a several-targets move gone: only the offset remains.
  auto a = SceneObject::Create("A");
  manager->SetMultiTargetObj(a, 0.1f, {0, 2, 0}, 0, false);
  engine::Object::DestroyNow(a);
  ASSERT_TRUE(host.RunUntil([&] { return finished == 2; }, 20));
  ExpectNear(atFinish, {0, 2, 0});
}

TEST_F(CameraManager, ShakeAlternatesAndShrinksEachStep) {
  auto probe = SceneObject::Create("Probe")->AddComponent<PivotProbe>();
  manager->SetShake({0, 1, 0}, 0.5f);
  host.Frame(3);
  ASSERT_GE(probe->steps.size(), 4u);
  const float expected[] = {1, -0.5f, 0.25f, -0.125f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(probe->steps[static_cast<std::size_t>(i)].y, expected[i]) << i;
}

TEST_F(CameraManager, SeveralTargetsOffsetFollowsTheirSpreadOnScreen) {
  auto eye = Camera("Eye");
  eye->tag = "MainCamera";
  eye->transform().SetPosition({0, 0, -10});
  auto& camera = *eye->GetComponent<engine::Camera>();
  EXPECT_EQ(manager->GetMultiOffset(), Vector3{});  // empty list
  auto at = [&](float viewportX) {
    auto object = SceneObject::Create("Member");
    object->transform().SetPosition(camera.ViewportToWorldPoint({viewportX, 0.5f, 10}));
    return object;
  };
  struct Case {
    float left, right, zoomMax;
    Vector3 offset;
  };
  for (const Case& c :
       {Case{0.2f, 0.9f, 0, {0, 0, 0}}, Case{0.1f, 0.94f, 0, {0, 10, 18}}, Case{0.1f, 0.94f, 1.1f, {0, 5, 9}}}) {
    manager->ClearMultiTargetObj();
    manager->SetMultiOffset({}, 1, c.zoomMax);
    auto a = at(c.left), b = at(c.right);
    manager->SetMultiTargetObj(a, 0, {0, 0, 1}, 0, false);
    manager->SetMultiTargetObj(b, 0, {0, 0, 1}, 0, false);
    ExpectNear(manager->GetMultiOffset(), c.offset, 1e-3f);
  }
  // A destroyed member leaves the list; the one left spreads nothing.
  engine::Object::DestroyNow(manager->m_lMultiTargetObj[0]);
  ExpectNear(manager->GetMultiOffset(), {0, 0, 0});
  EXPECT_EQ(manager->m_lMultiTargetObj.size(), 1u);

  // The move's completion jumps to the members' mean plus the offset.
  auto c = at(0.5f);
  manager->SetMultiTargetObj(c, 0, {0, 1, 0}, 0, false);
  host.Frame();
  const Vector3 mean = (manager->m_lMultiTargetObj[0]->transform().Position() + c->transform().Position()) / 2;
  ExpectNear(Pivot(), mean + Vector3{0, 1, 0});
  EXPECT_EQ(finished, 1);
}

TEST_F(CameraManager, MainCameraSwitchesAtOnceOrAfterItsDelay) {
  auto a = Camera("CamA"), b = Camera("CamB");
  manager->SetMainCamera("CamA", true, true, 0, false);
  EXPECT_EQ(manager->MainCamera, a);
  EXPECT_EQ(a->tag, "MainCamera");
  EXPECT_EQ(a->transform().Parent(), &manager->transform());
  EXPECT_TRUE(a->GetComponent<cCamera>()) << "a camera actor is added";
  EXPECT_EQ(a->GetComponent<cCamera>()->Axis, manager->m_pAxis);

  manager->SetMainCamera("CamB", true, true, 1.0f, false);
  double switchedAt = -1;
  const double start = host.clock().now;
  while (host.clock().now - start < 1.5) {
    host.Frame();
    if (switchedAt < 0 && manager->MainCamera == b) switchedAt = host.clock().now - start;
  }
  // Counted from the frame after the call: the first frame by which 1 s of frame time has passed.
  EXPECT_NEAR(switchedAt, 1.0 + test::TestHost::kFrameSeconds, 1.5 * test::TestHost::kFrameSeconds);
  EXPECT_EQ(a->tag, "Untagged");
  EXPECT_FALSE(a->GetComponent<engine::Camera>()->Enabled());
  EXPECT_FALSE(a->GetComponent<engine::AudioListener>()->Enabled());
  EXPECT_TRUE(b->GetComponent<engine::Camera>()->Enabled());
  EXPECT_EQ(engine::Camera::Main(), b->GetComponent<engine::Camera>().get());

  // A key with neither a resource nor an object changes nothing, and leaves an empty entry.
  const int entries = manager->Count();
  manager->ChangeMainCamera("NoSuchCamera", true, true);
  EXPECT_EQ(manager->MainCamera, b);
  EXPECT_EQ(manager->Count(), entries + 1);
  // SetTarget without a main camera: a warning, nothing else.
  engine::Object::DestroyNow(b);
  manager->SetTarget(Target({1, 1, 1}), 0, {}, 0);
  EXPECT_FALSE(manager->NewTarget());
}

TEST_F(CameraManager, TheSoundManagersListenerStandsInWhileTheMainCameraHasNone) {
  auto sound = cAudioManager::Instance();
  cSystem::AudioMgr = sound;
  Camera("Quiet");
  Camera("Hearing");
  manager->ChangeMainCamera("Quiet", true, false);
  ASSERT_TRUE(sound->m_Listener);
  EXPECT_TRUE(sound->m_Listener->Enabled());
  manager->ChangeMainCamera("Hearing", true, true);
  EXPECT_FALSE(sound->m_Listener->Enabled());
  EXPECT_TRUE(manager->MainCamera->GetComponent<engine::AudioListener>()->Enabled());
  cSystem::AudioMgr = {};
}

TEST_F(CameraManager, ResetLeavesOnlyThePivotAtTheOrigin) {
  Camera("CamA");
  Camera("CamB");
  manager->ChangeMainCamera("CamA", true, true);
  manager->ChangeMainCamera("CamB", true, true);
  manager->SetAxisPosition({3, 4, 5});
  host.Frame();
  ASSERT_EQ(manager->transform().ChildCount(), 3);
  cSystem::ResetManager();
  ASSERT_EQ(manager->transform().ChildCount(), 1);
  EXPECT_EQ(manager->transform().GetChild(0)->sceneObject().name, "Axis");
  EXPECT_EQ(Pivot(), Vector3{});
  EXPECT_EQ(manager->Count(), 0);
  EXPECT_FALSE(manager->MainCamera);
  host.Frame();
  EXPECT_EQ(Pivot(), Vector3{});
}

TEST(CameraManagerTemplates, AKeyThatIsATemplateMakesACopyLookingAtThePivot) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zefra-cameras-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Template");
  std::ofstream(folder / "Template" / "TestCamera.yaml") << R"(object:
  name: TestCamera
  components:
    - type: Transform
      localPosition: [0, 10, -10]
    - type: Camera
    - type: cCameraMain
)";
  {
    test::TestHost host(folder.string());
    host.Start();
    auto manager = cCameraManager::Instance();
    cSystem::CameraMgr = manager;
    manager->ChangeMainCamera("Template/TestCamera", true, false);
    ASSERT_TRUE(manager->MainCamera);
    EXPECT_EQ(manager->MainCamera->name, "TestCamera(Clone)");
    EXPECT_EQ(manager->MainCamera->transform().Parent(), &manager->transform());
    auto actor = manager->MainCamera->GetComponent<cCameraMain>();
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->Axis, manager->m_pAxis);
    EXPECT_EQ(manager->MainCamera->GetComponents<cCamera>().size(), 1u) << "no second actor";
    // The same key again counts one more reference of the same object.
    manager->ChangeMainCamera("Template/TestCamera", true, false);
    EXPECT_EQ(manager->mInfos.at(0).second.Count, 2);
    cSystem::CameraMgr = {};
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
