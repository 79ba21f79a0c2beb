/*
 * Decides which folder the preference and crash-report stores use, and gives them atomic file
 * writes and field escaping. A folder set by OpenDataStores wins over the current runtime's, and
 * both stores reread their files once it changes. The folder string is shared between threads
 * under directoryMutex.
 */
#include "engine/core/DataStores.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "base/Files.h"
#include "engine/core/Runtime.h"

namespace engine::internal {

namespace {
std::mutex directoryMutex;
std::string openedDirectory;  // set by OpenDataStores
}  // namespace

void OpenDataStores(const std::string& dataDirectory) {
  {
    // Held only for the assignment: DataStoreDirectory takes the same non-recursive mutex, so a
    // store asking for its folder while reopening would otherwise deadlock.
    std::lock_guard lock(directoryMutex);
    openedDirectory = dataDirectory;
  }
  ReopenPrefs();
  ReopenCrashReports();
}

std::string DataStoreDirectory() {
  {
    std::lock_guard lock(directoryMutex);
    if (!openedDirectory.empty()) return openedDirectory;
  }
  if (Runtime::Exists()) return Runtime::Current().platform().device.dataDirectory;
  return {};
}

bool WriteFileAtomically(const std::string& path, std::string_view contents) {
  std::filesystem::path target(path);
  if (target.has_parent_path()) (void)base::CreateDirectories(target.parent_path().string());  // open() reports
  // Beside the target, so both names are on one file system and rename can replace the file in one
  // step.
  std::string temporary = path + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* data = contents.data();
  std::size_t left = contents.size();
  // write may take only part of the data or be interrupted by a signal, so it goes on from where
  // it stopped.
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // close and unlink can overwrite errno, so the cause is saved around them.
      int saved = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      errno = saved;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  // The rename itself is durable only once the folder is synced.
  std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  // Failing to open or sync the folder is not reported, as the new contents are already in place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string EscapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Reads pairs from left to right, so an escaped backslash followed by t gives a backslash and a t,
// not a tab. An unknown escape yields its second character; a lone backslash at the end is kept.
std::string UnescapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        out += text[i];
    }
  }
  return out;
}

}  // namespace engine::internal
