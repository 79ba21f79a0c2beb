// Background tasks: a small pool of workers, and hops to and from the main thread's routine phase.
#include "engine/core/Task.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/RuntimeImpl.h"
#include "engine/core/WorkersKeepPace.h"

namespace engine {

std::string detail::DescribeException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

namespace {

std::string OwnerPath(const Ref<Object>& owner) {
  if (auto* o = dynamic_cast<SceneObject*>(owner.get())) return o->Path();
  if (auto* c = dynamic_cast<Component*>(owner.get())) return c->Path() + " (" + std::string(c->Type().Name()) + ")";
  return {};
}

// Moves a task to its final state unless Cancel() got there first.
void Settle(detail::TaskControl& c, TaskState final) {
  // A failed exchange reloads `expected`, so the loop retries only while the state is still Init
  // or Running; the first final state to land stays.
  TaskState expected = c.state.load(std::memory_order_acquire);
  while ((expected == TaskState::Init || expected == TaskState::Running) &&
         !c.state.compare_exchange_weak(expected, final, std::memory_order_acq_rel)) {
  }
}

// Takes the pointer by value so that the routine's frame shares ownership: the wait still works
// after the TaskHandle it came from is gone.
Routine WaitFor(std::shared_ptr<detail::TaskControl> control) {
  auto running = [control] {
    TaskState s = control->state.load(std::memory_order_acquire);
    return s == TaskState::Init || s == TaskState::Running;
  };
  if (running())
    co_await Until{[control] {
      TaskState s = control->state.load(std::memory_order_acquire);
      return s != TaskState::Init && s != TaskState::Running;
    }};
}
}  // namespace

// ---- Coroutine plumbing -------------------------------------------------------------------------

Task Task::promise_type::get_return_object() {
  control = std::make_shared<detail::TaskControl>();
  auto h = std::coroutine_handle<promise_type>::from_promise(*this);
  control->handle = h;
  return Task(h);
}

void Task::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const TaskCancelled&) {
    // A marker's exception becomes the flag, not `error`, so ResumeTask settles the task as
    // Cancelled and logs nothing.
    control->cancelRequested.store(true);
  } catch (...) {
    control->error = std::current_exception();
  }
}

void Task::promise_type::HopAwaiter::await_suspend(std::coroutine_handle<promise_type>) noexcept {
  // Whoever resumed the task reads this after resume() returns and sends the task on.
  promise->control->hop = toMain ? detail::TaskControl::Hop::Main : detail::TaskControl::Hop::Worker;
}

void Task::promise_type::HopAwaiter::await_resume() {
  // Runs after the hop, on the destination thread, so a cancelled task unwinds its locals there.
  if (promise->control->cancelRequested.load(std::memory_order_acquire)) throw TaskCancelled{};
}

Task::~Task() {
  // Tasks::Start releases the frame, so only a task that was never released still has one here.
  if (handle_) handle_.destroy();
}

// ---- Handles ------------------------------------------------------------------------------------

TaskState TaskHandle::State() const {
  return control_ ? control_->state.load(std::memory_order_acquire) : TaskState::Init;
}
bool TaskHandle::IsRunning() const {
  if (!control_) return false;
  TaskState s = State();
  return s == TaskState::Init || s == TaskState::Running;
}
// The acquire load in State() pairs with the exchange in Settle: the exception and its message are
// written before Error is published, so they are complete here.
std::exception_ptr TaskHandle::Error() const { return State() == TaskState::Error ? control_->error : nullptr; }
std::string TaskHandle::ErrorMessage() const { return State() == TaskState::Error ? control_->errorMessage : ""; }
const std::string& TaskHandle::Name() const {
  static const std::string none;
  return control_ ? control_->name : none;
}
void TaskHandle::Cancel() {
  if (!control_) return;
  // The flag stops the body at its next marker, while Settle makes the state Cancelled right away.
  // On a finished task Settle changes nothing.
  control_->cancelRequested.store(true, std::memory_order_release);
  Settle(*control_, TaskState::Cancelled);
}
Routine TaskHandle::Wait() const { return WaitFor(control_); }

TaskHandle Tasks::Start(Task task, const Ref<Object>& owner, std::string name) {
  auto h = task.Release();
  TaskHandle handle;
  if (!h) return handle;
  auto control = h.promise().control;
  handle.control_ = control;
  control->name = std::move(name);
  Runtime::Impl* impl = CurrentImpl();
  if (!impl || impl->shutDown) {
    Log::Error("task '" + control->name + "' started with no running runtime");
    control->handle = {};
    h.destroy();
    control->errorMessage = "no runtime";
    control->state.store(TaskState::Cancelled);
    return handle;
  }
  if (owner) {
    control->ownerLife = owner.Life();
    // The pin must be taken before the task is queued, since a worker could otherwise finish it
    // and drop the pin first. The path is copied as text for the log, because the owner may be
    // dead by then.
    control->ownerLife->pins.fetch_add(1, std::memory_order_acq_rel);
    control->ownerPath = OwnerPath(owner);
  }
  {
    std::lock_guard lock(impl->taskMutex);
    ++impl->liveTasks;
    impl->workerQueue.push_back(control);
  }
  impl->workerWake.notify_one();
  return handle;
}

