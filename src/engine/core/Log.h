#pragma once
// The engine's log. Lines go to the host's log sink (standard error in development builds) and to
// every listener (the debug log window). Safe from any thread: a worker's line is handed to the main
// thread and delivered there in order.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error, Exception };

struct Log {
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  // An exception caught at a hook, routine or action: logged with the path and kept in the
  // crash-report store.
  static void Exception(std::string_view where, std::string_view what);

  using Listener = std::function<void(LogLevel, std::string_view text)>;
  static int AddListener(Listener listener);  // main thread; returns an id for RemoveListener
  static void RemoveListener(int id);
  // Counts of lines per level since start; tests use the error count to fail on the unexpected.
  static long long Count(LogLevel level);
};

}  // namespace engine
