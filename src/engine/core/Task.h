#pragma once
// Background tasks: coroutines that start on a worker thread and can hop between threads.
//
//   Task LoadSave(Ref<cPreferenceManager> self, std::string path) {
//     auto bytes = base::ReadFile(path);      // on a worker
//     co_await ToMainThread{};                 // the rest runs in the main thread's routine phase
//     self->Apply(bytes);
//     co_await ToWorker{};                     // and back
//   }
//   TaskHandle t = Tasks::Start(LoadSave(self, path), owner, "LoadSave");
//
// A task keeps its owner's memory alive (not the owner itself: the owner may die, and Ref<> checks
// say so). Cancel() sets the state to Cancelled at once; the task stops at its next marker. What a
// worker reads while the main thread runs must be a copy or an atomic.
#include <coroutine>
#include <exception>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

// Numbers are shown by the debug tools.
enum class TaskState { Init = 0, Running = 1, Done = 2, Cancelled = 3, Error = 4 };

struct ToMainThread {};
struct ToWorker {};

namespace detail {
struct TaskControl;  // shared by the task's frame and its handles
}

class Task {
 public:
  struct promise_type {
    std::shared_ptr<detail::TaskControl> control;
    Task get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
    struct HopAwaiter {
      promise_type* promise;
      bool toMain;
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> self) noexcept;
      void await_resume();  // throws TaskCancelled when the task was cancelled meanwhile
    };
    HopAwaiter await_transform(ToMainThread) noexcept { return {this, true}; }
    HopAwaiter await_transform(ToWorker) noexcept { return {this, false}; }
  };

  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Task(const Task&) = delete;
  ~Task();
  std::coroutine_handle<promise_type> Release() {
    auto h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Thrown inside a task at a marker after Cancel(); ends the task as Cancelled, not Error.
struct TaskCancelled : std::exception {
  const char* what() const noexcept override { return "task cancelled"; }
};

class TaskHandle {
 public:
  TaskHandle() = default;
  TaskState State() const;
  bool IsRunning() const;  // Init or Running
  // The exception that ended the task, when State() is Error.
  std::exception_ptr Error() const;
  std::string ErrorMessage() const;
  const std::string& Name() const;
  void Cancel();
  // A main-thread routine that ends once the task is no longer running.
  Routine Wait() const;
  explicit operator bool() const { return static_cast<bool>(control_); }

 private:
  friend struct Tasks;
  std::shared_ptr<detail::TaskControl> control_;
};

struct Tasks {
  // Starts the task on a worker thread. `owner` (may be null) has its memory kept while it runs.
  static TaskHandle Start(Task task, const Ref<Object>& owner, std::string name);
  // Worker threads in the pool; fixed at start-up.
  static int WorkerCount();
};

}  // namespace engine
