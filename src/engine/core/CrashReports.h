#pragma once
// Reports of exceptions caught at hooks, routines and actions, kept in the data folder across runs
// until removed. Thread-safe.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct CrashReport {
  std::string text;  // the message and where it was caught
  std::string time;  // local time, "yyyy/MM/dd HH:mm:ss"
};

struct CrashReports {
  static bool Exists();
  static std::vector<CrashReport> List();  // oldest first
  // Stores the text with every id-shaped run masked first (see MaskIds): a report never keeps a
  // user's id on disk.
  static void Add(const std::string& text);
  // Every run of 32 hexadecimal digits, bare or grouped 8-4-4-4-12 with dashes, and not part of a
  // longer hexadecimal run, becomes "********".
  static std::string MaskIds(std::string_view text);
  static void RemoveAll();
  // For the host, once the runtime (and so the data folder) exists: a fatal signal (segmentation
  // fault, bus error, illegal instruction, arithmetic fault, abort) or an exception that nothing
  // catches appends a report to the store's file before the process ends as it would have. The
  // signal path only appends prepared bytes with write(2); the next run reads the report.
  static void InstallFatalHandlers();
};

}  // namespace engine
