// The hash-keyed package cache.
#include "engine/assets/PackageCache.h"

#include <filesystem>
#include <functional>

#include "base/Files.h"
#include "base/Hmac.h"
#include "engine/assets/PackageZip.h"
#include "engine/core/Runtime.h"
#include "engine/core/Task.h"

namespace engine {

namespace {

using PackageResult = base::Result<std::shared_ptr<Package>>;

// Verifies downloaded package bytes, keeps them on disk under a path derived from the URL and
// hash, and opens them again later. VerifyAndWrite and ReadCached do the file and ZIP work and
// touch no cache object, so the blocking calls and the tasks share them. Wrap then turns the
// verified reader into a Package, which in the async path happens after the switch to the main
// thread. The cache object holds nothing but its root folder, and what is cached is asked of the
// file system each time.
std::string DeviceCacheDirectory() {
  if (Runtime::Exists()) return Runtime::Current().platform().device.cacheDirectory;
  return {};
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The worker's half of a store: verify, then write. The package is made on the main thread.
base::Result<std::unique_ptr<internal::ZipReader>> VerifyAndWrite(const std::string& folder, const std::string& path,
                                                                  std::vector<std::uint8_t> bytes,
                                                                  const PackageLimits& limits, bool keep) {
  using R = base::Result<std::unique_ptr<internal::ZipReader>>;
  std::vector<std::uint8_t> copy;
  // Open consumes the vector, so the bytes to write must be copied first; without a store to make,
  // that second buffer is spared.
  if (keep) copy = bytes;
  auto opened = internal::ZipReader::Open(std::move(bytes), limits);
  // Bytes that do not open return here, before the disk is touched.
  if (!opened || !keep) return opened;
  // Must be asked before the write, since afterwards the path exists either way.
  const bool existed = base::FileExists(path);  // then it is replaced, and kept if that fails
  if (auto made = base::CreateDirectories(folder); !made) return R::Fail(made.error());
  if (auto written = base::WriteFileAtomic(path, copy); !written) {
    // A failure after the rename (flushing the folder) leaves the new file in place: a store that
    // reports failure adds nothing.
    if (!existed) (void)base::RemoveFile(path);
    return R::Fail(written.error());
  }
  return opened;
}

// The worker's half of an open: read and verify; a cached file that fails is removed.
base::Result<std::unique_ptr<internal::ZipReader>> ReadCached(const std::string& path, const PackageLimits& limits) {
  using R = base::Result<std::unique_ptr<internal::ZipReader>>;
  if (!base::FileExists(path)) return R::Fail("not cached: " + path);
  auto read = base::ReadFile(path);
  // A failed read leaves the file in place; only a file that was read and then did not open is
  // removed below.
  if (!read) return R::Fail(read.error());
  auto opened = internal::ZipReader::Open(std::move(*read), limits);
  if (!opened) {
    (void)base::RemoveFile(path);
    return R::Fail(path + ": " + opened.error() + " (removed from the cache)");
  }
  return opened;
}

// Named after the URL's last segment, as a package from a file is named after the file.
std::shared_ptr<Package> Wrap(std::unique_ptr<internal::ZipReader> archive, std::string_view url) {
  // "a/b/ui.zip" gives "ui.zip"; a URL without a slash is used whole.
  const auto slash = url.rfind('/');
  return internal::MakePackageFromArchive(std::move(archive),
                                          std::string(slash == std::string_view::npos ? url : url.substr(slash + 1)));
}

// Runs the work first and touches the request only after the switch to the main thread. The
// parameters are taken by value because the coroutine outlives the call that started it.
Task CacheTask(std::shared_ptr<AssetRequest> request, std::string url,
               std::function<base::Result<std::unique_ptr<internal::ZipReader>>()> work) {
  auto result = work();
  co_await ToMainThread{};
  if (!result) {
    request->Fail(result.error());
    co_return;
  }
  auto package = Wrap(std::move(*result), url);
  request->Succeed(package, {package});
}

}  // namespace

PackageCache::PackageCache(std::string cacheDirectory) {
  std::string root = cacheDirectory.empty() ? DeviceCacheDirectory() : std::move(cacheDirectory);
  directory_ = (std::filesystem::path(root) / ".package-cache").string();
}

// SHA-256 gives 64 hex digits, of which the first 32 name the folder. Hashing keeps characters
// such as '/' and '?' out of the path and gives each folder name the same length.
std::string PackageCache::FolderOf(std::string_view url) const {
  const std::string key = base::ToHex(base::Sha256(Bytes(url)), false).substr(0, 32);
  return (std::filesystem::path(directory_) / key).string();
}

std::string PackageCache::PathOf(std::string_view url, const Hash128& hash) const {
  return (std::filesystem::path(FolderOf(url)) / (hash.ToHex() + ".zip")).string();
}

// Tells only that the file is there; its contents are checked when it is opened.
bool PackageCache::IsCached(std::string_view url, const Hash128& hash) const {
  return !hash.IsZero() && base::FileExists(PathOf(url, hash));
}

bool PackageCache::IsCached(std::string_view url) const {
  auto list = base::ListDirectory(FolderOf(url));
  if (!list) return false;
  // A version's file name is 32 hex digits plus ".zip", 36 characters, so files with names of
  // another length do not count.
  for (const auto& e : *list)
    if (!e.isDirectory && e.name.size() == 36 && e.name.ends_with(".zip")) return true;
  return false;
}

// A zero hash has no file, so there is nothing to remove and the call succeeds.
base::Status PackageCache::Remove(std::string_view url, const Hash128& hash) {
  if (hash.IsZero()) return {};
  return base::RemoveFile(PathOf(url, hash));
}

base::Status PackageCache::Remove(std::string_view url) { return base::RemoveTree(FolderOf(url)); }

base::Status PackageCache::Clear() { return base::RemoveTree(directory_); }

PackageResult PackageCache::Store(std::string_view url, const Hash128& hash, std::vector<std::uint8_t> bytes,
                                  const PackageLimits& limits) {
  // A zero hash turns keep off: the bytes are still verified and returned as a package, but
  // nothing is written.
  auto done = VerifyAndWrite(FolderOf(url), PathOf(url, hash), std::move(bytes), limits, !hash.IsZero());
  if (!done) return PackageResult::Fail(done.error());
  return Wrap(std::move(*done), url);
}

PackageResult PackageCache::Open(std::string_view url, const Hash128& hash, const PackageLimits& limits) const {
  if (hash.IsZero()) return PackageResult::Fail("a zero hash is never cached");
  auto done = ReadCached(PathOf(url, hash), limits);
  if (!done) return PackageResult::Fail(done.error());
  return Wrap(std::move(*done), url);
}

std::shared_ptr<AssetRequest> PackageCache::StoreAsync(std::string_view url, const Hash128& hash,
                                                       std::vector<std::uint8_t> bytes, PackageLimits limits) {
  auto request = std::make_shared<AssetRequest>();
  // The paths are worked out now and captured by value, without `this`, so the task does not
  // depend on the cache object living on.
  auto work = [folder = FolderOf(url), path = PathOf(url, hash), bytes = std::move(bytes), limits,
               keep = !hash.IsZero()]() mutable {
    // Moves the captured bytes out, which is why the lambda is mutable and may run only once.
    return VerifyAndWrite(folder, path, std::move(bytes), limits, keep);
  };
  Tasks::Start(CacheTask(request, std::string(url), std::move(work)), nullptr, "Package store");
  return request;
}

std::shared_ptr<AssetRequest> PackageCache::OpenAsync(std::string_view url, const Hash128& hash,
                                                      PackageLimits limits) const {
  auto request = std::make_shared<AssetRequest>();
  // The request has already failed when it is returned, and no task is started.
  if (hash.IsZero()) {
    request->Fail("a zero hash is never cached");
    return request;
  }
  auto work = [path = PathOf(url, hash), limits] { return ReadCached(path, limits); };
  Tasks::Start(CacheTask(request, std::string(url), std::move(work)), nullptr, "Package open");
  return request;
}

}  // namespace engine
