// Routines, delayed calls, tasks and time scale.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/Recorder.h"
#include "engine/core/CrashReports.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "support/TestHost.h"

using namespace engine;
using probe::Events;
using probe::Make;
using probe::Only;
using probe::Recorder;
using Strings = std::vector<std::string>;

namespace {

struct Routines : ::testing::Test {
  Routines() {
    Events().clear();
    host.Start();
  }
  test::TestHost host;
};

Routine Inner(std::vector<std::string>& log) {
  log.push_back("inner 1");
  co_await NextFrame{};
  log.push_back("inner 2");
}

Routine Outer(std::vector<std::string>& log) {
  log.push_back("outer 1");
  co_await NextFrame{};
  log.push_back("outer 2");
  co_await Inner(log);
  log.push_back("outer 3");
  co_await Seconds{1};
  log.push_back("after 1 s");
  co_await Seconds{1, true};
  log.push_back("after 1 real s");
}

TEST_F(Routines, StepsWaitsAndNesting) {
  auto r = Make("r");
  std::vector<std::string> log;
  RoutineHandle h = r->StartRoutine(Outer(log));
  EXPECT_EQ(log, Strings{"outer 1"});  // first step inside the start
  EXPECT_TRUE(h.Running());
  host.Frame();
  EXPECT_EQ(log, (Strings{"outer 1", "outer 2", "inner 1"}));  // a child's first step runs at once
  host.Frame();
  EXPECT_EQ(log.back(), "outer 3");
  Time::SetTimeScale(0.5f);
  host.Frame(59);
  EXPECT_EQ(log.back(), "outer 3");
  host.Frame();
  EXPECT_EQ(log.back(), "after 1 s");
  host.Frame(29);  // real time does not care about the scale
  EXPECT_EQ(log.back(), "after 1 s");
  host.Frame();
  EXPECT_EQ(log.back(), "after 1 real s");
  EXPECT_FALSE(h.Running());

  // A routine that ends inside its start gives an empty handle.
  auto once = [](int& n) -> Routine {
    ++n;
    co_return;
  };
  int n = 0;
  EXPECT_FALSE(r->StartRoutine(once(n)));
  EXPECT_EQ(n, 1);
}

TEST_F(Routines, UntilAndPhysicsStep) {
  auto r = Make("r");
  bool flag = false;
  int after = 0, steps = 0;
  auto waiting = [](bool& f, int& out) -> Routine {
    co_await Until{[&f] { return f; }};
    ++out;
  };
  auto physics = [](int& out) -> Routine {
    for (;;) {
      co_await PhysicsStep{};
      ++out;
    }
  };
  r->StartRoutine(waiting(flag, after));
  r->StartRoutine(physics(steps));
  host.Frame(3);
  EXPECT_EQ(after, 0);
  flag = true;
  host.Frame();
  EXPECT_EQ(after, 1);
  // 4 frames of 1/30 s hold 6 steps of 0.02 s.
  EXPECT_EQ(steps, 6);
}

TEST_F(Routines, StopOnDeactivateDisableAndDestroy) {
  int ticks[3] = {0, 0, 0};
  auto counting = [](int& n) -> Routine {
    for (;;) {
      ++n;
      co_await NextFrame{};
    }
  };
  auto a = Make("a"), b = Make("b"), c = Make("c");
  a->StartRoutine(counting(ticks[0]));
  b->StartRoutine(counting(ticks[1]));
  auto h = c->StartRoutine(counting(ticks[2]));
  host.Frame();
  a->sceneObject().SetActive(false);
  b->SetEnabled(false);
  c->StopRoutine(h);
  host.Frame(3);
  a->sceneObject().SetActive(true);  // does not restart
  b->SetEnabled(true);
  host.Frame(2);
  for (int t : ticks) EXPECT_EQ(t, 2);

  // A routine that deactivates its own object stops at that point, safely.
  int reached = 0;
  auto selfStop = [](Recorder& self, int& out) -> Routine {
    co_await NextFrame{};
    self.sceneObject().SetActive(false);
    ++out;  // this step finishes; no later one runs
    co_await NextFrame{};
    ++out;
  };
  auto d = Make("d");
  d->StartRoutine(selfStop(*d.get(), reached));
  auto e = Make("e");
  e->StartRoutine(counting(ticks[0]));
  Object::DestroyNow(&e->sceneObject());
  host.Frame(3);
  EXPECT_EQ(reached, 1);

  // Starting on an inactive behaviour is an error and runs nothing.
  host.ExpectErrors(1);
  int none = 0;
  EXPECT_FALSE(d->StartRoutine(counting(none)));
  EXPECT_EQ(none, 0);
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutine) {
  auto r = Make("r");
  auto failing = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  };
  auto parent = [](bool& caught) -> Routine {
    try {
      co_await [](void) -> Routine {
        co_await NextFrame{};
        throw std::logic_error("child failed");
      }();
    } catch (const std::logic_error&) {
      caught = true;
    }
  };
  bool caught = false;
  int before = static_cast<int>(CrashReports::List().size());
  r->StartRoutine(failing());
  r->StartRoutine(parent(caught));
  host.ExpectErrors(1);
  Events().clear();
  host.Frame(2);
  EXPECT_TRUE(caught);  // a child's exception reaches the awaiting routine
  EXPECT_EQ(Only({"r.Frame"}).size(), 2u);
  EXPECT_EQ(static_cast<int>(CrashReports::List().size()), before + 1);
  ASSERT_EQ(host.ErrorLines().size(), 1u);
  EXPECT_NE(host.ErrorLines()[0].find("/r"), std::string::npos);
  EXPECT_NE(host.ErrorLines()[0].find("routine failed"), std::string::npos);
}

