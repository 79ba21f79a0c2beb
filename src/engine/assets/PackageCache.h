#pragma once
// The device's cache of downloaded packages, one file per version: keyed by the URL the package came
// from and its 128-bit hash, under <cache folder>/.package-cache/. The download itself is the network
// layer's; this takes its bytes.
//
//   PackageCache cache;                                      // the device's cache folder
//   if (cache.IsCached(url, hash)) request = cache.OpenAsync(url, hash);
//   else request = cache.StoreAsync(url, hash, std::move(downloadedBytes));
//
// Only bytes that open as a package (verified, within the limits) are kept, and they are written
// atomically (temporary file, flushed, renamed), so the cache never holds half a file or a package
// that fails to open; a cached file that no longer opens is removed when it is found.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/assets/Package.h"

namespace engine {

class PackageCache {
 public:
  // `cacheDirectory` empty: the running device's DeviceDescription::cacheDirectory.
  explicit PackageCache(std::string cacheDirectory = {});

  // The folder that holds the cached versions.
  const std::string& Directory() const { return directory_; }
  // Where the version is (or would be) kept: Directory()/<first 32 hex digits of SHA-256(url)>/<hash>.zip
  std::string PathOf(std::string_view url, const Hash128& hash) const;

  // A zero hash is never cached.
  bool IsCached(std::string_view url, const Hash128& hash) const;
  // Any version of the URL.
  bool IsCached(std::string_view url) const;
  // Removing what is not cached succeeds.
  base::Status Remove(std::string_view url, const Hash128& hash);
  base::Status Remove(std::string_view url);  // every version
  base::Status Clear();

  // Opens the downloaded bytes as a package and, when they open, keeps them as that version (a zero
  // hash keeps nothing). Bytes that fail to open are not written and leave any older copy as it was.
  base::Result<std::shared_ptr<Package>> Store(std::string_view url, const Hash128& hash,
                                               std::vector<std::uint8_t> bytes, const PackageLimits& limits = {});
  // Opens the cached version; one that fails to open is removed, and the error returned.
  base::Result<std::shared_ptr<Package>> Open(std::string_view url, const Hash128& hash,
                                              const PackageLimits& limits = {}) const;
  // The same with the verifying and file work on a worker thread; the request's main asset is the package.
  std::shared_ptr<AssetRequest> StoreAsync(std::string_view url, const Hash128& hash, std::vector<std::uint8_t> bytes,
                                           PackageLimits limits = {});
  std::shared_ptr<AssetRequest> OpenAsync(std::string_view url, const Hash128& hash, PackageLimits limits = {}) const;

 private:
  std::string FolderOf(std::string_view url) const;
  std::string directory_;
};

}  // namespace engine
