// Routines: the coroutine plumbing and the main-thread scheduler.
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/RuntimeImpl.h"

namespace engine {

// ---- Coroutine plumbing -------------------------------------------------------------------------

std::suspend_always Routine::promise_type::await_transform(NextFrame) noexcept {
  // Suspending only records the reason; Ready reads `wait` on later passes and Step clears it
  // before resuming.
  wait = Wait::Frame;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(Seconds s) noexcept {
  wait = Wait::Seconds;
  seconds = s.value;
  realtime = s.realtime;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(PhysicsStep) noexcept {
  wait = Wait::Physics;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(Until u) noexcept {
  wait = Wait::Until;
  until = std::move(u.condition);
  return {};
}
Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine child) noexcept {
  return ChildAwaiter{std::move(child)};
}

// An empty Routine has no frame to run, so awaiting one carries straight on without suspending.
bool Routine::promise_type::ChildAwaiter::await_ready() noexcept { return !child.Valid(); }

bool Routine::promise_type::ChildAwaiter::await_suspend(Handle self) noexcept {
  Handle c = child.handle_;
  // The links run both ways: Innermost follows `child` down to the frame to resume, and Step
  // follows `parent` up when that frame ends.
  c.promise().parent = self;
  self.promise().wait = Wait::Child;
  self.promise().child = c;
  c.resume();  // the child's first step, at once
  if (c.done()) {
    // The child ended within its first step, so the wait is undone; otherwise Innermost would keep
    // choosing the finished child over the running parent.
    self.promise().wait = Wait::None;
    self.promise().child = {};
    return false;  // carry on in the parent without a frame's delay
  }
  return true;
}

void Routine::promise_type::ChildAwaiter::await_resume() {
  // Runs inside the parent, so a child's failure surfaces at the parent's co_await and can be
  // caught there. Uncaught, it passes up the same way to the outermost routine.
  if (child.Valid() && child.handle_.promise().error) std::rethrow_exception(child.handle_.promise().error);
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool RoutineHandle::Running() const {
  auto f = frame_.lock();
  return f && !f->stopped && f->top && !f->top.done();
}

detail::RoutineFrame::~RoutineFrame() {
  if (top) top.destroy();
}

// ---- Behaviour's side ---------------------------------------------------------------------------

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!routine.Valid()) return {};
  // Release takes the frame out of the Routine, so from here each path must either destroy it or
  // hand it to a RoutineFrame.
  Routine::Handle h = routine.Release();
  Runtime::Impl* impl = CurrentImpl();
  if (!impl || !IsActiveAndEnabled()) {
    Log::Error("cannot start a routine on " + Path() + ": its behaviour is not active");
    h.destroy();
    return {};
  }
  if (!state_) state_ = new State();
  auto f = std::make_shared<detail::RoutineFrame>();
  f->top = h;
  f->owner = this;
  // Listed with both owner and scheduler before the first step, so that a stop issued from inside
  // that step finds the routine.
  state_->routines.push_back(f);
  impl->routines.push_back(f);
  impl->Step(f);
  RoutineHandle handle;
  if (!f->stopped && f->top && !f->top.done()) handle.frame_ = f;
  return handle;
}

void Behaviour::StopRoutine(const RoutineHandle& handle) {
  auto f = handle.frame_.lock();
  if (!f || f->owner != this) return;
  if (Runtime::Impl* impl = CurrentImpl()) impl->StopRoutine(*f);
}

void Behaviour::StopAllRoutines() {
  if (Runtime::Impl* impl = CurrentImpl()) impl->StopRoutines(this);
}

// ---- Scheduler ----------------------------------------------------------------------------------

namespace {
// With A awaiting B and B awaiting C, A's handle leads to C: the one frame that may be resumed.
Routine::Handle Innermost(Routine::Handle h) {
  while (h.promise().wait == Routine::promise_type::Wait::Child && h.promise().child) h = h.promise().child;
  return h;
}
}  // namespace

bool Runtime::Impl::Ready(detail::RoutineFrame& f, bool physicsPhase) {
  using Wait = Routine::promise_type::Wait;
  auto& p = Innermost(f.top).promise();
  // A routine that began waiting during physics step 7 has stamp 7, so it is ready at step 8 at
  // the earliest.
  if (physicsPhase) return p.wait == Wait::Physics && physicsSteps > f.stampPhysics;
  if (frameCount <= f.stampFrame) return false;
  switch (p.wait) {
    case Wait::None:
    case Wait::Frame:
      return true;
    case Wait::Seconds:
      // The countdown starts the frame after the wait began. Seconds{0.05} with 0.02 s frames
      // leaves 0.03, 0.01, then -0.01, and resumes on the third frame. The small tolerance absorbs
      // float rounding.
      p.seconds -= p.realtime ? unscaledDeltaTime : deltaTime;
      return p.seconds <= 1e-5f;
    case Wait::Until:
      return !p.until || p.until();
    case Wait::Physics:
    case Wait::Child:
      return false;
  }
  return false;
}

void Runtime::Impl::Step(const std::shared_ptr<detail::RoutineFrame>& keep) {
  detail::RoutineFrame& f = *keep;
  Routine::Handle h = Innermost(f.top);
  f.running = true;
  // Stamped before resuming, so whatever the routine awaits next cannot be satisfied in this same
  // frame or physics step.
  f.stampFrame = frameCount;
  f.stampPhysics = physicsSteps;
  h.promise().wait = Routine::promise_type::Wait::None;
  h.resume();
  // A finished child hands control back to the routine that awaited it, and so on up.
  while (!f.stopped && h.done() && h.promise().parent) {
    // Read before the resume: resuming the parent ends its await expression, which destroys the
    // child's frame and the promise holding this link.
    Routine::Handle parent = h.promise().parent;
    parent.promise().wait = Routine::promise_type::Wait::None;
    parent.resume();
    h = parent;
  }
  f.running = false;
  // The routine was stopped while it ran. StopRoutine leaves a running frame alone, as a coroutine
  // must be suspended to be destroyed, so the frame goes here.
  if (f.stopped) {
    if (f.top) {
      f.top.destroy();
      f.top = {};
    }
    return;
  }
  if (f.top.done()) {
    // Copied out first, because StopRoutine destroys the promise that holds the error.
    std::exception_ptr error = f.top.promise().error;
    Behaviour* owner = f.owner;
    StopRoutine(f);
    if (error) ReportException(owner->Path() + " (" + std::string(owner->Type().Name()) + " routine)", error);
  }
}

void Runtime::Impl::RunRoutines(bool physicsPhase) {
  if (routines.empty()) return;
  // Iterates over a copy, since a step may start routines and grow `routines`. The copied pointers
  // also keep each record alive through the pass.
  routineWork.assign(routines.begin(), routines.end());
  for (auto& f : routineWork) {
    if (f->stopped || !f->top || f->running) continue;
    bool ready = false;
    try {
      // An Until condition is user code and may throw; that ends its own routine and lets the
      // others go on.
      ready = Ready(*f, physicsPhase);
    } catch (...) {
      Behaviour* owner = f->owner;
      StopRoutine(*f);
      ReportException(owner->Path() + " (" + std::string(owner->Type().Name()) + " routine condition)",
                      std::current_exception());
      continue;
    }
    if (ready) Step(f);
  }
  routineWork.clear();
  std::erase_if(routines, [](const std::shared_ptr<detail::RoutineFrame>& f) { return f->stopped; });
}

void Runtime::Impl::StopRoutine(detail::RoutineFrame& f) {
  if (f.stopped) return;
  // Set before anything is destroyed, so that destructors of the routine's locals which stop it
  // again return at once.
  f.stopped = true;
  if (Behaviour* owner = f.owner; owner && owner->state_) {
    auto& list = owner->state_->routines;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &f; });
    std::shared_ptr<detail::RoutineFrame> keep;
    if (it != list.end()) {
      // Holds the record while its list entry goes, since `f` is only a reference to it.
      keep = std::move(*it);
      list.erase(it);
    }
    if (!f.running && f.top) {
      Routine::Handle top = f.top;
      f.top = {};
      top.destroy();  // may run destructors of the routine's locals
    }
    return;
  }
  if (!f.running && f.top) {
    Routine::Handle top = f.top;
    f.top = {};
    top.destroy();
  }
}

void Runtime::Impl::StopRoutines(Behaviour* b) {
  if (!b->state_ || b->state_->routines.empty()) return;
  std::vector<std::shared_ptr<detail::RoutineFrame>> list;
  // Taken out in one swap, so StopRoutine does not erase from the vector being walked.
  list.swap(b->state_->routines);
  for (auto& f : list) StopRoutine(*f);
}

}  // namespace engine
