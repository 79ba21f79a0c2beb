// zefra-bench: the app's speed and memory figures, each over its floor measured in the same run.
// Prints one `name value` line per figure (each the median of its runs), after the lines of the
// numbers it was made of. Needs an X server for the windowed parts; without DISPLAY it runs itself
// under xvfb-run.
//
//   build/release/bin/zefra-bench [--runs N] [--soak-runs N] [--only start,memory,home,scale,download,soak]
//
// The parts that run the app in this process (home, scale, download, soak) are each run as a child
// process of their own (`--part NAME --server URL --ca FILE`), since the app keeps its managers in
// statics. The stand-in server runs as a child too, on a free port with data folders of its own.
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppRun.h"
#include "Parts.h"
#include "base/NumberFormat.h"

extern char** environ;

// ---- Allocation count ---------------------------------------------------------------------------
// Main-thread allocations only: the frame's own, not the network's or the workers'.
namespace {
std::atomic<std::int64_t> gMainAllocations{0};
thread_local bool tMainThread = false;
bool gTracing = false;

// With ZEFRA_BENCH_ALLOCATION_TRACE set, the stack of each main-thread allocation of one idle frame.
void Trace() {
  if (!gTracing || !tMainThread) return;
  gTracing = false;  // the tracing itself allocates
  void* frames[24];
  const int n = backtrace(frames, 24);
  std::fputs("---- allocation\n", stderr);
  backtrace_symbols_fd(frames, n, 2);
  gTracing = true;
}
}  // namespace

void bench::TraceAllocations(bool on) { gTracing = on && std::getenv("ZEFRA_BENCH_ALLOCATION_TRACE"); }

void* operator new(std::size_t size) {
  if (tMainThread) gMainAllocations.fetch_add(1, std::memory_order_relaxed);
  Trace();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (tMainThread) gMainAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

std::int64_t bench::MainThreadAllocations() { return gMainAllocations.load(std::memory_order_relaxed); }

namespace {

namespace fs = std::filesystem;
using bench::Now;

// ---- Child processes ----------------------------------------------------------------------------

// A program run with pipes on its standard input, output and error. Only this process's own
// children are ever signalled, by their id.
class Child {
 public:
  Child() = default;
  ~Child() { Stop(); }
  Child(const Child&) = delete;

  // `logFile`: standard output and error go there instead, for a program that nobody reads.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {},
             const std::string& logFile = {}) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (logFile.empty()) {
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    for (const auto& e : extraEnvironment) environment.push_back(e);
    std::vector<char*> env;
    for (auto& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    startedAt = Now();
    const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (failed) pid_ = -1;
    return !failed;
  }

  void Write(const std::string& text) {
    if (in_ >= 0) (void)!write(in_, text.data(), text.size());
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // The next line of standard output (or error), waiting at most `seconds`; false at the end or
  // the time-out. Lines of the other stream are kept for later.
  bool Line(bool fromError, std::string& line, double seconds) {
    const double deadline = Now() + seconds;
    std::string& buffer = fromError ? errBuffer_ : outBuffer_;
    while (true) {
      if (auto end = buffer.find('\n'); end != std::string::npos) {
        line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return true;
      }
      const double left = deadline - Now();
      if (left <= 0) return false;
      pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (poll(fds, 2, static_cast<int>(left * 1000) + 1) <= 0) continue;
      bool ended = false;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char chunk[4096];
        const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0)
          (i == 0 ? outBuffer_ : errBuffer_).append(chunk, static_cast<std::size_t>(n));
        else if ((i == 0) == !fromError)
          ended = true;
      }
      if (ended && buffer.find('\n') == std::string::npos) return false;
    }
  }
  // Everything the program wrote to standard output until it ended; its exit code.
  int Finish(std::string& output, std::string& errors, double seconds) {
    CloseInput();
    std::string line;
    const double deadline = Now() + seconds;
    while (Now() < deadline && Line(false, line, deadline - Now())) output += line + "\n";
    while (Line(true, line, 0.01)) errors += line + "\n";
    errors += errBuffer_;
    return Wait(deadline - Now());
  }
  int Wait(double seconds) {
    const double deadline = Now() + seconds;
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Now() > deadline) {
        Stop();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 400 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
    }
    CloseInput();
    for (int* fd : {&out_, &err_})
      if (*fd >= 0) close(*fd), *fd = -1;
  }
  // Resident memory in bytes, from /proc.
  double ResidentBytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) {
        // "VmRSS:   123456 kB"
        const std::string text = line.substr(6);
        const auto digits = text.find_first_of("0123456789");
        double kilobytes = 0;
        if (digits != std::string::npos) std::from_chars(text.data() + digits, text.data() + text.size(), kilobytes);
        return kilobytes * 1024;
      }
    return 0;
  }
  pid_t Pid() const { return pid_; }
  double startedAt = 0;

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_, errBuffer_;
};

