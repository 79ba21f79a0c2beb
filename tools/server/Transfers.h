#pragma once
// How the stand-in sends content files: which catalogue it serves, how fast, whether it cuts a
// package transfer once, and a log of every content transfer for tests to read.
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace server {

// The folder the app asks for its catalogue and packages ("Android/manifest.bytes", "Android/<package>").
inline constexpr const char* kPlatformFolder = "Android";

// Where a content path is read from. "catalogue" chooses the resource version: empty (the default)
// serves the content folder's own catalogue; a plain folder name such as "next" serves
// "<content>/<name>/Android/..." for the platform folder, and the rest from the content folder.
// Empty when the path leaves the content folder or the setting is not a plain name.
std::filesystem::path ContentFile(const nlohmann::json& settings, const std::filesystem::path& contentDir,
                                  const std::string& relative);

class ContentTransfers {
 public:
  // Settings read: "bytesPerSecond" (0: unthrottled) and "dropAfterBytes" (0: never; otherwise the
  // first package transfer that would go beyond it is cut there, once per server run). The log is
  // "requests.log" in the data folder: "<path> <sent>/<size> complete|cut" per transfer.
  ContentTransfers(const nlohmann::json& settings, std::filesystem::path log);

  // Sends the file (404 when it is not one), throttled and cut as set.
  void Serve(const std::filesystem::path& file, const std::string& relative, const char* type,
             httplib::Response& response);

 private:
  void Log(const std::string& relative, std::size_t sent, std::size_t size);

  std::int64_t bytesPerSecond_ = 0;
  std::int64_t dropAfterBytes_ = 0;
  std::atomic<bool> dropped_{false};
  std::filesystem::path log_;
  std::mutex logMutex_;
};

}  // namespace server
