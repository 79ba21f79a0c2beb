/*
 * Sends log lines to the engine's log and, when asked, to the debug window as well. Write is the
 * common path: it drops everything when IsEnable is false, adds the context for the engine's log,
 * then calls the window on the main thread or queues the line on a worker. FlushWindow empties
 * that queue before a newer main-thread line is shown, which keeps the order.
 */
#include "app/frame/Debug.h"

#include <csignal>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace {

struct WindowState {
  std::mutex mutex;  // guards `pending` only; the window itself is main-thread data
  std::vector<std::pair<Debug::eLevel, std::string>> pending;
  Debug::Window window;
};

// Built at the first call, so a log call made during another file's static initialisation still
// finds it ready.
WindowState& State() {
  static WindowState state;
  return state;
}

std::string WithContext(std::string text, const engine::Object* context) {
  if (context == nullptr) return text;
  // The two types that have a path are tried first; any other object can only offer its name.
  if (auto* component = dynamic_cast<const engine::Component*>(context)) return text + " (" + component->Path() + ")";
  if (auto* object = dynamic_cast<const engine::SceneObject*>(context)) return text + " (" + object->Path() + ")";
  return text + " (" + context->name + ")";
}

}  // namespace

bool Debug::IsEnable() { return engine::Application::IsDevelopmentBuild(); }

void Debug::Write(eLevel level, std::string text, const engine::Object* context, bool toWindow) {
  if (!IsEnable()) return;
  // The text is copied, not moved, because the window later gets it without the context suffix.
  const std::string line = WithContext(text, context);
  switch (level) {
    case eLevel::Log:
      engine::Log::Info(line);
      break;
    case eLevel::Warning:
      engine::Log::Warning(line);
      break;
    case eLevel::Error:
      engine::Log::Error(line);
      break;
  }
  if (!toWindow) return;
  WindowState& s = State();
  if (!engine::Runtime::OnMainThread()) {
    std::lock_guard lock(s.mutex);
    s.pending.emplace_back(level, std::move(text));
    return;
  }
  FlushWindow();  // earlier lines from workers first
  if (s.window) s.window(level, text);
}

void Debug::FlushWindow() {
  WindowState& s = State();
  std::vector<std::pair<eLevel, std::string>> lines;
  {
    // Only the swap happens under the lock. A window that logs would come back here through Write,
    // and a lock still held would then deadlock, as std::mutex is not recursive.
    std::lock_guard lock(s.mutex);
    lines.swap(s.pending);
  }
  // Without a window the lines just taken are dropped; the engine's log already has them.
  if (!s.window) return;
  for (auto& [level, text] : lines) s.window(level, text);
}

void Debug::SetWindow(Window window) { State().window = std::move(window); }

std::string Debug::Format(std::string_view format, fmt::format_args args) {
  try {
    return fmt::vformat(fmt::string_view(format.data(), format.size()), args);
  } catch (const fmt::format_error& e) {
    return std::string(format) + " (bad format: " + e.what() + ")";
  }
}

void Debug::LogException(const std::exception& exception, const engine::Object* context) {
  if (IsEnable()) Write(eLevel::Error, std::string("exception: ") + exception.what(), context, false);
}

void Debug::LogException(std::exception_ptr exception, const engine::Object* context) {
  if (!exception) return;
  try {
    // An exception_ptr cannot be inspected directly; rethrowing it lets the handlers below sort it
    // by type.
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    LogException(e, context);
  } catch (...) {
    if (IsEnable()) Write(eLevel::Error, "exception of an unknown type", context, false);
  }
}

void Debug::DebugBreak() {
  // Raising the trap with no debugger attached would end the process.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) {
      // The label is ten characters long, and stoi skips the white space after it. A value of 0
      // means that no tracer is attached.
      if (std::stoi(line.substr(10)) != 0) std::raise(SIGTRAP);
      return;
    }
  }
}
