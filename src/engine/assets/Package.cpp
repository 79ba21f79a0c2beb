// Packages: opening, asset loads (files on a worker, assets on the main thread) and unloading.
#include "engine/assets/Package.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/Files.h"
#include "base/Hmac.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/PackageZip.h"
#include "engine/core/DataNode.h"
#include "engine/core/Task.h"
#include "engine/core/Template.h"

namespace engine {

// Turns an opened archive into an index of resource paths and serves asset loads from it. A load
// goes from StartLoad to LoadTask, which reads the resource's files on a worker, then to Finish
// and Load on the main thread, where they are decoded. Impl is the state a Package shares with its
// running tasks, so a task can still end after the Package object is gone. A mutex guards the
// archive, while the table of made assets relies on staying on the main thread. AssetRequest
// carries the outcome back, and loads still under way when Unload runs end as failures.
void internal::MarkUnloaded(Asset& asset) { asset.MarkDead(); }

ZEFRA_TYPE(Package, Asset) {}

// ---- Hash128 ------------------------------------------------------------------------------------

std::string Hash128::ToHex() const {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Shifts run from 28 down to 0, so leading zeros are kept: the word 0x0000000a gives "0000000a".
  for (std::uint32_t w : words)
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(digits[(w >> shift) & 0xF]);
  return out;
}

// The length is checked first, so exactly 32 digits fill the four words and the index i / 8 stays
// within 0 to 3.
std::optional<Hash128> Hash128::FromHex(std::string_view hex) {
  if (hex.size() != 32) return std::nullopt;
  Hash128 h;
  for (std::size_t i = 0; i < 32; ++i) {
    char c = hex[i];
    std::uint32_t v;
    if (c >= '0' && c <= '9')
      v = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v = static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return std::nullopt;
    // Eight digits go to each word, earlier ones pushed up by four bits: "0000001f" becomes 0x1
    // and then 0x1f. This reverses ToHex.
    h.words[i / 8] = (h.words[i / 8] << 4) | v;
  }
  return h;
}

Hash128 Hash128::Of(std::span<const std::uint8_t> bytes) {
  const base::Md5Digest digest = base::Md5(bytes);
  Hash128 h;
  // The first byte of each group of four ends up most significant: 01 02 03 04 gives 0x01020304.
  // ToHex therefore prints the digest in its usual byte order.
  for (std::size_t i = 0; i < 16; ++i) h.words[i / 4] = (h.words[i / 4] << 8) | digest[i];
  return h;
}

// ---- AssetRequest -------------------------------------------------------------------------------

std::vector<std::shared_ptr<Asset>> AssetRequest::SubAssets() const {
  // A failed request has an empty list, for which begin() + 1 would be invalid; a list of one
  // holds the main asset alone.
  if (all_.size() <= 1) return {};
  return {all_.begin() + 1, all_.end()};
}

// The result is stored before done_ is set. done_ is a plain bool, so this must run on the thread
// that polls it, the main one.
void AssetRequest::Succeed(std::shared_ptr<Asset> main, std::vector<std::shared_ptr<Asset>> all) {
  main_ = std::move(main);
  all_ = std::move(all);
  error_.clear();
  done_ = true;
}

// Drops both asset fields, so a failed request never shows a result next to its error text.
void AssetRequest::Fail(std::string error) {
  main_ = nullptr;
  all_.clear();
  error_ = std::move(error);
  done_ = true;
}

namespace {
// The request is taken by value so that the suspended routine keeps it alive, even if the caller
// lets go of its own pointer while waiting.
Routine WaitUntilDone(std::shared_ptr<const AssetRequest> request) {
  if (!request->IsDone()) co_await Until{[request] { return request->IsDone(); }};
}
}  // namespace

// Needs a request owned by a shared pointer, as the ones made here are; shared_from_this throws
// otherwise.
Routine AssetRequest::Wait() const { return WaitUntilDone(shared_from_this()); }

// ---- Package ------------------------------------------------------------------------------------

using FileBytes = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

struct Package::Impl : internal::AssetOverlay, std::enable_shared_from_this<Package::Impl> {
  // Set before the package is shared; read from any thread afterwards.
  std::vector<internal::ZipEntry> entries;
  std::map<std::string, std::vector<std::size_t>, std::less<>> byResource;  // entry indices in name order
  std::atomic<bool> unloaded{false};

  // The archive: libzip is not safe for two threads at once.
  std::mutex archiveMutex;
  std::unique_ptr<internal::ZipReader> archive;  // null once unloaded

