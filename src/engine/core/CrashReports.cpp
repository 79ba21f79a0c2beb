#include "engine/core/CrashReports.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/DataStores.h"

namespace engine {

namespace {

// The file "crash_reports" in the data folder: one "time<TAB>text" line per report, oldest first.
constexpr const char* kFileName = "/crash_reports";
// An exception thrown every frame must not grow the file without end; the oldest reports go first.
constexpr std::size_t kMaxReports = 200;

struct ReportStore {
  std::mutex mutex;
  bool loaded = false;
  std::string folder;
  std::vector<CrashReport> reports;
};

ReportStore& Store() {
  static ReportStore store;
  return store;
}

void LoadLocked(ReportStore& store) {
  std::string folder = internal::DataStoreDirectory();
  if (store.loaded && folder == store.folder) return;
  store.loaded = true;
  store.folder = folder;
  store.reports.clear();
  if (folder.empty()) return;
  std::ifstream in(folder + kFileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;  // a damaged line is dropped, not the whole store
    store.reports.push_back({internal::UnescapeField(std::string_view(line).substr(tab + 1)), line.substr(0, tab)});
  }
}

// Logs nothing on failure: the log itself reports into this store.
void WriteLocked(const ReportStore& store) {
  if (store.folder.empty()) return;
  std::string text;
  for (const auto& r : store.reports) text += r.time + "\t" + internal::EscapeField(r.text) + "\n";
  internal::WriteFileAtomically(store.folder + kFileName, text);
}

std::string Now() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
  return buffer;
}

}  // namespace

void internal::ReopenCrashReports() {
  ReportStore& store = Store();
  std::lock_guard lock(store.mutex);
  store.loaded = false;
  LoadLocked(store);
}

bool CrashReports::Exists() {
  ReportStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  return !store.reports.empty();
}

std::vector<CrashReport> CrashReports::List() {
  ReportStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  return store.reports;
}

void CrashReports::Add(const std::string& text) {
  ReportStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  store.reports.push_back({text, Now()});
  if (store.reports.size() > kMaxReports)
    store.reports.erase(store.reports.begin(), store.reports.end() - static_cast<std::ptrdiff_t>(kMaxReports));
  WriteLocked(store);
}

void CrashReports::RemoveAll() {
  ReportStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  store.reports.clear();
  if (!store.folder.empty()) {
    std::error_code error;
    std::filesystem::remove(store.folder + kFileName, error);
  }
}

}  // namespace engine
