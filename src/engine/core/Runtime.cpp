// The runtime: life cycle, the frame loop, destruction and scenes.
#include "engine/core/Runtime.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/CrashReports.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/RuntimeImpl.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
std::atomic<Runtime*> current{nullptr};

std::vector<Runtime::SystemFactory>& Factories() {
  // A function-local static is built on first use, so registration during static initialisation
  // works whatever order the source files are initialised in.
  static std::vector<Runtime::SystemFactory> factories;
  return factories;
}

constexpr double kFixedStep = 0.02;
constexpr int kMaxPhysicsSteps = 10;  // at most 0.2 s of physics a frame; the rest is dropped
constexpr float kMinSeconds = 1e-5f;

// Visits parent before children. The callback must not add or remove children, as the child lists
// are walked in place.
template <class F>
void WalkTree(SceneObject& o, F&& f) {
  f(o);
  for (Transform* child : o.transform().Children()) WalkTree(child->sceneObject(), f);
}
}  // namespace

Runtime::Impl* CurrentImpl() {
  Runtime* r = current.load(std::memory_order_acquire);
  return r ? &r->impl() : nullptr;
}

Runtime::Impl& RequireImpl() {
  Runtime::Impl* impl = CurrentImpl();
  if (!impl) {
    std::fprintf(stderr, "engine: no runtime exists\n");
    std::abort();
  }
  return *impl;
}

// ---- Runtime ------------------------------------------------------------------------------------

Runtime::Runtime(Platform& platform) : platform_(platform) {
  Runtime* expected = nullptr;
  // Claims the single slot atomically: of two runtimes constructed at once, one gets it and the
  // other aborts.
  if (!current.compare_exchange_strong(expected, this)) {
    std::fprintf(stderr, "engine: a second runtime was created while one exists\n");
    std::abort();
  }
  impl_ = std::make_unique<Impl>(*this);
  // Factories run after `impl_` exists, so a system's constructor can already reach it through
  // CurrentImpl.
  for (auto factory : Factories()) systems_.push_back(factory());
}

Runtime::~Runtime() {
  Shutdown();
  // Systems are destroyed while `impl_` is still there, and the global slot is given up last.
  systems_.clear();
  impl_.reset();
  current.store(nullptr, std::memory_order_release);
}

Runtime& Runtime::Current() {
  Runtime* r = current.load(std::memory_order_acquire);
  if (!r) {
    std::fprintf(stderr, "engine: no runtime exists\n");
    std::abort();
  }
  return *r;
}

bool Runtime::Exists() { return current.load(std::memory_order_acquire) != nullptr; }

bool Runtime::OnMainThread() {
  Runtime::Impl* impl = CurrentImpl();
  // Without a runtime there is no main thread to compare with, so any thread passes.
  return impl == nullptr || std::this_thread::get_id() == impl->mainThread;
}

void Runtime::RegisterSystem(SystemFactory factory) { Factories().push_back(factory); }

namespace {
std::vector<Runtime::StateReset>& StateResets() {
  static std::vector<Runtime::StateReset> resets;
  return resets;
}
}  // namespace

void Runtime::RegisterStateReset(StateReset reset) {
  if (reset) StateResets().push_back(reset);
}

void Runtime::ResetRegisteredState() {
  for (StateReset reset : StateResets()) reset();
}

// The thread that constructs the runtime becomes its main thread.
Runtime::Impl::Impl(Runtime& r) : runtime(r), platform(r.platform()), mainThread(std::this_thread::get_id()) {
  screenWidth = 540;
  screenHeight = 960;
  dpi = platform.device.dpi;
  keptScene = std::make_unique<Scene>();
  keptScene->name_ = "KeepAcrossScenes";
  // Ordinary scenes take their handles from nextSceneHandle; the kept scene stays out of that
  // sequence and out of `scenes`, which is why scene loads leave its objects alone.
  keptScene->handle_ = -1;
  keptScene->loaded_ = true;
  // An unnamed scene exists from the start, so activeScene is set before anything is loaded.
  NewScene("");
  int count = static_cast<int>(std::thread::hardware_concurrency());
  // Half the cores, between 2 and 4: 6 cores give 3 workers, 16 give 4. hardware_concurrency may
  // return 0 when unknown, which gives 2.
  count = std::clamp(count / 2, 2, 4);
  for (int i = 0; i < count; ++i) workers.emplace_back([this] { WorkerLoop(); });
  if (platform.clock) lastClock = platform.clock->MonotonicSeconds();
}

Runtime::Impl::~Impl() {
  {
    // The flag changes under the mutex so that a worker about to sleep on it cannot miss the
    // wake-up.
    std::lock_guard lock(taskMutex);
    stopWorkers = true;
  }
  workerWake.notify_all();
  // Once the workers are joined, no other worker touches the queues, so they are emptied below
  // without the lock.
  for (auto& w : workers) w.join();
  // Tasks that never ran or were waiting for the main thread end here, as cancelled.
  for (auto& c : workerQueue) {
    if (c->handle) c->handle.destroy();
    c->handle = {};
    // A queued task holds a pin on its owner; dropping the task must give the pin back.
    if (c->ownerLife) c->ownerLife->pins.fetch_sub(1);
  }
  for (auto& c : mainQueue) {
    if (c->handle) c->handle.destroy();
    c->handle = {};
    if (c->ownerLife) c->ownerLife->pins.fetch_sub(1);
  }
  routines.clear();
  routineWork.clear();
  calls.clear();
  scenes.clear();
  keptScene.reset();
  graveyard.clear();
  renderer.reset();
}

