/*
 * Keeps a list of background jobs and moves each through its life from a per-frame scheduler. Play
 * only queues a job; a later Pass starts it as an engine task, polls its state on following passes
 * and retires it once it is done or cancelled. Stop and Wait merely mark or signal a job, and Pass
 * acts on that. Callers hold ids, while the two position-based queries index the current list,
 * whose positions shift as jobs retire.
 */
#include "app/frame/cThreadManager.h"

#include <algorithm>

#include "app/frame/Debug.h"

ZEFRA_TYPE(cThreadManager, cBehaviourEx) {
  type.Operation("Stop", [](cThreadManager& self, int id) { self.Stop(id); })
      .Operation("Wait", [](cThreadManager& self, int id) { self.Wait(id); })
      .Operation("Count", &cThreadManager::Count)
      .Operation("GetThreadName", [](cThreadManager& self, int position) { return self.GetThreadName(position); })
      .Operation("GetTaskState", [](cThreadManager& self, int position) { return self.GetTaskState(position); });
}

int cThreadManager::Play(engine::Task routine, std::function<void()> onFinish, bool isOutputLog, std::string name) {
  auto job = std::make_unique<cThreadObject>();
  job->UniqueID = m_IdCounter++;
  job->Data.emplace(std::move(routine));
  job->OnFinishEvent = std::move(onFinish);
  job->IsOutputLog = isOutputLog;
  job->Name = std::move(name);
  // Read before the move below, which leaves job null.
  const int id = job->UniqueID;
  m_ObjectList.push_back(std::move(job));
  return id;
}

cThreadManager::cThreadObject* cThreadManager::Find(int id) {
  if (id > m_IdCounter) return nullptr;
  for (auto& job : m_ObjectList)
    if (job->UniqueID == id) return job.get();
  return nullptr;
}

// An unknown or already retired id gives false, as does a job not yet started. Failed jobs can be
// found here because Pass does not retire them.
bool cThreadManager::IsFailed(int id) const {
  for (const auto& job : m_ObjectList)
    if (job->UniqueID == id) return job->Task && job->Task.State() == engine::TaskState::Error;
  return false;
}

void cThreadManager::Stop(int id) {
  cThreadObject* job = Find(id);
  if (job == nullptr) return;
  // A started job is cancelled and retired once a pass sees it as Cancelled; an unstarted one is
  // only flagged, and the next pass drops it without running it. Either way its finish callback
  // still runs.
  if (job->Task)
    job->Task.Cancel();
  else
    job->IsDropped = true;
}

void cThreadManager::Wait(int id) {
  if (cThreadObject* job = Find(id)) job->IsWait = true;
}

std::string cThreadManager::GetThreadName(int position) const {
  if (position < 0 || position >= Count()) return {};
  return m_ObjectList[static_cast<std::size_t>(position)]->Name;
}

int cThreadManager::GetTaskState(int position) const {
  if (position < 0 || position >= Count()) return static_cast<int>(engine::TaskState::Error);
  const cThreadObject& job = *m_ObjectList[static_cast<std::size_t>(position)];
  // A queued job also reports Error, so this value alone does not prove a failure; IsFailed tells
  // the two apart.
  if (!job.Task) return static_cast<int>(engine::TaskState::Error);
  return static_cast<int>(job.Task.State());
}

void cThreadManager::OnFirstFrame() { StartRoutine(Scheduler()); }

engine::Routine cThreadManager::Scheduler() {
  for (;;) {
    Pass();
    co_await engine::NextFrame{};
  }
}

void cThreadManager::Retire(cThreadObject* job) {
  if (job->IsOutputLog) Debug::Log("cThreadManager ⇒ " + job->Name + "のスレッドを破棄");
  // Taken out first: the callback may Play or Stop jobs.
  std::function<void()> callback = std::move(job->OnFinishEvent);
  auto it = std::find_if(m_ObjectList.begin(), m_ObjectList.end(), [&](auto& j) { return j.get() == job; });
  // Keeps the job alive until the callback returns; afterwards the caller's pointer dangles.
  std::unique_ptr<cThreadObject> owned = std::move(*it);
  m_ObjectList.erase(it);
  if (callback) callback();
}

void cThreadManager::Pass() {
  // Ids present at the start of the pass, newest first; a job added meanwhile waits for the next.
  std::vector<int> ids;
  ids.reserve(m_ObjectList.size());
  for (auto it = m_ObjectList.rbegin(); it != m_ObjectList.rend(); ++it) ids.push_back((*it)->UniqueID);
  // Ids rather than pointers or iterators, since a callback in Retire may change the list. With
  // jobs 0, 1 and 2 the order is 2, 1, 0.
  for (int id : ids) {
    cThreadObject* job = Find(id);
    if (job == nullptr) continue;
    const engine::TaskState state = job->Task ? job->Task.State() : engine::TaskState::Init;
    switch (state) {
      case engine::TaskState::Init:
        if (job->Task) break;  // started, not yet picked up by a worker
        if (job->IsDropped) {
          job->Data.reset();
          Retire(job);
          break;
        }
        // Logged before the start, so that the job's own first lines (from its worker) come after it.
        if (job->IsOutputLog) Debug::Log("cThreadManager ⇒ " + job->Name + "のスレッド開始");
        job->Task = engine::Tasks::Start(std::move(*job->Data), engine::Ref<engine::Object>(this), job->Name);
        // The routine was moved out above, so the emptied holder is cleared.
        job->Data.reset();
        break;
      case engine::TaskState::Done:
      case engine::TaskState::Cancelled:
        Retire(job);
        break;
      case engine::TaskState::Error:
        if (job->IsOutputLog) Debug::LogError("cThreadManager ⇒ " + job->Task.ErrorMessage() + "(" + job->Name + ")");
        break;
      case engine::TaskState::Running:
        if (job->IsWait) StartRoutine(job->Task.Wait());
        break;
    }
  }
}
