/*
 * Keeps a capped list of error reports in memory and mirrors it in one text file in the data
 * folder. Ordinary reports take the store's mutex, load the file if needed, and rewrite it whole.
 * Fatal signals and uncaught exceptions bypass the store and its lock: they append one line
 * straight to the file, which the next load reads like any other. That route depends on
 * InstallFatalHandlers having noted the path and the clock offset beforehand, so it must run once
 * the data folder is known.
 */
#include "engine/core/CrashReports.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <typeinfo>

#include "engine/core/DataStores.h"

namespace engine {

namespace {

// The file "crash_reports" in the data folder: one "time<TAB>text" line per report, oldest first.
constexpr const char* kFileName = "/crash_reports";
// An exception thrown every frame must not grow the file without end; the oldest reports go first.
constexpr std::size_t kMaxReports = 200;

// The mutex guards all the other fields. The folder is the one the reports were read from, which
// is how a change of data folder is noticed.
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

// The caller holds the store's mutex. Reports are read once per folder; when the folder changes,
// the list in memory is replaced by what the new folder's file holds. A file that cannot be opened
// gives an empty list.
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
    // The split is at the first tab: the time has none, and tabs inside the text are stored
    // escaped.
    store.reports.push_back({internal::UnescapeField(std::string_view(line).substr(tab + 1)), line.substr(0, tab)});
  }
}

// Logs nothing on failure: the log itself reports into this store.
void WriteLocked(const ReportStore& store) {
  // Without a data folder the reports live in memory only.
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
  // Forces a fresh read even when the folder's name is unchanged.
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

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of the id at text[at..]: 36 for 8-4-4-4-12 digits with dashes, 32 for the digits
// alone, 0 for neither.
std::size_t IdAt(std::string_view text, std::size_t at) {
  static constexpr std::size_t kGroups[] = {8, 4, 4, 4, 12};
  for (bool dashed : {true, false}) {
    std::size_t i = at;
    bool ok = true;
    // Both layouts share the same digit groups; the dashed one merely asks for a '-' before each
    // group but the first. Every read checks the end of the text first, so a cut-off id simply
    // fails to match.
    for (std::size_t g = 0; g < 5 && ok; ++g) {
      if (g > 0 && dashed) {
        ok = i < text.size() && text[i] == '-';
        ++i;
      }
      for (std::size_t n = 0; n < kGroups[g] && ok; ++n, ++i) ok = i < text.size() && IsHexDigit(text[i]);
    }
    // A hex digit right behind the match means a longer run, which is not an id: 33 digits in a
    // row give 0.
    if (ok && (i == text.size() || !IsHexDigit(text[i]))) return i - at;
  }
  return 0;
}

}  // namespace

std::string CrashReports::MaskIds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // An id may start only where no hex digit precedes it. Together with the check at the id's end
    // this leaves a 40-digit hash whole, instead of masking 32 digits of it.
    const std::size_t length = i == 0 || !IsHexDigit(text[i - 1]) ? IdAt(text, i) : 0;
    if (length > 0) {
      out += "********";
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

void CrashReports::Add(const std::string& text) {
  // Masked before the lock is taken, so the raw ids reach neither the list nor the file.
  std::string masked = MaskIds(text);
  ReportStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  store.reports.push_back({std::move(masked), Now()});
  // The file may hold more than the cap, since fatal ends append without trimming: 205 loaded
  // reports plus this one drop the oldest 6.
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
    // With an error code, a file that does not exist is no exception.
    std::error_code error;
    std::filesystem::remove(store.folder + kFileName, error);
  }
}

}  // namespace engine

// ---- Fatal ends ---------------------------------------------------------------------------------------