void Runtime::Start(std::string_view firstScene) {
  Impl& i = *impl_;
  i.started = true;
  if (platform_.clock) {
    i.lastClock = platform_.clock->MonotonicSeconds();
    i.nextDue = i.lastClock;
  }
  if (firstScene.empty()) return;
  // The first scene is applied here and not at the end of a frame, so its objects exist before the
  // first Update.
  if (SceneManager::Load(firstScene)) i.ApplySceneChanges();
}

bool Runtime::Update() {
  Impl& i = *impl_;
  if (!platform_.clock) return false;
  double now = platform_.clock->MonotonicSeconds();
  int fps = i.targetFrameRate > 0 ? i.targetFrameRate : 60;
  double interval = 1.0 / fps;
  // A negative lastClock means no time has been read yet; timing then begins at this call.
  if (i.lastClock < 0) {
    i.lastClock = now;
    i.nextDue = now;
  }
  if (now < i.nextDue) return false;
  // Run the frames that are due; when far behind, start afresh from now.
  if (now - i.nextDue > 0.25) i.nextDue = now;
  bool ran = false;
  // At 50 frames a second, a call arriving 0.05 s late runs the frames due at 0, 0.02 and 0.04 and
  // leaves the next due at 0.06. The limit of 20 bounds one call; the remainder waits for the
  // next.
  for (int n = 0; n < 20 && now >= i.nextDue; ++n) {
    double delta = std::max(0.0, i.nextDue - i.lastClock);
    // Right after Start both clocks are equal; a full interval is used so the first frame has a
    // nonzero delta.
    if (!ran && delta == 0) delta = interval;
    i.lastClock = i.nextDue;
    i.nextDue += interval;
    StepFrame(delta);
    ran = true;
    // Read again after each frame, because game code may have changed the target rate during it.
    fps = i.targetFrameRate > 0 ? i.targetFrameRate : 60;
    interval = 1.0 / fps;
  }
  return ran;
}

void Runtime::StepFrame(double deltaSeconds) { impl_->Frame(deltaSeconds); }

double Runtime::SecondsUntilNextFrame() const {
  if (!platform_.clock) return 0;
  // Zero means a frame is due now; the host can sleep for any larger value before calling Update.
  return std::max(0.0, impl_->nextDue - platform_.clock->MonotonicSeconds());
}

void Runtime::PushInput(const InputEvent& event) {
  // The lock lets a platform thread queue events while the main thread runs a frame; the events
  // take effect when Frame calls ApplyInput.
  std::lock_guard lock(impl_->inputMutex);
  impl_->inputQueue.push_back(event);
}

void Runtime::SetScreen(int width, int height, float dpi) {
  impl_->screenWidth = width;
  impl_->screenHeight = height;
  impl_->dpi = dpi;
}

namespace {
template <class F>
void ForEveryBehaviour(Runtime::Impl& impl, F&& f) {
  // Collected first and called afterwards, because the hooks may create, move or destroy objects
  // and so change the lists being walked. The Ref test below skips behaviours destroyed by an
  // earlier hook.
  std::vector<Ref<Behaviour>> all;
  auto collect = [&](Scene& s) {
    for (auto& root : s.RootObjects())
      WalkTree(*root, [&](SceneObject& o) {
        for (auto& c : o.Components())
          if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsActiveAndEnabled()) all.emplace_back(b);
      });
  };
  for (auto& s : impl.scenes) collect(*s);
  collect(*impl.keptScene);
  for (auto& b : all)
    if (b) f(b.get());
}
}  // namespace

void Runtime::SetPaused(bool paused) {
  // Stored before the hooks run, so code they call sees the new value.
  impl_->paused = paused;
  ForEveryBehaviour(
      *impl_, [&](Behaviour* b) { impl_->Guard(b, "OnApplicationPause", [&] { b->OnApplicationPause(paused); }); });
}

void Runtime::SetFocused(bool focused) {
  impl_->focused = focused;
  ForEveryBehaviour(
      *impl_, [&](Behaviour* b) { impl_->Guard(b, "OnApplicationFocus", [&] { b->OnApplicationFocus(focused); }); });
}

void Runtime::InitGraphics(void* (*getProcAddress)(const char*)) {
  impl_->renderer = std::make_unique<Renderer>(getProcAddress);
}

void Runtime::Draw(int width, int height) {
  Impl& i = *impl_;
  if (!i.renderer) return;
  i.drawOrder.clear();
  for (auto& s : systems_) i.drawOrder.push_back(s.get());
  // Insertion sort: stable, and the list is a handful of systems.
  for (std::size_t n = 1; n < i.drawOrder.size(); ++n)
    for (std::size_t k = n; k > 0 && i.drawOrder[k]->DrawOrder() < i.drawOrder[k - 1]->DrawOrder(); --k)
      std::swap(i.drawOrder[k], i.drawOrder[k - 1]);
  i.renderer->BeginFrame(width, height, Color::Black());
  for (EngineSystem* s : i.drawOrder) {
    try {
      s->Draw(*i.renderer);
    } catch (...) {
      // One system's failure is reported and the rest still draw, so EndFrame is reached for the
      // frame that was begun.
      i.ReportException("drawing", std::current_exception());
    }
  }
  i.renderer->EndFrame();
}

