/*
 * Prefixes and counts log lines, then hands them to the platform's sink, or stderr without one,
 * and to the listeners. Lines from threads other than the runtime's main thread are queued and
 * delivered by FlushLog, which the main thread also runs before each line of its own. Queue,
 * listeners and the delivering flag share one mutex, which is never held while a sink or listener
 * runs.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/CrashReports.h"
#include "engine/core/RuntimeImpl.h"

namespace engine {

namespace {
struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Listener>> listeners;
  int nextId = 1;
  std::atomic<long long> counts[4] = {0, 0, 0, 0};
  std::vector<std::pair<LogLevel, std::string>> fromWorkers;  // waiting for the main thread
  std::vector<std::pair<LogLevel, std::string>> work;
  bool delivering = false;
};

// Built on first use, so logging works even during static initialisation.
LogState& State() {
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "[INFO] ";
    case LogLevel::Warning:
      return "[WARNING] ";
    case LogLevel::Error:
      return "[ERROR] ";
    case LogLevel::Exception:
      return "[EXCEPTION] ";
  }
  return "";
}

void Deliver(LogLevel level, const std::string& line) {
  Runtime::Impl* impl = CurrentImpl();
  if (impl && impl->platform.logSink)
    impl->platform.logSink(static_cast<int>(level), line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
  LogState& s = State();
  std::vector<std::pair<int, Log::Listener>> listeners;
  {
    std::lock_guard lock(s.mutex);
    // Called from a copy, so a listener can add or remove listeners without deadlock. One removed
    // during delivery may still get the current line.
    listeners = s.listeners;
  }
  for (auto& [id, listener] : listeners) listener(level, line);
}

void Emit(LogLevel level, std::string_view text) {
  LogState& s = State();
  // Counted when logged, so a queued line is in Count before any listener sees it.
  s.counts[static_cast<int>(level)].fetch_add(1, std::memory_order_relaxed);
  std::string line = std::string(Prefix(level)) + std::string(text);
  Runtime::Impl* impl = CurrentImpl();
  if (impl && std::this_thread::get_id() != impl->mainThread) {
    std::lock_guard lock(s.mutex);
    s.fromWorkers.emplace_back(level, std::move(line));
    return;
  }
  detail::FlushLog();  // earlier lines from workers first
  Deliver(level, line);
}
}  // namespace

namespace detail {
void FlushLog() {
  LogState& s = State();
  {
    std::lock_guard lock(s.mutex);
    // A listener that logs comes back here through Emit; the flag keeps that inner call from
    // touching work while it is being iterated. Its own line is still delivered at once.
    if (s.fromWorkers.empty() || s.delivering) return;
    s.delivering = true;
    s.work.swap(s.fromWorkers);
  }
  for (auto& [level, line] : s.work) Deliver(level, line);
  std::lock_guard lock(s.mutex);
  s.work.clear();
  s.delivering = false;
}
}  // namespace detail

void Log::Info(std::string_view text) { Emit(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Emit(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Emit(LogLevel::Error, text); }

void Log::Exception(std::string_view where, std::string_view what) {
  std::string text = std::string(where) + ": " + std::string(what);
  Emit(LogLevel::Exception, text);
  // Stored on the calling thread at once, without the level prefix, even if the log line itself is
  // still queued.
  CrashReports::Add(text);
}

int Log::AddListener(Listener listener) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Ids start at 1 and count up, so a removed listener's id is not handed out again.
  int id = s.nextId++;
  s.listeners.emplace_back(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](auto& entry) { return entry.first == id; });
}

long long Log::Count(LogLevel level) { return State().counts[static_cast<int>(level)].load(std::memory_order_relaxed); }

}  // namespace engine
