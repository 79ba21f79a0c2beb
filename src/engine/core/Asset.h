#pragma once
// Assets: shared, immutable-by-convention data (text, textures, sprites, materials, meshes, sounds,
// templates, state-machine graphs). Held by std::shared_ptr; they outlive the package they came from.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace engine {

class Asset;
namespace internal {
// Marks an asset dead, so that Ref<> handles and IsMissing see it gone while its shared pointers keep
// its memory: a package unloaded together with the objects loaded out of it does this to each.
void MarkUnloaded(Asset& asset);
}  // namespace internal

class Asset : public Object {
  ZEFRA_OBJECT(Asset)
  friend void internal::MarkUnloaded(Asset& asset);
};

// Bytes of a file, read as text or binary ("Story/story1_3", "Settings/GlobalSetting").
class TextAsset : public Asset {
  ZEFRA_OBJECT(TextAsset)
  std::vector<std::uint8_t> bytes;
  std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// Reads one kind of asset from a file's bytes. Registered per type and file extension at start-up;
// the first loader whose extension matches the file wins.
struct AssetLoader {
  const TypeInfo* type;
  std::vector<std::string> extensions;  // ".png", ".yaml"
  // Returns the main asset; sub-assets (sprites of an atlas, meshes of a model) are appended to `subAssets`.
  std::function<std::shared_ptr<Asset>(std::string_view resourcePath, std::span<const std::uint8_t> bytes,
                                       std::vector<std::shared_ptr<Asset>>& subAssets)>
      load;
};

// A loader of an asset type read from text by T::Parse(text, fileName), for formats of their own
// extension (".anim.yaml"); the asset is named after its resource path.
template <class T>
AssetLoader TextFormatLoader(std::string extension) {
  return {&T::StaticType(),
          {extension},
          [extension](std::string_view path, std::span<const std::uint8_t> bytes,
                      std::vector<std::shared_ptr<Asset>>&) -> std::shared_ptr<Asset> {
            auto asset = T::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                  std::string(path) + extension);
            if (asset) asset->name = std::string(path);
            return asset;
          }};
}

// Where asset files come from: the built-in folder, or a package. Implemented by the asset store and
// by packages.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The file that holds a resource path (no extension), or false.
  virtual bool Read(std::string_view resourcePath, std::string& fileName, std::vector<std::uint8_t>& bytes) = 0;
  virtual std::vector<std::string> List(std::string_view folder) = 0;  // resource paths under a folder
};

// Built-in resources by path, with the extension left out: "Settings/GlobalSetting" is
// assets/Settings/GlobalSetting.yaml. A sub-asset is addressed "path#name". Loaded assets are cached
// until UnloadUnused finds nothing else holding them. A path that is absolute or holds ".." is refused.
// Load gives null (with an error logged) for a missing or malformed asset.
struct Resources {
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::dynamic_pointer_cast<T>(Load(path, T::StaticType()));
  }
  static std::shared_ptr<Asset> Load(std::string_view path, const TypeInfo& type);
  // The main asset and its sub-assets that are of the type, in file order.
  template <class T>
  static std::vector<std::shared_ptr<T>> LoadAll(std::string_view path) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& a : LoadAll(path, T::StaticType())) out.push_back(std::static_pointer_cast<T>(a));
    return out;
  }
  static std::vector<std::shared_ptr<Asset>> LoadAll(std::string_view path, const TypeInfo& type);
  static bool Exists(std::string_view path);
  // The folders searched, in order, instead of the runtime's device asset folders (tools and tests);
  // empty returns to those. With neither, the source tree's assets/ folder is used.
  static void SetDirectories(std::vector<std::string> directories);
  // Frees cached assets that nothing else holds.
  static void UnloadUnused();
  static void RegisterLoader(AssetLoader loader);
  // Reads an asset of the type from bytes with the registered loaders (packages use this).
  // Throws DataError when the file is malformed; null when no loader reads it as that type.
  static std::shared_ptr<Asset> Decode(std::string_view resourcePath, std::string_view fileName,
                                       std::span<const std::uint8_t> bytes, const TypeInfo& type,
                                       std::vector<std::shared_ptr<Asset>>& subAssets);
};

}  // namespace engine