  // Main thread only.
  std::string label = "the package";  // for error texts
  // What the package made, kept while it is loaded so that a second load gives the same objects;
  // Unload lets go of them (or marks them dead).
  struct Loaded {
    std::shared_ptr<Asset> main;
    std::vector<std::shared_ptr<Asset>> subAssets;
  };
  // The type is keyed by address, so one path asked for as two types gives two records with
  // separate objects.
  std::map<std::pair<std::string, const TypeInfo*>, Loaded> loaded;  // by resource path and asked type
  const FileBytes* prefetched = nullptr;                             // files a worker read for the decode in progress

  // The null check and the read happen under one lock, so Unload cannot close the archive between
  // them. An unload that comes during a read waits for it to end.
  base::Result<std::vector<std::uint8_t>> ReadEntry(std::size_t index) {
    std::lock_guard lock(archiveMutex);
    // Workers come here too, so not `label`, which the main thread may rename.
    if (!archive) return base::Result<std::vector<std::uint8_t>>::Fail("the package was unloaded");
    return archive->Read(entries[index]);
  }

  // The files that make up the resource: those that hold it ("card.png") and the ones beside them
  // that belong to it ("card.sprite.yaml"), which its loader asks for as it decodes.
  std::vector<std::size_t> FilesOf(std::string_view resourcePath) const {
    std::vector<std::size_t> out;
    // The trailing dot keeps "card" from matching "cards.png", and the search for a slash after it
    // rules out files in a folder such as "card.d/x.png".
    const std::string prefix = std::string(resourcePath) + ".";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& n = entries[i].name;
      if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
          n.find('/', prefix.size()) == std::string::npos)
        out.push_back(i);
    }
    return out;
  }

  // Whether the resource was loaded as the type before.
  bool IsHeld(std::string_view resourcePath, const TypeInfo& type) const {
    return loaded.count(std::make_pair(std::string(resourcePath), &type)) > 0;
  }

  bool Has(std::string_view resourcePath) override {
    return !unloaded.load() && byResource.find(resourcePath) != byResource.end();
  }

  // Called by Finish for the asset asked for, and again through the overlay when a loader looks up
  // another resource of the package during the decode. Both ways share the same table, so an asset
  // met as a dependency is the one a later request of that path and type gets.
  bool Load(std::string_view resourcePath, const TypeInfo& type, std::shared_ptr<Asset>& main,
            std::vector<std::shared_ptr<Asset>>& subAssets) override {
    auto files = byResource.find(resourcePath);
    if (unloaded.load() || files == byResource.end()) return false;
    const auto key = std::make_pair(std::string(resourcePath), &type);
    if (auto it = loaded.find(key); it != loaded.end()) {
      main = it->second.main;
      subAssets = it->second.subAssets;
      return true;
    }
    // Must be in place before Decode, which is when loaders make their look-ups; the previous
    // overlay comes back when the scope ends.
    internal::ScopedAssetOverlay scope(*this);
    for (std::size_t index : files->second) {
      const internal::ZipEntry& entry = entries[index];
      std::vector<std::uint8_t> read;
      const std::vector<std::uint8_t>* bytes = nullptr;
      if (prefetched)
        if (auto p = prefetched->find(entry.name); p != prefetched->end()) bytes = &p->second;
      // The worker fetched only the files named after the requested resource. A nested look-up of
      // a different resource finds nothing there and is read from the archive here, on the main
      // thread.
      if (!bytes) {
        auto r = ReadEntry(index);
        // Names the entry as the error's location. Finish catches this and turns its text into the
        // request's error.
        if (!r) throw DataError(SourceLocation{std::make_shared<const std::string>(entry.name), 0}, r.error());
        read = std::move(*r);
        bytes = &read;
      }
      // Clears what an earlier file may have added before it turned out not to give the asked
      // type.
      subAssets.clear();
      main = Resources::Decode(resourcePath, entry.name, *bytes, type, subAssets);
      if (!main) continue;  // another file of the same name may be of the asked type
      // A weak pointer, because the table below holds the template: an owning one back to this
      // object would keep both alive for ever.
      if (auto* made = dynamic_cast<Template*>(main.get())) made->source = weak_from_this();
      loaded[key] = Loaded{main, subAssets};
      return true;
    }
    main = nullptr;
    subAssets.clear();
    return false;
  }

  // Finishes a load on the main thread with the files a worker read.
  void Finish(AssetRequest& request, const std::string& resourcePath, const TypeInfo& type, bool withSubAssets,
              const FileBytes& files, const std::string& readError) {
    // Checked again here, since Unload can run on the main thread while the worker is still
    // reading.
    if (unloaded.load()) return request.Fail(label + " was unloaded");
    if (!readError.empty()) return request.Fail(readError);
    const FileBytes* previous = prefetched;
    // Points at the caller's map only while Load runs. Exceptions are caught before the pointer is
    // put back, so it does not dangle after a malformed file.
    prefetched = &files;
    std::shared_ptr<Asset> main;
    std::vector<std::shared_ptr<Asset>> subAssets;
    std::string error;
    try {
      if (!Load(resourcePath, type, main, subAssets))
        error = "no asset \"" + resourcePath + "\" of type " + std::string(type.Name()) + " in " + label;
    } catch (const std::exception& e) {
      error = e.what();
    }
    prefetched = previous;
    if (!error.empty()) return request.Fail(error);
    std::vector<std::shared_ptr<Asset>> all{main};
    if (withSubAssets) all.insert(all.end(), subAssets.begin(), subAssets.end());
    request.Succeed(main, std::move(all));
  }
};

