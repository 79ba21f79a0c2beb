// State machines: start before the first frame, events during actions, the runaway guard,
// FINISHED, global transitions, restart on reactivation, variables, and graph load errors.
// Built once the test host is in the tree.
#if __has_include("support/TestHost.h")
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/DataNode.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/Actions.h"
#include "engine/fsm/StateMachine.h"
#include "support/TestHost.h"

namespace engine {

// Shared by all actions because the graph loader creates them from YAML and the tests hold no
// pointer to them. SetUp empties it for each test.
std::vector<std::string> gTrace;

// Records its steps as "enter:tag", "exit:tag", "update:tag"; can send an event and finish.
class TraceAction : public Action {
  ZEFRA_OBJECT(TraceAction)
  std::string tag;
  // Stays none unless the graph names an event, as "sendOnEnter: GO" does, and then nothing is
  // sent.
  FsmEvent sendOnEnter;
  // With true the action is over as soon as it is entered. Graphs set it to false to keep a state
  // busy, so that OnUpdate is called and the state can be left by an event.
  bool finish = true;
  void OnEnter() override {
    gTrace.push_back("enter:" + tag);
    if (!sendOnEnter.IsNone()) {
      SendEvent(sendOnEnter);
      // Written after SendEvent has come back, with the state active at that moment, so the trace
      // shows whether the transition was already made inside the call.
      gTrace.push_back("returned:" + tag + " in " + Fsm().ActiveStateName());
    }
    if (finish) Finish();
  }
  void OnUpdate() override { gTrace.push_back("update:" + tag); }
  void OnExit() override { gTrace.push_back("exit:" + tag); }
};
// The names given here are the keys a graph uses for the action, so renaming one means changing
// the YAML in the tests too.
ZEFRA_TYPE(TraceAction, Action) {
  type.Field("tag", &TraceAction::tag)
      .Field("sendOnEnter", &TraceAction::sendOnEnter)
      .Field("finish", &TraceAction::finish);
}

// Notes the machine's state in its first frame.
class StateWatcher : public Behaviour {
  ZEFRA_OBJECT(StateWatcher)
  std::string seenAtFirstFrame = "(never)";
  // Looks up the machine on its own object, so both components have to be on the same one.
  void OnFirstFrame() override { seenAtFirstFrame = GetComponent<StateMachine>()->ActiveStateName(); }
};
ZEFRA_TYPE(StateWatcher, Behaviour) {}

namespace {

class StateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTrace.clear();
    host.Start();
  }
  // A machine on a new object, with the graph in place before the object becomes active.
  StateMachine& Make(std::string_view yaml, bool watch = false) {
    // The object is switched off while it is put together, since activation is what starts the
    // machine. When Make returns, the start state has been entered and any transitions that need
    // no frame have been made, so tests can check the state at once.
    object = SceneObject::Create("Machine");
    object->SetActive(false);
    auto machine = object->AddComponent<StateMachine>();
    machine->fsmName = "Main";
    machine->LoadGraph(yaml, "Test.yaml");
    // A plain pointer, which is good for as long as the object keeps the component. It stays null
    // when no watcher was asked for.
    if (watch) watcher = object->AddComponent<StateWatcher>().get();
    object->SetActive(true);
    return *machine;
  }
  // Declared before the object reference, so that the reference is released first and the host is
  // destroyed last.
  test::TestHost host;
  Ref<SceneObject> object;
  StateWatcher* watcher = nullptr;
};

