// The job scheduler: jobs hop between a worker and the main thread, are retired in a later pass
// with their callback, and stop, fail and report as the debug window expects. Run also under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/frame/Debug.h"
#include "app/frame/cThreadManager.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::TaskState;
using Strings = std::vector<std::string>;

namespace {

struct Jobs : ::testing::Test {
  Jobs() {
    host.Start();
    manager = cThreadManager::Instance();
    host.Frame();  // the scheduler's first pass
  }
  ~Jobs() override { Debug::SetWindow(nullptr); }
  // Frames until the condition holds. Workers run on their own time, not the virtual clock's, so
  // the main thread yields between frames rather than counting on a fixed number of them.
  void Settle(const std::function<bool()>& condition) {
    for (int i = 0; i < 200000 && !condition(); ++i) {
      host.Frame();
      std::this_thread::yield();
    }
    ASSERT_TRUE(condition());
  }
  test::TestHost host;
  Ref<cThreadManager> manager;
};

// Worker, main thread, worker again; records where each stretch ran. `trail` is written only by the
// job and read by the test after the job has been retired.
engine::Task Hopping(std::shared_ptr<std::vector<bool>> trail) {
  trail->push_back(engine::Runtime::OnMainThread());
  Debug::Log("[INFO] from the worker");
  co_await engine::ToMainThread{};
  trail->push_back(engine::Runtime::OnMainThread());
  co_await engine::ToWorker{};
  trail->push_back(engine::Runtime::OnMainThread());
}

engine::Task Immediate(std::shared_ptr<std::atomic<int>> runs) {
  runs->fetch_add(1);
  co_return;
}

engine::Task Failing() {
  co_await engine::ToMainThread{};
  throw std::runtime_error("job failed");
}

TEST_F(Jobs, AJobHopsThreadsAndIsRetiredOnTheMainThread) {
  Strings window;
  Debug::SetWindow([&](Debug::eLevel, const std::string& text) {
    EXPECT_TRUE(engine::Runtime::OnMainThread());
    window.push_back(text);
  });
  auto trail = std::make_shared<std::vector<bool>>();
  bool finishedOnMain = false;
  const int id =
      manager->Play(Hopping(trail), [&] { finishedOnMain = engine::Runtime::OnMainThread(); }, true, "Hopping");
  EXPECT_EQ(id, 0);
  EXPECT_EQ(manager->GetTaskState(0), 4);  // not started yet
  Settle([&] { return manager->Count() == 0; });
  EXPECT_TRUE(finishedOnMain);
  EXPECT_EQ(*trail, (std::vector<bool>{false, true, false}));
  // The worker's line reached the window on the main thread, between the scheduler's own lines.
  EXPECT_EQ(window, (Strings{"cThreadManager ⇒ Hoppingのスレッド開始", "[INFO] from the worker",
                             "cThreadManager ⇒ Hoppingのスレッドを破棄"}));
  EXPECT_EQ(manager->Play(Hopping(trail), nullptr, false), 1);  // ids keep rising
}

TEST_F(Jobs, AJobIsNeverStartedAndRetiredInOnePass) {
  auto runs = std::make_shared<std::atomic<int>>(0);
  long long startedIn = -1, retiredIn = -1;
  manager->Play(Immediate(runs), [&] { retiredIn = engine::Time::FrameCount(); }, false, "Immediate");
  host.Frame();
  startedIn = engine::Time::FrameCount();
  EXPECT_EQ(manager->GetThreadName(0), "Immediate");
  EXPECT_EQ(retiredIn, -1);
  Settle([&] { return retiredIn >= 0; });
  EXPECT_GT(retiredIn, startedIn);
  EXPECT_EQ(runs->load(), 1);
  EXPECT_EQ(manager->Count(), 0);
}

TEST_F(Jobs, StoppingBeforeTheStartDropsTheJobAndRunsItsCallback) {
  auto runs = std::make_shared<std::atomic<int>>(0);
  int finished = 0;
  const int id = manager->Play(Immediate(runs), [&] { ++finished; }, false, "Dropped");
  manager->Stop(id);
  manager->Stop(cThreadManager::THREAD_ID_NONE);
  manager->Stop(id + 5);
  host.Frame();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(manager->Count(), 0);
  EXPECT_EQ(runs->load(), 0);
  manager->Stop(id);  // already gone
  host.Frame();
  EXPECT_EQ(finished, 1);
}

TEST_F(Jobs, AFailedJobStaysListedWithoutCallback) {
  host.ExpectErrors(1);  // the engine reports the task's exception once
  int finished = 0;
  const int id = manager->Play(Failing(), [&] { ++finished; }, false, "Failing");
  EXPECT_FALSE(manager->IsFailed(id));
  // (GetTaskState answers Error for a job not started yet too, so it cannot tell the end.)
  Settle([&] { return manager->IsFailed(id); });
  EXPECT_EQ(manager->GetTaskState(0), static_cast<int>(TaskState::Error));
  EXPECT_FALSE(manager->IsFailed(id + 1));
  host.Frame(3);
  EXPECT_EQ(manager->Count(), 1);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(manager->GetThreadName(0), "Failing");
  // Positions outside the list.
  EXPECT_EQ(manager->GetTaskState(-1), 4);
  EXPECT_EQ(manager->GetTaskState(manager->Count()), 4);
  EXPECT_EQ(manager->GetThreadName(-1), "");
  EXPECT_EQ(manager->GetThreadName(manager->Count()), "");
}

}  // namespace
