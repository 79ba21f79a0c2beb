#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

struct CacheEntry {
  std::shared_ptr<Asset> main;
  std::vector<std::shared_ptr<Asset>> subAssets;
};

struct Store {
  // Loaders may load other assets while they decode (a material its textures): recursive.
  std::recursive_mutex mutex;
  std::vector<AssetLoader> loaders;
  std::vector<std::string> directories;  // set by SetDirectories; empty: the runtime's
  // By resource path (without "#name") and the type asked of the decoder.
  std::map<std::pair<std::string, const TypeInfo*>, CacheEntry> cache;
};

Store& TheStore() {
  static Store store;
  return store;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::shared_ptr<TextAsset> MakeText(std::span<const std::uint8_t> bytes) {
  auto text = std::make_shared<TextAsset>();
  text->bytes.assign(bytes.begin(), bytes.end());
  return text;
}

// The built-in loaders: plain text and templates.
[[maybe_unused]] const bool registeredLoaders = [] {
  Resources::RegisterLoader(
      {&TextAsset::StaticType(),
       {".txt", ".csv", ".bytes", ".json"},
       [](std::string_view, std::span<const std::uint8_t> bytes,
          std::vector<std::shared_ptr<Asset>>&) -> std::shared_ptr<Asset> { return MakeText(bytes); }});
  Resources::RegisterLoader({&Template::StaticType(),
                             {".yaml", ".yml"},
                             [](std::string_view resourcePath, std::span<const std::uint8_t> bytes,
                                std::vector<std::shared_ptr<Asset>>&) -> std::shared_ptr<Asset> {
                               // Only a file whose top key is `object:` is a template; others (scenes, settings) are
                               // not.
                               std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                               auto data =
                                   std::make_shared<DataNode>(ParseYaml(text, std::string(resourcePath) + ".yaml"));
                               if (!data->IsMap() || !data->Find("object")) return nullptr;
                               if (!data->At("object").IsMap())
                                 data->At("object").Fail("a template's object must be a map");
                               auto result = std::make_shared<Template>();
                               result->data = std::move(data);
                               return result;
                             }});
  return true;
}();

// Extensions of more than one part (".mat.yaml"), registered by loaders; the resource name of such a
// file is what comes before the whole extension. Own lock: the store's may be held by the caller.
struct CompoundExtensions {
  std::mutex mutex;
  std::vector<std::string> list;
};
CompoundExtensions& Compounds() {
  static CompoundExtensions c;
  return c;
}

}  // namespace

// The resource name a file provides: its name without its (possibly compound) extension. SVG files
// are the sources of generated pictures, not resources, so they provide none.
std::string internal::ResourceName(const std::string& fileName) {
  std::string lower = Lower(fileName);
  {
    auto& c = Compounds();
    std::lock_guard lock(c.mutex);
    for (const auto& e : c.list)
      if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0)
        return fileName.substr(0, fileName.size() - e.size());
  }
  fs::path path(fileName);
  if (Lower(path.extension().string()) == ".svg") return {};
  return path.stem().string();
}

