#pragma once
// Content packages: ZIP files of the same asset files as assets/, each at its resource path with its
// extension ("Texture/UI/card.png", "Template/UI/Button.yaml"). zefra-pack writes them.
//
//   auto opened = Package::FromFile(path);                      // verified as it opens
//   if (!opened) Log::Error(opened.error());
//   auto request = (*opened)->LoadAssetAsync<Texture>("Texture/UI/card");
//   co_await request->Wait();                                  // inside a routine
//   auto card = request->Get<Texture>();                       // null, with Error(), when it failed
//
// A package is an Asset (so an engine Object): held by shared pointer, checked by Ref<>. Assets
// loaded out of it are shared pointers that outlive it, unless it is unloaded with its objects.
// Everything here is main-thread only, except the worker-side reading that the asynchronous calls do
// for themselves.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/core/Asset.h"
#include "engine/core/Routine.h"

namespace engine {

// A package version: 128 bits as four 32-bit words. zefra-pack takes the MD5 of the package file;
// the cache treats it as an opaque key. Zero means "no version".
struct Hash128 {
  std::array<std::uint32_t, 4> words{};

  bool IsZero() const { return words == std::array<std::uint32_t, 4>{}; }
  // 32 lower-case hexadecimal digits: the words in order, each most significant digit first.
  std::string ToHex() const;
  // Accepts upper or lower case; nothing for any other text.
  static std::optional<Hash128> FromHex(std::string_view hex);
  // The MD5 of the bytes, its 16 bytes read as four big-endian words.
  static Hash128 Of(std::span<const std::uint8_t> bytes);
  friend bool operator==(const Hash128&, const Hash128&) = default;
};

// What a package may hold before it counts as hostile; a package beyond any of them fails to open.
struct PackageLimits {
  std::uint64_t maxEntries = 20000;             // files and folders
  std::uint64_t maxEntryBytes = 256ull << 20;   // inflated bytes of one file
  std::uint64_t maxTotalBytes = 1024ull << 20;  // inflated bytes of all files together
};

// An asynchronous load (of a package, or of an asset out of one), awaited from a routine with
// `co_await request->Wait()`. Finished on the main thread; read it there.
class AssetRequest : public std::enable_shared_from_this<AssetRequest> {
 public:
  bool IsDone() const { return done_; }
  // 0 to 1; 1 once done.
  float Progress() const { return done_ ? 1.0f : progress_.load(std::memory_order_relaxed); }
  // The package or the asset; null until done, and when the load failed.
  const std::shared_ptr<Asset>& MainAsset() const { return main_; }
  template <class T>
  std::shared_ptr<T> Get() const {
    return std::dynamic_pointer_cast<T>(main_);
  }
  // For a load with sub-assets: the main asset and then its sub-assets in file order; else the main
  // asset alone. Empty when the load failed.
  const std::vector<std::shared_ptr<Asset>>& AllAssets() const { return all_; }
  // The sub-assets alone.
  std::vector<std::shared_ptr<Asset>> SubAssets() const;
  // Why the load failed; empty when it succeeded.
  const std::string& Error() const { return error_; }
  // A routine that ends once the request is done (at once when it already is).
  Routine Wait() const;

  // For the package code: progress from any thread, the result on the main thread.
  void SetProgress(float value) { progress_.store(value, std::memory_order_relaxed); }
  void Succeed(std::shared_ptr<Asset> main, std::vector<std::shared_ptr<Asset>> all);
  void Fail(std::string error);

 private:
  bool done_ = false;
  std::atomic<float> progress_{0};
  std::shared_ptr<Asset> main_;
  std::vector<std::shared_ptr<Asset>> all_;
  std::string error_;
};

// One file to put in a package: its entry name (the resource path with its extension) and bytes.
struct PackageFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

class Package : public Asset {
  ZEFRA_OBJECT(Package)
 public:
  struct Impl;
  explicit Package(std::shared_ptr<Impl> impl);
  ~Package() override;

  // Opens a package and verifies it: every file is inflated once and checked against its CRC-32 and
  // the limits; names that are absolute or hold ".." (or are otherwise not resource paths), twice
  // the same name, an encrypted entry, a damaged or truncated file all fail with an error text.
  static base::Result<std::shared_ptr<Package>> FromBytes(std::vector<std::uint8_t> bytes,
                                                          const PackageLimits& limits = {});
  // The same for a file; the package's name is the file's name.
  static base::Result<std::shared_ptr<Package>> FromFile(const std::string& path, const PackageLimits& limits = {});
  // The same with the reading and verifying on a worker thread; the request's main asset is the package.
  static std::shared_ptr<AssetRequest> FromBytesAsync(std::vector<std::uint8_t> bytes, PackageLimits limits = {});
  static std::shared_ptr<AssetRequest> FromFileAsync(std::string path, PackageLimits limits = {});

  // Writes a package of the files, in name order with fixed times, so that the same files always give
  // the same bytes. Refuses names that a package may not hold, and a name given twice.
  static base::Result<std::vector<std::uint8_t>> Write(std::vector<PackageFile> files);

  // False once unloaded.
  bool IsLoaded() const;
  // Resource paths of the files (without extension, as Resources names them), sorted, each once.
  std::vector<std::string> AssetNames() const;
  // Entry names of the files, sorted.
  std::vector<std::string> FileNames() const;
  bool Contains(std::string_view resourcePath) const;

  // Loads the asset of the type at a resource path (no extension, no "#name"): the files are read and
  // inflated on a worker, the asset is made by the registered loaders on the main thread. The package
  // keeps what it made until it is unloaded: the same path and type give the same objects, and a
  // second load is done at once. A missing asset, a file that is not of the type, a malformed file or
  // an unloaded package ends the request with an error and no asset.
  std::shared_ptr<AssetRequest> LoadAssetAsync(std::string_view resourcePath, const TypeInfo& type);
  template <class T>
  std::shared_ptr<AssetRequest> LoadAssetAsync(std::string_view resourcePath) {
    return LoadAssetAsync(resourcePath, T::StaticType());
  }
  // The same, with the asset's sub-assets (an atlas's sprites): see AssetRequest::AllAssets.
  std::shared_ptr<AssetRequest> LoadAssetWithSubAssetsAsync(std::string_view resourcePath, const TypeInfo& type);
  template <class T>
  std::shared_ptr<AssetRequest> LoadAssetWithSubAssetsAsync(std::string_view resourcePath) {
    return LoadAssetWithSubAssetsAsync(resourcePath, T::StaticType());
  }

  // Closes the package and marks it dead (Ref<> handles to it turn false); loads in flight end with
  // an error. With `unloadLoadedObjects`, every asset loaded out of it is marked dead too, so that
  // its holders see it missing; without, those assets live on as long as they are held.
  void Unload(bool unloadLoadedObjects);

 private:
  std::shared_ptr<AssetRequest> StartLoad(std::string_view resourcePath, const TypeInfo& type, bool withSubAssets);
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
