// The actor's step scheduler, also while steps change the list, and its state-machine access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame/cActor.h"
#include "engine/core/SceneObject.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Strings = std::vector<std::string>;

namespace {

// Each test gets its own host and actor, so the first step added has id 0. The host starts before
// the actor is created and, being declared first, outlives the reference to it. The steps write to
// log, so the order of its entries is the order of the calls.
struct Actor : ::testing::Test {
  Actor() {
    host.Start();
    actor = SceneObject::Create("Actor")->AddComponent<cActor>();
  }
  test::TestHost host;
  Ref<cActor> actor;
  Strings log;
};

TEST_F(Actor, StepsRunNewestFirstUntilTheyAnswerTrue) {
  int calls = 0;
  // Answers false on calls 1 and 2 and true on call 3, so the scheduler must call it exactly three
  // times.
  const int a = actor->PlayRoutine([&] {
    log.push_back("A");
    return ++calls == 3;
  });
  const int b = actor->PlayRoutine([&] {
    log.push_back("B");
    return true;
  });
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(actor->IsFirstActionRoutine(a));
  host.Frame();  // first pass, inside the first frame
  EXPECT_EQ(log, (Strings{"B", "A"}));
  EXPECT_FALSE(actor->IsFirstActionRoutine(a));
  EXPECT_EQ(actor->GetRoutineInfo(b), nullptr);  // finished at its first call
  // Two of these frames are enough for A's second and third calls; the extra one shows that a
  // finished step is not called again.
  host.Frame(3);
  EXPECT_EQ(log, (Strings{"B", "A", "A", "A"}));
  EXPECT_TRUE(actor->m_CoObjectList.empty());

  // Ids are never reused; stopping -1 or a finished id does nothing.
  EXPECT_EQ(actor->PlayRoutine([] { return false; }), 2);
  actor->StopRoutine(cActor::ROUTINE_ID_NONE);
  actor->StopRoutine(b);
  // The one entry left is the step with id 2, which never answers true, so neither stop touched
  // it.
  EXPECT_EQ(actor->m_CoObjectList.size(), 1u);
  // Starts at a value the lookup cannot return for a miss, so the -1 below proves that the call
  // wrote to it.
  int position = 7;
  EXPECT_EQ(actor->GetRoutineInfo(99, position), nullptr);
  EXPECT_EQ(position, -1);
}

TEST_F(Actor, PausedStepsKeepTheirPlaceAndAreSkipped) {
  const int a = actor->PlayRoutine([&] {
    log.push_back("A");
    return false;
  });
  // Paused before any frame has run, so the step is still waiting for its first call.
  actor->PauseRoutine(a);
  host.Frame(2);
  EXPECT_TRUE(log.empty());
  // A skipped pass does not count as a call: the step still reports its first action as ahead.
  EXPECT_TRUE(actor->IsFirstActionRoutine(a));
  actor->ResumeRoutine(a);
  host.Frame();
  EXPECT_EQ(log, Strings{"A"});
}

TEST_F(Actor, StepsThatChangeTheListDuringAPass) {
  // Added in order: older, victim, paused, self-stopper, adder, stopper (newest: runs first).
  int older = 0, victim = 0, paused = 0, selfStop = 0;
  older = actor->PlayRoutine([&] {
    log.push_back("older");
    return false;
  });
  // Would finish on its first call, so only its absence from the log tells that it was stopped
  // rather than run.
  victim = actor->PlayRoutine([&] {
    log.push_back("victim");
    return true;
  });
  paused = actor->PlayRoutine([&] {
    log.push_back("paused");
    return true;
  });
  // The lambda reads selfStop through its reference when it runs, by which time PlayRoutine has
  // returned and the id is stored.
  selfStop = actor->PlayRoutine([&] {
    log.push_back("self");
    actor->StopRoutine(selfStop);
    return false;  // gone whatever it answers
  });
  // Second in the pass, ahead of the step it pauses, so the pause already holds when that step's
  // turn comes.
  actor->PlayRoutine([&] {
    log.push_back("adder");
    actor->PauseRoutine(paused);
    // A step added during a pass waits for the next one: "added" is missing from the first log
    // and, being the newest, leads the second.
    actor->PlayRoutine([&] {
      log.push_back("added");
      return true;
    });
    return true;
  });
  // Runs before victim's turn and removes it from the list that the pass is walking; the steps
  // after it must be neither skipped nor called twice.
  actor->PlayRoutine([&] {
    log.push_back("stopper");
    actor->StopRoutine(victim);
    return true;
  });
  host.Frame();
  // Newest to oldest: stopper, adder, self, then paused is skipped, victim is gone, and older
  // still gets its call.
  EXPECT_EQ(log, (Strings{"stopper", "adder", "self", "older"}));
  EXPECT_EQ(actor->GetRoutineInfo(selfStop), nullptr);
  EXPECT_EQ(actor->GetRoutineInfo(victim), nullptr);
  // Pausing keeps the entry in the list, unlike stopping, which makes the two lookups above give
  // null.
  ASSERT_NE(actor->GetRoutineInfo(paused), nullptr);
  EXPECT_TRUE(actor->IsFirstActionRoutine(paused));  // never called
  EXPECT_FALSE(actor->IsFirstActionRoutine(older));  // called, answered false
  log.clear();
  host.Frame();
  EXPECT_EQ(log, (Strings{"added", "older"}));
}

TEST_F(Actor, WithoutAStateMachineEveryAccessGivesTheDefault) {
  // The actor's object carries no state machine here, so events and writes must pass without
  // effect and reads must not fail.
  actor->TransitionFSM("TRANSITION");
  actor->SetValueFSM("Count", 3);
  EXPECT_EQ(actor->GetIntFSM("Count"), 0);
  // The defaults are neutral values rather than zeroed ones: white for a colour and the identity
  // for a rotation.
  EXPECT_EQ(actor->GetColorFSM("Tint"), engine::Color::White());
  EXPECT_EQ(actor->GetQueaternionFSM("Turn"), engine::Quaternion::Identity());
  EXPECT_EQ(actor->GetStringFSM("Name"), "");
  EXPECT_EQ(actor->GetFsmVariable("Count", engine::FsmVariableKind::Int), nullptr);
}

TEST_F(Actor, StateMachineVariablesAndEventsByName) {
  auto object = SceneObject::Create("WithMachine");
  auto machine = object->AddComponent<engine::StateMachine>();
  // Count and Title are declared by type alone, while Speed brings a starting value that is read
  // back below without being set.
  machine->LoadGraph(R"(
start: Idle
variables:
  Count: int
  Speed: {float: 2.5}
  Title: string
states:
  Idle:
    transitions: {TRANSITION: Busy}
  Busy: {}
)",
                     "Actor.yaml");
  auto withMachine = object->AddComponent<cActor>();
  withMachine->SetValueFSM("Count", 7);
  withMachine->SetValueFSM("Title", "Home");
  EXPECT_EQ(withMachine->GetIntFSM("Count"), 7);
  EXPECT_EQ(withMachine->GetStringFSM("Title"), "Home");
  EXPECT_FLOAT_EQ(withMachine->GetFloatFSM("Speed"), 2.5f);
  EXPECT_EQ(withMachine->GetIntFSM("Speed"), 0);  // a float variable is not an int one
  withMachine->SetValueFSM("Speed", 4);           // nor written as one
  EXPECT_FLOAT_EQ(withMachine->GetFloatFSM("Speed"), 2.5f);
  // Idle maps this event to Busy, and the change shows at once, with no frame in between.
  withMachine->TransitionFSM("TRANSITION");
  EXPECT_EQ(machine->ActiveStateName(), "Busy");

  // A graph loaded again replaces the variables; the cached lookup follows it.
  machine->LoadGraph("variables: {Count: {int: 1}}\nstates: {Idle: {}}\n", "Again.yaml");
  // Count was 7 in the first graph, so reading 1 shows that the value comes from the new graph's
  // variable and not from the one found earlier.
  EXPECT_EQ(withMachine->GetIntFSM("Count"), 1);
}

}  // namespace