namespace {

std::vector<std::string> Segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A whole file in one read (a byte-by-byte stream copy costs several times the decoding of a voice).
bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // A file that shrank meanwhile gives what was there.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

// Decodes a resource's file with the loaders, looking in the folders in order.
bool Read(const std::string& resourcePath, const TypeInfo& type, CacheEntry& entry) {
  for (const auto& directory : internal::AssetDirectories()) {
    internal::FolderAssetSource source(directory);
    auto candidates = source.Candidates(resourcePath);
    for (const auto& fileName : candidates) {
      std::vector<std::uint8_t> bytes;
      if (!ReadWholeFile(fs::path(directory) / fileName, bytes)) continue;
      std::vector<std::shared_ptr<Asset>> subAssets;
      auto main = Resources::Decode(resourcePath, fileName, bytes, type, subAssets);
      if (!main) continue;  // another file of the same name may be of the asked type
      entry.main = std::move(main);
      entry.subAssets = std::move(subAssets);
      return true;
    }
    // The first folder that has the resource decides, so that an earlier folder can replace a file.
    if (!candidates.empty()) return false;
  }
  return false;
}

const CacheEntry* Entry(const std::string& resourcePath, const TypeInfo& type) {
  Store& store = TheStore();
  auto key = std::make_pair(resourcePath, &type);
  if (auto it = store.cache.find(key); it != store.cache.end()) return &it->second;
  CacheEntry entry;
  if (!Read(resourcePath, type, entry)) return nullptr;
  return &store.cache.emplace(key, std::move(entry)).first->second;
}

void CheckPath(std::string_view path) {
  if (!internal::IsResourcePath(path))
    throw DataError(SourceLocation{std::make_shared<const std::string>(path), 0},
                    "refused resource path (it must be relative and hold no '..')");
}

std::pair<std::string, std::string> SplitSub(std::string_view path) {
  auto hash = path.find('#');
  if (hash == std::string_view::npos) return {std::string(path), {}};
  return {std::string(path.substr(0, hash)), std::string(path.substr(hash + 1))};
}

thread_local internal::AssetOverlay* currentOverlay = nullptr;

// The overlay of this thread when it holds the file, else null.
internal::AssetOverlay* OverlayFor(const std::string& file) {
  return currentOverlay && currentOverlay->Has(file) ? currentOverlay : nullptr;
}

// The main asset and sub-assets of a file from the overlay, read as any asset when a sub-asset is asked.
CacheEntry FromOverlay(internal::AssetOverlay& overlay, const std::string& file, const TypeInfo& type) {
  CacheEntry entry;
  if (!overlay.Load(file, type, entry.main, entry.subAssets)) entry = {};
  return entry;
}

}  // namespace

// ---- Folders ------------------------------------------------------------------------------------

internal::ScopedAssetOverlay::ScopedAssetOverlay(AssetOverlay& overlay) : previous_(currentOverlay) {
  currentOverlay = &overlay;
}

internal::ScopedAssetOverlay::~ScopedAssetOverlay() { currentOverlay = previous_; }

bool internal::IsResourcePath(std::string_view path) {
  auto hash = path.find('#');
  std::string_view file = path.substr(0, hash);
  if (file.empty() || file.front() == '/' || file.find('\\') != std::string_view::npos ||
      file.find('\0') != std::string_view::npos)
    return false;
  for (const auto& segment : Segments(file))
    if (segment.empty() || segment == "." || segment == "..") return false;
  return true;
}

std::vector<std::string> internal::AssetDirectories() {
  {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (!store.directories.empty()) return store.directories;
  }
  if (Runtime::Exists() && !Runtime::Current().platform().device.assetDirectories.empty())
    return Runtime::Current().platform().device.assetDirectories;
  return {ZEFRA_DEFAULT_ASSETS};
}

namespace {

// The files of asset folders by the resource name they provide, so that a look-up (a talk's script,
// a template) reads no folder listing. A listing is used again while the folder's modification time
// stays the same and that time lay well before the listing was taken: a file added in the same tick
// of the file system's clock as the listing would not move the time, so a folder changed so recently
// is listed again on each look-up until it has stayed still for a while.
class FolderIndex {
 public:
  // The names of the regular files in `folder` that provide `leaf`, sorted.
  std::vector<std::string> Files(const fs::path& folder, const std::string& leaf) {
    std::error_code error;
    const auto modified = fs::last_write_time(folder, error);
    if (error) return {};
    std::lock_guard lock(mutex_);
    Listing& listing = listings_[folder.string()];
    if (!listing.trusted || listing.modified != modified || listing.compounds != CompoundCount()) {
      const auto takenAt = fs::file_time_type::clock::now();
      listing = Scan(folder);
      listing.modified = modified;
      listing.trusted = takenAt - modified > kSettled;
    }
    auto it = listing.byName.find(leaf);
    return it == listing.byName.end() ? std::vector<std::string>{} : it->second;
  }

