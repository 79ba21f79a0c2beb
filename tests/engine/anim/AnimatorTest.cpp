// Clips, controllers and the animator on the virtual clock: curves on transforms and interface
// colours, cross-fades, triggers with exit times, blend trees, state behaviours, events and data errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/DataNode.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "support/TestHost.h"

namespace engine {

// The clip names the base type Graphic in its curve, and this derived component on Panel has to be
// found by it.
class AnimSwatch : public Graphic {
  ZEFRA_OBJECT(AnimSwatch)
};
ZEFRA_TYPE(AnimSwatch, Graphic) {}

// Counts state callbacks by state name.
class AnimStateLog : public StateMachineBehaviour {
  ZEFRA_OBJECT(AnimStateLog)
  static std::vector<std::string> lines;
  // Added to the exit lines and not to the enter lines, so "exit Shot!" shows that the value from
  // the YAML arrived in the behaviour.
  std::string tag;  // from the controller data
  void OnStateEnter(Animator&, const AnimatorStateInfo& s, int) override { lines.push_back("enter " + s.name); }
  void OnStateExit(Animator& a, const AnimatorStateInfo& s, int) override {
    // Written before the change of state below, because that change calls the exit and enter
    // callbacks again from inside this one. The log would otherwise be out of order.
    lines.push_back("exit " + s.name + tag);
    // The way the home hands an ended one-shot back to idle: a state change inside the callback.
    if (s.name == "Shot") a.CrossFade("Idle", 0);
  }
};
std::vector<std::string> AnimStateLog::lines;
ZEFRA_TYPE(AnimStateLog, StateMachineBehaviour) { type.Field("tag", &AnimStateLog::tag); }

class AnimEventProbe : public Behaviour {
  ZEFRA_OBJECT(AnimEventProbe)
  std::vector<int> steps;
  // Receives the event's "arg" from the clip, which is 7 in Steps.
  void OnStep(int n) { steps.push_back(n); }
};
ZEFRA_TYPE(AnimEventProbe, Behaviour) { type.Operation("OnStep", &AnimEventProbe::OnStep); }

namespace {

namespace fs = std::filesystem;

// Clips and controllers written into a folder of their own, searched after the tree's assets.
struct AnimFiles {
  AnimFiles() {
    root = fs::temp_directory_path() / ("zefra-anim-" + std::to_string(::getpid()));
    fs::create_directories(root / "AnimTest");
    // Both curves are linear over one second, so at time t the x position is 2t and the alpha is 1
    // - t. A curve without a path applies to the animator's own object, and "Panel" is the name of
    // a child.
    Write("AnimTest/Move.anim.yaml", R"(
length: 1
curves:
  - {type: Transform, property: localPosition.x, keys: {interpolation: linear, keys: [[0, 0], [1, 2]]}}
  - {path: Panel, type: Graphic, property: color.a, keys: {interpolation: linear, keys: [[0, 1], [1, 0]]}}
)");
    // This clip and the next two hold x at one value, 0, 4 or 10. Since the values differ, a
    // blended position gives away the weights of the clips in it.
    Write("AnimTest/AtZero.anim.yaml",
          "length: 1\nloop: true\ncurves: [{type: Transform, property: localPosition.x, keys: [[0, 0]]}]\n");
    Write("AnimTest/AtFour.anim.yaml",
          "length: 1\nloop: true\ncurves: [{type: Transform, property: localPosition.x, keys: [[0, 4]]}]\n");
    Write("AnimTest/AtTen.anim.yaml",
          "length: 1\nloop: true\ncurves: [{type: Transform, property: localPosition.x, keys: [[0, 10]]}]\n");
    // Moves y and leaves x alone. At 0.3 seconds and without a loop it ends by itself, which the
    // exit test relies on.
    Write("AnimTest/Shot.anim.yaml",
          "length: 0.3\ncurves: [{type: Transform, property: localPosition.y, keys: [[0, 1], [0.3, 1]]}]\n");
    // Has no curves at all: the clip is there for its event, which falls due at 0.5, 1.5, 2.5
    // seconds and so on as it loops.
    Write("AnimTest/Steps.anim.yaml", "length: 1\nloop: true\nevents: [{time: 0.5, call: OnStep, arg: 7}]\n");
    Write("AnimTest/Smile.anim.yaml", R"(
length: 1
curves:
  - {path: Face, type: SkinnedMeshRenderer, property: blendShape.Smile, keys: {interpolation: linear, keys: [[0, 0], [1, 100]]}}
)");
    Write("AnimTest/Smile.controller.yaml", "layers: [{states: {Smile: {clip: AnimTest/Smile}}}]\n");
    Write("AnimTest/Move.controller.yaml", "layers: [{states: {Move: {clip: AnimTest/Move}}}]\n");
    Write("AnimTest/Steps.controller.yaml", "layers: [{states: {Walk: {clip: AnimTest/Steps}}}]\n");
    // No default state is named, and Idle, the first one listed, is where the machine begins. Idle
    // leaves for Ten when Go is set and the exit time has come, with no fade. Shot leaves on its
    // exit time alone and fades into Idle. Nothing leads to Blend, so a test has to call Play for
    // it.
    Write("AnimTest/Graph.controller.yaml", R"(
parameters:
  Go: trigger
  Talk: {float: 0}
layers:
  - states:
      Idle:
        clip: AnimTest/AtZero
        behaviours: [{type: AnimStateLog}]
        transitions:
          - {to: Ten, conditions: [Go], exitTime: 0.5}
      Ten:
        clip: AnimTest/AtTen
        behaviours: [{type: AnimStateLog}]
      Shot:
        clip: AnimTest/Shot
        behaviours: [{type: AnimStateLog, tag: "!"}]
        transitions:
          - {to: Idle, exitTime: 1, duration: 0.2}
      Blend:
        blendTree:
          parameter: Talk
          children: [{threshold: 0, clip: AnimTest/AtZero}, {threshold: 1, clip: AnimTest/AtFour}]
)");
  }
  ~AnimFiles() {
    // The form with an error code does not throw for file system errors, which matters because an
    // exception leaving a destructor would end the program.
    std::error_code e;
    fs::remove_all(root, e);
  }
  // Opens the file without making directories, so the constructor has to create AnimTest before
  // the first call.
  void Write(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }
  fs::path root;
};

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is static and would otherwise still hold the lines of the test before.
    AnimStateLog::lines.clear();
    host.Start();
    object = SceneObject::Create("Nuvia");
    // The name and the place below the animated object have to match the path "Panel" in the Move
    // clip.
    auto panel = SceneObject::Create("Panel", &object->transform());
    panel->AddComponent<RectTransform>();
    swatch = panel->AddComponent<AnimSwatch>().get();
    animator = object->AddComponent<Animator>().get();
  }
  // The assertion ends this helper only, and the calling test goes on after a failure here.
  void Use(const std::string& controller) {
    animator->SetController(Resources::Load<AnimatorController>("AnimTest/" + controller));
    ASSERT_TRUE(animator->Controller());
  }
  float X() const { return object->transform().LocalPosition().x; }

