// The object-activation actions: targets that change while a state runs, undo on exit, events
// only on a change, the state-name test and lists with gaps.
#include <vector>

#include "FsmFixture.h"
#include "app/actions/ActivateActions.h"

namespace actions_test {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Value;

using ActivateActions = FsmFixture;

// With everyFrame the action reads Target again in each frame, and resetOnExit then undoes only
// the object it points to when the state is left.
TEST_F(ActivateActions, FollowsTheVariableEveryFrameAndUndoesOnlyTheLastObject) {
  auto x = Object("X", false), y = Object("Y", false);
  auto& m = Machine(R"(
variables: {Target: sceneObject}
states:
  Watch:
    actions: [{type: VQX_ActivateSceneObject, variableName: Target, everyFrame: true, resetOnExit: true}]
    transitions: {LEAVE: Left}
  Left:
    actions: [{type: Wait, time: 100}]
    transitions: {FINISHED: Wrong}
  Wrong: {}
)",
                    [&](engine::StateMachine& sm) { SetVar(sm, "Target", Value(x)); });
  // No frame has been run by the test yet, so x was activated on entry to Watch.
  EXPECT_TRUE(x->ActiveSelf());
  SetVar(m, "Target", Value(y));
  host.Frame();
  EXPECT_TRUE(y->ActiveSelf());
  // Pointing the variable at y does not undo x, and x also stays active when the state is left.
  EXPECT_TRUE(x->ActiveSelf());
  m.SendEvent("LEAVE");
  EXPECT_FALSE(y->ActiveSelf());
  EXPECT_TRUE(x->ActiveSelf());
  // Finishing while the state was left does not end the next state.
  host.Frame(2);
  // Left is still in its Wait of 100, so only a stray FINISHED from the action of Watch could have
  // moved the machine on to Wrong.
  EXPECT_EQ(m.ActiveStateName(), "Left");
}

TEST_F(ActivateActions, RecursiveActivationReachesEveryDescendant) {
  auto root = Object("Root", false);
  auto child = Object("Child", false, root.get());
  auto grandChild = Object("GrandChild", false, child.get());
  Machine(R"(
variables: {Target: sceneObject}
states:
  On:
    actions: [{type: VQX_ActivateSceneObject, variableName: Target, recursive: true}]
)",
          [&](engine::StateMachine& sm) { SetVar(sm, "Target", Value(root)); });
  // All three objects start inactive. ActiveInHierarchy holds only when every ancestor is active
  // too, so the last term covers the whole chain.
  EXPECT_TRUE(root->ActiveSelf() && child->ActiveSelf() && grandChild->ActiveInHierarchy());
}

// The two transitions out of Act tell the outcomes apart: DONE leads to Done when the event was
// sent, and FINISHED leads back to Idle when the action ended without sending it.
TEST_F(ActivateActions, SendsNoEventWhenNothingChanged) {
  auto target = Object("Target", true);
  auto& m = Machine(R"(
variables: {Target: sceneObject}
start: Idle
states:
  Idle: {transitions: {GO: Act}}
  Act:
    actions: [{type: VQX_ActivateSceneObjectAndSendEvent, sceneObject: {var: Target}, nonDuplicateEvent: true, sendEvent: DONE}]
    transitions: {DONE: Done, FINISHED: Idle}
  Done: {transitions: {GO: Act}}
)",
                    [&](engine::StateMachine& sm) { SetVar(sm, "Target", Value(target)); });
  m.SendEvent("GO");
  // The target was active already, so nonDuplicateEvent held DONE back and the machine returned to
  // Idle, ready for the second GO.
  EXPECT_EQ(m.ActiveStateName(), "Idle");
  target->SetActive(false);
  m.SendEvent("GO");
  EXPECT_EQ(m.ActiveStateName(), "Done");
  EXPECT_TRUE(target->ActiveSelf());
}

// One row of StateNameTest. Both strings are pasted into the graph's YAML, so judgeState has to be
// a YAML list; activates is the result expected while the machine is in S.
struct StateCase {
  const char* checkType;
  const char* judgeState;
  bool activates;
};