std::vector<std::uint8_t> Runtime::ReadPixels(int& width, int& height) {
  if (!impl_->renderer) {
    width = height = 0;
    return {};
  }
  return impl_->renderer->ReadPixels(width, height);
}

bool Runtime::QuitRequested() const { return impl_->quitting; }

void Runtime::Shutdown() {
  Impl& i = *impl_;
  if (i.shutDown) return;
  // Set first: the destructor calls Shutdown again, and Frame refuses to run from here on.
  i.shutDown = true;
  // Background work first: tasks may still hop to the main thread, so keep running their steps.
  auto drain = [&](double limitSeconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (true) {
      i.RunMainTasks();
      std::unique_lock lock(i.taskMutex);
      // Tested under the lock after running main-thread tasks, as each step may finish a task or
      // send it back to a worker.
      if (i.liveTasks == 0) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      // Waits only when nothing is queued for the main thread, and for 5 ms at most, so a task
      // that hops over without signalling taskDone is still picked up soon.
      if (i.mainQueue.empty()) i.taskDone.wait_for(lock, std::chrono::milliseconds(5));
    }
  };
  if (!drain(10.0)) {
    std::vector<std::shared_ptr<detail::TaskControl>> live;
    Log::Warning("shutting down with background tasks still running; cancelling them");
    {
      std::lock_guard lock(i.taskMutex);
      for (auto& c : i.workerQueue) c->cancelRequested = true;
      for (auto& c : i.mainQueue) c->cancelRequested = true;
    }
    // The cancelled tasks get up to five more seconds to unwind before teardown goes on
    // regardless.
    drain(5.0);
  }
  // Systems shut down while the scenes and their objects still exist.
  for (auto& s : systems_) {
    try {
      s->Shutdown();
    } catch (...) {
      i.ReportException("shutdown", std::current_exception());
    }
  }
  while (!i.scenes.empty()) {
    i.DestroyScene(*i.scenes.back());
    i.scenes.pop_back();
  }
  for (auto& root : i.keptScene->RootObjects()) i.Kill(root.get());
  i.activeScene = nullptr;
  i.inFrame = false;
  // All hooks have run by now, so the memory of the killed objects can go, except where a pin
  // holds it.
  i.FreeDead();
  Prefs::Save();  // buffered preference writes reach the disk before the process ends
  detail::FlushLog();
}

// ---- Active behaviours and the life cycle ------------------------------------------------------

void Runtime::Impl::AddActive(Behaviour* b) {
  // The behaviour remembers its slot, so RemoveActive needs no search.
  b->state_->activeIndex = static_cast<int>(active.size());
  active.push_back(b);
}

void Runtime::Impl::RemoveActive(Behaviour* b) {
  int index = b->state_->activeIndex;
  if (index >= 0 && index < static_cast<int>(active.size()) && active[static_cast<std::size_t>(index)] == b) {
    // Leaves a hole instead of erasing, so a pass running over `active` by index neither skips nor
    // repeats anyone.
    active[static_cast<std::size_t>(index)] = nullptr;
    ++activeHoles;
  }
  b->state_->activeIndex = -1;
}

void Runtime::Impl::CompactActive() {
  // Moving entries would upset a running pass, so this waits until none is. It also waits for a
  // quarter of the slots to be holes: 100 slots with 25 holes shrink to 75, in the same order.
  if (passesRunning == 0 && activeHoles > 0 && activeHoles * 4 >= static_cast<int>(active.size())) {
    std::size_t out = 0;
    for (Behaviour* b : active)
      if (b) {
        b->state_->activeIndex = static_cast<int>(out);
        active[out++] = b;
      }
    active.resize(out);
    activeHoles = 0;
  }
}

void Runtime::Impl::SyncCreate(Behaviour* b) {
  if (!b->IsAlive() || Dying(*b)) return;
  if (!b->state_) b->state_ = new Behaviour::State();
  // OnCreate is put off until the object is first active in the hierarchy; an object that stays
  // inactive does not get it.
  if (b->state_->created || !b->sceneObject().ActiveInHierarchy()) return;
  // Set before the hook, so a hook that toggles its own object does not bring on a second
  // OnCreate.
  b->state_->created = true;
  Guard(b, "OnCreate", [b] { b->OnCreate(); });
}

