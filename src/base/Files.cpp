/*
 * Reads, writes, lists and removes files, reporting failures as results with the path and the
 * system's message. WriteFileAtomic writes a temporary file beside the target, flushes it, renames
 * it over the target and then flushes the folder; that order is what keeps the old content whole
 * until the new content is on disk. Many steps first ask InjectedFault, which shares process-wide
 * atomic counters with the two testing functions, so adding or moving such a step changes which
 * one a given count hits.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace base {
namespace fs = std::filesystem;

namespace {

// Steps still to pass before the failing one; a negative value turns the faults off.
std::atomic<int> failAfter{-1};
std::atomic<bool> failOnward{false};  // the failing step and every one after it
std::atomic<bool> diskFull{false};

// True when this step should fail (for tests); sets errno as the system would.
bool InjectedFault() {
  int n = failAfter.load();
  while (n >= 0) {
    // In this mode the count stays at 0, so the following steps fail as well.
    if (n == 0 && failOnward.load()) {
      errno = EIO;
      return true;
    }
    // Counts the step down atomically, so that two threads cannot both use up the same count. When
    // the exchange fails, n is reloaded and the loop tries again. With a start of 2, two steps
    // pass, the third fails and the count rests at -1.
    if (failAfter.compare_exchange_weak(n, n - 1)) {
      if (n == 0) {
        errno = EIO;
        return true;
      }
      return false;
    }
  }
  return false;
}

// The default argument reads errno at the call, so no other system call should come between the
// failure and this one.
Error SystemError(std::string_view what, const std::string& path, int error = errno) {
  return Error{std::string(what) + " " + path + ": " + std::strerror(error)};
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Closes the descriptor when the scope ends, including on early returns; -1 means there is nothing
// to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The name stays in the target's folder because rename cannot cross file systems. The suffix takes
// 12 hex digits, 48 bits, from a generator that each thread owns.
std::string TemporaryName(const std::string& path) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static const char* digits = "0123456789abcdef";
  std::string suffix = ".tmp-";
  std::uint64_t v = random();
  for (int i = 0; i < 12; ++i, v >>= 4) suffix.push_back(digits[v & 15]);
  return path + suffix;
}

}  // namespace

void FailFileStepForTesting(int n, bool andAfter) {
  // The mode is stored before the count that arms it, so a step that sees the new count also sees
  // its mode.
  failOnward.store(andAfter);
  failAfter.store(n);
}
void FillDiskForTesting(bool full) { diskFull.store(full); }

Status WriteFileAtomic(const std::string& path, std::string_view bytes) {
  if (path.empty()) return Status::Fail("cannot write a file with an empty path");
  const std::string temporary = TemporaryName(path);
  Status result;
  {
    Fd file;
    // O_EXCL makes a name clash an error instead of overwriting another file. The new file is
    // readable and writable by its owner alone, and the rename brings that mode to the target.
    file.fd = InjectedFault() ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Returns without the unlink below: nothing was created here, and after a clash the name
    // belongs to someone else.
    if (file.fd < 0) return SystemError("cannot create", temporary);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. Errors are kept in
    // result rather than returned, so that the temporary file still gets removed.
    while (done < bytes.size() && result.ok()) {
      ssize_t n = -1;
      if (diskFull.load())
        errno = ENOSPC;
      else if (!InjectedFault())
        n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
      // A signal interrupted the call before anything was written; try again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        result = SystemError("cannot write", temporary);
      else
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an empty or partial file.
    if (result.ok() && (InjectedFault() || ::fsync(file.fd) != 0)) result = SystemError("cannot flush", temporary);
    const int fd = file.fd;
    // Cleared first so that the destructor does not close the same number again. The explicit
    // close is there because its error can be reported.
    file.fd = -1;
    if (::close(fd) != 0 && result.ok()) result = SystemError("cannot close", temporary);
  }
  if (result.ok() && (InjectedFault() || ::rename(temporary.c_str(), path.c_str()) != 0))
    result = SystemError("cannot replace", path);
  if (!result.ok()) {
    ::unlink(temporary.c_str());
    return result;
  }
  // The rename is durable only once the folder's entry is on disk.
  const std::string folder = Folder(path);
  Fd dir;
  dir.fd = InjectedFault() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is reported although the target already has its new content; what is uncertain
  // is whether the rename would survive a crash.
  if (dir.fd < 0 || ::fsync(dir.fd) != 0) return SystemError("cannot flush folder", folder);
  return {};
}

Status WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

template <class Buffer>
Result<Buffer> ReadWhole(const std::string& path) {
  Fd file;
  file.fd = InjectedFault() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return SystemError("cannot open", path);
  struct stat info{};
  if (InjectedFault() || ::fstat(file.fd, &info) != 0) return SystemError("cannot read", path);
  // Opening a folder for reading succeeds, so it has to be refused here.
  if (S_ISDIR(info.st_mode)) return Error{"cannot read " + path + ": it is a folder"};
  Buffer out;
  // The size is just a hint for the memory; the loop reads until the end, so a file that grows or
  // reports size 0 is still read in full.
  out.reserve(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)));
  char chunk[65536];
  for (;;) {
    const ssize_t n = InjectedFault() ? -1 : ::read(file.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("cannot read", path);
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
  return ReadWhole<std::vector<std::uint8_t>>(path);
}
Result<std::string> ReadTextFile(const std::string& path) { return ReadWhole<std::string>(path); }

bool FileExists(const std::string& path) {
  std::error_code ec;
  // Follows links, and any error counts as "not there". PathExists is the one that tells the two
  // apart.
  return !InjectedFault() && fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !InjectedFault() && fs::is_directory(path, ec);
}

Result<bool> PathExists(const std::string& path) {
  struct stat info{};
  // lstat does not follow links, so a link whose target is gone still exists.
  if (!InjectedFault() && ::lstat(path.c_str(), &info) == 0) return true;
  // ENOTDIR means that a parent in the path is a plain file, so nothing can exist below it.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return SystemError("cannot look up", path);
}

Status RenameFile(const std::string& from, const std::string& to) {
  if (InjectedFault() || ::rename(from.c_str(), to.c_str()) != 0)
    return SystemError("cannot rename " + from + " to", to);
  return {};
}

Status RemoveFile(const std::string& path) {
  std::error_code ec;
  // Looks at the link itself: a link to a folder is removed, not refused. A path that does not
  // exist counts as success.
  if (fs::is_directory(fs::symlink_status(path, ec))) return Status::Fail("cannot remove " + path + ": it is a folder");
  fs::remove(path, ec);
  if (ec) return Status::Fail("cannot remove " + path + ": " + ec.message());
  return {};
}

Status RemoveTree(const std::string& path) {
  std::error_code ec;
  // Links inside the tree are removed without following them, and a missing path is no error.
  fs::remove_all(path, ec);
  if (ec) return Status::Fail("cannot remove " + path + ": " + ec.message());
  return {};
}

namespace {

// Parents first, each made private; folders that exist already keep their mode.
Status MakeFolders(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return {};
  const fs::path target(path);
  // A root such as "/" is its own parent; the second test ends the recursion there.
  if (target.has_parent_path() && target.parent_path() != target)
    if (auto parent = MakeFolders(target.parent_path().string()); !parent.ok()) return parent;
  // Another process may have created the folder since the check above, so EEXIST is accepted here;
  // the next line catches a plain file of that name.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return SystemError("cannot create folder", path);
  if (!fs::is_directory(path, ec)) return Status::Fail("cannot create folder " + path + ": not a folder");
  return {};
}

}  // namespace

Status CreateDirectories(const std::string& path) {
  if (InjectedFault()) return SystemError("cannot create folder", path);
  if (path.empty()) return Status::Fail("cannot create a folder with an empty path");
  return MakeFolders(path);
}

Result<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return Error{"cannot list " + path + ": " + ec.message()};
  std::vector<DirectoryEntry> out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Error{"cannot list " + path + ": " + ec.message()};
    DirectoryEntry entry;
    entry.name = it->path().filename().string();
    // Errors on a single entry do not stop the listing: a broken link appears as a file of size 0.
    std::error_code entryError;
    entry.isDirectory = it->is_directory(entryError);
    if (!entry.isDirectory) {
      const auto size = it->file_size(entryError);
      entry.size = entryError ? 0 : size;
    }
    out.push_back(std::move(entry));
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop before the
  // check inside it can run.
  if (ec) return Error{"cannot list " + path + ": " + ec.message()};
  // The system gives entries in no particular order; sorting by bytes makes the result repeatable.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

}  // namespace base