namespace engine {

namespace {

// Prepared at install time: a signal handler may only use async-signal-safe calls.
char gReportPath[4096] = {};
// Noted ahead because localtime_r is not async-signal-safe.
long gUtcOffsetSeconds = 0;  // local time minus UTC when installed
// Set by the first fatal end; later ones, such as a crash in another thread or while reporting,
// write nothing more.
std::atomic<bool> gReporting{false};

// Appends decimal digits, at least `width` of them.
char* PutNumber(char* out, long long value, int width) {
  // Holds the digits in reverse, so `width` must not exceed 24; a 64-bit value needs at most 20.
  char digits[24];
  int n = 0;
  bool negative = value < 0;
  // Negated as unsigned, since the smallest long long has no positive counterpart.
  unsigned long long v =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n < width) digits[n++] = '0';
  if (negative) *out++ = '-';
  while (n > 0) *out++ = digits[--n];
  return out;
}

// "yyyy/MM/dd HH:mm:ss" of local time, from the clock and the offset noted at install time.
char* PutLocalTime(char* out) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  long long seconds = static_cast<long long>(now.tv_sec) + gUtcOffsetSeconds;
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 are moved to the day below: -1 second
  // becomes day -1, second 86399.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01.
  days += 719468;
  // An era is 400 years, or 146097 days, with years counted from 1 March so that a leap day comes
  // last. Day 0 of 1970 gives 719468, so era 4, day 135080 of it, year 369 of it and day 306 of
  // that year.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long year = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year:
  // 1969 with month 1 becomes 1970.
  if (month <= 2) ++year;
  out = PutNumber(out, year, 4);
  *out++ = '/';
  out = PutNumber(out, month, 2);
  *out++ = '/';
  out = PutNumber(out, day, 2);
  *out++ = ' ';
  out = PutNumber(out, rest / 3600, 2);
  *out++ = ':';
  out = PutNumber(out, rest / 60 % 60, 2);
  *out++ = ':';
  out = PutNumber(out, rest % 60, 2);
  return out;
}

// One "time<TAB>text" line appended to the file; `text` must already be a store field (no tab,
// newline or backslash unescaped).
void AppendReport(const char* text, std::size_t length) {
  if (gReportPath[0] == '\0') return;
  char line[1024];
  char* out = PutLocalTime(line);
  *out++ = '\t';
  // One byte stays free for the newline. With a 19-character time and the tab, 1003 bytes remain
  // for text; anything longer is cut.
  const std::size_t room = sizeof line - static_cast<std::size_t>(out - line) - 1;
  if (length > room) length = room;
  std::memcpy(out, text, length);
  out += length;
  *out++ = '\n';
  const int fd = open(gReportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const char* p = line;
  std::size_t left = static_cast<std::size_t>(out - line);
  // write may take only part of the line, so the rest is offered again until done or an error.
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Pushes the line to storage before the process ends.
  fsync(fd);
  close(fd);
}

// Returns literals, so nothing is allocated inside the signal handler, and none holds a character
// that needs escaping.
const char* SignalText(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "Fatal signal SIGSEGV (segmentation fault)";
    case SIGBUS:
      return "Fatal signal SIGBUS (bus error)";
    case SIGILL:
      return "Fatal signal SIGILL (illegal instruction)";
    case SIGFPE:
      return "Fatal signal SIGFPE (arithmetic fault)";
    case SIGABRT:
      return "Fatal signal SIGABRT (abort)";
    default:
      return "Fatal signal";
  }
}

void OnFatalSignal(int signal) {
  if (!gReporting.exchange(true)) {
    const char* text = SignalText(signal);
    AppendReport(text, std::strlen(text));
  }
  // End as the signal would have: the default action, raised again.
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // The signal is blocked while its handler runs, so the raised one takes effect on return and
  // ends the process by the default action.
  raise(signal);
}

// Runs as an ordinary function, not in a signal handler, so it may build strings. Without a
// current exception, or with one not derived from std::exception, the text stays "Uncaught
// exception".
[[noreturn]] void OnTerminate() {
  if (!gReporting.exchange(true)) {
    std::string text = "Uncaught exception";
    if (auto current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        text += std::string(" ") + typeid(e).name() + ": " + e.what();
      } catch (...) {
      }
    }
    // AppendReport writes its text as given, so masking and escaping are both done here.
    const std::string field = internal::EscapeField(CrashReports::MaskIds(text));
    AppendReport(field.data(), field.size());
  }
  // Lets abort end the process directly instead of going through OnFatalSignal.
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

void CrashReports::InstallFatalHandlers() {
  const std::string folder = internal::DataStoreDirectory();
  const std::string path = folder.empty() ? std::string() : folder + kFileName;
  // A path that does not fit with its terminating null installs no handlers at all. An empty
  // folder does install them, but AppendReport then writes nothing.
  if (path.size() >= sizeof gReportPath) return;
  std::memcpy(gReportPath, path.c_str(), path.size() + 1);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds east of UTC: 32400 for UTC+9.
  gUtcOffsetSeconds = local.tm_gmtoff;

  std::set_terminate(&OnTerminate);
  struct sigaction action{};
  action.sa_handler = &OnFatalSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action on entry, so a repeat of the same signal cannot
  // re-enter the handler. SA_ONSTACK selects the alternate stack set below.
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signal, &action, nullptr);
  // A stack overflow needs a stack of its own to run the handler on.
  static char alternate[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  // Applies to the calling thread; the buffer is static because it must outlive this call.
  sigaltstack(&stack, nullptr);
}

}  // namespace engine