// Compares the wanted state with the recorded one and acts only on a difference, so it may be
// called freely after any change. Dying objects count as inactive, which is how destruction
// produces OnDeactivate.
void Runtime::Impl::SyncActive(Behaviour* b) {
  if (!b->IsAlive()) return;
  if (!b->state_) b->state_ = new Behaviour::State();
  Behaviour::State& s = *b->state_;
  bool objectActive = b->sceneObject().ActiveInHierarchy() && !Dying(*b) && !Dying(b->sceneObject());
  bool want = s.created && b->Enabled() && objectActive;
  if (want && !s.activated) {
    // Recorded before the hook, so a nested SyncActive from inside OnActivate sees the current
    // state and can undo it properly.
    s.activated = true;
    AddActive(b);
    Guard(b, "OnActivate", [b] { b->OnActivate(); });
    // OnActivate may have deactivated or killed the behaviour, hence the second look. The two
    // flags keep OnFirstFrame to once per life and one queue entry at a time.
    if (b->IsAlive() && b->state_->activated && !s.firstFrameDone && !s.firstFrameQueued) {
      s.firstFrameQueued = true;
      firstFrame.emplace_back(b);
    }
  } else if (!want && s.activated) {
    s.activated = false;
    RemoveActive(b);
    StopRoutines(b);
    // Disabling just the behaviour stops its routines but leaves its delayed calls pending; they
    // are cancelled when the object itself goes inactive or dies.
    if (!objectActive) CancelCalls(b, {});
    Guard(b, "OnDeactivate", [b] { b->OnDeactivate(); });
  }
}

void Runtime::Impl::RefreshHierarchy(SceneObject& root, bool parentActive) {
  std::vector<Behaviour*> changed;
  auto visit = [&](auto& self, SceneObject& o, bool up) -> void {
    bool now = up && o.ActiveSelf() && !Dying(o);
    // If a parent is already inactive, switching its child off and on again changes nothing here,
    // and the whole subtree is skipped.
    if (now == o.activeInHierarchy_) return;  // nothing below changes either
    o.activeInHierarchy_ = now;
    for (auto& c : o.components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) changed.push_back(b);
    for (Transform* child : o.transform().Children()) self(self, child->sceneObject(), now);
  };
  visit(visit, root, parentActive);
  if (changed.empty()) return;
  std::vector<Ref<Behaviour>> keep(changed.begin(), changed.end());
  // Every OnCreate runs before the first OnActivate, so an activation hook can rely on the other
  // behaviours of the subtree having been created.
  for (Behaviour* b : changed) SyncCreate(b);
  for (Behaviour* b : changed) SyncActive(b);
}

void Runtime::Impl::ReportException(const std::string& where, std::exception_ptr error) {
  Log::Exception(where, detail::DescribeException(error));
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // On an inactive object only the flag changes; RefreshHierarchy applies it when the object
  // becomes active.
  if (Runtime::Impl* impl = CurrentImpl(); impl && IsAlive() && sceneObject().ActiveInHierarchy()) {
    impl->SyncCreate(this);
    impl->SyncActive(this);
  }
}

bool Behaviour::IsActiveAndEnabled() const {
  return enabled_ && IsAlive() && !Runtime::Impl::Dying(*this) && sceneObject().ActiveInHierarchy();
}

Behaviour::~Behaviour() { delete state_; }

// ---- Delayed calls ------------------------------------------------------------------------------

void Behaviour::CallLater(std::string_view operation, float seconds, float repeatSeconds) {
  Runtime::Impl* impl = CurrentImpl();
  if (!impl) return;
  // Checked at once, so a misspelt name is logged at the call and not seconds later.
  if (!Type().FindOperation(operation)) {
    Log::Error("CallLater: " + std::string(Type().Name()) + " has no operation '" + std::string(operation) + "' (" +
               Path() + ")");
    return;
  }
  DelayedCall call{Ref<Behaviour>(this),          std::string(operation), std::max(0.0f, seconds),
                   std::max(0.0f, repeatSeconds), impl->frameCount,       false};
  (impl->runningCalls ? impl->newCalls : impl->calls).push_back(std::move(call));
}

void Behaviour::CancelCalls(std::string_view operation) {
  if (Runtime::Impl* impl = CurrentImpl()) impl->CancelCalls(this, operation);
}

bool Behaviour::IsCallPending(std::string_view operation) const {
  Runtime::Impl* impl = CurrentImpl();
  if (!impl) return false;
  auto matches = [&](const DelayedCall& c) {
    // Raw() compares identity, and the separate test of the target rejects one that has since been
    // destroyed.
    return !c.cancelled && c.target.Raw() == this && c.target && (operation.empty() || c.operation == operation);
  };
  return std::any_of(impl->calls.begin(), impl->calls.end(), matches) ||
         std::any_of(impl->newCalls.begin(), impl->newCalls.end(), matches);
}

void Runtime::Impl::CancelCalls(Behaviour* b, std::string_view operation) {
  // Entries are marked, not erased, since RunCalls may be in the middle of the list. An empty
  // operation matches every call of the behaviour.
  for (auto* list : {&calls, &newCalls})
    for (auto& c : *list)
      if (c.target.Raw() == b && (operation.empty() || c.operation == operation)) c.cancelled = true;
}