void Runtime::WaitForBackgroundWork(double maxSeconds) {
  Impl& i = *impl_;
  std::unique_lock lock(i.taskMutex);
  // Tasks waiting for the main thread don't count. A hop to main is queued before its worker
  // lowers busyWorkers, so after a successful wait it is already in mainQueue. A timeout returns
  // without any sign.
  i.taskDone.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                      [&] { return i.workerQueue.empty() && i.busyWorkers == 0; });
}

void SetWorkersKeepPace(Runtime& runtime, double maxSeconds) { runtime.impl().workersPaceSeconds = maxSeconds; }

int Tasks::WorkerCount() {
  Runtime::Impl* impl = CurrentImpl();
  return impl ? static_cast<int>(impl->workers.size()) : 0;
}

// ---- Scheduling ---------------------------------------------------------------------------------

void Runtime::Impl::WorkerLoop() {
  while (true) {
    std::shared_ptr<detail::TaskControl> c;
    {
      std::unique_lock lock(taskMutex);
      workerWake.wait(lock, [&] { return stopWorkers || !workerQueue.empty(); });
      if (stopWorkers) return;
      c = std::move(workerQueue.front());
      workerQueue.pop_front();
      // Counted under the same lock as the pop, so WaitForBackgroundWork can't see an empty queue
      // and no busy worker while a task is in hand.
      ++busyWorkers;
    }
    ResumeTask(c);
    c.reset();
    {
      std::lock_guard lock(taskMutex);
      --busyWorkers;
    }
    taskDone.notify_all();
  }
}

void Runtime::Impl::Enqueue(const std::shared_ptr<detail::TaskControl>& control, bool toMain) {
  {
    std::lock_guard lock(taskMutex);
    if (toMain)
      mainQueue.push_back(control);
    else
      workerQueue.push_back(control);
  }
  if (toMain)
    taskDone.notify_all();
  else
    workerWake.notify_one();
}

void Runtime::Impl::ResumeTask(const std::shared_ptr<detail::TaskControl>& c) {
  TaskState expected = TaskState::Init;
  bool first = c->state.compare_exchange_strong(expected, TaskState::Running, std::memory_order_acq_rel);
  // Cancelled before its first step: it never starts.
  bool cancelledBeforeStart = !first && !c->everRan && expected == TaskState::Cancelled;
  // Tells two Cancelled cases apart: a task cancelled before its first step is skipped, while one
  // cancelled later is resumed once more so that await_resume throws and its body unwinds.
  c->everRan = true;
  if (!cancelledBeforeStart) {
    c->hop = detail::TaskControl::Hop::None;
    c->handle.resume();
    if (c->hop != detail::TaskControl::Hop::None) {
      bool toMain = c->hop == detail::TaskControl::Hop::Main;
      c->hop = detail::TaskControl::Hop::None;
      // Once queued, the task may already be resumed by another thread, so `hop` is cleared before
      // this and nothing of the task is touched afterwards.
      Enqueue(c, toMain);
      return;
    }
  }
  // Finished: done, cancelled at a marker, or an exception.
  TaskState final = TaskState::Done;
  if (c->error) {
    c->errorMessage = detail::DescribeException(c->error);
    final = TaskState::Error;
  } else if (c->cancelRequested.load(std::memory_order_acquire)) {
    final = TaskState::Cancelled;
  }
  if (final == TaskState::Error)
    Log::Exception(c->ownerPath.empty() ? "task " + c->name : c->ownerPath + " (task " + c->name + ")",
                   c->errorMessage);
  auto h = c->handle;
  c->handle = {};
  // The frame goes before the pin, since its locals may still refer to the owner. Both go before
  // Settle, so a state of Done or Error means the body's locals are destroyed.
  h.destroy();
  if (c->ownerLife) c->ownerLife->pins.fetch_sub(1, std::memory_order_acq_rel);
  Settle(*c, final);
  {
    std::lock_guard lock(taskMutex);
    --liveTasks;
  }
  taskDone.notify_all();
}

void Runtime::Impl::RunMainTasks() {
  {
    std::lock_guard lock(taskMutex);
    if (mainQueue.empty()) return;
    // Swapping lets the tasks run without the lock, which Enqueue takes. A task that hops to main
    // again lands in mainQueue and waits for the next call.
    mainWork.swap(mainQueue);
  }
  for (auto& c : mainWork) ResumeTask(c);
  mainWork.clear();
}

}  // namespace engine