 private:
  static constexpr auto kSettled = std::chrono::seconds(2);
  struct Listing {
    std::map<std::string, std::vector<std::string>> byName;
    fs::file_time_type modified;
    std::size_t compounds = 0;
    bool trusted = false;
  };
  static std::size_t CompoundCount() {
    auto& c = Compounds();
    std::lock_guard lock(c.mutex);
    return c.list.size();
  }
  static Listing Scan(const fs::path& folder) {
    Listing listing;
    listing.compounds = CompoundCount();
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (!it->is_regular_file(error)) continue;
      const std::string file = it->path().filename().string();
      listing.byName[internal::ResourceName(file)].push_back(file);
    }
    for (auto& [name, files] : listing.byName) std::sort(files.begin(), files.end());
    return listing;
  }
  std::mutex mutex_;
  std::map<std::string, Listing> listings_;
};

FolderIndex& TheFolderIndex() {
  static FolderIndex index;
  return index;
}

}  // namespace

std::vector<std::string> internal::FolderAssetSource::Candidates(std::string_view resourcePath) const {
  std::vector<std::string> out;
  if (!IsResourcePath(resourcePath)) return out;
  fs::path relative(std::string{resourcePath});
  fs::path folder = fs::path(directory_) / relative.parent_path();
  for (const auto& file : TheFolderIndex().Files(folder, relative.filename().string()))
    out.push_back((relative.parent_path() / file).generic_string());
  return out;
}

bool internal::FolderAssetSource::Read(std::string_view resourcePath, std::string& fileName,
                                       std::vector<std::uint8_t>& bytes) {
  for (const auto& candidate : Candidates(resourcePath)) {
    if (!ReadWholeFile(fs::path(directory_) / candidate, bytes)) continue;
    fileName = candidate;
    return true;
  }
  return false;
}