void Runtime::Impl::RunCalls() {
  if (calls.empty()) return;
  runningCalls = true;
  for (std::size_t n = 0; n < calls.size(); ++n) {
    DelayedCall& c = calls[n];
    if (c.cancelled || !c.target) {
      c.cancelled = true;
      continue;
    }
    // A call made in this frame starts its countdown in the next, whichever phase it was made
    // from.
    if (c.stampFrame >= frameCount) continue;
    c.remaining -= deltaTime;
    if (c.remaining > kMinSeconds) continue;
    Behaviour* target = c.target.get();
    if (c.repeat > 0)
      c.remaining = std::max<double>(c.remaining + c.repeat, 0.0);
    else
      c.cancelled = true;
    std::string operation = c.operation;  // `calls` is not resized while running, but keep the name safe
    Guard(target, operation.c_str(), [&] {
      if (!CallByName(*target, operation))
        Log::Error("CallLater: no operation '" + operation + "' on " + target->Path());
    });
  }
  runningCalls = false;
  std::erase_if(calls, [](const DelayedCall& c) { return c.cancelled; });
  for (auto& c : newCalls) calls.push_back(std::move(c));
  newCalls.clear();
}

// ---- Destruction --------------------------------------------------------------------------------

void Runtime::Impl::Kill(Object* object) {
  // An object already dying is ignored, so a hook that destroys its own object, or a duplicate
  // request, does no second round of hooks.
  if (IsMissing(object) || Dying(*object)) return;
  if (auto* o = dynamic_cast<SceneObject*>(object))
    KillObject(*o);
  else if (auto* c = dynamic_cast<Component*>(object))
    KillComponent(*c);
  else
    Log::Error("only scene objects and components can be destroyed");
}

void Runtime::Impl::KillObject(SceneObject& object) {
  std::vector<SceneObject*> tree;
  // Parts of the tree that are already dying are left out, as an outer Kill is handling their
  // hooks.
  WalkTree(object, [&](SceneObject& o) {
    if (!Dying(o)) tree.push_back(&o);
  });
  std::vector<Behaviour*> behaviours;
  for (SceneObject* o : tree) {
    // The whole tree is marked before any hook runs; SyncActive relies on the mark to see these
    // behaviours as inactive.
    SetDying(*o);
    for (auto& c : o->components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !Dying(*b)) behaviours.push_back(b);
  }
  for (Behaviour* b : behaviours) SyncActive(b);  // OnDeactivate for the active ones
  for (SceneObject* o : tree) o->activeInHierarchy_ = false;
  for (Behaviour* b : behaviours) {
    SetDying(*b);
    // OnDestroy pairs with OnCreate: a behaviour whose object was not once active gets neither.
    if (b->state_ && b->state_->created) Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
  }
  for (Behaviour* b : behaviours) {
    // Repeated after the hooks because CallLater does not check for a dying caller, so
    // OnDeactivate or OnDestroy may have queued new calls.
    StopRoutines(b);
    CancelCalls(b, {});
  }
  for (SceneObject* o : tree) {
    // Marked dead only after all hooks are done, so that hooks can still reach the other objects
    // of the tree.
    for (auto& c : o->components_) c->MarkDead();
    o->MarkDead();
  }
  // Ownership moves to the graveyard; FreeDead releases the memory later, so callers further up
  // the stack do not return into freed objects.
  if (std::unique_ptr<SceneObject> owned = Detach(object)) graveyard.push_back(std::move(owned));
}

void Runtime::Impl::KillComponent(Component& component) {
  SceneObject& owner = component.sceneObject();
  if (&component == &owner.transform()) {
    Log::Error("a transform cannot be destroyed on its own; destroy its object (" + owner.Path() + ")");
    return;
  }
  // Only the component is marked; its object and siblings live on.
  SetDying(component);
  if (auto* b = dynamic_cast<Behaviour*>(&component)) {
    SyncActive(b);
    if (b->state_ && b->state_->created) Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
    StopRoutines(b);
    CancelCalls(b, {});
  }
  component.MarkDead();
  if (Dying(owner)) return;  // the object's own destruction takes the memory with it
  auto& list = owner.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == &component; });
  if (it != list.end()) {
    // Moved out before the erase, which would otherwise destroy a component whose method may still
    // be on the call stack.
    graveyard.push_back(std::move(*it));
    list.erase(it);
  }
}

// Frame calls this twice; the second call passes false so that delayed destruction is not counted
// down twice in one frame.
void Runtime::Impl::RunDestruction(bool countDelays) {
  for (auto& d : delayedDestroy) {
    if (!countDelays) break;
    if (!d.target || d.stampFrame >= frameCount) continue;
    d.remaining -= deltaTime;
    if (d.remaining <= kMinSeconds) {
      pendingDestroy.push_back(d.target);
      d.target = nullptr;
    }
  }
  std::erase_if(delayedDestroy, [](const DelayedDestroy& d) { return !d.target; });
  // Hooks may destroy more; those go on the list and are taken in this same phase.
  while (!pendingDestroy.empty()) {
    // The swap gives hooks an empty pendingDestroy to add to while this batch is walked; the loop
    // goes on until a batch adds nothing.
    destroyWork.swap(pendingDestroy);
    for (auto& r : destroyWork)
      if (r) Kill(r.get());
    destroyWork.clear();
  }
}