// Sorts indices, not the entries, because ReadEntry passes entries by their place in the archive.
// With "b.png" at 0 and "a.png" at 1 the order is {1, 0}, and each resource's list then has its
// files in name order, which is the order Load tries them in.
std::shared_ptr<Package> internal::MakePackageFromArchive(std::unique_ptr<ZipReader> archive, std::string name) {
  auto impl = std::make_shared<Package::Impl>();
  impl->entries = archive->Entries();
  std::vector<std::size_t> order(impl->entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return impl->entries[a].name < impl->entries[b].name; });
  for (std::size_t i : order) {
    const std::string& file = impl->entries[i].name;
    const auto slash = file.rfind('/');
    const std::string leaf = internal::ResourceName(slash == std::string::npos ? file : file.substr(slash + 1));
    if (leaf.empty()) continue;  // a picture's source: not a resource
    // The folder is kept with its slash and only the leaf loses its extension:
    // "Texture/UI/card.png" is filed under "Texture/UI/card".
    impl->byResource[slash == std::string::npos ? leaf : file.substr(0, slash + 1) + leaf].push_back(i);
  }
  impl->archive = std::move(archive);
  if (!name.empty()) impl->label = "package \"" + name + "\"";
  auto package = std::make_shared<Package>(impl);
  package->name = std::move(name);
  return package;
}

namespace {

std::string FileLeaf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The reading and verifying of an asynchronous open, on a worker; the package is made on the main thread.
Task OpenTask(std::shared_ptr<AssetRequest> request, std::vector<std::uint8_t> bytes, std::string path,
              PackageLimits limits) {
  std::string error;
  std::unique_ptr<internal::ZipReader> archive;
  // A non-empty path decides that the bytes come from a file; otherwise the bytes handed in are
  // used.
  if (!path.empty()) {
    auto read = base::ReadFile(path);
    if (read)
      bytes = std::move(*read);
    else
      error = read.error();
  }
  request->SetProgress(0.3f);
  if (error.empty()) {
    auto opened = internal::ZipReader::Open(std::move(bytes), limits);
    if (opened)
      archive = std::move(*opened);
    else
      error = opened.error();
  }
  // Everything above may run on a worker. The request's result and the Package object are touched
  // only after this switch.
  co_await ToMainThread{};
  if (!archive) {
    request->Fail(error);
    co_return;
  }
  auto package = internal::MakePackageFromArchive(std::move(archive), path.empty() ? std::string() : FileLeaf(path));
  request->Succeed(package, {package});
}

// Holds Impl and not the Package, and copies the path, because the caller's view may be gone by
// the time it runs. The type is a bare pointer and must outlive the task.
Task LoadTask(std::shared_ptr<Package::Impl> impl, std::shared_ptr<AssetRequest> request, std::string resourcePath,
              const TypeInfo* type, bool withSubAssets) {
  FileBytes files;
  std::string error;
  const auto indices = impl->FilesOf(resourcePath);
  std::uint64_t total = 0, done = 0;
  for (std::size_t i : indices) total += impl->entries[i].size;
  for (std::size_t i : indices) {
    auto read = impl->ReadEntry(i);
    if (!read) {
      error = read.error();
      // One unreadable file fails the whole load, even if it is only a companion of the main one;
      // Finish reports the error without decoding.
      break;
    }
    done += read->size();
    files.emplace(impl->entries[i].name, std::move(*read));
    // Reading counts for the first nine tenths: with files of 300 and 100 bytes it shows 0.675 and
    // then 0.9. The rest is left for the decode, and an all-empty set skips the division by zero.
    if (total > 0) request->SetProgress(0.9f * static_cast<float>(done) / static_cast<float>(total));
  }
  co_await ToMainThread{};
  impl->Finish(*request, resourcePath, *type, withSubAssets, files, error);
}

// Gives callers a request that is already done, so an early refusal is handled just like a failed
// load.
std::shared_ptr<AssetRequest> Failed(std::string error) {
  auto request = std::make_shared<AssetRequest>();
  request->Fail(std::move(error));
  return request;
}

}  // namespace

