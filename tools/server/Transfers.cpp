/*
 * Maps a requested content path to a file and streams it with optional throttling and one
 * deliberate cut. ContentFile does the mapping and gives an empty path for a refusal, which Serve
 * turns into a 404. Serve hands the HTTP library two callbacks that run after it has returned: one
 * sends slices, the other logs the outcome. They hold shared data and this object, so it must
 * outlive the transfers.
 */
#include "Transfers.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace server {
namespace {

bool Inside(const fs::path& root, const fs::path& path) {
  std::error_code e;
  const fs::path r = fs::weakly_canonical(root, e), p = fs::weakly_canonical(path, e);
  // Compares whole path components, so "/d/content2" does not pass as inside "/d/content" as a
  // string prefix would.
  auto [a, b] = std::mismatch(r.begin(), r.end(), p.begin(), p.end());
  return a == r.end();
}

// A package of the catalogue: a file of the platform folder other than the catalogue itself.
bool IsPackage(const std::string& relative) {
  const fs::path path = fs::path(relative).lexically_normal();
  return path.begin() != path.end() && *path.begin() == kPlatformFolder && path.filename() != "manifest.bytes" &&
         std::distance(path.begin(), path.end()) > 1;
}

// A missing, non-integer or negative setting gives 0, which turns the feature off.
std::int64_t Setting(const nlohmann::json& settings, const char* key) {
  const auto it = settings.find(key);
  return it != settings.end() && it->is_number_integer() ? std::max<std::int64_t>(0, it->get<std::int64_t>()) : 0;
}

}  // namespace

fs::path ContentFile(const nlohmann::json& settings, const fs::path& contentDir, const std::string& relative) {
  // The leading slash is dropped because joining an absolute path would replace the root.
  const fs::path wanted = fs::path(relative).relative_path().lexically_normal();
  fs::path root = contentDir;
  const auto it = settings.find("catalogue");
  if (it != settings.end() && it->is_string() && !it->get<std::string>().empty() && wanted.begin() != wanted.end() &&
      *wanted.begin() == kPlatformFolder) {
    const fs::path folder(it->get<std::string>());
    if (std::distance(folder.begin(), folder.end()) != 1 || folder == "." || folder == "..") return {};
    // With "next", "Android/a" is read from "<content>/next/Android/a".
    root = contentDir / folder;
  }
  const fs::path path = root / wanted;
  return Inside(contentDir, path) ? path : fs::path();
}

ContentTransfers::ContentTransfers(const nlohmann::json& settings, fs::path log)
    : bytesPerSecond_(Setting(settings, "bytesPerSecond")),
      dropAfterBytes_(Setting(settings, "dropAfterBytes")),
      log_(std::move(log)) {}

void ContentTransfers::Log(const std::string& relative, std::size_t sent, std::size_t size) {
  std::lock_guard lock(logMutex_);
  std::ofstream out(log_, std::ios::app);
  out << relative << ' ' << sent << '/' << size << (sent == size ? " complete" : " cut") << '\n';
}

void ContentTransfers::Serve(const fs::path& file, const std::string& relative, const char* type,
                             httplib::Response& response) {
  std::error_code error;
  if (file.empty() || !fs::is_regular_file(file, error)) {
    response.status = 404;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  auto bytes =
      std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The one cut of this run goes to the first package that reaches it.
  std::size_t cutAt = bytes->size();
  // The exchange stands last so that only a package long enough to be cut uses up the single cut,
  // and only one of several parallel requests gets it.
  if (dropAfterBytes_ > 0 && IsPackage(relative) && static_cast<std::int64_t>(bytes->size()) > dropAfterBytes_ &&
      !dropped_.exchange(true))
    cutAt = static_cast<std::size_t>(dropAfterBytes_);
  // Throttled transfers go in slices of a twentieth of a second's worth.
  const std::size_t slice =
      bytesPerSecond_ > 0 ? static_cast<std::size_t>(std::max<std::int64_t>(1, bytesPerSecond_ / 20)) : bytes->size();
  // Shared by both callbacks: the sender records its position and the logger reads it at the end.
  auto sent = std::make_shared<std::size_t>(0);
  const std::int64_t rate = bytesPerSecond_;
  response.set_content_provider(
      bytes->size(), type,
      [bytes, sent, slice, cutAt, rate](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // With 1000 bytes, a cut at 300 and no throttle, the first call sends 0 to 300; the next
        // starts at 300, finds nothing left and stops.
        const std::size_t end = std::min({offset + length, offset + slice, cutAt});
        if (end <= offset) return false;  // the cut: the connection closes short of the length
        if (!sink.write(bytes->data() + offset, end - offset)) return false;
        *sent = end;
        // At 1000 bytes per second a slice is 50 bytes and the pause 50 ms.
        if (rate > 0)
          std::this_thread::sleep_for(
              std::chrono::microseconds(static_cast<std::int64_t>(end - offset) * 1000000 / rate));
        return true;
      },
      [this, relative, sent, size = bytes->size()](bool) { Log(relative, *sent, size); });
}

}  // namespace server
