// Bool tests and setters across machines, the priority switch, delayed calls by name and the
// enabled switch with its warning and edit-time check.
#include "FsmFixture.h"
#include "app/actions/BoolActions.h"

namespace actions_test {

// Counts the calls it receives by name.
class CallCounter : public engine::Behaviour {
  ZEFRA_OBJECT(CallCounter)
  int calls = 0;
  void Hit() { ++calls; }
};
// Registers Hit under the name that the graphs below give as methodName, with the type's own name
// as their behaviour.
ZEFRA_TYPE(CallCounter, engine::Behaviour) { type.Operation("Hit", &CallCounter::Hit); }

namespace {

using engine::Value;
using BoolActions = FsmFixture;

// Only isFalse names an event. While Flag is true there is nothing to send, so the action goes on
// polling.
TEST_F(BoolActions, TestPollsUntilItsEventCanBeSentThenInverts) {
  auto& m = Machine(R"(
variables: {Flag: {bool: true}}
states:
  Poll:
    actions: [{type: VQX_TestFsmBool, variableName: Flag, isFalse: OFF}]
    transitions: {OFF: Off}
  Off: {}
)");
  host.Frame(2);
  // Flag must not have been inverted yet: had the test on entry turned it to false, the next frame
  // would have sent OFF and left Poll.
  EXPECT_EQ(m.ActiveStateName(), "Poll");
  SetVar(m, "Flag", Value(false));
  host.Frame();
  EXPECT_EQ(m.ActiveStateName(), "Off");
  // Sending OFF inverted the variable, from the false set above back to true.
  EXPECT_EQ(Var(m, "Flag"), Value(true));
}

// A missing variable does not count as false, so OFF is not sent. With everyFrame off the action
// still finishes, and FINISHED leads to Done.
TEST_F(BoolActions, TestOfAnUnknownNameSendsNothing) {
  auto& m = Machine(R"(
states:
  Poll:
    actions: [{type: VQX_TestFsmBool, variableName: Missing, isFalse: OFF, everyFrame: false}]
    transitions: {OFF: Off, FINISHED: Done}
  Off: {}
  Done: {}
)");
  EXPECT_EQ(m.ActiveStateName(), "Done");
}

// The variable belongs to a machine on another object, found through sceneObject and fsmName; the
// machine that runs the action has no variable named Open.
TEST_F(BoolActions, SetterWritesAnotherMachinesBool) {
  auto other = Object("Other");
  auto& target = Machine("variables: {Open: bool}\nstates: {Idle: {}}\n", {}, other);
  Machine(R"(
variables: {Other: sceneObject}
states:
  Set:
    actions: [{type: VQX_SetBoolValue, sceneObject: {var: Other}, fsmName: Main, variableName: Open, boolValue: true}]
)",
          [&](engine::StateMachine& sm) { SetVar(sm, "Other", Value(other)); });
  EXPECT_EQ(Var(target, "Open"), Value(true));
}

// The flags are tried in the order of compareTo. A is false, so B is the first raised one and EB
// is sent; C is raised too but comes later, so EC is not.
TEST_F(BoolActions, SwitchSendsTheFirstRaisedFlagAndClearsTheRest) {
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset);
    auto object = Object("Switch");
    auto& m = Machine(
        std::string(R"(
variables: {A: bool, B: {bool: true}, C: {bool: true}, Self: sceneObject}
events: [EA, EB, EC]
states:
  Switch:
    actions: [{type: VQX_SwitchFsmBool, sceneObject: {var: Self}, compareTo: [A, B, C], sendEvent: [EA, EB, EC],
               resetValue: )") +
            (reset ? "true" : "false") + "}]\n",
        [&](engine::StateMachine& sm) { SetVar(sm, "Self", Value(object)); }, object);
    // The graph has no transitions, so the events stay unhandled and the state runs on through all
    // three frames.
    host.Frame(3);
    EXPECT_EQ(Unhandled(m, "EA"), 0);
    EXPECT_EQ(Unhandled(m, "EC"), 0);
    if (reset) {
      // The reset cleared C together with B, so the later frames find no raised flag and EB stays
      // at the one sent on entry.
      EXPECT_EQ(Unhandled(m, "EB"), 1);
      for (const char* name : {"A", "B", "C"}) EXPECT_EQ(Var(m, name), Value(false)) << name;
    } else {
      EXPECT_EQ(Unhandled(m, "EB"), 4);  // on entry and in each of the three frames
      EXPECT_EQ(Var(m, "C"), Value(true));
    }
  }
}

// With reverseValue the call turns Flag to false, which blocks further calls until something
// raises it again. Without it Flag stays true and the call repeats in each frame.
TEST_F(BoolActions, CallsOncePerRisingWithReverseAndEveryFrameWithout) {
  for (bool reverse : {true, false}) {
    SCOPED_TRACE(reverse);
    auto object = Object("Caller");
    auto counter = object->AddComponent<CallCounter>();
    auto& m = Machine(std::string(R"(
variables: {Flag: {bool: true}}
states:
  Watch:
    actions: [{type: VQX_CallMethodByTestFsmBool, variableName: Flag, behaviour: CallCounter, methodName: Hit,
               everyFrame: true, reverseValue: )") +
                          (reverse ? "true" : "false") + "}]\n",
                      {}, object);
    host.Frame(3);
    if (reverse) {
      // The call on entry lowered Flag, so the three frames that followed added nothing.
      EXPECT_EQ(counter->calls, 1);
      EXPECT_EQ(Var(m, "Flag"), Value(false));
      SetVar(m, "Flag", Value(true));
      host.Frame(2);
      EXPECT_EQ(counter->calls, 2);
    } else {
      // The total is only bounded from below; the exact rate, one call per frame, is checked by
      // the difference across a single frame.
      EXPECT_GE(counter->calls, 3);
      const int before = counter->calls;
      host.Frame();
      EXPECT_EQ(counter->calls, before + 1);
    }
  }
}

TEST_F(BoolActions, CallWarnsWhenTheBehaviourIsMissing) {
  auto& m = Machine(R"(
variables: {Flag: {bool: true}}
states:
  Watch:
    actions: [{type: VQX_CallMethodByTestFsmBool, variableName: Flag, behaviour: NoSuchBehaviour, methodName: Hit}]
)");
  EXPECT_TRUE(Logged(m, "CallMethodByTestFsmBool: Machine missing behaviour: NoSuchBehaviour"));
  EXPECT_EQ(Var(m, "Flag"), Value(true));  // no call, so nothing is inverted
}

// With no pairs to compare, nothing can fail, so the test passes at once: the method is called and
// HIT is sent on entry.
TEST_F(BoolActions, AllTrueWithEmptyListsCallsAndSendsOnEntry) {
  auto object = Object("Caller");
  auto counter = object->AddComponent<CallCounter>();
  auto& m = Machine(R"(
states:
  Test:
    actions: [{type: VQX_CallMethodByTestFsmBoolAllTrue, behaviour: CallCounter, methodName: Hit, sendEvent: HIT}]
    transitions: {HIT: Hit}
  Hit: {}
)",
                    {}, object);
  EXPECT_EQ(m.ActiveStateName(), "Hit");
  host.Frame();
  // HIT has left the state, so the extra frame adds no second call.
  EXPECT_EQ(counter->calls, 1);
}

// Entry i of fsmTarget goes with entry i of variableName. P is true and is expected to be true by
// default, and Q is false and expected to be false, so both pairs match on entry.
TEST_F(BoolActions, AllTrueComparesEachPairAndInvertsThemAfterAHit) {
  auto other = Object("Other");
  auto& flags = Machine("variables: {P: {bool: true}, Q: bool}\nstates: {Idle: {}}\n", {}, other);
  auto& m = Machine(R"(
variables: {Other: sceneObject}
states:
  Test:
    actions:
      - type: VQX_CallMethodByTestFsmBoolAllTrue
        fsmTarget: [{sceneObject: {var: Other}}, {sceneObject: {var: Other}, fsmName: Unused}]
        variableName: [{Name: P}, {Name: Q, isTrue: false}]
        sendEvent: HIT
        everyFrame: true
    transitions: {HIT: Hit}
  Hit: {}
)",
                    [&](engine::StateMachine& sm) { SetVar(sm, "Other", Value(other)); });
  EXPECT_EQ(m.ActiveStateName(), "Hit");
  // The hit inverts each variable from its own value instead of clearing both: P goes from true to
  // false and Q from false to true.
  EXPECT_EQ(Var(flags, "P"), Value(false));
  EXPECT_EQ(Var(flags, "Q"), Value(true));
}

// The graph does not ask for a reset, so the restored state after LEAVE is the action's default.
TEST_F(BoolActions, EnableBehaviourSwitchesAndRestores) {
  auto object = Object("Panel");
  auto counter = object->AddComponent<CallCounter>();
  auto& m = Machine(R"(
states:
  Off:
    actions: [{type: VQX_EnableBehaviour, behaviour: CallCounter, enable: false}]
    transitions: {LEAVE: Done}
  Done: {}
)",
                    {}, object);
  EXPECT_FALSE(counter->Enabled());
  EXPECT_TRUE(m.CheckActions().empty());
  m.SendEvent("LEAVE");
  EXPECT_TRUE(counter->Enabled());
}