// ---- Figures ------------------------------------------------------------------------------------

std::map<std::string, std::vector<double>> gSamples;
std::vector<std::string> gOrder;
std::vector<std::string> gMissing;

void Sample(const std::string& name, double value) {
  if (std::find(gOrder.begin(), gOrder.end(), name) == gOrder.end()) gOrder.push_back(name);
  gSamples[name].push_back(value);
}
double MedianOf(const std::string& name) { return gSamples.count(name) ? bench::Percentile(gSamples[name], 50) : 0; }
void Missing(const std::string& why) {
  std::fprintf(stderr, "zefra-bench: %s\n", why.c_str());
  gMissing.push_back(why);
}

// `name value` lines of a part's output into the samples.
void TakeLines(const std::string& output) {
  std::istringstream lines(output);
  std::string name;
  double value = 0;
  while (lines >> name >> value) Sample(name, value);
}

struct Paths {
  fs::path bin, work;
  std::string self;
};
Paths gPaths;

std::string Bin(const char* name) { return (gPaths.bin / name).string(); }

// ---- The stand-in server ------------------------------------------------------------------------

struct Server {
  Child process;
  std::string url, ca;
  bool Start(const fs::path& dataDir, const fs::path& contentDir) {
    fs::create_directories(dataDir);
    const fs::path log = dataDir / "server.log";
    if (!process.Start({Bin("zefra-server"), "--data-dir", dataDir.string(), "--content-dir", contentDir.string()}, {},
                       log.string()))
      return false;
    // Its output goes to a file, so that a full pipe never stops it: the first line says where it listens.
    std::string line;
    for (const double deadline = Now() + 30; Now() < deadline;) {
      std::ifstream in(log);
      if (std::getline(in, line) && in) break;
      line.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (line.rfind("listening ", 0) != 0) return false;
    // "listening URL ca=FILE"
    const auto space = line.find(' ', 10);
    url = line.substr(10, space - 10);
    const auto caAt = line.find("ca=");
    ca = caAt == std::string::npos ? "" : line.substr(caAt + 3);
    return !url.empty() && !ca.empty();
  }
};

// ---- Start and memory: the real processes ------------------------------------------------------

// Seconds from the start of the process to its first frame on the window; resident bytes `settle`
// seconds later when asked for.
bool FirstFrame(const std::vector<std::string>& argv, double& seconds, double settle = 0, double* resident = nullptr) {
  Child child;
  if (!child.Start(argv, {"ZEFRA_REPORT_FIRST_FRAME=1"})) return false;
  std::string line;
  const double deadline = Now() + 60;
  while (Now() < deadline && child.Line(true, line, deadline - Now())) {
    if (line.rfind("first-frame ", 0) != 0) continue;
    const auto reported = base::ParseDouble(line.substr(12));
    if (!reported) return false;
    seconds = *reported - child.startedAt;
    if (resident) {
      std::this_thread::sleep_for(std::chrono::duration<double>(settle));
      *resident = child.ResidentBytes();
    }
    return true;
  }
  return false;
}

std::vector<std::string> AppOptions(const Server& server, const fs::path& data) {
  return {"--server", server.url, "--ca-file", server.ca, "--data-dir", data.string()};
}

void StartFigures(const Server& server, int runs) {
  for (int run = 0; run < runs; ++run) {
    double window = 0, app = 0;
    auto windowArgs = AppOptions(server, gPaths.work / ("start-window-" + std::to_string(run)));
    windowArgs.insert(windowArgs.begin(), Bin("zefra-bench-window"));
    auto appArgs = AppOptions(server, gPaths.work / ("start-app-" + std::to_string(run)));
    appArgs.insert(appArgs.begin(), Bin("zefra"));
    double bare = 0;
    if (!FirstFrame(windowArgs, window)) return Missing("the empty window showed no frame");
    if (!FirstFrame(appArgs, app)) return Missing("zefra showed no first frame");
    if (!FirstFrame({Bin("zefra-bench-bare-window")}, bare)) return Missing("the bare window showed no frame");
    Sample("start_bare_window_ms", bare * 1000);
    Sample("start_window_ms", window * 1000);
    Sample("start_app_ms", app * 1000);
    Sample("start_ratio", app / window);
  }
}

// Runs zefra-drive on lines, each answered "ok"; after the last, `measure` runs while the app still
// stands there.
bool DriveTo(const Server& server, const fs::path& data, const std::vector<std::string>& lines,
             const std::function<void(Child&)>& measure = {}) {
  Child drive;
  std::vector<std::string> args = AppOptions(server, data);
  args.insert(args.begin(), Bin("zefra-drive"));
  if (!drive.Start(args)) return false;
  for (const auto& line : lines) drive.Write(line + "\n");
  std::string answer;
  for (std::size_t answered = 0; answered < lines.size();) {
    if (!drive.Line(false, answer, 120)) return false;
    if (answer.rfind("error", 0) == 0) {
      std::fprintf(stderr, "zefra-bench: zefra-drive: %s\n", answer.c_str());
      return false;
    }
    if (answer == "ok") ++answered;
  }
  if (measure) measure(drive);
  std::string output, errors;
  drive.Finish(output, errors, 30);
  return true;
}

void MemoryFigures(const Server& server, int runs) {
  const fs::path data = gPaths.work / "memory-app";
  // A first start: the content download, then the home.
  const std::vector<std::string> first = {"timeout 120",
                                          "scene Title",
                                          "see タップしてスタート",
                                          "tap タップしてスタート",
                                          "see ダウンロードサイズ",
                                          "sleep 1",
                                          "tap はい",
                                          "scene Home",
                                          "sleep 2"};
  if (!DriveTo(server, data, first)) return Missing("zefra-drive did not reach the home on a first start");
  // Later starts: straight to the home, measured there before any page has opened.
  const std::vector<std::string> later = {
      "timeout 120", "scene Title", "see タップしてスタート", "tap タップしてスタート", "scene Home", "sleep 5"};
  for (int run = 0; run < runs; ++run) {
    double window = 0, windowSeconds = 0, app = 0;
    auto windowArgs = AppOptions(server, gPaths.work / ("memory-window-" + std::to_string(run)));
    windowArgs.insert(windowArgs.begin(), Bin("zefra-bench-window"));
    if (!FirstFrame(windowArgs, windowSeconds, 5, &window) || window <= 0)
      return Missing("the empty window showed no frame");
    if (!DriveTo(server, data, later, [&](Child& c) { app = c.ResidentBytes(); }) || app <= 0)
      return Missing("zefra-drive did not reach the home");
    double bare = 0, bareSeconds = 0;
    if (!FirstFrame({Bin("zefra-bench-bare-window")}, bareSeconds, 5, &bare) || bare <= 0)
      return Missing("the bare window showed no frame");
    Sample("memory_bare_window_mb", bare / 1e6);
    Sample("memory_window_mb", window / 1e6);
    Sample("memory_home_mb", app / 1e6);
    Sample("memory_ratio", app / window);
  }
}

// ---- In-process parts ---------------------------------------------------------------------------

bool RunPart(const char* part, const Server& server, std::vector<std::string> extra = {}) {
  Child child;
  std::vector<std::string> args = {gPaths.self, "--part", part, "--server", server.url, "--ca", server.ca};
  args.insert(args.end(), extra.begin(), extra.end());
  if (!child.Start(args)) return false;
  std::string output, errors;
  const int code = child.Finish(output, errors, 3600);
  TakeLines(output);
  if (code != 0) {
    Missing(std::string("the ") + part +
            " part failed: " + errors.substr(errors.size() > 2000 ? errors.size() - 2000 : 0));
    return false;
  }
  return true;
}

// ---- The content update and its floor ---------------------------------------------------------

constexpr int kPackages = 40;
constexpr std::size_t kPackageBytes = 5u << 20;

// The build's content plus 40 packages of 5 MB of incompressible bytes, packed by zefra-pack.
bool MakeDownloadContent(const fs::path& content, std::string& why) {
  const fs::path assets = gPaths.work / "download-assets";
  std::mt19937_64 random(20240101);
  std::string catalogue;
  {
    std::ifstream in(fs::path(ZEFRA_SOURCE_DIR) / "tools/pack/catalogue.yaml");
    catalogue.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (catalogue.empty()) {
    why = "the build's catalogue is missing";
    return false;
  }
  catalogue += "  # zefra-bench: the content update's load.\n";
  for (int i = 0; i < kPackages; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%02d", i);
    fs::create_directories(assets / "Bench" / name);
    std::vector<std::uint64_t> bytes(kPackageBytes / 8);
    for (auto& b : bytes) b = random();
    std::ofstream(assets / "Bench" / name / "blob.bytes", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(kPackageBytes));
    std::string lower = name;
    lower[0] = 'p';
    catalogue += "  - name: bench/" + lower + "\n    folders: [Bench/" + name + "]\n";
  }
  const fs::path catalogueFile = gPaths.work / "download-catalogue.yaml";
  std::ofstream(catalogueFile) << catalogue;
  fs::create_directories(content / "Android");
  const fs::path built = fs::path(ZEFRA_GENERATED_ASSETS).parent_path() / "content";
  std::error_code ignored;
  fs::create_directory_symlink(built / "HomeAdBanner", content / "HomeAdBanner", ignored);
  Child pack;
  pack.Start({Bin("zefra-pack"), "--catalogue", catalogueFile.string(), "--assets",
              (fs::path(ZEFRA_SOURCE_DIR) / "assets").string(), "--assets", ZEFRA_GENERATED_ASSETS, "--assets",
              assets.string(), "--out", (content / "Android").string(), "--app-catalogue",
              (content / "Android" / "manifest.bytes").string()});
  std::string output, errors;
  if (pack.Finish(output, errors, 600) != 0) {
    why = "zefra-pack failed: " + errors;
    return false;
  }
  return true;
}

// The files of a content update: the app's catalogue, the platform package and every package.
std::vector<std::string> DownloadFiles(const fs::path& content) {
  std::vector<std::string> files = {"manifest.bytes"};
  std::ifstream in(content / "Android" / "packages.json");
  const auto list = nlohmann::json::parse(in, nullptr, false);
  if (list.is_discarded()) return {};
  files.push_back(list["manifestPackage"]["fileName"].get<std::string>());
  for (const auto& package : list["packages"]) files.push_back(package["fileName"].get<std::string>());
  return files;
}

// curl fetching the same files over the same HTTPS (one connection, one after another) and sync
// writing them to the disk.
bool CurlFloor(const Server& server, const std::vector<std::string>& files, int run, double& seconds) {
  const fs::path out = gPaths.work / ("curl-" + std::to_string(run));
  fs::create_directories(out);
  std::vector<std::string> curl = {"curl", "--silent", "--show-error", "--fail", "--cacert", server.ca};
  std::vector<std::string> sync = {"sync"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string target = (out / std::to_string(i)).string();
    curl.insert(curl.end(), {"--output", target, server.url + "/content/Android/" + files[i]});
    sync.push_back(target);
  }
  const double start = Now();
  Child fetch;
  std::string output, errors;
  if (!fetch.Start(curl) || fetch.Finish(output, errors, 600) != 0) {
    Missing("curl failed: " + errors);
    return false;
  }
  Child flush;
  if (!flush.Start(sync) || flush.Finish(output, errors, 600) != 0) {
    Missing("sync failed: " + errors);
    return false;
  }
  seconds = Now() - start;
  fs::remove_all(out);
  return true;
}

void DownloadFigures(int runs) {
  const fs::path content = gPaths.work / "download-content";
  std::string why;
  if (!MakeDownloadContent(content, why)) return Missing(why);
  Server server;
  if (!server.Start(gPaths.work / "download-server", content)) return Missing("the download server did not start");
  const auto files = DownloadFiles(content);
  if (files.size() < kPackages + 2) return Missing("the download catalogue lists too few packages");
  double bytes = 0;
  for (const auto& f : files) bytes += static_cast<double>(fs::file_size(content / "Android" / f));
  Sample("download_files", static_cast<double>(files.size()));
  Sample("download_mb", bytes / 1e6);
  for (int run = 0; run < runs; ++run) {
    double curl = 0;
    if (!CurlFloor(server, files, run, curl)) return;
    const std::size_t before = gSamples["download_app_s"].size();
    if (!RunPart("download", server) || gSamples["download_app_s"].size() == before) return;
    Sample("download_curl_s", curl);
    Sample("download_ratio", gSamples["download_app_s"].back() / curl);
  }
}

void Print(const std::string& name) {
  if (gSamples.count(name)) std::printf("%s %.3f\n", name.c_str(), MedianOf(name));
}

constexpr const char* kUsage =
    "usage: zefra-bench [--runs N] [--soak-runs N] [--only start,memory,home,scale,download,soak]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// A wrong command line: why, then the usage. A mistyped part or option must not end in a run that
// measures nothing and succeeds.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "zefra-bench: %s\n", why.c_str());
  return Usage();
}

// A whole number from `low` on, or nothing.
std::optional<int> Count(const std::string& text, int low) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low) return std::nullopt;
  return value;
}

