// The tween action: the finish event once per play after the group's last tween, the disable
// conditions against the play direction, and inactive or tween-less targets.
#include "FsmFixture.h"
#include "app/actions/TweenActions.h"
#include "app/frame/cRealTime.h"
#include "app/ui/cTweenKinds.h"

namespace actions_test {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Value;

// Holds one target object and builds tweens and a one-action state machine on it. Time moves only
// through host.Frame(), so every wait in the tests is a fixed number of frames.
struct TweenActions : FsmFixture {
  void SetUp() override {
    FsmFixture::SetUp();
    cRealTime::Time();  // the tweens' clock runs from here
    host.Frame();
    target = Object("Target");
  }
  // The tween starts disabled, so a later Enabled() shows whether the action started it.
  Ref<cTweenPosition> Tween(float duration, int group = 0) {
    auto t = target->AddComponent<cTweenPosition>();
    t->m_vFrom = {0, 0, 0};
    t->m_vTo = {1, 0, 0};
    t->m_fDuration = duration;
    t->m_nTweenGroup = group;
    t->SetEnabled(false);
    return t;
  }
  // The action in state Play; its event DONE leads to the state Done.
  engine::StateMachine& Play(const std::string& options, bool withEvent = true) {
    // The options are spliced into the braces of the action, so a non-empty string must begin with
    // a comma. Without sendEvent the machine stays in Play, where the action can still be
    // inspected.
    return Machine(
        "variables: {Target: sceneObject}\nstates:\n  Play:\n    actions: [{type: VQX_PlayTween, "
        "targetObject: {var: Target}" +
            std::string(withEvent ? ", sendEvent: DONE" : "") + options +
            "}]\n    transitions: {DONE: Done}\n  Done:\n    transitions: {AGAIN: Play}\n",
        [&](engine::StateMachine& sm) { SetVar(sm, "Target", Value(target)); });
  }
  void Seconds(double seconds) {
    // The slack of 1e-9 absorbs rounding in the summed frame times; without it a clock a hair
    // short of the end would run one frame too many.
    const double end = host.clock().now + seconds;
    while (host.clock().now < end - 1e-9) host.Frame();
  }

  Ref<SceneObject> target;
};

TEST_F(TweenActions, TheEventGoesOnceWhenTheGroupsLastTweenFinishesOnEveryPlay) {
  Tween(0.2f);
  Tween(0.4f);
  auto last = Tween(0.6f);
  auto other = Tween(0.1f, 1);
  auto& m = Play("");
  for (int play = 0; play < 2; ++play) {
    // At 0.5 s the tweens of 0.2 s and 0.4 s are over and only the one of 0.6 s still runs; the
    // 0.3 s below carry the play past its end.
    Seconds(0.5);
    EXPECT_EQ(m.ActiveStateName(), "Play") << "the third is still running";
    Seconds(0.3);
    EXPECT_EQ(m.ActiveStateName(), "Done");
    EXPECT_EQ(target->transform().LocalPosition(), (engine::Vector3{1, 0, 0}));
    EXPECT_FALSE(other->Enabled()) << "another group does not play";
    EXPECT_EQ(last->m_pOnFinished.listeners.size(), 1u) << "one listener however often the state is entered";
    m.SendEvent("AGAIN");
    host.Frame();
  }
  // Done has no transition for DONE, so a second event from the same play would be counted here.
  EXPECT_EQ(Unhandled(m, "DONE"), 0) << "no second event from a play";
}

TEST_F(TweenActions, DisableConditionsCompareTheStopDirectionWithTheActionsDirection) {
  struct Case {
    const char* options;
    bool withTween;
    bool staysActive;
  } cases[] = {
      {", disableWhenFinished: DisableAfterReverse", true, false},  // any condition: off after the forward play
      {", direction: Toggle, disableWhenFinished: DisableAfterForward", true, true},
      // Backwards from the start: over at once, stopped running in reverse.
      {", direction: Reverse, disableWhenFinished: DisableAfterForward", true, false},
      {", disableWhenFinished: DoNotDisable", true, true},
      {", disableWhenFinished: DisableAfterForward", false, false},  // no tweens: off at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Each row needs a fresh target because an earlier row may have switched its own off. It must
    // be set before Play, which hands the current target to the machine.
    target = Object("Target");
    if (c.withTween) Tween(0.2f);
    auto& m = Play(c.options, false);
    auto* action = m.graph.FindState("Play")->actions[0].get();
    if (!c.withTween) {
      EXPECT_FALSE(target->ActiveSelf());
      host.Frame();
      EXPECT_TRUE(action->IsFinished());
      continue;
    }
    Seconds(0.1);
    // The search also matches DisableAfterReverse, so of the rows with a tween only the Toggle and
    // DoNotDisable ones get this check.
    if (std::string(c.options).find("Reverse") == std::string::npos)
      EXPECT_TRUE(target->ActiveSelf()) << "still running";
    Seconds(0.3);
    EXPECT_EQ(target->ActiveSelf(), c.staysActive);
    const bool disables = std::string(c.options).find("DoNotDisable") == std::string::npos;
    // Finishing does not depend on the target being switched off: the Toggle row stays active and
    // still finishes.
    EXPECT_EQ(action->IsFinished(), disables) << "finishes once all stopped, unless it never disables";
  }
}

TEST_F(TweenActions, AnInactiveTargetPlaysOnlyWhenEnabledThenPlay) {
  auto tween = Tween(0.2f);
  target->SetActive(false);
  auto& m = Play(", eventTiming: Moment, ifDisabledOnPlay: DisabledState");
  EXPECT_EQ(m.ActiveStateName(), "Done") << "Moment sends on entry even when nothing plays";
  EXPECT_FALSE(tween->Enabled());
  EXPECT_FALSE(target->ActiveSelf());

  // The target is still inactive from the first machine, so the two plays differ only in
  // ifDisabledOnPlay.
  auto& enabling = Play(", eventTiming: Moment, ifDisabledOnPlay: EnableThenPlay");
  EXPECT_TRUE(target->ActiveSelf());
  EXPECT_TRUE(tween->Enabled());
  EXPECT_EQ(enabling.ActiveStateName(), "Done");
}

TEST_F(TweenActions, IncludeChildReachesInactiveDescendants) {
  // The target has no tween of its own, so only the search through its children can find one to
  // play.
  auto child = Object("Child", false, target.get());
  auto tween = child->AddComponent<cTweenPosition>();
  tween->m_vTo = {3, 0, 0};
  tween->m_fDuration = 0.1f;
  tween->SetEnabled(false);
  Play(", includeChild: true, eventTiming: Moment");
  EXPECT_TRUE(tween->Enabled()) << "played although its object is inactive";
}

}  // namespace
}  // namespace actions_test
