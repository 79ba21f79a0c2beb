/*
 * Passes questions and requests about the app, screen and device on to the host that the current
 * runtime's Impl describes. The runtime is looked up anew on each such call and may be absent, so
 * getters then give fixed defaults and requests are dropped or, for UI work, run in place. Quit
 * and the sleep setting keep their state in the Impl; the collection count is process-wide and
 * outlives a runtime.
 */
#include "engine/core/Application.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/RuntimeImpl.h"
#include "engine/net/Network.h"

#ifndef ZEFRA_VERSION
#define ZEFRA_VERSION "1.0.0"
#endif

namespace engine {

namespace {
// The pointer leads into the runtime's own platform data, so use it at once and don't keep it
// beyond the runtime.
const DeviceDescription* Device() {
  Runtime::Impl* impl = CurrentImpl();
  return impl ? &impl->platform.device : nullptr;
}
// "/data/app//" becomes "/data/app"; the root "/" stays, and an empty path stays empty.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

bool Application::IsDevelopmentBuild() { return Device() && Device()->developmentBuild; }
std::string Application::Version() { return ZEFRA_VERSION; }
std::string Application::PersistentDataPath() { return Device() ? WithoutTrailingSlash(Device()->dataDirectory) : ""; }
std::string Application::TemporaryCachePath() { return Device() ? WithoutTrailingSlash(Device()->cacheDirectory) : ""; }
std::string Application::SystemLanguage() { return Device() ? Device()->language : "Japanese"; }
std::string Application::Platform() { return Device() ? Device()->platform : "Linux"; }
Reachability Application::InternetReachability() { return Network::CurrentReachability(); }
int Application::SleepTimeout() {
  Runtime::Impl* impl = CurrentImpl();
  return impl ? impl->sleepTimeout : -2;
}
void Application::SetSleepTimeout(int value) {
  if (Runtime::Impl* impl = CurrentImpl()) impl->sleepTimeout = value;
}

void Application::Quit() {
  Runtime::Impl* impl = CurrentImpl();
  if (!impl || impl->quitting) return;
  // Set before the host's callback, so a Quit called from inside it returns early and IsQuitting
  // is already true there.
  impl->quitting = true;
  if (impl->platform.quit) impl->platform.quit();
}

bool Application::IsQuitting() {
  Runtime::Impl* impl = CurrentImpl();
  return impl && impl->quitting;
}

void Application::OpenURL(std::string_view url) {
  Runtime::Impl* impl = CurrentImpl();
  // Schemes are case-insensitive ("HTTPS://" is a web address too).
  auto scheme = [url](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    // Only the url's characters are lowered, so a prefix must be given in lower case.
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  const bool allowed = scheme("https://") || scheme("http://") || scheme("mailto:");
  if (!allowed) {
    Log::Error("OpenURL: only web and mail links can be opened: " + std::string(url));
    return;
  }
  // Without a runtime or host services an allowed link is dropped without a log entry.
  if (impl && impl->platform.services) impl->platform.services->OpenUrl(std::string(url));
}

namespace {
std::atomic<long long> gCollections{0};
}  // namespace

long long Application::CollectionCount() { return gCollections.load(); }

// The count rises even without a runtime. Dead objects are freed before the unload, because an
// asset they still hold does not count as unused.
void Application::CollectGarbage() {
  ++gCollections;
  Runtime::Impl* impl = CurrentImpl();
  // Inside a frame the graveyard holds only what died in this frame; its memory goes at the frame's end.
  if (impl && !impl->inFrame) impl->FreeDead();
  Resources::UnloadUnused();
}

// Without host services the work runs on the caller's own thread, before this returns; an empty
// function is then skipped.
void Application::RunOnUiThread(std::function<void()> work) {
  Runtime::Impl* impl = CurrentImpl();
  if (impl && impl->platform.services)
    impl->platform.services->RunOnUiThread(std::move(work));
  else if (work)
    work();
}

std::optional<std::string> Application::PlatformCall(std::string_view target, std::string_view method,
                                                     const std::vector<std::string>& args) {
  Runtime::Impl* impl = CurrentImpl();
  if (!impl || !impl->platform.services) return std::nullopt;
  return impl->platform.services->PlatformCall(target, method, args);
}

int Screen::Width() {
  Runtime::Impl* impl = CurrentImpl();
  return impl ? impl->screenWidth : 0;
}
int Screen::Height() {
  Runtime::Impl* impl = CurrentImpl();
  return impl ? impl->screenHeight : 0;
}
float Screen::Dpi() {
  Runtime::Impl* impl = CurrentImpl();
  return impl ? impl->dpi : 96;
}

std::string DeviceInfo::Model() { return Device() ? Device()->model : ""; }
std::string DeviceInfo::OperatingSystem() { return Device() ? Device()->operatingSystem : ""; }
std::string DeviceInfo::UniqueIdentifier() { return Device() ? Device()->uniqueIdentifier : ""; }
long long DeviceInfo::SystemMemoryMegabytes() {
  long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 on failure, which ends as 0 here. The product is widened first: 1048576 pages
  // of 4096 bytes make 4096 MB.
  return pages > 0 && size > 0 ? static_cast<long long>(pages) * size / (1024 * 1024) : 0;
}
long long DeviceInfo::UsedMemoryBytes() {
  std::ifstream statm("/proc/self/statm");
  // statm counts in pages; the total is read only to reach the resident count behind it.
  long long total = 0, resident = 0;
  if (!(statm >> total >> resident)) return 0;
  return resident * sysconf(_SC_PAGE_SIZE);
}

}  // namespace engine
