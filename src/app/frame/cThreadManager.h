#pragma once
// The job scheduler: runs routines (engine tasks) on worker threads and retires them on the main
// thread. A job's routine starts on a worker; `co_await engine::ToMainThread{}` moves the rest to
// the main thread, `co_await engine::ToWorker{}` back.
//
// One scheduler pass before the manager's first frame, then one a frame. A pass walks the jobs
// newest first, by the state of each job's task:
// - not started: started on a worker (or, when Stop came first, dropped: it is retired without
//   running, its finish callback called);
// - Done or Cancelled: retired: the finish callback runs (main thread, inside the pass) and the job
//   is removed;
// - Error: kept for good; never retired, no callback; logged at every pass when IsOutputLog;
// - Running: when IsWait, a main-thread wait routine for it is started.
// A job is never started and retired in the same pass. The job list, Play, Stop, Wait and the
// scheduler are main-thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/cSingleton.h"
#include "engine/core/Task.h"

class cThreadManager : public Library::DesignPattern::cSingleton<cThreadManager> {
  ZEFRA_OBJECT(cThreadManager)
  static constexpr int THREAD_ID_NONE = -1;

  struct cThreadObject {
    int UniqueID = THREAD_ID_NONE;
    std::optional<engine::Task> Data;  // the routine until it starts
    engine::TaskHandle Task;           // empty until started
    bool IsWait = false;
    std::function<void()> OnFinishEvent;  // may be empty
    bool IsOutputLog = false;
    std::string Name;        // the routine's text form, for logs and GetThreadName
    bool IsDropped = false;  // stopped before it started
  };

  std::vector<std::unique_ptr<cThreadObject>> m_ObjectList;  // in the order added
  int m_IdCounter = 0;                                       // id of the next job; never reused

  // Queues a job; the scheduler starts it at its next pass. `name` identifies the routine in logs.
  int Play(engine::Task routine, std::function<void()> onFinish, bool isOutputLog, std::string name = "job");
  // Cancels the job (a job not started yet is dropped); it is retired at the next pass. Ids above
  // the counter, and ids not in the list, do nothing.
  void Stop(int id);
  void Wait(int id);
  int Count() const { return static_cast<int>(m_ObjectList.size()); }
  // The job's routine text at a list position; "" outside the list.
  std::string GetThreadName(int position) const;
  // The state number of the job's task at a list position; 4 (Error) outside the list or when the
  // job has not started.
  int GetTaskState(int position) const;
  // Whether the job of that id ended in an error (such a job is never retired, so a caller that
  // waits for its callback must watch this instead).
  bool IsFailed(int id) const;

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine Scheduler();
  void Pass();
  cThreadObject* Find(int id);
  void Retire(cThreadObject* job);
};
