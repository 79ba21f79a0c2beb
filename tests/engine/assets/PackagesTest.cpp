// Packages: round trip, asynchronous loads, the hash-keyed cache, unloading and hostile archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/Files.h"
#include "engine/Recorder.h"
#include "engine/assets/Package.h"
#include "engine/assets/PackageCache.h"
#include "engine/assets/PackageManifest.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/PngBytes.h"
#include "engine/render/Texture.h"
#include "support/TestHost.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// Copies one byte per character and adds no terminating zero, so an entry's size equals the length
// of its text.
Bytes FromText(std::string_view text) { return {text.begin(), text.end()}; }

// Text that deflate cannot shrink much, so that a flipped byte lands in real compressed data.
Bytes Noise(std::size_t size) {
  Bytes out(size);
  std::uint32_t x = 12345;
  for (auto& b : out) {
    // The seed is fixed, so the bytes are the same in every run. The letter comes from the upper
    // half of x, because the low bits of a generator that wraps at a power of two repeat after a
    // short cycle.
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>('a' + (x >> 16) % 26);
  }
  return out;
}

// A text, an atlas picture with its sprite description, and a template.
std::vector<PackageFile> SampleFiles() {
  // Two equal rows of four RGBA pixels, red red green green, so the sprite "left" covers the red
  // 2x2 block and "right", which starts at x = 2, the green one.
  const std::uint8_t rgba[4 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
                                        255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  return {
      {"Text/hello.txt", FromText("hello from a package")},
      {"Atlas/icons.png", test::EncodePng(4, 2, rgba)},
      {"Atlas/icons.sprite.yaml",
       FromText("filter: Point\nsprites:\n  left: {rect: [0, 0, 2, 2]}\n  right: {rect: [2, 0, 2, 2]}\n")},
      {"Template/Card.yaml", FromText("object:\n  name: Card\n  children:\n    - name: Label\n")},
  };
}

// Uses EXPECT rather than ASSERT because ASSERT can only return from a void function. A failed
// write is reported here and gives empty bytes.
Bytes Written(std::vector<PackageFile> files) {
  auto bytes = Package::Write(std::move(files));
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : Bytes{};
}

// A failure is reported here and gives nullptr, so callers check the pointer with ASSERT_TRUE
// before they use it.
std::shared_ptr<Package> Open(const Bytes& bytes) {
  auto opened = Package::FromBytes(bytes);
  EXPECT_TRUE(opened) << opened.error();
  return opened ? *opened : nullptr;
}

// Replaces every occurrence of `from` by `to` (same length): names live in the local and central headers.
Bytes Patched(Bytes bytes, std::string_view from, std::string_view to) {
  // std::copy returns the position just after the replacement, so the search goes on from there
  // and ends even if `to` contains `from`. Equal lengths keep every offset in the archive valid,
  // and a zip checksum covers an entry's data but not its name, so the name is the only thing that
  // changes.
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), from.begin(), from.end())) != bytes.end();)
    it = std::copy(to.begin(), to.end(), it);
  return bytes;
}

// Writes the low byte first, as zip headers store numbers: 100 becomes the bytes 64 00 00 00 in
// hex.
void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Declares a smaller inflated size than the entry really has, in both headers.
Bytes UnderDeclared(Bytes bytes, std::uint32_t size) {
  const std::string local = "PK\x03\x04", central = "PK\x01\x02";
  auto l = std::search(bytes.begin(), bytes.end(), local.begin(), local.end());
  auto c = std::search(bytes.begin(), bytes.end(), central.begin(), central.end());
  // The inflated size sits 22 bytes into a local header and 24 bytes into a central one. Only the
  // first entry is changed, and the archive must hold at least one, since both searches have to
  // find their signature.
  PutLe32(bytes, static_cast<std::size_t>(l - bytes.begin()) + 22, size);
  PutLe32(bytes, static_cast<std::size_t>(c - bytes.begin()) + 24, size);
  return bytes;
}

struct Packages : ::testing::Test {
  Packages() { host.Start(); }
  // Runs frames until the request is done.
  void Await(const std::shared_ptr<AssetRequest>& request) {
    // A failed ASSERT leaves only this helper and the calling test goes on, so tests still check
    // what the request holds afterwards.
    ASSERT_TRUE(host.RunUntil([&] { return request->IsDone(); }));
  }
  test::TestHost host;
};

