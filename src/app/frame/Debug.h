#pragma once
// The app's log. It writes only in development builds (IsEnable); in a release build nothing is
// written anywhere. Log, LogWarning and LogError also go to the debug tools' log window (green,
// yellow, red); the Format and Exception forms do not. The caller's tag ("[INFO] ", "[SAVE] ") is
// part of the message; nothing is added.
//
// Any thread. A line logged on a worker reaches the platform log through the engine, and the
// window on the main thread, in order: it waits in a queue that the next main-thread log call or
// the root object's frame (FlushWindow) empties.
#include <fmt/format.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Value.h"

class Debug {
 public:
  enum class eLevel { Log, Warning, Error };
  // Receives window lines on the main thread; the debug manager sets it when it is created.
  using Window = std::function<void(eLevel level, const std::string& text)>;

  // False until set; nothing in the app sets it.
  static inline bool isDebugBuild = false;

  // The engine's development-build flag.
  static bool IsEnable();

  template <class T>
  static void Log(const T& message) {
    Write(eLevel::Log, Text(message), nullptr, true);
  }
  template <class T>
  static void Log(const T& message, const engine::Object* context) {
    Write(eLevel::Log, Text(message), context, true);
  }
  template <class T>
  static void LogWarning(const T& message) {
    Write(eLevel::Warning, Text(message), nullptr, true);
  }
  template <class T>
  static void LogWarning(const T& message, const engine::Object* context) {
    Write(eLevel::Warning, Text(message), context, true);
  }
  template <class T>
  static void LogError(const T& message) {
    Write(eLevel::Error, Text(message), nullptr, true);
  }
  template <class T>
  static void LogError(const T& message, const engine::Object* context) {
    Write(eLevel::Error, Text(message), context, true);
  }

  // Positional formats: "{0} of {1}". A malformed format is written as it stands, with the reason.
  template <class... A>
  static void LogErrorFormat(std::string_view format, const A&... args) {
    if (IsEnable()) Write(eLevel::Error, Format(format, fmt::make_format_args(args...)), nullptr, false);
  }
  template <class... A>
  static void LogErrorFormat(const engine::Object* context, std::string_view format, const A&... args) {
    if (IsEnable()) Write(eLevel::Error, Format(format, fmt::make_format_args(args...)), context, false);
  }
  template <class... A>
  static void LogWarningFormat(std::string_view format, const A&... args) {
    if (IsEnable()) Write(eLevel::Warning, Format(format, fmt::make_format_args(args...)), nullptr, false);
  }
  template <class... A>
  static void LogWarningFormat(const engine::Object* context, std::string_view format, const A&... args) {
    if (IsEnable()) Write(eLevel::Warning, Format(format, fmt::make_format_args(args...)), context, false);
  }
  static void LogException(const std::exception& exception, const engine::Object* context = nullptr);
  static void LogException(std::exception_ptr exception, const engine::Object* context = nullptr);

  // There is no editor player to pause; nothing happens.
  static void Break() {}
  // Stops in an attached debugger; nothing when none is attached.
  static void DebugBreak();
  // Scene-view drawing exists only in an editor; nothing happens.
  static void DrawLine(engine::Vector3, engine::Vector3, engine::Color, float = 0) {}
  static void DrawRay(engine::Vector3, engine::Vector3, engine::Color) {}

  // The log window. Set and read on the main thread.
  static void SetWindow(Window window);
  // Hands lines logged on workers to the window. Main thread.
  static void FlushWindow();

  // The text form of a message.
  template <class T>
  static std::string Text(const T& message) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::string(std::string_view(message));
    } else if constexpr (std::is_same_v<T, bool>) {
      return message ? "True" : "False";
    } else if constexpr (std::is_arithmetic_v<T>) {
      return fmt::format("{}", message);
    } else if constexpr (std::is_same_v<T, engine::Value>) {
      return message.ToString();
    } else if constexpr (std::is_base_of_v<engine::Object, T>) {
      return message.name;
    } else if constexpr (requires { message.ToString(); }) {
      return message.ToString();
    } else {
      return fmt::format("{}", message);
    }
  }

 private:
  static void Write(eLevel level, std::string text, const engine::Object* context, bool toWindow);
  static std::string Format(std::string_view format, fmt::format_args args);
};
