#pragma once
// Whole-file operations. Nothing here throws: each failure is a Result naming the path and the
// system's reason. Safe on any thread (two writers of one path at once are the caller's problem).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace base {

// Replaces the file's content as one step: the bytes go to a temporary file in the same folder,
// which is flushed to disk and renamed over the target, and then the folder is flushed. A reader (or
// a crash) sees the old content or the new, never a mix; on failure the old file is left as it was
// and the temporary file is removed. The folder must exist. The file is the owner's alone (0600):
// saves and caches hold a user's id.
Status WriteFileAtomic(const std::string& path, std::string_view bytes);
Status WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes);

Result<std::vector<std::uint8_t>> ReadFile(const std::string& path);
Result<std::string> ReadTextFile(const std::string& path);

// A look-up that the system refuses answers false, as if nothing were there.
bool FileExists(const std::string& path);  // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);
// Whether anything is at the path; an error when the system cannot tell (a refused look-up), which
// FileExists would report as "no file". For callers that must not take "cannot tell" for "absent".
Result<bool> PathExists(const std::string& path);
// Renames a file or folder, replacing a file at `to`; both in the same file system.
Status RenameFile(const std::string& from, const std::string& to);
// Removing what is not there succeeds.
Status RemoveFile(const std::string& path);
// A folder and everything below it.
Status RemoveTree(const std::string& path);
// Creates the folder and any missing parents, each the owner's alone (0700); an existing folder
// succeeds and keeps its mode.
Status CreateDirectories(const std::string& path);

struct DirectoryEntry {
  std::string name;  // without the folder
  bool isDirectory = false;
  std::uint64_t size = 0;  // bytes, for files
};
// The folder's entries, sorted by name.
Result<std::vector<DirectoryEntry>> ListDirectory(const std::string& path);

// Fault injection for tests: the n-th file system step from now (0 = the next) fails as if the
// system had refused it; -1 (the default) turns it off. Counts the steps of WriteFileAtomic and
// ReadFile (open, write, flush, rename, folder flush, size, read), FileExists, DirectoryExists,
// PathExists, RenameFile and CreateDirectories. With `andAfter`, every step from the n-th on fails,
// until turned off. Affects every thread.
void FailFileStepForTesting(int n, bool andAfter = false);
// Fault injection for tests: while set, every write of WriteFileAtomic fails with ENOSPC, as on a
// full file system (creating, reading and removing files still work). Affects every thread.
void FillDiskForTesting(bool full);

}  // namespace base