TEST_F(Packages, RoundTripOfTextPictureAndTemplate) {
  auto package = Open(Written(SampleFiles()));
  ASSERT_TRUE(package);
  // An asset name is the file name without its last extension, so icons.png and icons.sprite.yaml
  // stay distinct as "icons" and "icons.sprite". Both lists come back sorted, although SampleFiles
  // puts the text first.
  EXPECT_EQ(package->AssetNames(), (Strings{"Atlas/icons", "Atlas/icons.sprite", "Template/Card", "Text/hello"}));
  EXPECT_EQ(package->FileNames(),
            (Strings{"Atlas/icons.png", "Atlas/icons.sprite.yaml", "Template/Card.yaml", "Text/hello.txt"}));
  // A Ref made from the raw pointer is true while the package is loaded; the unload test watches
  // the same kind of handle turn false.
  EXPECT_TRUE(Ref<Package>(package.get()));

  auto text = package->LoadAssetAsync<TextAsset>("Text/hello");
  EXPECT_FALSE(text->IsDone());  // the file is read on a worker
  Await(text);
  ASSERT_TRUE(text->Get<TextAsset>()) << text->Error();
  EXPECT_EQ(text->Get<TextAsset>()->Text(), "hello from a package");
  EXPECT_EQ(text->Progress(), 1.0f);

  auto card = package->LoadAssetAsync<Template>("Template/Card");
  Await(card);
  ASSERT_TRUE(card->Get<Template>()) << card->Error();
  Ref<SceneObject> copy = SceneObject::Instantiate(*card->Get<Template>());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, "Card(Clone)");
  EXPECT_EQ(copy->transform().ChildCount(), 1);

  // The same from a file, opened on a worker; the package is named after the file.
  const std::string path = (fs::path(host.dataDirectory()) / "sample.zip").string();
  ASSERT_TRUE(base::WriteFileAtomic(path, Written(SampleFiles())));
  auto opening = Package::FromFileAsync(path);
  Await(opening);
  ASSERT_TRUE(opening->Get<Package>()) << opening->Error();
  EXPECT_EQ(opening->Get<Package>()->name, "sample.zip");
  EXPECT_EQ(opening->Get<Package>()->AssetNames().size(), 4u);

  // Writing is deterministic: the same files give the same bytes, whatever their order.
  auto reversed = SampleFiles();
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(Hash128::Of(Written(reversed)), Hash128::Of(Written(SampleFiles())));
}

// The package is taken by value, so the suspended coroutine keeps it alive. The other three are
// references to the test's locals, which is why the test runs frames until `finished` is set
// before it reads them.
Routine LoadBoth(std::shared_ptr<Package> package, std::shared_ptr<AssetRequest>& alone,
                 std::shared_ptr<AssetRequest>& all, bool& finished) {
  alone = package->LoadAssetAsync<Texture>("Atlas/icons");
  co_await alone->Wait();
  // Starts only after the first load is done and while `alone` still holds the texture, so this
  // request can be checked for returning that same object.
  all = package->LoadAssetWithSubAssetsAsync<Texture>("Atlas/icons");
  co_await all->Wait();
  finished = true;
}

TEST_F(Packages, AsyncLoadsAloneAndWithSubAssetsFromARoutine) {
  auto package = Open(Written(SampleFiles()));
  ASSERT_TRUE(package);
  auto r = probe::Make("loader");
  std::shared_ptr<AssetRequest> alone, all;
  bool finished = false;
  r->StartRoutine(LoadBoth(package, alone, all, finished));
  ASSERT_TRUE(host.RunUntil([&] { return finished; }));

  ASSERT_TRUE(alone->Get<Texture>()) << alone->Error();
  // AllAssets counts the main asset too: one for the texture alone, three once its two sprites
  // come along.
  EXPECT_EQ(alone->AllAssets().size(), 1u);
  EXPECT_TRUE(alone->SubAssets().empty());
  EXPECT_EQ(alone->Get<Texture>()->width, 4);
  // The sprite description came out of the package, not the built-in folders.
  EXPECT_EQ(alone->Get<Texture>()->filter, FilterMode::Point);

  // With sub-assets: the same texture (it is still held), then the atlas's sprites in file order.
  ASSERT_EQ(all->AllAssets().size(), 3u);
  EXPECT_EQ(all->MainAsset(), alone->MainAsset());
  Strings names;
  for (const auto& s : all->SubAssets()) names.push_back(s->name);
  EXPECT_EQ(names, (Strings{"left", "right"}));
  EXPECT_EQ(std::dynamic_pointer_cast<Sprite>(all->SubAssets()[1])->rect.x, 2);

  // A held asset is answered at once.
  auto again = package->LoadAssetAsync<Texture>("Atlas/icons");
  EXPECT_TRUE(again->IsDone());
  EXPECT_EQ(again->MainAsset(), alone->MainAsset());
}

