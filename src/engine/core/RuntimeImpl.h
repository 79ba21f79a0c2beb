#pragma once
// The runtime's private state, shared by the core's source files. Not for use outside core/.
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"

namespace engine {

namespace detail {

// One routine started on a behaviour: the outermost coroutine (which owns any awaited child).
struct RoutineFrame {
  Routine::Handle top;
  Behaviour* owner = nullptr;
  long long stampFrame = 0;    // the frame it last stepped in; waits count from the next one
  long long stampPhysics = 0;  // physics steps done when it last stepped
  bool running = false;        // inside resume(): destruction is deferred until it suspends
  bool stopped = false;
  ~RoutineFrame();
};

struct TaskControl {
  std::atomic<TaskState> state{TaskState::Init};
  std::atomic<bool> cancelRequested{false};
  std::exception_ptr error;  // written before state becomes Error
  std::string errorMessage;
  std::string name;
  std::string ownerPath;  // for the log, taken on the main thread at start
  std::coroutine_handle<Task::promise_type> handle;
  std::shared_ptr<ObjectLife> ownerLife;
  bool everRan = false;                                   // touched only by whoever resumes it
  enum class Hop { None, Main, Worker } hop = Hop::None;  // set by a marker, read by whoever resumed
};

}  // namespace detail

struct Behaviour::State {
  bool created = false;    // OnCreate ran (or was attempted)
  bool activated = false;  // OnActivate ran and OnDeactivate has not since
  bool firstFrameDone = false;
  bool firstFrameQueued = false;
  int activeIndex = -1;  // in Runtime::Impl::active
  std::vector<std::shared_ptr<detail::RoutineFrame>> routines;
};

struct DelayedCall {
  Ref<Behaviour> target;
  std::string operation;
  double remaining = 0;
  float repeat = 0;
  long long stampFrame = 0;
  bool cancelled = false;
};

struct DelayedDestroy {
  Ref<Object> target;
  double remaining = 0;
  long long stampFrame = 0;
};

struct BackgroundLoad {
  std::string name;
  LoadSceneMode mode = LoadSceneMode::Single;
  std::shared_ptr<SceneLoad> progress;
  std::shared_ptr<const DataNode> data;
  std::vector<std::unique_ptr<SceneObject>> roots;
  int step = 0;  // 0 read, 1 build, 2 waiting for activation
};

struct Runtime::Impl {
  explicit Impl(Runtime& runtime);
  ~Impl();

  Runtime& runtime;
  Platform& platform;
  std::thread::id mainThread;

  // ---- Scenes -----------------------------------------------------------------------------------
  std::vector<std::unique_ptr<Scene>> scenes;  // loaded scenes in load order
  Scene* activeScene = nullptr;
  std::unique_ptr<Scene> keptScene;  // objects kept across scenes
  int nextSceneHandle = 1;
  struct PendingLoad {
    std::string name;
    LoadSceneMode mode;
    std::shared_ptr<const DataNode> data;                  // read at once for a load at once
    std::vector<std::unique_ptr<SceneObject>> builtRoots;  // or built by a background load
    bool built = false;
  };
  std::vector<PendingLoad> pendingLoads;
  std::vector<std::string> pendingUnloads;
  std::deque<BackgroundLoad> backgroundLoads;

  Scene& NewScene(std::string name);
  void ApplySceneChanges();
  void ApplyLoad(PendingLoad& load);
  void StepBackgroundLoad();
  static void FailLoad(SceneLoad& load) {
    load.failed = true;
    load.done_ = true;
    load.progress_ = 1;
  }
  void DestroyScene(Scene& scene);

  // ---- Behaviours in the frame ------------------------------------------------------------------
  std::vector<Behaviour*> active;  // active and enabled, in activation order; null holes
  int activeHoles = 0;
  int passesRunning = 0;  // ForActive passes under way; `active` keeps its indices meanwhile
  // Waiting for OnFirstFrame. Checked handles: a behaviour that is destroyed and freed before its
  // first frame comes (its scene replaced in the same frame, say) stays in the list until then.
  std::vector<Ref<Behaviour>> firstFrame;
  std::vector<Ref<Behaviour>> firstFrameWork;

  void AddActive(Behaviour* b);
  void RemoveActive(Behaviour* b);
  // Closes the holes in `active` once they are a quarter of it, between passes.
  void CompactActive();
  template <class F>
  void ForActive(F&& call);

  // Brings a behaviour's hooks in line with its state: OnCreate when its object is active,
  // OnActivate / OnDeactivate as it becomes (in)active and enabled.
  void SyncCreate(Behaviour* b);
  void SyncActive(Behaviour* b);
  // Recomputes activeInHierarchy below `root` and runs the hooks: every OnCreate first, then OnActivate.
  void RefreshHierarchy(SceneObject& root, bool parentActive);

  // Tree building without hooks (see Internal.h).
  static std::unique_ptr<SceneObject> NewDetached(std::string name);
  static Component* AddDetached(SceneObject& object, const TypeInfo& type);
  static void AttachChild(SceneObject& parent, std::unique_ptr<SceneObject> child);
  static void SetDetachedActive(SceneObject& object, bool active);
  std::vector<Ref<SceneObject>> Adopt(Scene& scene, std::vector<std::unique_ptr<SceneObject>> roots, Transform* parent,
                                      bool sceneLoad);
  static bool Dying(const Object& o) { return o.dying_; }
  static void SetDying(Object& o) { o.dying_ = true; }
  // Takes an object out of its parent or scene; the caller owns it.
  static std::unique_ptr<SceneObject> Detach(SceneObject& object);