const std::set<std::string> kParts = {"start", "memory", "home", "scale", "download", "soak"};

}  // namespace

int main(int argc, char** argv) {
  tMainThread = true;
  std::map<std::string, std::string> options;
  // The options of a run, then those that the run gives the parts it starts as children.
  static const std::set<std::string> kOptions = {"runs", "soak-runs", "only", "part", "server", "ca", "talks", "trips"};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a.rfind("--", 0) != 0 || !kOptions.count(a.substr(2))) return Refuse("unknown option '" + a + "'");
    if (i + 1 >= argc) return Refuse(a + " needs a value");
    options[a.substr(2)] = argv[++i];
  }
  for (const char* name : {"runs", "soak-runs", "talks", "trips"})
    if (options.count(name) && !Count(options[name], std::string_view(name) == "soak-runs" ? 0 : 1))
      return Refuse(std::string("--") + name + " wants a whole number, not '" + options[name] + "'");
  if (options.count("only")) {
    std::istringstream list(options["only"]);
    for (std::string item; std::getline(list, item, ',');)
      if (!kParts.count(item)) return Refuse("unknown part '" + item + "' in --only");
  }
  if (options.count("part")) {
    // The test host's built-in assets: the source tree's, wherever the program was built from.
    setenv("ZEFRA_ASSETS", ZEFRA_SOURCE_DIR "/assets", 0);
    const std::string part = options["part"], server = options["server"], ca = options["ca"];
    if (part == "home") return bench::HomePart(server, ca);
    if (part == "scale") return bench::ScalePart(server, ca);
    if (part == "download") return bench::DownloadPart(server, ca);
    if (part == "soak")
      return bench::SoakPart(server, ca, options.count("talks") ? std::stoi(options["talks"]) : 1000,
                             options.count("trips") ? std::stoi(options["trips"]) : 100);
    return Usage();
  }
  std::error_code error;
  gPaths.self = fs::read_symlink("/proc/self/exe", error).string();
  gPaths.bin = fs::path(gPaths.self).parent_path();
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    // The windowed parts need an X server: one of our own.
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", gPaths.self};
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    execvp("xvfb-run", raw.data());
    std::fprintf(stderr, "zefra-bench: no DISPLAY and no xvfb-run: %s\n", std::strerror(errno));
    return 1;
  }
  const int runs = options.count("runs") ? std::max(1, std::stoi(options["runs"])) : 3;
  const int soakRuns = options.count("soak-runs") ? std::max(0, std::stoi(options["soak-runs"])) : 1;
  std::set<std::string> only;
  if (options.count("only")) {
    std::istringstream list(options["only"]);
    for (std::string item; std::getline(list, item, ',');) only.insert(item);
  }
  auto wanted = [&](const char* part) { return only.empty() || only.count(part); };

  std::string pattern = (fs::temp_directory_path() / "zefra-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::perror("zefra-bench: mkdtemp"), 1;
  gPaths.work = pattern;

  Server server;
  if (!server.Start(gPaths.work / "server", fs::path(ZEFRA_GENERATED_ASSETS).parent_path() / "content")) {
    std::fprintf(stderr, "zefra-bench: the stand-in server did not start\n");
    fs::remove_all(gPaths.work, error);
    return 1;
  }
  if (wanted("start")) StartFigures(server, std::max(runs, 5));
  if (wanted("memory")) MemoryFigures(server, runs);
  if (wanted("home"))
    for (int run = 0; run < runs && RunPart("home", server); ++run) {
    }
  if (wanted("scale"))
    for (int run = 0; run < runs && RunPart("scale", server); ++run) {
    }
  if (wanted("download")) DownloadFigures(runs);
  if (wanted("soak"))
    for (int run = 0; run < soakRuns && RunPart("soak", server); ++run) {
    }
  server.process.Stop();
  fs::remove_all(gPaths.work, error);

  // The numbers each figure is made of, then the figures.
  // Beside the frame figure, the same frames without the smoothing of her edges.
  const std::set<std::string> figures = {
      "start_ratio",      "memory_ratio",   "logic_p99_ms", "frame_p99_ms",       "frame_unsmoothed_p99_ms",
      "idle_allocations", "download_ratio", "scale_ratio",  "soak_growth_percent"};
  for (const auto& name : gOrder)
    if (!figures.count(name)) Print(name);
  for (const char* name : {"start_ratio", "memory_ratio", "logic_p99_ms", "frame_p99_ms", "frame_unsmoothed_p99_ms",
                           "idle_allocations", "download_ratio", "scale_ratio", "soak_growth_percent"})
    Print(name);
  return gMissing.empty() ? 0 : 1;
}