// Freeing a root frees its components and children with it, so one pin anywhere in the tree must
// hold back the whole tree. A background task pins the object that owns it.
bool Runtime::Impl::Pinned(const Object& object) {
  if (object.Life()->pins.load(std::memory_order_acquire) > 0) return true;
  if (auto* o = dynamic_cast<const SceneObject*>(&object)) {
    for (auto& c : o->Components())
      if (c->Life()->pins.load(std::memory_order_acquire) > 0) return true;
    for (Transform* child : o->transform().Children())
      if (Pinned(child->sceneObject())) return true;
  }
  return false;
}

void Runtime::Impl::FreeDead() {
  if (graveyard.empty()) return;
  // Take the unpinned ones out first: their destructors must not see the list change under them.
  std::vector<std::unique_ptr<Object>> freeing;
  for (auto& o : graveyard)
    if (!Pinned(*o)) freeing.push_back(std::move(o));
  std::erase_if(graveyard, [](const std::unique_ptr<Object>& o) { return !o; });
  freeing.clear();
}

// ---- The frame ----------------------------------------------------------------------------------

void Runtime::Impl::SystemsFrame(FramePhase phase) {
  for (auto& s : runtime.systems_) {
    try {
      s->Frame(phase);
    } catch (...) {
      ReportException("engine system", std::current_exception());
    }
  }
}

void Runtime::Impl::Frame(double deltaSeconds) {
  if (shutDown) return;
  inFrame = true;
  // Raised before any phase runs, so stamps taken in earlier frames or between frames compare as
  // older.
  ++frameCount;
  // A long stall counts as at most 1 s. The time scale is applied after the cap, so scaled time
  // can still exceed it.
  unscaledDeltaTime = static_cast<float>(std::clamp(deltaSeconds, 0.0, 1.0));
  deltaTime = unscaledDeltaTime * timeScale;
  realtime += unscaledDeltaTime;
  time += deltaTime;
  detail::FlushLog();

  // Input.
  ApplyInput();
  SystemsFrame(FramePhase::Input);

  // First frames of behaviours that became active since the last frame.
  if (!firstFrame.empty()) {
    // Swapped out, so a behaviour activated by one of these hooks joins the next frame's queue and
    // not the list being walked.
    firstFrameWork.swap(firstFrame);
    for (const Ref<Behaviour>& handle : firstFrameWork) {
      Behaviour* b = handle.get();
      if (!b || !b->IsAlive() || !b->state_) continue;
      // Cleared even if the hook is skipped below; a behaviour deactivated before its first frame
      // can then be queued again on its next activation.
      b->state_->firstFrameQueued = false;
      if (!b->state_->activated || b->state_->firstFrameDone) continue;
      b->state_->firstFrameDone = true;
      Guard(b, "OnFirstFrame", [b] { b->OnFirstFrame(); });
    }
    firstFrameWork.clear();
  }

  // Physics steps.
  physicsAccumulator += deltaTime;
  int steps = 0;
  // The tiny allowance keeps rounding from pushing a step that is exactly due into the next frame.
  while (physicsAccumulator >= kFixedStep - 1e-9) {
    physicsAccumulator -= kFixedStep;
    // Steps past the limit still drain the accumulator but simulate nothing, so a slow frame does
    // not load the following ones with catch-up work.
    if (++steps > kMaxPhysicsSteps) continue;
    ++physicsSteps;
    ForActive([this](Behaviour* b) { Guard(b, "OnPhysicsStep", [b] { b->OnPhysicsStep(); }); });
    for (auto& system : runtime.systems_) {
      try {
        system->PhysicsStep();
      } catch (...) {
        ReportException("engine system", std::current_exception());
      }
    }
    // Routines waiting for physics resume after both the behaviours and the systems have finished
    // the step.
    RunRoutines(true);
  }

  ForActive([this](Behaviour* b) { Guard(b, "OnFrame", [b] { b->OnFrame(); }); });

  // Runs after OnFrame, so a routine resumed here sees what the behaviours did in this frame.
  RunRoutines(false);
  RunCalls();
  if (workersPaceSeconds > 0) runtime.WaitForBackgroundWork(workersPaceSeconds);
  RunMainTasks();

  SystemsFrame(FramePhase::AfterFrame);
  ForActive([this](Behaviour* b) { Guard(b, "OnLateFrame", [b] { b->OnLateFrame(); }); });
  SystemsFrame(FramePhase::Layout);
  ForActive([this](Behaviour* b) { Guard(b, "OnBeforeRender", [b] { b->OnBeforeRender(); }); });
  SystemsFrame(FramePhase::BeforeDraw);

  // Objects destroyed during the frame stay until here, after layout and the last hooks before
  // drawing, but are gone before the scenes change.
  RunDestruction(true);
  SystemsFrame(FramePhase::EndOfFrame);
  ApplySceneChanges();
  RunDestruction(false);  // what the scene change's hooks destroyed
  inFrame = false;
  // Nothing in the frame walks the objects any more, so the graveyard can be emptied of whatever
  // is not pinned.
  FreeDead();
  detail::FlushLog();
}

// ---- Scenes -------------------------------------------------------------------------------------

Scene& Runtime::Impl::NewScene(std::string name) {
  auto scene = std::make_unique<Scene>();
  scene->name_ = std::move(name);
  scene->handle_ = nextSceneHandle++;
  scene->loaded_ = true;
  Scene& s = *scene;
  scenes.push_back(std::move(scene));
  // A new scene becomes active only if there is none; ApplyLoad sets it explicitly where that
  // matters.
  if (!activeScene) activeScene = &s;
  return s;
}