TEST_F(StateMachineTest, StartsBeforeFirstFrameAndRestartsOnReactivation) {
  auto& m = Make(R"(
states:
  Init:
    actions: [{type: TraceAction, tag: init, finish: false}]
    transitions: {GO: Next}
  Next:
    actions: [{type: TraceAction, tag: next, finish: false}]
)",
                 true);
  // No frame has run yet: activating the object was enough to enter Init.
  EXPECT_EQ(m.ActiveStateName(), "Init");
  host.Frame();
  EXPECT_EQ(watcher->seenAtFirstFrame, "Init");
  // The event is sent from outside any action, so the transition is complete when the call
  // returns. Compare the test below, where an action sends it.
  m.SendEvent("GO");
  EXPECT_EQ(m.ActiveStateName(), "Next");
  host.Frame();
  object->SetActive(false);
  // Switching the object off leaves the current state, which adds "exit:next" to the trace.
  // Switching it on begins at Init again and does not resume Next.
  EXPECT_FALSE(m.IsRunning());
  object->SetActive(true);
  EXPECT_EQ(m.ActiveStateName(), "Init");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"enter:init", "update:init", "exit:init", "enter:next", "update:next",
                                              "exit:next", "enter:init"}));
}

TEST_F(StateMachineTest, EventDuringAnActionTakesEffectWhenItReturns) {
  // All of this happens inside Make, without a frame. Entering a1 sends GO, but the machine only
  // notes it. Once a1 has returned, A is left and B entered, and a2 has neither an enter nor an
  // exit line.
  auto& m = Make(R"(
states:
  A:
    actions:
      - {type: TraceAction, tag: a1, sendOnEnter: GO}
      - {type: TraceAction, tag: a2}
    transitions: {GO: B}
  B:
    actions: [{type: TraceAction, tag: b, finish: false}]
)");
  // The action returned while its state was still A; the second action of A was never entered.
  EXPECT_EQ(gTrace, (std::vector<std::string>{"enter:a1", "returned:a1 in A", "exit:a1", "enter:b"}));
  EXPECT_EQ(m.ActiveStateName(), "B");
}

TEST_F(StateMachineTest, FinishedAndGlobalTransitions) {
  // Two actions run side by side in Wait: the trace action ends at once, the other after 0.1
  // seconds, and FINISHED comes when both are over. BACK is taken by Done itself and by the global
  // table, which lets the test tell the two apart by the state reached.
  auto& m = Make(R"(
globalTransitions: {BACK: Back}
states:
  Wait:
    actions: [{type: Wait, time: 0.1}, {type: TraceAction, tag: w}]
    transitions: {FINISHED: Done}
  Done:
    actions: [{type: TraceAction, tag: d, finish: false}]
    transitions: {BACK: Own}
  Own: {}
  Back: {}
)");
  EXPECT_EQ(m.ActiveStateName(), "Wait");  // one action still runs
  ASSERT_TRUE(host.RunUntil([&] { return m.ActiveStateName() == "Done"; }, 10));
  m.SendEvent("BACK");  // the state's own transition wins over the global one
  EXPECT_EQ(m.ActiveStateName(), "Own");
  // Own has no transitions of its own, so the same event now falls through to the global table.
  m.SendEvent("BACK");
  EXPECT_EQ(m.ActiveStateName(), "Back");
  m.SendEvent("UNKNOWN");  // nothing takes it
  EXPECT_EQ(m.ActiveStateName(), "Back");
}

TEST_F(StateMachineTest, RunawayGraphIsReportedAndStopped) {
  // Announced before Make, because the runaway happens while the object is being activated.
  host.ExpectErrors(1);
  // Neither state has an action, so each one is finished as soon as it is entered and leads
  // straight to the other. Without the guard the activation would never return.
  auto& m = Make(R"(
states:
  Ping: {transitions: {FINISHED: Pong}}
  Pong: {transitions: {FINISHED: Ping}}
)");
  // Has to be fatal, since the next line reads the first element.
  ASSERT_EQ(host.ErrorLines().size(), 1u);
  const std::string& line = host.ErrorLines()[0];
  // The report names the object's path and the fsmName that Make has set, and then the states that
  // take turns.
  EXPECT_NE(line.find("/Machine (Main)"), std::string::npos) << line;
  EXPECT_NE(line.find("Ping -> Pong"), std::string::npos) << line;
  EXPECT_TRUE(m.IsRunning());
  host.Frame(3);  // nothing more happens: no action is left to finish
  EXPECT_EQ(host.ErrorsSoFar(), 1);
}

