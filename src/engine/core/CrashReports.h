#pragma once
// Reports of exceptions caught at hooks, routines and actions, kept in the data folder across runs
// until removed. Thread-safe.
#include <string>
#include <vector>

namespace engine {

struct CrashReport {
  std::string text;  // the message and where it was caught
  std::string time;  // local time, "yyyy/MM/dd HH:mm:ss"
};

struct CrashReports {
  static bool Exists();
  static std::vector<CrashReport> List();  // oldest first
  static void Add(const std::string& text);
  static void RemoveAll();
};

}  // namespace engine
