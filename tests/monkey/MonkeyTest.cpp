// The seeded monkey over the whole app (see MonkeyLife.h). Each seed runs in a process of its own
// and each of its lives (app starts on the same data folder) in a child of that, so that a crash,
// an abort or a sanitizer report ends one seed and names it.
//
//   bin/monkey_tests                                 the fixed seeds, as ctest runs them
//   ZEFRA_MONKEY_SEEDS=1-1000 bin/monkey_tests       a long run, ZEFRA_MONKEY_JOBS (2) seeds at a time
//   ZEFRA_MONKEY_SEEDS=417 ZEFRA_MONKEY_VERBOSE=1 bin/monkey_tests
//                                                    one seed again, each action on standard error
//   ZEFRA_MONKEY_DEVELOPMENT=1 ...                   lives as development builds (see LifePlan)
#include <execinfo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monkey/MonkeyLife.h"

namespace fs = std::filesystem;

namespace {

// A few seeds for every run of the suite: 1 goes through maintenance and quits, 13 and 29 through
// package downloads that fail (damaged, refused, dropped, stalled) and are retried.
const std::vector<std::uint32_t> kFixedSeeds = {1, 2, 13, 29};
// Starts of one seed: the monkey often quits the app (the back key asks, a yes answers), and each
// quit is a new start that spends the actions left.
constexpr int kMaxLives = 40;

std::vector<std::uint32_t> Seeds() {
  const char* text = std::getenv("ZEFRA_MONKEY_SEEDS");
  if (!text || !*text) return kFixedSeeds;
  std::vector<std::uint32_t> seeds;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    const auto dash = item.find('-');
    const std::uint32_t first = static_cast<std::uint32_t>(std::stoul(item.substr(0, dash)));
    const std::uint32_t last =
        dash == std::string::npos ? first : static_cast<std::uint32_t>(std::stoul(item.substr(dash + 1)));
    for (std::uint32_t seed = first; seed <= last; ++seed) seeds.push_back(seed);
  }
  return seeds;
}

// The stand-in server, on its own data folder and the build's content.
struct StandInServer {
  explicit StandInServer(const std::string& folder) {
    fs::create_directories(folder);
    const std::string log = folder + "/server.log";
    pid = fork();
    if (pid == 0) {
      std::FILE* out = std::fopen(log.c_str(), "w");
      if (out) dup2(fileno(out), STDOUT_FILENO);
      const std::string content = std::string(ZEFRA_GENERATED_ASSETS) + "/../content";
      execl(ZEFRA_SERVER, ZEFRA_SERVER, "--data-dir", folder.c_str(), "--content-dir", content.c_str(), nullptr);
      _exit(127);
    }
    // Its first line: "listening https://127.0.0.1:PORT ca=FILE".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(log);
      if (std::getline(in, line) && !in.eof()) break;
      line.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto ca = line.find(" ca=");
    const auto colon = line.rfind(':', ca);
    if (line.rfind("listening ", 0) != 0 || colon == std::string::npos || ca == std::string::npos) return;
    port = std::atoi(line.substr(colon + 1, ca - colon - 1).c_str());
    caFile = line.substr(ca + 4);
  }
  ~StandInServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
  int port = 0;
  std::string caFile;
};

struct SeedReport {
  std::uint32_t seed = 0;
  bool development = false;
  bool passed = false;
  int lives = 0;
  std::string why, faults;
};

// A crash of a life prints where it happened into the life's log (resolve the addresses with
// addr2line -e bin/monkey_tests), then ends the process as the signal would.
void CrashTrace(int signal) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  static const char kHeader[] = "monkey: crashed, the stack:\n";
  (void)!write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// What a life's process leaves for its seed: end, actions left, faults, and why (the rest).