Package::Package(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Package::~Package() = default;

base::Result<std::shared_ptr<Package>> Package::FromBytes(std::vector<std::uint8_t> bytes,
                                                          const PackageLimits& limits) {
  auto opened = internal::ZipReader::Open(std::move(bytes), limits);
  if (!opened) return base::Result<std::shared_ptr<Package>>::Fail(opened.error());
  return internal::MakePackageFromArchive(std::move(*opened), {});
}

base::Result<std::shared_ptr<Package>> Package::FromFile(const std::string& path, const PackageLimits& limits) {
  auto read = base::ReadFile(path);
  if (!read) return base::Result<std::shared_ptr<Package>>::Fail(read.error());
  auto opened = internal::ZipReader::Open(std::move(*read), limits);
  if (!opened) return base::Result<std::shared_ptr<Package>>::Fail(path + ": " + opened.error());
  return internal::MakePackageFromArchive(std::move(*opened), FileLeaf(path));
}

std::shared_ptr<AssetRequest> Package::FromBytesAsync(std::vector<std::uint8_t> bytes, PackageLimits limits) {
  auto request = std::make_shared<AssetRequest>();
  Tasks::Start(OpenTask(request, std::move(bytes), {}, limits), nullptr, "Package open");
  return request;
}

std::shared_ptr<AssetRequest> Package::FromFileAsync(std::string path, PackageLimits limits) {
  // OpenTask takes an empty path to mean that bytes were given, so it has to be refused before the
  // task starts.
  if (path.empty()) return Failed("no package file named");
  auto request = std::make_shared<AssetRequest>();
  Tasks::Start(OpenTask(request, {}, std::move(path), limits), nullptr, "Package open");
  return request;
}

bool Package::IsLoaded() const { return !impl_->unloaded.load(); }

std::vector<std::string> Package::AssetNames() const {
  std::vector<std::string> out;
  if (!IsLoaded()) return out;
  for (const auto& [path, files] : impl_->byResource) out.push_back(path);
  return out;
}

std::vector<std::string> Package::FileNames() const {
  std::vector<std::string> out;
  if (!IsLoaded()) return out;
  for (const auto& e : impl_->entries) out.push_back(e.name);
  std::sort(out.begin(), out.end());
  return out;
}

bool Package::Contains(std::string_view resourcePath) const { return impl_->Has(resourcePath); }

std::shared_ptr<AssetRequest> Package::LoadAssetAsync(std::string_view resourcePath, const TypeInfo& type) {
  return StartLoad(resourcePath, type, false);
}

std::shared_ptr<AssetRequest> Package::LoadAssetWithSubAssetsAsync(std::string_view resourcePath,
                                                                   const TypeInfo& type) {
  return StartLoad(resourcePath, type, true);
}

std::shared_ptr<AssetRequest> Package::StartLoad(std::string_view resourcePath, const TypeInfo& type,
                                                 bool withSubAssets) {
  // The name can change after opening, so the label for error texts is brought up to date at each
  // load.
  if (!name.empty()) impl_->label = "package \"" + name + "\"";
  if (!IsLoaded()) return Failed(impl_->label + " was unloaded");
  if (!internal::IsResourcePath(resourcePath) || resourcePath.find('#') != std::string_view::npos)
    return Failed("refused resource path \"" + std::string(resourcePath) + "\"");
  if (!impl_->Has(resourcePath)) return Failed("no asset \"" + std::string(resourcePath) + "\" in " + impl_->label);
  auto request = std::make_shared<AssetRequest>();
  // Loaded before and still held: nothing to read again, and the request is done at once.
  if (impl_->IsHeld(resourcePath, type)) {
    // Empty files are enough, since Load returns the held record before it looks for any bytes.
    impl_->Finish(*request, std::string(resourcePath), type, withSubAssets, {}, {});
    return request;
  }
  Tasks::Start(LoadTask(impl_, request, std::string(resourcePath), &type, withSubAssets), nullptr, "Package load");
  return request;
}

void Package::Unload(bool unloadLoadedObjects) {
  // The exchange makes a second call do nothing, so the flag of the first call decides what
  // happens to the loaded assets.
  if (impl_->unloaded.exchange(true)) return;
  {
    std::lock_guard lock(impl_->archiveMutex);
    impl_->archive.reset();
  }
  if (unloadLoadedObjects)
    for (const auto& [key, record] : impl_->loaded) {
      internal::MarkUnloaded(*record.main);
      for (const auto& s : record.subAssets) internal::MarkUnloaded(*s);
    }
  impl_->loaded.clear();
  internal::MarkUnloaded(*this);
}

}  // namespace engine