TEST_F(StateMachineTest, VariablesAndEngineActions) {
  // A variable is declared with a first value, as count is, or by its kind alone, as flag is. The
  // run goes through in one go: count becomes 3 and flag true, the comparison of 3 with 3 sends
  // SAME, and the test of flag sends YES, which leads to Right. A failed comparison would end in
  // Wrong.
  auto& m = Make(R"(
variables:
  count: {int: 1}
  flag: bool
states:
  Init:
    actions:
      - {type: SetVariable, variable: {var: count}, value: 3}
      - {type: SetVariable, variable: {var: flag}, value: true}
      - {type: CompareVariable, variable: {var: count}, compareTo: 3, equal: SAME, notEqual: DIFFERENT}
    transitions: {SAME: Test, DIFFERENT: Wrong}
  Test:
    actions: [{type: BoolTest, boolVariable: {var: flag}, isTrue: YES}]
    transitions: {YES: Right}
  Right: {}
  Wrong: {}
)");
  EXPECT_EQ(m.ActiveStateName(), "Right");
  EXPECT_EQ(m.GetVariable("count", FsmVariableKind::Int).GetInt(), 3);

  // Unknown names and other kinds give a detached variable; the any-kind look-up gives nothing.
  FsmVariable& missing = m.GetVariable("nope", FsmVariableKind::Bool);
  EXPECT_TRUE(missing.IsDetached());
  // A detached variable can be used like any other without a check for null, but it refuses the
  // new value and goes on reading as false.
  EXPECT_FALSE(missing.Set(Value(true)));
  EXPECT_FALSE(missing.GetBool());
  // The variable exists as an int. Asking for it as a float does not convert it.
  EXPECT_TRUE(m.GetVariable("count", FsmVariableKind::Float).IsDetached());
  EXPECT_EQ(m.FindVariable("nope"), nullptr);
  ASSERT_NE(m.FindVariable("count"), nullptr);
  // Globals are the fallback.
  FsmGlobals::Variables().Add("shared", FsmVariableKind::Float).Set(Value(2.5f));
  EXPECT_FLOAT_EQ(m.GetVariable("shared", FsmVariableKind::Float).GetFloat(), 2.5f);
  // The very same variable is returned and not a copy, so a change through the machine reaches the
  // global one.
  EXPECT_EQ(m.FindVariable("shared"), FsmGlobals::Variables().Find("shared"));
}

TEST_F(StateMachineTest, GraphErrorsNameFileAndLine) {
  struct Case {
    const char* yaml;
    int line;
    const char* text;
  };
  const Case cases[] = {
      {"states:\n  A:\n    actions: [{type: NoSuchAction}]\n", 3, "unknown action type 'NoSuchAction'"},
      {"states:\n  A:\n    actions:\n      - {type: Wait, tme: 1}\n", 4, "unknown field 'tme'"},
      {"states:\n  A:\n    transitions: {GO: Nowhere}\n", 3, "unknown state 'Nowhere'"},
      {"start: B\nstates:\n  A: {}\n", 1, "unknown state 'B'"},
      {"states:\n  A:\n    actions:\n      - {type: Wait, finishEvent: NEVER}\n", 4, "unknown event 'NEVER'"},
      {"states:\n  A:\n    actions:\n      - {type: Wait, time: {var: missing}}\n", 4, "unknown variable 'missing'"},
      {"variables: {on: bool}\nstates:\n  A:\n    actions:\n      - {type: Wait, time: {var: on}}\n", 5,
       "variable 'on' is a bool, not a float"},
      {"states:\n  A:\n    actions:\n      - {type: CallOperation, operation: NoSuchOperation}\n", 4,
       "no component type has the operation"},
  };
  // One machine takes all the graphs in turn, so a load that failed must not get in the way of the
  // next.
  auto machine = SceneObject::Create("Errors")->AddComponent<StateMachine>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    try {
      machine->LoadGraph(c.yaml, "Bad.yaml");
      // Reached when no exception was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("Bad.yaml:" + std::to_string(c.line) + ":", 0), 0u) << what;
      EXPECT_NE(what.find(c.text), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace engine

#endif