void WriteOutcome(const std::string& file, const monkey::LifeOutcome& out) {
  std::ofstream(file) << static_cast<int>(out.end) << " " << out.actionsLeft << " " << out.virtualSeconds << "\n"
                      << out.faults << "\n"
                      << out.why;
}
bool ReadOutcome(const std::string& file, monkey::LifeOutcome& out) {
  std::ifstream in(file);
  int end = 0;
  if (!(in >> end >> out.actionsLeft >> out.virtualSeconds)) return false;
  out.end = static_cast<monkey::LifeEnd>(end);
  in.ignore(1);
  std::getline(in, out.faults);
  out.why.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

std::string Tail(const std::string& file, std::size_t bytes) {
  std::ifstream in(file, std::ios::binary);
  std::string all{std::istreambuf_iterator<char>(in), {}};
  return all.size() > bytes ? "..." + all.substr(all.size() - bytes) : all;
}

// The seed's lives, each in a child; the report goes to `reportFile`.
[[noreturn]] void RunSeed(std::uint32_t seed, const StandInServer& server, const std::string& folder, bool verbose,
                          bool development) {
  std::mt19937 random(seed);
  int actions = 120 + static_cast<int>(random() % 240);
  SeedReport report;
  report.seed = seed;
  std::map<std::string, int> faults;
  for (int life = 0; life < kMaxLives; ++life) {
    report.lives = life + 1;
    monkey::LifePlan plan{seed, life, actions, server.port, server.caFile, folder, verbose, development};
    const std::string outcomeFile = folder + "/life-" + std::to_string(life) + ".outcome";
    const std::string logFile = folder + "/life-" + std::to_string(life) + ".log";
    const pid_t child = fork();
    if (child == 0) {
      if (!verbose) {
        std::FILE* log = std::fopen(logFile.c_str(), "w");
        if (log) {
          dup2(fileno(log), STDOUT_FILENO);
          dup2(fileno(log), STDERR_FILENO);
        }
      }
      for (int crash : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE}) ::signal(crash, CrashTrace);
      WriteOutcome(outcomeFile, monkey::RunLife(plan));
      std::fflush(nullptr);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    monkey::LifeOutcome out;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ReadOutcome(outcomeFile, out)) {
      report.why = "life " + std::to_string(life) + " ended without an outcome (" +
                   (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                        : "exit " + std::to_string(WEXITSTATUS(status))) +
                   "):\n" + Tail(logFile, 3000);
      break;
    }
    std::stringstream dealt(out.faults);
    std::string item;
    while (std::getline(dealt, item, ';'))
      if (auto eq = item.find('='); eq != std::string::npos)
        faults[item.substr(0, eq)] += std::stoi(item.substr(eq + 1));
    if (out.end == monkey::LifeEnd::Home) {
      report.passed = true;
      break;
    }
    if (out.end == monkey::LifeEnd::Failed) {
      report.why = out.why + "\n  log: " + logFile;
      break;
    }
    actions = out.actionsLeft;  // the app quit: the user starts it again
    if (life + 1 == kMaxLives) report.why = "the app quit at every one of " + std::to_string(kMaxLives) + " starts";
  }
  std::ostringstream text;
  for (const auto& [name, count] : faults) text << name << "=" << count << ";";
  std::ofstream(folder + "/report") << report.passed << " " << report.lives << "\n" << text.str() << "\n" << report.why;
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

// Every seed reaches an idle home after its faults stop, with no error that a fault does not explain.
TEST(Monkey, EverySeedReachesAnIdleHomeOnceTheFaultsStop) {
  const auto seeds = Seeds();
  const int jobs = std::max(1, std::getenv("ZEFRA_MONKEY_JOBS") ? std::atoi(std::getenv("ZEFRA_MONKEY_JOBS")) : 2);
  const bool verbose = std::getenv("ZEFRA_MONKEY_VERBOSE") != nullptr;
  // The fixed seeds run both as the app users run and as a development build; a chosen list runs
  // as the first unless ZEFRA_MONKEY_DEVELOPMENT is set.
  const char* seedList = std::getenv("ZEFRA_MONKEY_SEEDS");
  const bool fixed = !seedList || !*seedList;
  const bool development = std::getenv("ZEFRA_MONKEY_DEVELOPMENT") != nullptr;
  std::string pattern = (fs::temp_directory_path() / "zefra-monkey-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(pattern.data()));
  const std::string root = pattern;
  StandInServer server(root + "/server");
  ASSERT_GT(server.port, 0) << "the stand-in server did not start";

  const auto start = std::chrono::steady_clock::now();
  const std::size_t total = seeds.size() * (fixed && !development ? 2 : 1);
  std::map<pid_t, std::pair<std::uint32_t, bool>> running;  // seed, as a development build
  std::vector<SeedReport> reports;
  std::map<std::string, int> faults;
  auto folderOf = [&](std::uint32_t seed, bool asDevelopment) {
    return root + "/seed-" + std::to_string(seed) + (asDevelopment ? "-development" : "");
  };
  auto reap = [&] {
    int status = 0;
    const pid_t done = wait(&status);
    if (done <= 0 || !running.count(done)) return;
    const auto [seed, asDevelopment] = running[done];
    running.erase(done);
    SeedReport report;
    report.seed = seed;
    report.development = asDevelopment;
    std::ifstream in(folderOf(seed, asDevelopment) + "/report");
    if (!(in >> report.passed >> report.lives)) {
      report.why = "the seed's process ended without a report";
    } else {
      in.ignore(1);
      std::getline(in, report.faults);
      report.why.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::stringstream dealt(report.faults);
    std::string item;
    while (std::getline(dealt, item, ';'))
      if (auto eq = item.find('='); eq != std::string::npos)
        faults[item.substr(0, eq)] += std::stoi(item.substr(eq + 1));
    // A passing seed's folders go at once (a long run would fill the disk); a failing one's stay.
    if (report.passed && !std::getenv("ZEFRA_MONKEY_KEEP")) fs::remove_all(folderOf(seed, asDevelopment));
    if (!report.passed)
      std::printf("monkey seed %u%s FAILED: %s\n", seed, asDevelopment ? " (development)" : "", report.why.c_str());
    if (reports.size() % 50 == 49) std::printf("monkey: %zu of %zu runs done\n", reports.size() + 1, total);
    std::fflush(stdout);
    reports.push_back(std::move(report));
  };
  for (bool asDevelopment : {development, true}) {
    for (std::uint32_t seed : seeds) {
      while (static_cast<int>(running.size()) >= jobs) reap();
      fs::create_directories(folderOf(seed, asDevelopment));
      std::fflush(nullptr);
      const pid_t child = fork();
      if (child == 0) RunSeed(seed, server, folderOf(seed, asDevelopment), verbose, asDevelopment);
      running[child] = {seed, asDevelopment};
    }
    if (!fixed || development) break;
  }
  while (!running.empty()) reap();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  int failed = 0, lives = 0;
  for (const auto& report : reports) {
    lives += report.lives;
    if (report.passed) continue;
    ++failed;
    ADD_FAILURE() << "seed " << report.seed << (report.development ? " (development)" : "") << ": " << report.why
                  << "\n  replay: ZEFRA_MONKEY_SEEDS=" << report.seed
                  << (report.development ? " ZEFRA_MONKEY_DEVELOPMENT=1" : "")
                  << " ZEFRA_MONKEY_VERBOSE=1 bin/monkey_tests";
  }
  std::printf("monkey: %zu runs of a seed, %d app starts, %d failed, %.0f s\nmonkey faults dealt:", reports.size(),
              lives, failed, seconds);
  for (const auto& [name, count] : faults) std::printf(" %s=%d", name.c_str(), count);
  std::printf("\n");
  if (failed == 0 && !std::getenv("ZEFRA_MONKEY_KEEP"))
    fs::remove_all(root);
  else
    std::printf("monkey: folders kept in %s\n", root.c_str());
}