TEST_F(Routines, DelayedAndRepeatingCallsUnderTimeScale) {
  auto r = Make("r");
  r->CallLater("Ping", 1.0f);
  r->CallLater("Ping", 0.5f, 0.5f);
  EXPECT_TRUE(r->IsCallPending("Ping"));
  Time::SetTimeScale(2);
  host.Frame(7);  // 0.467 s of game time
  EXPECT_EQ(r->pings, 0);
  host.Frame();  // 0.533 s
  EXPECT_EQ(r->pings, 1);
  host.Frame(7);           // 1.0 s
  EXPECT_EQ(r->pings, 3);  // repeating at 0.5 and 1.0, the single one at 1.0
  Time::SetTimeScale(0);
  host.Frame(100);
  EXPECT_EQ(r->pings, 3);
  Time::SetTimeScale(1);
  r->CancelCalls("Ping");
  EXPECT_FALSE(r->IsCallPending());
  host.Frame(60);
  EXPECT_EQ(r->pings, 3);

  host.ExpectErrors(1);
  r->CallLater("NoSuchOperation", 1);  // reported at once
  EXPECT_FALSE(r->IsCallPending());

  // SendCall reaches every enabled behaviour that has the operation.
  auto second = r->sceneObject().AddComponent<Recorder>();
  EXPECT_TRUE(r->sceneObject().SendCall("Ping"));
  EXPECT_FALSE(r->sceneObject().SendCall("Nothing"));
  EXPECT_EQ(r->pings + second->pings, 5);
}

// ---- Tasks ----------------------------------------------------------------------------------------

Task Counting(std::atomic<int>& steps, std::atomic<bool>& release, Recorder* raw, bool& sawDead, Ref<Recorder> owner) {
  steps = 1;  // on a worker
  while (!release.load()) co_await ToMainThread{};
  sawDead = !owner;  // on the main thread
  co_await ToWorker{};
  raw->pings += 1;  // the owner's memory is still there, though it is dead
  steps = 2;
}

TEST_F(Routines, ATaskKeepsItsOwnersMemoryUntilItEnds) {
  auto r = Make("r");
  bool freed = false, sawDead = false;
  r->freed = &freed;
  std::atomic<int> steps{0};
  std::atomic<bool> release{false};
  TaskHandle t = Tasks::Start(Counting(steps, release, r.get(), sawDead, r), r, "Counting");
  EXPECT_GE(Tasks::WorkerCount(), 2);
  host.RunUntil([&] { return steps.load() == 1; });
  EXPECT_EQ(t.State(), TaskState::Running);
  Object::DestroyNow(&r->sceneObject());
  host.Frame(3);
  EXPECT_FALSE(freed);
  release = true;
  host.RunUntil([&] { return !t.IsRunning(); });
  EXPECT_EQ(t.State(), TaskState::Done);
  EXPECT_TRUE(sawDead);
  host.Frame();
  EXPECT_TRUE(freed);
}

Task Failing() {
  co_await ToMainThread{};
  throw std::runtime_error("task failed");
}

Task Endless(std::atomic<int>& hops) {
  for (;;) {
    ++hops;
    co_await ToMainThread{};
  }
}

TEST_F(Routines, TaskErrorsCancelAndWait) {
  TaskHandle failing = Tasks::Start(Failing(), nullptr, "Failing");
  host.ExpectErrors(1);
  host.RunUntil([&] { return !failing.IsRunning(); });
  EXPECT_EQ(failing.State(), TaskState::Error);
  EXPECT_EQ(failing.ErrorMessage(), "task failed");
  EXPECT_EQ(failing.Name(), "Failing");

  std::atomic<int> hops{0};
  TaskHandle endless = Tasks::Start(Endless(hops), nullptr, "Endless");
  host.RunUntil([&] { return hops.load() >= 3; });
  endless.Cancel();
  EXPECT_EQ(endless.State(), TaskState::Cancelled);  // at once
  // A routine can wait for it.
  auto r = Make("r");
  bool waited = false;
  auto waiter = [](TaskHandle t, bool& out) -> Routine {
    co_await t.Wait();
    out = true;
  };
  r->StartRoutine(waiter(endless, waited));
  host.RunUntil([&] { return waited; });
  int at = hops.load();
  host.Frame(3);
  EXPECT_EQ(hops.load(), at);
}

// A job handed to a worker by a frame's logic, on a worker slower than that frame (a loaded machine).
Task SlowStep(std::atomic<long long>& backAt) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  co_await ToMainThread{};
  backAt = Time::FrameCount();
}

Routine StartSlowStep(std::atomic<long long>& startedAt, std::atomic<long long>& backAt) {
  co_await NextFrame{};
  startedAt = Time::FrameCount();
  Tasks::Start(SlowStep(backAt), nullptr, "SlowStep");
}

// On the virtual clock the job is back on the main thread in the frame that started it, however
// slow the worker: otherwise the frame it lands in, and the order of all that follows, would be
// the machine's load.
TEST_F(Routines, WorkHandedToAWorkerIsBackInTheFrameThatHandedIt) {
  auto r = Make("r");
  std::atomic<long long> startedAt{-1}, backAt{-1};
  r->StartRoutine(StartSlowStep(startedAt, backAt));
  ASSERT_TRUE(host.RunUntil([&] { return backAt.load() >= 0; }));
  EXPECT_EQ(backAt.load(), startedAt.load());
}

}  // namespace