std::vector<std::string> internal::FolderAssetSource::List(std::string_view folder) {
  std::vector<std::string> out;
  if (!folder.empty() && !IsResourcePath(folder)) return out;
  fs::path root(directory_);
  std::error_code error;
  for (fs::recursive_directory_iterator it(root / std::string(folder), error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    fs::path relative = fs::relative(it->path(), root, error);
    std::string name = ResourceName(relative.filename().string());
    if (!name.empty()) out.push_back((relative.parent_path() / name).generic_string());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---- Loading ------------------------------------------------------------------------------------

std::shared_ptr<Asset> internal::LoadAssetOrThrow(std::string_view path, const TypeInfo& type) {
  CheckPath(path);
  auto [file, sub] = SplitSub(path);
  if (auto* overlay = OverlayFor(file)) {
    CacheEntry entry = FromOverlay(*overlay, file, sub.empty() ? type : Asset::StaticType());
    if (sub.empty() || !entry.main) return entry.main;
    for (const auto& a : entry.subAssets)
      if (a->name == sub && a->Type().IsA(type)) return a;
    return nullptr;
  }
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  if (sub.empty()) {
    const CacheEntry* entry = Entry(file, type);
    return entry ? entry->main : nullptr;
  }
  // A sub-asset: the file is decoded as whatever it is, then searched by name.
  const CacheEntry* entry = Entry(file, Asset::StaticType());
  if (!entry) return nullptr;
  for (const auto& a : entry->subAssets)
    if (a->name == sub && a->Type().IsA(type)) return a;
  return nullptr;
}

std::shared_ptr<Asset> Resources::Load(std::string_view path, const TypeInfo& type) {
  try {
    return internal::LoadAssetOrThrow(path, type);
  } catch (const DataError& e) {
    Log::Error(e.what());
  }
  return nullptr;
}

std::vector<std::shared_ptr<Asset>> Resources::LoadAll(std::string_view path, const TypeInfo& type) {
  std::vector<std::shared_ptr<Asset>> out;
  try {
    CheckPath(path);
    const std::string file = SplitSub(path).first;
    CacheEntry overlaid;
    if (auto* overlay = OverlayFor(file)) overlaid = FromOverlay(*overlay, file, Asset::StaticType());
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const CacheEntry* entry = overlaid.main ? &overlaid : OverlayFor(file) ? nullptr : Entry(file, Asset::StaticType());
    if (!entry) return out;
    if (entry->main->Type().IsA(type)) out.push_back(entry->main);
    for (const auto& a : entry->subAssets)
      if (a->Type().IsA(type)) out.push_back(a);
  } catch (const DataError& e) {
    Log::Error(e.what());
  }
  return out;
}

bool Resources::Exists(std::string_view path) {
  if (!internal::IsResourcePath(path)) return false;
  auto [file, sub] = SplitSub(path);
  if (!sub.empty()) return Load(path, Asset::StaticType()) != nullptr;
  if (OverlayFor(file)) return true;
  for (const auto& directory : internal::AssetDirectories())
    if (!internal::FolderAssetSource(directory).Candidates(file).empty()) return true;
  return false;
}

void Resources::SetDirectories(std::vector<std::string> directories) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.directories = std::move(directories);
  store.cache.clear();  // what was cached came from other folders
}

void Resources::UnloadUnused() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  // Each entry lets go of its assets; those that something else holds survive and are taken back.
  // An entry that lost only some of its assets is dropped whole, so LoadAll never sees half a file.
  bool changed = true;
  while (changed) {  // freeing one asset can release others that it held
    changed = false;
    for (auto it = store.cache.begin(); it != store.cache.end();) {
      std::weak_ptr<Asset> main = it->second.main;
      std::vector<std::weak_ptr<Asset>> subs(it->second.subAssets.begin(), it->second.subAssets.end());
      it->second = {};
      bool all = !main.expired();
      for (auto& s : subs) all = all && !s.expired();
      if (all) {
        it->second.main = main.lock();
        for (auto& s : subs) it->second.subAssets.push_back(s.lock());
        ++it;
      } else {
        changed = true;
        it = store.cache.erase(it);
      }
    }
  }
}

void Resources::RegisterLoader(AssetLoader loader) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  for (auto& e : loader.extensions) {
    e = Lower(e);
    if (std::count(e.begin(), e.end(), '.') > 1) {
      auto& c = Compounds();
      std::lock_guard compoundLock(c.mutex);
      if (std::find(c.list.begin(), c.list.end(), e) == c.list.end()) c.list.push_back(e);
    }
  }
  store.loaders.push_back(std::move(loader));
}

std::shared_ptr<Asset> Resources::Decode(std::string_view resourcePath, std::string_view fileName,
                                         std::span<const std::uint8_t> bytes, const TypeInfo& type,
                                         std::vector<std::shared_ptr<Asset>>& subAssets) {
  std::string lowerName = Lower(fs::path(std::string(fileName)).filename().string());
  auto hasExtension = [&](const std::string& e) {
    return lowerName.size() > e.size() && lowerName.compare(lowerName.size() - e.size(), e.size(), e) == 0;
  };
  std::vector<AssetLoader> loaders;
  {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    loaders = store.loaders;
  }
  std::shared_ptr<Asset> result;
  for (const auto& loader : loaders) {
    if (!loader.type->IsA(type) && !type.IsA(*loader.type)) continue;
    if (std::none_of(loader.extensions.begin(), loader.extensions.end(), hasExtension)) continue;
    subAssets.clear();
    result = loader.load(resourcePath, bytes, subAssets);
    if (result && result->Type().IsA(type)) break;
    result = nullptr;
  }
  // Any file can be read as its bytes.
  if (!result && TextAsset::StaticType().IsA(type)) {
    subAssets.clear();
    result = MakeText(bytes);
  }
  if (result && result->name.empty()) result->name = fs::path(std::string(resourcePath)).filename().string();
  return result;
}

}  // namespace engine