TEST_F(Packages, LoadsThatFailEndWithAnError) {
  auto files = SampleFiles();
  // The list is never closed, so this is not valid YAML. The package must still write and open,
  // because the fault should surface only when this one asset is loaded.
  files.push_back({"Template/Broken.yaml", FromText("object:\n  name: [unclosed\n")});
  auto package = Open(Written(files));
  ASSERT_TRUE(package);

  auto missing = package->LoadAssetAsync<TextAsset>("Text/absent");
  // No frame has run since the call, so an unknown name has to be answered within the call itself.
  EXPECT_TRUE(missing->IsDone());
  EXPECT_NE(missing->Error().find("Text/absent"), std::string::npos);
  EXPECT_TRUE(package->LoadAssetAsync<TextAsset>("../Text/hello")->IsDone());
  EXPECT_FALSE(package->LoadAssetAsync<TextAsset>("../Text/hello")->Error().empty());

  // This name does exist, so the request is awaited, and the error has to tell which type was
  // asked for.
  auto wrongType = package->LoadAssetAsync<Texture>("Text/hello");
  Await(wrongType);
  EXPECT_FALSE(wrongType->MainAsset());
  EXPECT_NE(wrongType->Error().find("of type Texture"), std::string::npos);

  auto broken = package->LoadAssetAsync<Template>("Template/Broken");
  Await(broken);
  EXPECT_FALSE(broken->MainAsset());
  // The message gives the file inside the archive, extension included, and not just the asset name
  // that was requested.
  EXPECT_NE(broken->Error().find("Template/Broken.yaml:"), std::string::npos) << broken->Error();
  EXPECT_TRUE(broken->AllAssets().empty());
}

TEST_F(Packages, UnloadWithAndWithoutTheLoadedObjects) {
  const Bytes bytes = Written(SampleFiles());
  // The bytes are written once, but each pass opens its own package, since an unloaded one cannot
  // be used again.
  for (bool withObjects : {false, true}) {
    SCOPED_TRACE(withObjects ? "with objects" : "without objects");
    auto package = Open(bytes);
    ASSERT_TRUE(package);
    auto all = package->LoadAssetWithSubAssetsAsync<Texture>("Atlas/icons");
    Await(all);
    ASSERT_EQ(all->AllAssets().size(), 3u);
    // Deliberately not awaited, so that Unload meets a request that is still under way. That
    // request must then end with an error instead of staying open forever.
    auto inFlight = package->LoadAssetAsync<TextAsset>("Text/hello");
    Ref<Package> handle(package.get());
    Ref<Asset> sprite(all->SubAssets()[0].get());

    package->Unload(withObjects);
    // `package` still owns the object here, so the handle goes false because of the unload and not
    // because the memory was freed.
    EXPECT_FALSE(handle);
    EXPECT_FALSE(package->IsLoaded());
    EXPECT_TRUE(package->AssetNames().empty());
    Await(inFlight);
    EXPECT_FALSE(inFlight->MainAsset());
    EXPECT_NE(inFlight->Error().find("unloaded"), std::string::npos);
    EXPECT_FALSE(package->LoadAssetAsync<TextAsset>("Text/hello")->MainAsset());

    // The objects: dead to their holders, or alive and usable.
    EXPECT_EQ(static_cast<bool>(sprite), !withObjects);
    for (const auto& a : all->AllAssets()) EXPECT_EQ(IsMissing(a.get()), withObjects) << a->name;
    EXPECT_EQ(all->Get<Texture>()->width, 4);  // the memory stays with the shared pointer either way
    package->Unload(true);                     // a second unload does nothing
  }
}