// The action's own machine is in state S when it tests.
TEST_F(ActivateActions, StateNameTest) {
  // An empty list passes All and Not but fails Any. "[S, T]" fails All because the machine is in
  // one state only, "[T, S]" fails Not because S is among the names, and "[s]" fails Any because
  // names are compared with their case.
  const StateCase cases[] = {
      {"All", "[]", true},     {"Any", "[]", false},     {"Not", "[]", true},
      {"All", "[S, S]", true}, {"All", "[S, T]", false}, {"Any", "[T, S]", true},
      {"Not", "[T]", true},    {"Not", "[T, S]", false}, {"Any", "[s]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.checkType) + " " + c.judgeState);
    auto target = Object("Target", false);
    auto& m = Machine(std::string(R"(
variables: {Target: sceneObject}
states:
  S:
    actions: [{type: VQX_ActivateSceneObjectByFsmState, sceneObject: {var: Target}, everyFrame: false, checkType: )") +
                          c.checkType + ", judgeState: " + c.judgeState + "}]\n",
                      [&](engine::StateMachine& sm) { SetVar(sm, "Target", Value(target)); });
    EXPECT_EQ(target->ActiveSelf(), c.activates);
    // With everyFrame off the action finishes after its single test, also in the rows where the
    // test fails.
    EXPECT_TRUE(m.ActiveState()->actions[0]->IsFinished());
  }
}

// The action judges the state of another object's machine here. everyFrame is left out, so this
// also covers the default, which is to poll.
TEST_F(ActivateActions, StateTestPollsUntilItPasses) {
  auto target = Object("Target", false);
  auto other = Object("Other");
  auto& watched = Machine("states: {A: {transitions: {GO: B}}, B: {}}\n", {}, other);
  auto& m = Machine(R"(
variables: {Target: sceneObject, Other: sceneObject}
states:
  S:
    actions:
      - {type: VQX_ActivateSceneObjectByFsmState, sceneObject: {var: Target}, checkType: Any, judgeState: [B],
         eventTarget: {object: {var: Other}, fsmName: Main}}
)",
                    [&](engine::StateMachine& sm) {
                      SetVar(sm, "Target", Value(target));
                      SetVar(sm, "Other", Value(other));
                    });
  // S has no transitions, so the machine stays there and this reference keeps naming the running
  // action.
  auto& action = *m.ActiveState()->actions[0];
  host.Frame(3);
  // The watched machine is in A and the list holds only B, so the test has failed on entry and in
  // three frames, and the action must still be running.
  EXPECT_FALSE(target->ActiveSelf());
  EXPECT_FALSE(action.IsFinished());
  watched.SendEvent("GO");
  // One frame after the watched machine reached B is enough for the test to pass, and passing ends
  // the polling.
  host.Frame();
  EXPECT_TRUE(target->ActiveSelf());
  EXPECT_TRUE(action.IsFinished());
}

// Any needs at least one matching name, so with an empty list the default polling never comes to
// an end. A state that waits for this action's FINISHED would stay where it is.
TEST_F(ActivateActions, AnyOfAnEmptyListNeverActivatesNorFinishes) {
  auto target = Object("Target", false);
  auto& m = Machine(R"(
variables: {Target: sceneObject}
states:
  S:
    actions: [{type: VQX_ActivateSceneObjectByFsmState, sceneObject: {var: Target}, checkType: Any, judgeState: []}]
)",
                    [&](engine::StateMachine& sm) { SetVar(sm, "Target", Value(target)); });
  host.Frame(5);
  EXPECT_FALSE(target->ActiveSelf());
  EXPECT_FALSE(m.ActiveState()->actions[0]->IsFinished());
}

// The list holds A, a null and B. Entry 0 is activated, the null at entry 1 ends the walk, and B
// at entry 2 is not reached.
TEST_F(ActivateActions, ListStopsAtTheFirstGapAndUndoesWhatItChanged) {
  auto a = Object("A", false), b = Object("B", false);
  auto aChild = Object("AChild", false, a.get());
  auto& m = Machine(R"(
variables: {A: sceneObject, B: sceneObject}
states:
  On:
    actions: [{type: VQX_ActivateSceneObjects, sceneObject: [{var: A}, null, {var: B}], recursive: [], resetOnExit: true}]
    transitions: {LEAVE: Off}
  Off: {}
)",
                    [&](engine::StateMachine& sm) {
                      SetVar(sm, "A", Value(a));
                      SetVar(sm, "B", Value(b));
                    });
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_FALSE(aChild->ActiveSelf());  // a short recursive list reads as false
  EXPECT_FALSE(b->ActiveSelf());
  // B is activated by hand so that the exit can show the difference: A, which the action changed,
  // is undone, while B keeps its state although the list names it.
  b->SetActive(true);
  m.SendEvent("LEAVE");
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_TRUE(b->ActiveSelf());
}

// The counter's machine has a single state without transitions, so each PING that reaches it goes
// unhandled and can be counted there.
TEST_F(ActivateActions, ListWithEventSendsOncePerEntry) {
  auto counterObject = Object("Counter");
  auto& counter = Machine("events: [PING]\nstates: {Count: {}}\n", {}, counterObject);
  auto target = Object("Target", false);
  auto& m = Machine(R"(
variables: {Target: sceneObject, Counter: sceneObject}
events: [PING]
states:
  On:
    actions:
      - {type: YRD_goActivateEndNextState, sceneObject: [{var: Target}], everyFrame: true,
         eventTarget: {object: {var: Counter}}, sendEvent: PING}
    transitions: {AGAIN: On}
)",
                    [&](engine::StateMachine& sm) {
                      SetVar(sm, "Target", Value(target));
                      SetVar(sm, "Counter", Value(counterObject));
                    });
  host.Frame(4);
  // everyFrame does not repeat the event: entry and four frames give one PING for the one entry in
  // the list.
  EXPECT_EQ(Unhandled(counter, "PING"), 1);
  m.SendEvent("AGAIN");
  host.Frame(2);
  // AGAIN leads from On back to On, which starts the action anew. The target is active by then, so
  // the second PING shows that the event does not depend on a change.
  EXPECT_EQ(Unhandled(counter, "PING"), 2);
  EXPECT_TRUE(target->ActiveSelf());
}

}  // namespace
}  // namespace actions_test
