#pragma once
// The built-in asset store behind Resources, for the engine's own loaders (scene data, templates).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace engine::internal {

// A resource path that may be used: not empty, relative, no "." or ".." segment, no backslash.
bool IsResourcePath(std::string_view path);

// Like Resources::Load, but a refused path or a malformed file throws DataError; a missing asset is null.
std::shared_ptr<Asset> LoadAssetOrThrow(std::string_view path, const TypeInfo& type);

// The folders searched, in order.
std::vector<std::string> AssetDirectories();

// One folder of asset files.
class FolderAssetSource : public AssetSource {
 public:
  explicit FolderAssetSource(std::string directory) : directory_(std::move(directory)) {}
  // The first file (by name) whose name without extension is the resource path's last segment.
  bool Read(std::string_view resourcePath, std::string& fileName, std::vector<std::uint8_t>& bytes) override;
  // Resource paths of every file under the folder (recursively), sorted, each once.
  std::vector<std::string> List(std::string_view folder) override;
  // Files that hold the resource path, by name: "Scenes/Logo.yaml".
  std::vector<std::string> Candidates(std::string_view resourcePath) const;
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};

// A source consulted before the folders while a package decodes one of its assets on this thread, so
// that a loader's own look-ups (a picture's sprite description, a material's textures) find the
// package's files. What it gives is not put in the built-in cache.
class AssetOverlay {
 public:
  virtual ~AssetOverlay() = default;
  // Whether the source holds a file of this resource path (without "#name").
  virtual bool Has(std::string_view resourcePath) = 0;
  // Decodes the resource as the type, with its sub-assets; false when no file of it reads as that type.
  // A malformed file throws DataError.
  virtual bool Load(std::string_view resourcePath, const TypeInfo& type, std::shared_ptr<Asset>& main,
                    std::vector<std::shared_ptr<Asset>>& subAssets) = 0;
};

// Puts an overlay in front of the folders for the calling thread until it goes out of scope.
class ScopedAssetOverlay {
 public:
  explicit ScopedAssetOverlay(AssetOverlay& overlay);
  ~ScopedAssetOverlay();
  ScopedAssetOverlay(const ScopedAssetOverlay&) = delete;
  ScopedAssetOverlay& operator=(const ScopedAssetOverlay&) = delete;

 private:
  AssetOverlay* previous_;
};

// The resource name that a file provides ("Toon.mat.yaml" gives "Toon"); empty for SVG sources.
std::string ResourceName(const std::string& fileName);

}  // namespace engine::internal
