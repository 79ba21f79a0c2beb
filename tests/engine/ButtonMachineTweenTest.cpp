// One whole road through the engine: a tap on a button made from scene data sends an event to a
// state machine, whose state starts a tween; the tween moves a transform and its end moves the machine on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/Tween.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/ActionBases.h"
#include "engine/fsm/StateMachine.h"
#include "support/TestHost.h"

using namespace engine;

namespace engine {

// Scales a target with every value it is given.
class PopTarget : public Behaviour {
  ZEFRA_OBJECT(PopTarget)
  Ref<Transform> target;
  int updates = 0;
  void SetPopScale(float s) {
    ++updates;
    if (target) target->SetLocalScale({s, s, 1});
  }
};
ZEFRA_TYPE(PopTarget, Behaviour) {
  type.Field("target", &PopTarget::target).Operation("SetPopScale", &PopTarget::SetPopScale);
}

// A state's tween: from 1 to 1.5 over `seconds`, handing each value to the owner's SetPopScale.
class PopTween : public TweenAction {
  ZEFRA_OBJECT(PopTween)
  FsmFloat seconds = 0.5f;
  void OnEnter() override {
    OnEnterTween(owner_);
    Tweens::ValueTo(Owner(), TweenParams{{"from", 1.0f},
                                         {"to", 1.5f},
                                         {"time", seconds.Get()},
                                         {"easetype", EaseType::OutCubic},
                                         {"onupdate", "SetPopScale"},
                                         {"onstart", "TweenOnStart"},
                                         {"onstartparams", animationId},
                                         {"oncomplete", "TweenOnComplete"},
                                         {"oncompleteparams", animationId}});
  }
  void OnExit() override { OnExitTween(owner_); }

 private:
  FsmOwnerDefault owner_;
};
ZEFRA_TYPE(PopTween, TweenAction) { type.Field("seconds", &PopTween::seconds); }

}  // namespace engine

namespace {

const char* kScene = R"(objects:
  - name: Canvas
    components:
      - type: RectTransform
      - type: Canvas
      - type: CanvasScaler
      - type: GraphicRaycaster
    children:
      - name: Start
        components:
          - type: RectTransform
            sizeDelta: [600, 160]
          - type: Image
            color: teal
          - type: Button
            onClick: [{target: /Machine#StateMachine, call: SendEvent, arg: DECIDE}]
  - name: Machine
    components:
      - type: PopTarget
        target: /Canvas/Start
      - type: StateMachine
        fsmName: Main
        graph:
          start: Idle
          states:
            Idle:
              transitions: {DECIDE: Pop}
            Pop:
              actions:
                - type: PopTween
                  seconds: 0.5
                  finishEvent: DONE
              transitions: {DONE: Done}
            Done: {}
)";

struct Folder {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("zefra-button-" + std::to_string(::getpid()));
  Folder() {
    std::filesystem::create_directories(path / "Scenes");
    std::ofstream(path / "Scenes" / "ButtonTween.yaml") << kScene;
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

TEST(ButtonMachineTween, ATapOnTheButtonRunsTheMachineIntoATween) {
  Folder folder;
  test::TestHost host(folder.path.string());
  host.Start("ButtonTween");
  host.runtime().SetScreen(540, 960, 96);
  host.Frame();
  auto machine = SceneObject::Find("/Machine")->GetComponent<StateMachine>();
  auto start = SceneObject::Find("/Canvas/Start");
  ASSERT_TRUE(machine && start);
  EXPECT_EQ(machine->ActiveStateName(), "Idle");

  host.Tap({10, 10});  // beside the button: nothing happens
  host.Frame();
  EXPECT_EQ(machine->ActiveStateName(), "Idle");

  host.Tap({270, 480});  // the button sits at the centre of the screen
  EXPECT_EQ(machine->ActiveStateName(), "Pop");
  host.Frame(3);
  float midway = start->transform().LocalScale().x;
  EXPECT_GT(midway, 1.0f);
  EXPECT_LT(midway, 1.5f);

  host.RunUntil([&] { return machine->ActiveStateName() == "Done"; }, 60);
  EXPECT_FLOAT_EQ(start->transform().LocalScale().x, 1.5f);
  EXPECT_GT(SceneObject::Find("/Machine")->GetComponent<PopTarget>()->updates, 5);
}

}  // namespace
