#pragma once
// Routines: coroutines that run on the main thread as part of the frame, owned by a behaviour.
//
//   Routine cFade::FadeOut(float seconds) {
//     for (float t = 0; t < seconds; t += Time::DeltaTime()) { SetAlpha(t / seconds); co_await NextFrame{}; }
//     co_await Seconds{0.5f};
//     co_await OtherRoutine();   // runs inside this one, returns when it ends
//   }
//   StartRoutine(FadeOut(1));    // the first step runs inside StartRoutine
//
// A routine stops (its frame is destroyed at its current suspension point) when its behaviour is
// disabled, its object deactivated or either destroyed, or when StopRoutine names it. An exception
// that leaves a routine is caught at the routine, logged with the object's path and kept in the
// crash-report store.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

class Behaviour;

// Resumes at the next frame's routine phase.
struct NextFrame {};
// Resumes once `value` seconds of scaled game time have passed (unscaled when realtime).
struct Seconds {
  float value = 0;
  bool realtime = false;
};
// Resumes after the next physics step (0.02 s of scaled time).
struct PhysicsStep {};
// Resumes at the first frame's routine phase where the condition holds (tested once a frame).
struct Until {
  std::function<bool()> condition;
};

namespace detail {
struct RoutineFrame;  // scheduler bookkeeping of one running routine
}

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    // What the scheduler waits for before resuming this routine.
    enum class Wait { None, Frame, Seconds, Physics, Until, Child } wait = Wait::None;
    float seconds = 0;  // remaining, for Wait::Seconds
    bool realtime = false;
    std::function<bool()> until;
    Handle child;   // for Wait::Child: the routine being awaited
    Handle parent;  // resumed when this one ends
    std::exception_ptr error;
    bool done = false;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame) noexcept;
    std::suspend_always await_transform(Seconds s) noexcept;
    std::suspend_always await_transform(PhysicsStep) noexcept;
    std::suspend_always await_transform(Until u) noexcept;
    // Awaiting another routine runs its first step at once.
    struct ChildAwaiter;
    ChildAwaiter await_transform(Routine child) noexcept;
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  bool Valid() const { return static_cast<bool>(handle_); }
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

struct Routine::promise_type::ChildAwaiter {
  Routine child;
  bool await_ready() noexcept;
  bool await_suspend(Handle self) noexcept;
  void await_resume();  // rethrows the child's exception
};

// Names one started routine; empty when the routine ended during StartRoutine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool Running() const;
  explicit operator bool() const { return Running(); }

 private:
  friend class Behaviour;
  friend class Runtime;
  std::weak_ptr<detail::RoutineFrame> frame_;
};

}  // namespace engine