TEST_F(Packages, CacheKeepsVersionsByUrlAndHashWrittenAtomically) {
  PackageCache cache;  // the device's cache folder
  const std::string url = "https://example.test/Linux/scene/home";
  const Bytes bytes = Written(SampleFiles());
  // v2 is an arbitrary value, not the hash of these bytes. Storing the same bytes under it
  // succeeds further down, so the cache uses the hash as a key and does not compare it with the
  // content.
  const Hash128 v1 = Hash128::Of(bytes), v2{{1, 2, 3, 4}};
  EXPECT_EQ(Hash128::FromHex(v1.ToHex()), v1);
  EXPECT_FALSE(cache.IsCached(url, v1));

  auto stored = cache.Store(url, v1, bytes);
  ASSERT_TRUE(stored) << stored.error();
  // The package takes its name from the last segment of the URL.
  EXPECT_EQ((*stored)->name, "home");
  EXPECT_TRUE(cache.IsCached(url, v1));
  EXPECT_TRUE(cache.IsCached(url));
  EXPECT_FALSE(cache.IsCached(url, v2));
  EXPECT_FALSE(cache.IsCached(url + "2", v1));
  EXPECT_EQ(base::ReadFile(cache.PathOf(url, v1)).value(), bytes);
  const auto folder = fs::path(cache.PathOf(url, v1)).parent_path().string();
  EXPECT_EQ(base::ListDirectory(folder)->size(), 1u);  // no temporary file left behind
  // Stored files lie in a folder two levels below the device's cache directory.
  EXPECT_EQ(fs::path(folder).parent_path().parent_path(), fs::path(host.runtime().platform().device.cacheDirectory));

  // A failure at each file step leaves the cache as it was: no new version, no temporary file.
  for (int step = 0;; ++step) {
    base::FailFileStepForTesting(step);
    auto attempt = cache.Store(url, v2, bytes);
    // Switched off before the checks, so that their own file access cannot be the step that fails.
    base::FailFileStepForTesting(-1);
    if (attempt) break;
    SCOPED_TRACE(step);
    EXPECT_FALSE(cache.IsCached(url, v2));
    EXPECT_EQ(base::ListDirectory(folder)->size(), 1u);
  }
  EXPECT_TRUE(cache.IsCached(url, v2));

  // Opening on a worker; a cached file that no longer opens is removed.
  auto opened = cache.OpenAsync(url, v1);
  Await(opened);
  ASSERT_TRUE(opened->Get<Package>()) << opened->Error();
  EXPECT_EQ(opened->Get<Package>()->AssetNames().size(), 4u);
  // Overwrites the stored v2 behind the cache's back with its first 100 bytes, which lack the
  // directory at the end of a zip.
  ASSERT_TRUE(base::WriteFileAtomic(cache.PathOf(url, v2), Bytes(bytes.begin(), bytes.begin() + 100)));
  EXPECT_FALSE(cache.Open(url, v2));
  EXPECT_FALSE(cache.IsCached(url, v2));

  // A zero hash opens the bytes and keeps nothing.
  auto unversioned = cache.StoreAsync(url, Hash128{}, bytes);
  Await(unversioned);
  EXPECT_TRUE(unversioned->Get<Package>()) << unversioned->Error();
  EXPECT_FALSE(cache.IsCached(url, Hash128{}));

  EXPECT_TRUE(cache.Remove(url, v1));
  // v2 was dropped when it failed to open, so v1 was the last version and the URL as a whole is no
  // longer cached.
  EXPECT_FALSE(cache.IsCached(url));
  ASSERT_TRUE(cache.Store(url, v1, bytes));
  // Without a hash, Remove applies to the URL as a whole, so v1 is stored again first to give it
  // something to delete.
  EXPECT_TRUE(cache.Remove(url));
  EXPECT_FALSE(cache.IsCached(url, v1));
}