  // Declared before the host, which is given its path. Members are destroyed in reverse, so the
  // files outlive the host.
  AnimFiles files;
  test::TestHost host{files.root.string()};
  Ref<SceneObject> object;
  AnimSwatch* swatch = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ClipMovesATransformAndAnInterfaceColourOnTheClock) {
  Use("Move");
  // Fifteen frames of a thirtieth of a second are half the clip, so x is 2 times 0.5 and alpha is
  // 1 minus 0.5.
  host.Frame(15);  // 0.5 s
  EXPECT_NEAR(X(), 1, 1e-3);
  EXPECT_NEAR(swatch->GetColor().a, 0.5f, 1e-3);
  host.Frame(30);  // past the end of a clip that does not loop: it holds its last values
  EXPECT_NEAR(X(), 2, 1e-5);
  EXPECT_NEAR(swatch->GetColor().a, 0, 1e-5);
  // The pose stops at the clip's end but the state's time does not: after 45 frames it is about
  // 1.5.
  EXPECT_GT(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1);

  animator->speed = 0;  // a stopped animator leaves the pose where it is
  // Puts the state back to its beginning. With speed 0 its time stays there, but the pose is still
  // applied, so x goes from 2 to the first key's 0.
  animator->Play("Move");
  host.Frame(3);
  EXPECT_NEAR(X(), 0, 1e-5);
}