void Runtime::Impl::DestroyScene(Scene& scene) {
  scene.loaded_ = false;
  for (auto& root : scene.RootObjects()) Kill(root.get());
  if (activeScene == &scene) activeScene = nullptr;
}

void Runtime::Impl::ApplyLoad(PendingLoad& load) {
  std::vector<std::unique_ptr<SceneObject>> roots;
  try {
    if (load.built) {
      roots = std::move(load.builtRoots);
    } else {
      if (!load.data) load.data = internal::ReadScene(load.name);
      // Built before any old scene is touched, so a load that fails here leaves the running scenes
      // as they were.
      roots = internal::BuildScene(*load.data);
    }
  } catch (const std::exception& e) {
    Log::Error("scene '" + load.name + "' cannot be loaded: " + e.what());
    return;
  }
  if (load.mode == LoadSceneMode::Single) {
    // Every scene goes; objects kept across scenes stay in theirs. Hooks that run meanwhile may
    // create objects in the going scenes: those go too.
    for (auto& s : scenes) s->loaded_ = false;
    // Each round kills what the previous round's hooks created. Eight rounds bound the loop if
    // hooks keep creating objects.
    for (int round = 0; round < 8; ++round) {
      bool any = false;
      for (auto& s : scenes)
        for (auto& root : s->RootObjects()) {
          Kill(root.get());
          any = true;
        }
      if (!any) break;
    }
    scenes.clear();
    activeScene = nullptr;
    Scene& scene = NewScene(load.name);
    // Set before Adopt takes the roots in, so code that runs then already finds the new scene
    // active.
    activeScene = &scene;
    sceneLoadTime = time;
    Adopt(scene, std::move(roots), nullptr, true);
  } else {
    Scene* previous = activeScene;
    Scene& scene = NewScene(load.name);
    // An added scene does not take over: the previous active scene stays active if there was one.
    // sceneLoadTime is left alone too.
    activeScene = previous ? previous : &scene;
    Adopt(scene, std::move(roots), nullptr, true);
  }
}

void Runtime::Impl::ApplySceneChanges() {
  StepBackgroundLoad();
  // Hooks run by a load or unload may request further changes; the loop applies those in the same
  // frame, loads before unloads.
  while (!pendingLoads.empty() || !pendingUnloads.empty()) {
    std::vector<PendingLoad> loads;
    loads.swap(pendingLoads);
    for (auto& load : loads) ApplyLoad(load);
    std::vector<std::string> unloads;
    unloads.swap(pendingUnloads);
    for (auto& name : unloads) {
      auto it = std::find_if(scenes.begin(), scenes.end(), [&](auto& s) { return s->Name() == name; });
      if (it == scenes.end()) continue;
      // At least one scene must remain, which also keeps the call to front() below valid.
      if (scenes.size() == 1) {
        Log::Error("cannot unload '" + name + "': it is the only loaded scene");
        continue;
      }
      // Taken off the list before its hooks run, so FindScene and SceneCount no longer report it.
      std::unique_ptr<Scene> scene = std::move(*it);
      scenes.erase(it);
      DestroyScene(*scene);
      if (activeScene == scene.get() || !activeScene) activeScene = scenes.front().get();
    }
  }
}

void Runtime::Impl::StepBackgroundLoad() {
  if (backgroundLoads.empty()) return;
  // Only the front entry advances, so loads complete in the order requested, and one held by
  // allowActivation holds those behind it.
  BackgroundLoad& load = backgroundLoads.front();
  SceneLoad& progress = *load.progress;
  try {
    if (load.step == 0) {
      load.data = internal::ReadScene(load.name);
      load.step = 1;
      progress.progress_ = 0.3f;
      // Reading and building fall in separate frames to spread the cost. After building, control
      // falls through, so an allowed scene can activate in that same frame.
      return;
    }
    if (load.step == 1) {
      load.roots = internal::BuildScene(*load.data);
      load.step = 2;
      progress.progress_ = 0.9f;
    }
  } catch (const std::exception& e) {
    Log::Error("scene '" + load.name + "' cannot be loaded: " + e.what());
    FailLoad(progress);
    backgroundLoads.pop_front();
    return;
  }
  if (!progress.allowActivation) return;  // held at 0.9
  PendingLoad pending{load.name, load.mode, load.data, std::move(load.roots), true};
  // The entry is popped before ApplyLoad, and `progress` refers to an object the entry owns a
  // share of; this copy keeps it alive for the final updates.
  auto keep = load.progress;
  backgroundLoads.pop_front();
  ApplyLoad(pending);
  keep->progress_ = 1;
  // Set after ApplyLoad, so whoever polls the handle finds the scene in place once it reports
  // done.
  keep->done_ = true;
}

// ---- SceneManager -------------------------------------------------------------------------------