  // OnOverlay on every active behaviour, for the overlay system (Internal.h).
  void RunOverlayHooks(OverlayPainter& painter);

  // Calls a hook and catches what leaves it.
  template <class F>
  void Guard(Component* c, const char* hook, F&& call);
  void ReportException(const std::string& where, std::exception_ptr error);

  // ---- Routines ---------------------------------------------------------------------------------
  std::vector<std::shared_ptr<detail::RoutineFrame>> routines;
  std::vector<std::shared_ptr<detail::RoutineFrame>> routineWork;
  long long physicsSteps = 0;
  bool Ready(detail::RoutineFrame& f, bool physicsPhase);
  void Step(const std::shared_ptr<detail::RoutineFrame>& f);
  void RunRoutines(bool physicsPhase);
  void StopRoutine(detail::RoutineFrame& f);
  void StopRoutines(Behaviour* b);

  // ---- Delayed calls and destruction ------------------------------------------------------------
  std::vector<DelayedCall> calls;
  std::vector<DelayedCall> newCalls;  // added while calls run
  bool runningCalls = false;
  void RunCalls();
  void CancelCalls(Behaviour* b, std::string_view operation);

  std::vector<Ref<Object>> pendingDestroy;
  std::vector<Ref<Object>> destroyWork;
  std::vector<DelayedDestroy> delayedDestroy;
  std::vector<std::unique_ptr<Object>> graveyard;  // dead, waiting to be freed between frames
  void Kill(Object* object);
  void KillObject(SceneObject& object);
  void KillComponent(Component& component);
  void RunDestruction(bool countDelays);
  void FreeDead();
  static bool Pinned(const Object& object);

  // ---- Time -------------------------------------------------------------------------------------
  double time = 0, realtime = 0, sceneLoadTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
  long long frameCount = 0;
  int targetFrameRate = 30;
  int vSyncCount = 1;
  double physicsAccumulator = 0;
  double lastClock = -1, nextDue = 0;
  bool inFrame = false;
  bool started = false;
  bool shutDown = false;

  // ---- Input ------------------------------------------------------------------------------------
  std::mutex inputMutex;
  std::vector<InputEvent> inputQueue;  // pushed by the host
  std::vector<InputEvent> inputWork;
  std::vector<Touch> touches;
  struct KeyState {
    bool held = false, down = false, up = false;
  };
  KeyState keys[static_cast<int>(Key::SelectAll) + 1];  // one per Key
  std::string typedText, compositionText;
  int compositionCaret = 0;
  Rect caretRect;
  bool textInputActive = false;
  double lastTapTime = -10;
  Vector2 lastTapPosition;
  int lastTapCount = 0;
  void ApplyInput();
  int screenWidth = 540, screenHeight = 960;
  float dpi = 96;
  bool paused = false, focused = true;

  // ---- Application ------------------------------------------------------------------------------
  bool quitting = false;
  int sleepTimeout = -2;

  // ---- Tasks ------------------------------------------------------------------------------------
  std::vector<std::thread> workers;
  std::mutex taskMutex;
  std::condition_variable workerWake;
  std::condition_variable taskDone;
  std::deque<std::shared_ptr<detail::TaskControl>> workerQueue;
  std::vector<std::shared_ptr<detail::TaskControl>> mainQueue;
  std::vector<std::shared_ptr<detail::TaskControl>> mainWork;
  int liveTasks = 0;
  int busyWorkers = 0;
  bool stopWorkers = false;
  // Real seconds that a frame waits, before its main-thread task phase, for idle workers (see
  // WorkersKeepPace.h); 0 on the real clock.
  double workersPaceSeconds = 0;
  void WorkerLoop();
  // Resumes a task on this thread and sends it on to its next hop, or finishes it.
  void ResumeTask(const std::shared_ptr<detail::TaskControl>& control);
  void Enqueue(const std::shared_ptr<detail::TaskControl>& control, bool toMain);
  void RunMainTasks();

  // ---- Drawing ----------------------------------------------------------------------------------
  std::unique_ptr<Renderer> renderer;
  std::vector<EngineSystem*> drawOrder;

  void SystemsFrame(FramePhase phase);
  void Frame(double deltaSeconds);
};

namespace detail {
// The message of a caught exception, for logs and task errors.
std::string DescribeException(std::exception_ptr error);
}  // namespace detail

namespace detail {
// Delivers log lines that workers handed over; main thread.
void FlushLog();
}  // namespace detail

// The runtime of this process, or null.
Runtime::Impl* CurrentImpl();
// The same, logging an error when there is none.
Runtime::Impl& RequireImpl();

template <class F>
void Runtime::Impl::Guard(Component* c, const char* hook, F&& call) {
  try {
    call();
  } catch (...) {
    std::string where = c ? c->Path() + " (" + std::string(c->Type().Name()) + "." + hook + ")" : std::string(hook);
    ReportException(where, std::current_exception());
  }
}

template <class F>
void Runtime::Impl::ForActive(F&& call) {
  CompactActive();
  // By index over the entries that were there when the pass began: a behaviour activated during the
  // pass waits for the next one, and one deactivated or destroyed during it has left a hole. No
  // hook need be read to know that, which keeps a pass over many behaviours to one read of each.
  ++passesRunning;
  const std::size_t count = active.size();
  for (std::size_t i = 0; i < count; ++i)
    if (Behaviour* b = active[i]) call(b);
  --passesRunning;
}

}  // namespace engine