// The missing component shows up in two ways: as a logged warning when the state is entered, and
// as a message from CheckActions, which does not need the state to be active. Leaving the state
// must also work with nothing to restore.
TEST_F(BoolActions, EnableBehaviourOfAMissingComponentWarnsAndChecksFail) {
  auto& m = Machine(R"(
states:
  On:
    actions: [{type: VQX_EnableBehaviour, behaviour: CallCounter}]
    transitions: {LEAVE: Done}
  Done: {}
)");
  EXPECT_TRUE(Logged(m, " Machine missing behaviour: CallCounter"));
  m.SendEvent("LEAVE");
  EXPECT_EQ(m.ActiveStateName(), "Done");
  const auto messages = m.CheckActions();
  ASSERT_EQ(messages.size(), 1u);
  // A check message is made of the state's name, the action's type and the finding, joined by
  // colons.
  EXPECT_EQ(messages[0], "On: VQX_EnableBehaviour: Behaviour missing");
}

// The asset check runs on machines that were only built, whose hooks never ran.
TEST_F(BoolActions, ChecksRunOnAMachineThatNeverStarted) {
  // The object is created inactive and stays so, which keeps the machine from starting.
  // CheckActions therefore has to find the owner and its components without anything that is set
  // up at start.
  auto object = Object("Built", false);
  auto machine = object->AddComponent<engine::StateMachine>();
  machine->LoadGraph("states: {On: {actions: [{type: VQX_EnableBehaviour, behaviour: CallCounter}]}}\n", "Built.yaml");
  const auto messages = machine->CheckActions();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "On: VQX_EnableBehaviour: Behaviour missing");
}

// Unlike the calling action above, which takes empty lists as a pass, this one writes no result
// for an empty list, even when it runs in every frame.
TEST_F(BoolActions, AllTrueLeavesItsResultAloneForAnEmptyList) {
  auto& m = Machine(R"(
variables: {Result: {bool: true}, A: {bool: true}, B: bool}
states:
  Empty:
    actions: [{type: VQX_BoolAllTrue, storeResult: {var: Result}, everyFrame: true}]
    transitions: {GO: Test}
  Test:
    actions: [{type: VQX_BoolAllTrue, variableName: [A, B], storeResult: {var: Result}}]
)");
  host.Frame(2);
  EXPECT_EQ(Var(m, "Result"), Value(true));
  m.SendEvent("GO");
  // A is true but B is false, so the result turns false. It is written on entry to Test, since no
  // frame runs after GO.
  EXPECT_EQ(Var(m, "Result"), Value(false));
}

}  // namespace
}  // namespace actions_test