bool SceneManager::Load(std::string_view name, LoadSceneMode mode) {
  Runtime::Impl& impl = RequireImpl();
  // Only existence is checked here. True means the load was queued; ApplySceneChanges carries it
  // out at the end of the frame, and broken scene data is logged then.
  if (!internal::SceneExists(name)) {
    Log::Error("no scene named '" + std::string(name) + "'");
    return false;
  }
  impl.pendingLoads.push_back({std::string(name), mode, nullptr, {}, false});
  return true;
}

std::shared_ptr<SceneLoad> SceneManager::LoadInBackground(std::string_view name, LoadSceneMode mode) {
  Runtime::Impl& impl = RequireImpl();
  auto progress = std::make_shared<SceneLoad>();
  if (!internal::SceneExists(name)) {
    Log::Error("no scene named '" + std::string(name) + "'");
    // The caller gets a handle even for an unknown scene, already marked as failed, so there is no
    // null to check for.
    Runtime::Impl::FailLoad(*progress);
    return progress;
  }
  BackgroundLoad load;
  load.name = std::string(name);
  load.mode = mode;
  load.progress = progress;
  impl.backgroundLoads.push_back(std::move(load));
  return progress;
}

void SceneManager::Unload(std::string_view name) {
  Runtime::Impl& impl = RequireImpl();
  if (!FindScene(name)) {
    Log::Error("Unload: no loaded scene named '" + std::string(name) + "'");
    return;
  }
  impl.pendingUnloads.emplace_back(name);
}

Scene* SceneManager::ActiveScene() {
  Runtime::Impl* impl = CurrentImpl();
  return impl ? impl->activeScene : nullptr;
}

Scene* SceneManager::FindScene(std::string_view name) {
  Runtime::Impl* impl = CurrentImpl();
  if (!impl) return nullptr;
  // The first match wins when a scene is loaded twice under one name. The kept scene is not
  // searched.
  for (auto& s : impl->scenes)
    if (s->Name() == name) return s.get();
  return nullptr;
}

int SceneManager::SceneCount() {
  Runtime::Impl* impl = CurrentImpl();
  return impl ? static_cast<int>(impl->scenes.size()) : 0;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> out;
  Runtime::Impl* impl = CurrentImpl();
  if (!impl) return out;
  for (auto& s : impl->scenes) out.push_back(s.get());
  // The kept scene is included here but not in SceneCount, so this list can be one longer than
  // that count.
  if (impl->keptScene) out.push_back(impl->keptScene.get());
  return out;
}

bool SceneManager::Exists(std::string_view name) { return internal::SceneExists(name); }

// ---- Time ---------------------------------------------------------------------------------------

namespace {
template <class T, class F>
T Read(F&& f, T fallback) {
  Runtime::Impl* impl = CurrentImpl();
  // Time queries work without a runtime too: each caller supplies the value to report then.
  return impl ? f(*impl) : fallback;
}
}  // namespace

float Time::DeltaTime() {
  return Read([](auto& i) { return i.deltaTime; }, 0.0f);
}
float Time::UnscaledDeltaTime() {
  return Read([](auto& i) { return i.unscaledDeltaTime; }, 0.0f);
}
// The step length is constant; the time scale alters how often steps run, not how long they are.
float Time::FixedDeltaTime() { return static_cast<float>(kFixedStep); }
double Time::TimeSinceStart() {
  return Read([](auto& i) { return i.time; }, 0.0);
}
double Time::RealtimeSinceStart() {
  return Read([](auto& i) { return i.realtime; }, 0.0);
}
double Time::TimeSinceSceneLoad() {
  // Counts scaled time since the last Single load; additive loads do not restart it.
  return Read([](auto& i) { return i.time - i.sceneLoadTime; }, 0.0);
}
long long Time::FrameCount() {
  return Read([](auto& i) { return i.frameCount; }, 0LL);
}
float Time::TimeScale() {
  return Read([](auto& i) { return i.timeScale; }, 1.0f);
}
void Time::SetTimeScale(float scale) {
  // Negative scales become 0, which freezes scaled time; NaN and infinities become 1. Frame picks
  // the value up at its next start, so the current deltaTime stays as it is.
  if (auto* i = CurrentImpl()) i->timeScale = std::max(0.0f, std::isfinite(scale) ? scale : 1.0f);
}
int Time::TargetFrameRate() {
  return Read([](auto& i) { return i.targetFrameRate; }, 30);
}
void Time::SetTargetFrameRate(int fps) {
  // Zero and negative rates are stored as -1, for which Update falls back to 60 frames a second.
  if (auto* i = CurrentImpl()) i->targetFrameRate = fps <= 0 ? -1 : fps;
}
int Time::VSyncCount() {
  return Read([](auto& i) { return i.vSyncCount; }, 1);
}
void Time::SetVSyncCount(int count) {
  if (auto* i = CurrentImpl()) i->vSyncCount = std::max(0, count);
}

void Runtime::Impl::RunOverlayHooks(OverlayPainter& painter) {
  ForActive([&](Behaviour* b) { Guard(b, "OnOverlay", [&] { b->OnOverlay(painter); }); });
}

namespace internal {
void RunOverlayHooks(OverlayPainter& painter) {
  if (Runtime::Exists()) Runtime::Current().impl().RunOverlayHooks(painter);
}
}  // namespace internal

}  // namespace engine
