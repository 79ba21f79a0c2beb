#pragma once
// The ZIP container of packages, for the engine's package code and zefra-pack. The library that
// reads and writes the container stays inside PackageZip.cpp.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/assets/Package.h"

namespace engine::internal {

// An entry name that a package may hold: a relative path of "/"-separated segments, none empty, "."
// or "..", with no backslash, colon, "#" or control character. A folder entry ("Texture/") is
// checked without its final "/".
bool IsPackageEntryName(std::string_view name);

struct ZipEntry {
  std::string name;
  std::uint64_t index = 0;  // in the archive
  std::uint64_t size = 0;   // inflated bytes, as verified on open
};

// An opened, verified archive. Not safe for two threads at once: the caller serialises.
class ZipReader {
 public:
  // Opens the archive and inflates every file once, checking names, counts and sizes against the
  // limits and each file's CRC-32. Fails, never crashes, on anything damaged or hostile.
  static base::Result<std::unique_ptr<ZipReader>> Open(std::vector<std::uint8_t> bytes, const PackageLimits& limits);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // The files (not folders), in archive order.
  const std::vector<ZipEntry>& Entries() const { return entries_; }
  std::uint64_t TotalBytes() const { return totalBytes_; }
  // The file's inflated bytes; `progress`, when given, gains each chunk's size as it is inflated.
  base::Result<std::vector<std::uint8_t>> Read(const ZipEntry& entry, std::atomic<std::uint64_t>* progress = nullptr);

 private:
  struct State;
  ZipReader();
  std::unique_ptr<State> state_;
  std::vector<ZipEntry> entries_;
  std::uint64_t totalBytes_ = 0;
};

// A package over an archive that Open has verified.
std::shared_ptr<Package> MakePackageFromArchive(std::unique_ptr<ZipReader> archive, std::string name);

}  // namespace engine::internal