TEST_F(Packages, HostileArchivesFailCleanlyAndAreNeverCached) {
  const Bytes good = Written(SampleFiles());
  Bytes damaged = Written({{"noise.txt", Noise(20000)}});
  // Random letters carry about 4.7 bits each, so 20000 of them still take some 11,700 bytes when
  // compressed, and an offset of 5000 lies well inside the data.
  damaged[30 + 9 + 5000] ^= 0x5A;  // inside the compressed data, past the local header and name
  struct Case {
    const char* name;
    Bytes bytes;
    PackageLimits limits{};
  };
  // Lowered limits keep the bombs small. Two files of 700 KiB each stay under the 1 MiB total
  // alone and pass it only together, at 1400 KiB; four entries meet a limit of three; 65536 zero
  // bytes claim to be 100. Cases without limits of their own run with the defaults.
  const Case cases[] = {
      {"empty", {}},
      {"garbage", Noise(4096)},
      {"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"cut before the end record", Bytes(good.begin(), good.end() - 10)},
      {"damaged data", damaged},
      {"bomb: one file beyond the per-file cap",
       Written({{"zeros.bin", Bytes(2 << 20, 0)}}),
       {.maxEntryBytes = 1 << 20}},
      {"bomb: files beyond the total cap",
       Written({{"a.bin", Bytes(700 << 10, 0)}, {"b.bin", Bytes(700 << 10, 0)}}),
       {.maxTotalBytes = 1 << 20}},
      {"bomb: inflates beyond its declared size", UnderDeclared(Written({{"zeros.bin", Bytes(1 << 16, 0)}}), 100)},
      {"too many entries", Written({{"a", {}}, {"b", {}}, {"c", {}}, {"d", {}}}), {.maxEntries = 3}},
      {"parent segment", Patched(Written({{"xx/evil.txt", FromText("x")}}), "xx/evil", "../evil")},
      {"inner parent segment", Patched(Written({{"a/xx/b.txt", FromText("x")}}), "a/xx/b", "a/../b")},
      {"absolute name", Patched(Written({{"xabs.txt", FromText("x")}}), "xabs", "/abs")},
      {"backslash", Patched(Written({{"a_b.txt", FromText("x")}}), "a_b", "a\\b")},
      {"drive letter", Patched(Written({{"cx/a.txt", FromText("x")}}), "cx/a", "c:/a")},
      {"same name twice", Patched(Written({{"a1.txt", FromText("x")}, {"a2.txt", FromText("y")}}), "a2.txt", "a1.txt")},
  };
  PackageCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = Package::FromBytes(c.bytes, c.limits);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error().empty());
    const std::string url = std::string("https://example.test/") + c.name;
    // The hash is not zero, because a zero hash keeps nothing and the check below would then pass
    // whatever the archive. Each case has its own URL, so none can affect another.
    EXPECT_FALSE(cache.Store(url, Hash128{{7, 7, 7, 7}}, c.bytes, c.limits));
    EXPECT_FALSE(cache.IsCached(url));
  }
  // The same archive within the limits opens: the cases fail for what they show, not by accident.
  EXPECT_TRUE(Package::FromBytes(Written({{"zeros.bin", Bytes(2 << 20, 0)}})));
  // Write refuses parent segments and repeated names itself, which is why the cases above write
  // harmless names and patch them afterwards.
  EXPECT_FALSE(Package::Write({{"../evil.txt", FromText("x")}}));
  EXPECT_FALSE(Package::Write({{"a.txt", {}}, {"a.txt", {}}}));

  auto asyncGarbage = Package::FromBytesAsync(Noise(100));
  Await(asyncGarbage);
  EXPECT_FALSE(asyncGarbage->MainAsset());
  EXPECT_FALSE(asyncGarbage->Error().empty());
}

TEST_F(Packages, DependencyManifestFromThePlatformPackage) {
  PackageManifest written;
  written.dependencies = {{"scene/home", {"common/ui", "chara/nuvia"}},
                          {"common/ui", {"common/font"}},
                          {"chara/nuvia", {"common/font", "scene/home"}},  // a cycle back
                          {"common/font", {}}};
  auto package = Open(Written({{"ContentPackageManifest.yaml", FromText(written.ToYaml())}}));
  ASSERT_TRUE(package);
  // The asset name must match the file name written above, less its extension.
  auto request = package->LoadAssetAsync<PackageManifest>(PackageManifest::kAssetName);
  Await(request);
  auto manifest = request->Get<PackageManifest>();
  ASSERT_TRUE(manifest) << request->Error();
  EXPECT_EQ(manifest->dependencies, written.dependencies);
  // The walk goes depth first and lists each name once: common/ui, then its common/font, then
  // chara/nuvia. From chara/nuvia the font is already listed and scene/home is the starting point,
  // so the cycle ends there and the start is not its own dependency.
  EXPECT_EQ(manifest->AllDependencies("scene/home"), (Strings{"common/ui", "common/font", "chara/nuvia"}));
  EXPECT_EQ(manifest->DirectDependencies("common/ui"), Strings{"common/font"});
  // An unknown package gives an empty list, not an exception.
  EXPECT_TRUE(manifest->AllDependencies("unknown").empty());

  // Three malformed manifests: a repeated key, a plain value where a list belongs, and an unknown
  // key at the top level.
  EXPECT_THROW(PackageManifest::FromYaml("packageDependencies:\n  a: [b]\n  a: [c]\n", "m.yaml"), DataError);
  EXPECT_THROW(PackageManifest::FromYaml("packageDependencies:\n  a: b\n", "m.yaml"), DataError);
  EXPECT_THROW(PackageManifest::FromYaml("packageDependencies: {}\nextra: 1\n", "m.yaml"), DataError);
}

}  // namespace
}  // namespace engine