TEST_F(AnimatorTest, CrossFadeBlendsTheTwoStatesOverItsSeconds) {
  Use("Graph");
  // Gives Idle a frame of its own before the fade begins.
  host.Frame();
  animator->CrossFade("Ten", 0.5f);
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_EQ(animator->GetNextAnimatorStateInfo().name, "Ten");
  host.Frame(6);  // 0.2 s of 0.5
  // The fade is 0.2 / 0.5 = 40 percent done, so x is 0.6 times Idle's 0 plus 0.4 times Ten's 10.
  EXPECT_NEAR(X(), 4, 1e-3);
  ASSERT_TRUE(host.RunUntil([&] { return !animator->IsInTransition(); }, 30));
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Ten");
  EXPECT_NEAR(X(), 10, 1e-5);
  // Idle was left at the end of the fade, once.
  EXPECT_EQ(AnimStateLog::lines, (std::vector<std::string>{"enter Idle", "enter Ten", "exit Idle"}));
}

TEST_F(AnimatorTest, TriggerWaitsForTheExitTimeAndIsConsumed) {
  Use("Graph");
  // Set long before it can be used. The trigger stays set until a transition takes it.
  animator->SetTrigger("Go");
  host.Frame(12);  // 0.4 s: the exit time of 0.5 is not reached yet
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Idle"));
  EXPECT_TRUE(animator->GetTrigger("Go"));
  // Fifteen frames in all reach 0.5 seconds, which is the exit time of 0.5 on a clip of one
  // second. The transition has no duration, so x is at 10 straight away.
  host.Frame(3);  // passes 0.5
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Ten"));
  EXPECT_FALSE(animator->GetTrigger("Go"));
  EXPECT_NEAR(X(), 10, 1e-5);

  // Without the trigger the exit time alone does nothing; a reset trigger is gone.
  animator->Play("Idle");
  animator->SetTrigger("Go");
  animator->ResetTrigger("Go");
  // Forty frames are about 1.3 seconds, so the exit time does go by and only the missing trigger
  // holds the state.
  host.Frame(40);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(AnimatorTest, FloatBlendTreeWeighsItsChildren) {
  Use("Graph");
  animator->Play("Blend");
  // Between the thresholds x is 4 times Talk: 0.25 gives three quarters of 0 and one quarter of 4,
  // which is 1. Values outside are held at the nearest child, so -1 gives 0 and 3 gives 4.
  for (auto [talk, x] : std::vector<std::pair<float, float>>{{0.25f, 1}, {0.5f, 2}, {-1, 0}, {3, 4}}) {
    animator->SetFloat("Talk", talk);
    host.Frame();
    EXPECT_NEAR(X(), x, 1e-4) << "Talk " << talk;
  }
}

TEST_F(AnimatorTest, StateExitBehaviourRunsOnceEvenWhenItChangesTheState) {
  Use("Graph");
  animator->Play("Shot");
  ASSERT_TRUE(host.RunUntil([&] { return animator->GetCurrentAnimatorStateInfo().IsName("Idle"); }, 30));
  // The extra frames are there to bring out a second "exit Shot!" if the callback were run again.
  host.Frame(30);
  // Shot's exit asked for Idle at once (CrossFade with 0): the Idle it had faded into restarts.
  EXPECT_EQ(AnimStateLog::lines, (std::vector<std::string>{"enter Idle", "exit Idle", "enter Shot", "enter Idle",
                                                           "exit Shot!", "exit Idle", "enter Idle"}));
  EXPECT_FALSE(animator->IsInTransition());
}

TEST_F(AnimatorTest, AnimationEventsCallTheirOperationEachLoop) {
  auto* probe = object->AddComponent<AnimEventProbe>().get();
  Use("Steps");
  // The event at 0.5 is due at 0.5 and 1.5 seconds, both within the 1.6 that have run.
  host.Frame(48);  // 1.6 s: the event's time has passed twice
  EXPECT_EQ(probe->steps, (std::vector<int>{7, 7}));

  // A disabled component does not answer. The next thirty frames run from 1.6 to 2.6 seconds and
  // pass the event once, at 2.5, hence one error.
  probe->SetEnabled(false);  // nobody answers: an error
  host.ExpectErrors(1);
  host.Frame(30);
}

// Needs no fixture, since the parsers take the text directly and the file name serves for the
// message alone.
TEST(AnimationData, BrokenControllersAndClipsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
    int line;
  };
  const Case controllers[] = {
      {"layers:\n  - states:\n      A:\n        transitions: [{to: Nowhere, exitTime: 1}]\n", "unknown state 'Nowhere'",
       4},
      {"parameters: {F: float}\nlayers:\n  - states:\n      A:\n        transitions:\n          - {to: A, conditions: "
       "[{parameter: F, equals: 1}]}\n",
       "a float is compared with greater or less", 6},
      {"layers:\n  - states:\n      A: {transitions: [{to: A, conditions: [Missing]}]}\n",
       "unknown parameter 'Missing'", 3},
      {"layers:\n  - defaultState: B\n    states: {A: {}}\n", "unknown state 'B'", 2},
      {"layers:\n  - states:\n      A: {transitions: [{to: A}]}\n", "needs conditions, an exit time or both", 3},
  };
  for (const auto& c : controllers) {
    try {
      AnimatorController::Parse(c.text, "Anim/Bad.controller.yaml");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DataError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Anim/Bad.controller.yaml:" + std::to_string(c.line)), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
  const Case clips[] = {
      {"curves:\n  - {type: Transform, property: localPosition.w, keys: [[0, 1]]}\n", "no property", 2},
      {"curves:\n  - {type: NoSuchType, property: x, keys: [[0, 1]]}\n", "unknown type", 2},
      {"curves:\n  - type: Transform\n    property: localScale.x\n    keys: [[1, 0], [0.5, 1]]\n", "increasing time",
       4},
  };
  for (const auto& c : clips) {
    try {
      AnimationClip::Parse(c.text, "Anim/Bad.anim.yaml");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DataError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Anim/Bad.anim.yaml:" + std::to_string(c.line)), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

TEST(AnimationData, CurvesFollowTheirKeysAndTangents) {
  const AnimationCurve line = AnimationCurve::Linear01();
  EXPECT_FLOAT_EQ(line.Evaluate(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(line.Evaluate(-1), 0);  // held before the first key and after the last
  EXPECT_FLOAT_EQ(line.Evaluate(2), 1);
  // Passes through the middle like the straight line but starts more slowly, so at 0.1 it is still
  // below 0.1.
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  EXPECT_LT(ease.Evaluate(0.1f), 0.1f);
  // A constant curve keeps the value of the key before it and jumps exactly at the next key's
  // time: 1 at 0.99 and 5 at 1.
  const AnimationCurve step =
      AnimationCurve::Load(ParseYaml("{interpolation: constant, keys: [[0, 1], [1, 5]]}", "c.yaml"));
  EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 1);
  EXPECT_FLOAT_EQ(step.Evaluate(1), 5);
  // An empty node gives a curve without keys and is not an error.
  EXPECT_TRUE(AnimationCurve::Load(ParseYaml("null", "c.yaml")).Empty());
}

TEST_F(AnimatorTest, ClipDrivesABlendShapeOfASkinnedMeshByName) {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->subMeshes.push_back({});
  mesh->subMeshes[0].indices = {0, 1, 2};
  // The shape has one offset for each of the three vertices, and its name is what the clip's
  // "blendShape.Smile" refers to.
  mesh->blendShapes.push_back(BlendShape{"Smile", std::vector<Vector3>(3, Vector3{0, 0.1f, 0}), {}});
  mesh->RecalculateBounds();
  // Named after the path "Face" in the clip. The child and its mesh are in place before the
  // controller is set, so both can be found whenever the animator looks for them.
  auto face = SceneObject::Create("Face", &object->transform());
  auto skinned = face->AddComponent<SkinnedMeshRenderer>();
  skinned->SetSharedMesh(mesh);
  Use("Smile");
  host.Frame(15);  // half way through the clip
  // Weights run to 100, so half of the clip gives 50. After the next thirty frames the clip is
  // over and its last key is held.
  EXPECT_NEAR(skinned->GetBlendShapeWeight("Smile"), 50, 1.0);
  host.Frame(30);
  EXPECT_NEAR(skinned->GetBlendShapeWeight("Smile"), 100, 1e-3);
}

}  // namespace
}  // namespace engine
