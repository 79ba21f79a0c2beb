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
  // For the host, once the runtime (and so the data folder) exists: a fatal signal (segmentation
  // fault, bus error, illegal instruction, arithmetic fault, abort) or an exception that nothing
  // catches appends a report to the store's file before the process ends as it would have. The
  // signal path only appends prepared bytes with write(2); the next run reads the report.
  static void InstallFatalHandlers();
};

}  // namespace engine
