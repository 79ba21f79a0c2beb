// Content packages over real TLS: the dependency manifest first, then download, load, reference
// counts, failures with their retry, downloads into the cache folder, release; and the object pools
// on top.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "base/Hmac.h"
#include "engine/assets/PackageCache.h"
#include "engine/assets/PackageManifest.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/net/WebRequest.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

using Library::Common::qbzDefine;
using eSendType = qbzDefine::eSendType;
using engine::Ref;

// Records what the content-package manager sends it.
class cPackageRecorder : public cBehaviourEx {
  ZEFRA_OBJECT(cPackageRecorder)
 public:
  struct Message {
    eSendType command;
    std::vector<std::any> arguments;
  };
  std::vector<Message> received;
  bool Notify(Ref<cBehaviourEx> subject) override {
    for (const auto& message : subject->SubjectData().m_pData)
      received.push_back({message.Command, message.Argument ? *message.Argument : std::vector<std::any>{}});
    return cBehaviourEx::Notify(subject);
  }
  bool Has(eSendType command) const {
    return std::any_of(received.begin(), received.end(), [&](const Message& m) { return m.command == command; });
  }
  std::string FirstText() const {
    for (const auto& m : received)
      if (!m.arguments.empty())
        if (const auto* asset = std::any_cast<std::shared_ptr<engine::Asset>>(&m.arguments[0]))
          if (auto text = std::dynamic_pointer_cast<engine::TextAsset>(*asset)) return std::string(text->Text());
    return {};
  }
  std::string ErrorText() const {
    for (const auto& m : received)
      if (m.command == eSendType::ConnectError && !m.arguments.empty())
        if (const auto* text = std::any_cast<std::string>(&m.arguments[0])) return *text;
    return {};
  }
};

ZEFRA_TYPE(cPackageRecorder, cBehaviourEx) {}

namespace {

namespace fs = std::filesystem;
using Manager = cContentPackageManager;

std::string PackageBytes(std::vector<engine::PackageFile> files) {
  auto bytes = engine::Package::Write(std::move(files));
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string TextPackage(const std::string& text) {
  const std::string card = "object:\n  name: Card\n  children:\n    - name: Label\n";
  return PackageBytes(
      {{"Text/hello.txt", {text.begin(), text.end()}}, {"Template/Card.yaml", {card.begin(), card.end()}}});
}

std::string ManifestPackage() {
  const std::string yaml = "packageDependencies:\n  common/ui: [common/font]\n  common/font: []\n";
  return PackageBytes({{"ContentPackageManifest.yaml", {yaml.begin(), yaml.end()}}});
}

// A resource server on loopback HTTPS with its own authority, trusted through the device description.
struct ContentPackages : ::testing::Test {
  ContentPackages() : server(authority.Issue({"127.0.0.1", "localhost"})) {
    server.Route("/res/Android/Android", [this](const test::TestRequest&) {
      if (manifestMissing) return test::TestReply{404, "text/plain", "missing"};
      return test::TestReply{200, "application/octet-stream", ManifestPackage()};
    });
    server.Route("/res/Android/common/ui", [this](const test::TestRequest&) {
      ++uiHits;
      const int mode = uiMode.load();
      if (mode == 1) return test::TestReply{500, "text/plain", "down"};
      if (mode == 2) return test::TestReply{200, "application/octet-stream", "not a package"};
      return test::TestReply{200, "application/octet-stream", TextPackage("hello")};
    });
    server.Route("/res/Android/sound/bgm", [](const test::TestRequest&) {
      return test::TestReply{200, "application/octet-stream", TextPackage("music")};
    });
    server.Route("/res/Android/slow", [this](const test::TestRequest&) {
      while (!slowReleased) std::this_thread::yield();
      return test::TestReply{200, "application/octet-stream", TextPackage("late")};
    });
    server.Route("/res/Android/check/pkg", [this](const test::TestRequest&) {
      std::lock_guard lock(checkMutex);
      return test::TestReply{200, "application/octet-stream", checkBytes};
    });
    // Endless, up to the test's own bound of 256 MiB.
    server.RouteStream("/res/Android/endless", [this](std::string& piece) {
      if (endlessSent >= (256u << 20)) return false;
      piece.assign(64 * 1024, 'e');
      endlessSent += piece.size();
      return true;
    });
    // One byte each time the test allows one, 64 KiB at most.
    server.RouteStream("/res/Android/trickle", [this](std::string& piece) {
      std::unique_lock lock(trickleMutex);
      trickleChanged.wait(lock, [&] { return trickleAllowed > trickleSent || slowReleased; });
      if (slowReleased || trickleSent >= 65536) return false;
      ++trickleSent;
      piece = "t";
      return true;
    });
    EXPECT_TRUE(server.Start());
    host.Start();
    const std::string ca = host.dataDirectory() + "/ca.pem";
    authority.WritePem(ca);
    host.runtime().platform().device.extraCaFile = ca;
    cSystem::m_UrlResource = server.Url("/res/");
    cThreadManager::Instance();
    queue = cConnectionManager::Instance();
    manager = Manager::Instance();
    host.Frame();
  }
  ~ContentPackages() override {
    {
      std::lock_guard lock(trickleMutex);
      slowReleased = true;
    }
    trickleChanged.notify_all();
    cSystem::m_ManifestData = nullptr;
    Manager::s_CurrentScene = nullptr;
    const std::vector<std::string> names{"common/ui", "sound/bgm", std::string(APPLICATION::platform())};
    for (const auto& name : names)
      if (manager) manager->Release(name, true);
  }

  Ref<cPackageRecorder> Recorder(const std::string& name = "Requester") {
    return engine::SceneObject::Create(name)->AddComponent<cPackageRecorder>();
  }
  void Request(const Ref<cPackageRecorder>& requester, const std::string& package = "common/ui") {
    manager->RequestLoad<engine::TextAsset>(requester, package, "Text/hello",
                                            Manager::tagRequestConfig::Create(engine::Hash128{{1, 2, 3, 4}}, 0));
  }
  // The network runs in real time on its own thread while frames here cost nothing: frames of no
  // game time go on (so that no transfer times out early) until the condition holds, for at most
  // 30 s of real time.
  void Until(const std::function<bool()>& condition) { ASSERT_TRUE(host.RunUntilInRealTime(condition)); }

  // The server outlives the host, whose connections close first, so that it stops at once.
  test::TestAuthority authority;
  test::TestTlsServer server;
  test::TestHost host;
  std::atomic<int> uiMode{0};  // 0 serves the package, 1 fails with 500, 2 serves bytes that are no package
  std::atomic<int> uiHits{0};
  std::atomic<bool> manifestMissing{false};
  std::atomic<bool> slowReleased{false};  // the slow route answers only once this is set
  std::mutex checkMutex;
  std::string checkBytes;  // what /check/pkg serves
  std::atomic<std::uint64_t> endlessSent{0};
  std::mutex trickleMutex;  // guards the two counts
  std::condition_variable trickleChanged;
  int trickleAllowed = 0, trickleSent = 0;
  Ref<cConnectionManager> queue;
  Ref<Manager> manager;
};

TEST_F(ContentPackages, DownloadLoadCountAndReleaseOverTls) {
  auto first = Recorder("First");
  auto second = Recorder("Second");
  Request(first);
  Request(second);  // same frame: waits on the first one's item and is served from its cache
  EXPECT_EQ(manager->RequestCount(), 1);
  Until([&] { return !first->received.empty() && !second->received.empty(); });
  EXPECT_TRUE(manager->IsExistManifest());
  EXPECT_EQ(manager->GetAllDependenciesName("common\\ui"), std::vector<std::string>{"common/font"});
  EXPECT_EQ(first->FirstText(), "hello");
  EXPECT_EQ(second->FirstText(), "hello");
  EXPECT_EQ(manager->GetReferenceCount("common/ui"), 2);
  EXPECT_EQ(manager->RequestCount(), 0);
  EXPECT_EQ(uiHits.load(), 1);

  // A registered package with the asset cached answers inside the call, one reference more.
  auto third = Recorder("Third");
  Request(third);
  EXPECT_EQ(third->FirstText(), "hello");
  EXPECT_EQ(manager->GetReferenceCount("common/ui"), 3);
  // Asked for with all its sub-assets, an asset that the cache holds alone is answered from the
  // cache, inside the call.
  auto all = Recorder("All");
  auto everything = Manager::tagRequestConfig::Create(engine::Hash128{{1, 2, 3, 4}}, 0);
  everything.SetRetrieveAllSubAsset(true);
  manager->RequestLoad<engine::TextAsset>(all, "common/ui", "Text/hello", everything);
  ASSERT_EQ(all->received.size(), 1u);
  EXPECT_EQ(all->received[0].arguments.size(), 1u);
  EXPECT_EQ(all->FirstText(), "hello");
  EXPECT_EQ(manager->GetReferenceCount("common/ui"), 4);

  // A name written with "\\" is the same package to requests, and another one to Release.
  manager->Release("common\\ui", false);
  EXPECT_EQ(manager->GetReferenceCount("common/ui"), 4);
  for (int i = 0; i < 4; ++i) manager->Release("common/ui", false);
  EXPECT_FALSE(manager->IsContain("common/ui"));
  EXPECT_EQ(manager->GetReferenceCount("common/ui"), -1);

  // The device's package cache kept the version: loading again sends nothing to the server.
  auto again = Recorder("Again");
  Request(again);
  Until([&] { return !again->received.empty(); });
  EXPECT_EQ(again->FirstText(), "hello");
  EXPECT_EQ(uiHits.load(), 1);
}

TEST_F(ContentPackages, FailuresReachTheRequesterPauseTheQueueAndRetryLoadsTheSamePackage) {
  struct Case {
    int mode;
    const char* textStart;
  };
  for (const Case& c : {Case{1, "通信エラー ("}, Case{2, "通信エラー ("}}) {
    SCOPED_TRACE(c.mode);
    uiMode = c.mode;
    host.ExpectErrors(1);  // the manager's error line
    auto requester = Recorder();
    Request(requester);
    Until([&] { return requester->Has(eSendType::ConnectError); });
    EXPECT_EQ(requester->ErrorText().rfind(c.textStart, 0), 0u) << requester->ErrorText();
    EXPECT_NE(requester->ErrorText().find("/res/Android/common/ui"), std::string::npos);
    EXPECT_TRUE(queue->PauseNetwork);
    EXPECT_EQ(manager->RequestCount(), 1);  // still registered, for the retry
    // The failed bytes were not kept: the retry goes to the server again.
    EXPECT_FALSE(
        engine::PackageCache().IsCached(cSystem::m_UrlResource + "Android/common/ui", engine::Hash128{{1, 2, 3, 4}}));

    uiMode = 0;
    const int hits = uiHits.load();
    manager->RetryLastConnect();
    EXPECT_FALSE(queue->PauseNetwork);
    Until([&] { return !requester->FirstText().empty(); });
    EXPECT_EQ(requester->FirstText(), "hello");
    EXPECT_EQ(uiHits.load(), hits + 1);
    EXPECT_EQ(manager->GetReferenceCount("common/ui"), 1);
    manager->Release("common/ui", false);
    EXPECT_FALSE(manager->IsContain("common/ui"));
    EXPECT_TRUE(engine::PackageCache().Clear());
  }
}

TEST_F(ContentPackages, ATimeOutReachesTheRequesterAsAConnectionError) {
  auto warmUp = Recorder("WarmUp");
  Request(warmUp);
  Until([&] { return !warmUp->received.empty(); });  // the manifest is in
  host.ExpectErrors(1);
  auto requester = Recorder();
  auto config = Manager::tagRequestConfig::Create(engine::Hash128{{5, 5, 5, 5}}, 0);
  config.SetTimeOutDelta(1);
  manager->RequestLoad<engine::TextAsset>(requester, "slow", "Text/hello", config);
  // Frames of game time now, so that the second passes while the server holds its answer.
  ASSERT_TRUE(host.RunUntil([&] { return requester->Has(eSendType::ConnectError); }, 300));
  EXPECT_EQ(requester->ErrorText().rfind("タイムアウト (", 0), 0u) << requester->ErrorText();
  EXPECT_TRUE(queue->PauseNetwork);
  slowReleased = true;
  manager->RetryLastConnect();
  Until([&] { return !requester->FirstText().empty(); });
  EXPECT_EQ(requester->FirstText(), "late");
  manager->Release("slow", false);
}

TEST_F(ContentPackages, AFailureNobodyAskedForGoesToTheCurrentSceneAndAnUnsafeNameIsRefused) {
  manifestMissing = true;
  auto scene = Recorder("Scene");
  Manager::s_CurrentScene = [scene] { return Ref<cBehaviourEx>(scene); };
  host.ExpectErrors(1);
  manager->RequestLoad("common/ui", Manager::tagRequestConfig::Create(engine::Hash128{{1, 2, 3, 4}}, 0));
  Until([&] { return scene->Has(eSendType::ConnectError); });
  EXPECT_NE(scene->ErrorText().find("/res/Android/Android"), std::string::npos);
  EXPECT_TRUE(queue->PauseNetwork);
  EXPECT_TRUE(manager->SubjectData().Count() == 0);  // nothing left to travel with a later delivery
  EXPECT_FALSE(manager->IsExistManifest());

  manifestMissing = false;
  manager->RetryLastConnect();
  Until([&] { return manager->IsExistManifest() && manager->IsLoadFinished("common/ui"); });
  // The manifest was written into the cache folder for the next run.
  EXPECT_TRUE(fs::is_regular_file(cIOManager::GetDirectory(cIOManager::eDirectory::Cache) + "Android"));

  host.ExpectErrors(2);
  for (const char* bad : {"../outside", "/abs/path"}) {
    auto requester = Recorder();
    Request(requester, bad);
    EXPECT_TRUE(requester->Has(eSendType::ConnectError)) << bad;
    EXPECT_FALSE(manager->IsContain(bad));
  }
}

// The catalogue entry of a package file with exactly these bytes.
std::shared_ptr<cContentPackageDataInfo> EntryOf(const std::string& name, const std::string& bytes) {
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  return std::make_shared<cContentPackageDataInfo>(engine::Hash128::Of(data), base::Crc32(data), name,
                                                   static_cast<std::int64_t>(data.size()));
}

std::shared_ptr<cContentPackageManifestInfo> CatalogueOf(std::shared_ptr<cContentPackageDataInfo> entry) {
  return std::make_shared<cContentPackageManifestInfo>(cContentPackageManifestInfo::DataList{std::move(entry)}, 2,
                                                       std::vector<std::string>{},
                                                       cContentPackageManifestInfo::SceneList{});
}

// Packages hold scripts that run: a download is kept only when its bytes are the ones its entry in
// the catalogue being installed describes, and when they open as a package. Anything else is a
// failed transfer, with its error and retry, and nothing reaches the cache folder.
TEST_F(ContentPackages, ADownloadIsKeptOnlyWhenItIsThePackageItsEntryDescribes) {
  const std::string good = TextPackage("music");
  auto withHash = [](std::shared_ptr<cContentPackageDataInfo> entry, std::uint32_t word) {
    entry->Hash.m_u32_0 ^= word;
    return entry;
  };
  auto withSize = [](std::shared_ptr<cContentPackageDataInfo> entry, std::int64_t size) {
    entry->FileSize = size;
    return entry;
  };
  const std::string notZip = "PK\x03\x04 but nothing of a package";
  const std::string half = good.substr(0, good.size() / 2);
  struct Case {
    const char* name;
    std::string served;
    std::shared_ptr<cContentPackageDataInfo> entry;
    const char* errorPart;  // null: kept
  } cases[] = {
      {"its own bytes", good, EntryOf("check/pkg", good), nullptr},
      {"a larger package's bytes", TextPackage("another one"), EntryOf("check/pkg", good), "announces"},
      {"a smaller package's bytes", TextPackage("mu"), EntryOf("check/pkg", good), "size mismatch"},
      {"the same size, other bytes", TextPackage("mus1c"), EntryOf("check/pkg", good), "CRC mismatch"},
      {"a hash that is not theirs", good, withHash(EntryOf("check/pkg", good), 1), "hash mismatch"},
      {"no size in the entry", good, withSize(EntryOf("check/pkg", good), -1), nullptr},
      {"no package at all", notZip, EntryOf("check/pkg", notZip), "does not open"},
      {"cut in half", half, EntryOf("check/pkg", half), "does not open"},
  };
  const std::string file = cIOManager::GetDirectory(cIOManager::eDirectory::Cache) + "check/pkg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(checkMutex);
      checkBytes = c.served;
    }
    fs::remove(file);
    cSystem::m_ManifestData = CatalogueOf(c.entry);
    if (c.errorPart) host.ExpectErrors(1);
    auto downloader = Recorder();
    manager->RequestDownload(downloader, "check/pkg", false, -1);
    Until([&] { return !downloader->received.empty(); });
    if (!c.errorPart) {
      EXPECT_TRUE(downloader->Has(eSendType::ConnectFinished));
      EXPECT_TRUE(fs::is_regular_file(file));
      continue;
    }
    EXPECT_NE(downloader->ErrorText().find(c.errorPart), std::string::npos) << downloader->ErrorText();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(queue->PauseNetwork);  // the failure's popup and retry follow
    queue->PauseNetwork = false;
    manager->Release("check/pkg", true);
  }

  // A load through the device's package cache is checked the same way before it is stored.
  cSystem::m_ManifestData = nullptr;
  auto database = cDatabaseManager::Instance();
  cSystem::DatabaseMgr = database;
  auto changed = EntryOf("common/ui", TextPackage("hello"));
  changed->CRC ^= 1;
  database->SetContentPackageInfo(CatalogueOf(changed));
  host.ExpectErrors(1);
  auto loader = Recorder();
  Request(loader);
  Until([&] { return loader->Has(eSendType::ConnectError); });
  EXPECT_NE(loader->ErrorText().find("CRC mismatch"), std::string::npos) << loader->ErrorText();
  EXPECT_FALSE(engine::PackageCache().IsCached(server.Url("/res/Android/common/ui")));
  cSystem::DatabaseMgr = nullptr;
}

// A package may not exceed the size its entry declares: an endless reply ends there, long before the
// server would stop, as a failed transfer.
TEST_F(ContentPackages, ADownloadPastItsDeclaredSizeFails) {
  auto entry = EntryOf("endless", "x");
  entry->FileSize = 100000;
  cSystem::m_ManifestData = CatalogueOf(entry);
  host.ExpectErrors(1);
  auto downloader = Recorder();
  manager->RequestDownload(downloader, "endless", false, -1);
  Until([&] { return !downloader->received.empty(); });
  EXPECT_NE(downloader->ErrorText().find("longer than the 100000 bytes"), std::string::npos) << downloader->ErrorText();
  EXPECT_LT(endlessSent.load(), 64u << 20);
}

// A package that keeps coming, one byte at a time, is never idle long enough for its time-out, yet it
// ends once it has stayed below the minimum rate for a whole window. Each frame here waits for one
// more byte.
TEST_F(ContentPackages, APackageThatTricklesBelowTheMinimumRateEnds) {
  host.ExpectErrors(1);
  auto downloader = Recorder();
  manager->RequestDownload(downloader, "trickle", false, 5);
  auto transfer = [&]() -> engine::WebRequest* {
    for (engine::Transform* child : queue->transform().Children())
      if (auto item = child->sceneObject().GetComponent<cConnectionItem>(); item && item->pWebRequest())
        return item->pWebRequest();
    return nullptr;
  };
  Until([&] { return transfer() != nullptr; });
  const int window = static_cast<int>(cConnectionItem::SLOW_WINDOW / test::TestHost::kFrameSeconds);
  int frames = 0;
  for (; frames < window + 30 && downloader->received.empty(); ++frames) {
    const std::uint64_t before = transfer() ? transfer()->DownloadedBytes() : 0;
    {
      std::lock_guard lock(trickleMutex);
      ++trickleAllowed;
    }
    trickleChanged.notify_all();
    ASSERT_TRUE(host.RunUntilInRealTime([&] { return !transfer() || transfer()->DownloadedBytes() > before; }))
        << "byte " << frames;
    host.Frame();
  }
  EXPECT_TRUE(downloader->Has(eSendType::ConnectError));
  EXPECT_NE(downloader->ErrorText().find("タイムアウト ("), std::string::npos) << downloader->ErrorText();
  EXPECT_GT(frames, window - 30);  // not before the window was (all but) over
}

TEST_F(ContentPackages, DownloadsWriteTheCacheFileAndAForceReleaseEndsWaitingDeliveriesQuietly) {
  // A file that cannot be written is a failure with a retry, not an endless wait.
  const std::string cache = cIOManager::GetDirectory(cIOManager::eDirectory::Cache);
  const std::string file = cache + "sound/bgm";
  fs::create_directories(file + "/in-the-way");
  host.ExpectErrors(1);
  auto downloader = Recorder();
  manager->RequestDownload(downloader, "sound/bgm", false, -1);
  Until([&] { return downloader->Has(eSendType::ConnectError); });
  EXPECT_NE(downloader->ErrorText().find("could not be written"), std::string::npos) << downloader->ErrorText();
  EXPECT_TRUE(queue->PauseNetwork);
  fs::remove_all(file);
  manager->RetryLastConnect();
  Until([&] { return downloader->Has(eSendType::ConnectFinished); });
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(engine::Package::FromFile(file));
  EXPECT_FALSE(manager->IsContain("sound/bgm"));

  // The next load opens that file without asking the server.
  auto listener = Recorder();
  manager->RequestLoad<engine::TextAsset>(listener, "sound/bgm", "Text/hello",
                                          Manager::tagRequestConfig::Create(engine::Hash128{{9, 9, 9, 9}}, 0));
  Until([&] { return !listener->received.empty(); });
  EXPECT_EQ(listener->FirstText(), "music");
  auto requests = server.Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](auto& r) { return r.path == "/res/Android/sound/bgm"; }),
            2);

  // A cache-folder file that does not open is dropped, and the server's copy is loaded instead.
  fs::create_directories(cache + "common");
  std::ofstream(cache + "common/ui") << "damaged";
  auto repaired = Recorder("Repaired");
  Request(repaired);
  Until([&] { return !repaired->received.empty(); });
  EXPECT_EQ(repaired->FirstText(), "hello");
  EXPECT_FALSE(fs::exists(cache + "common/ui"));
  EXPECT_EQ(uiHits.load(), 1);
  manager->Release("common/ui", false);

  // Force-released while two requesters wait: neither hears anything, and the queue goes on.
  auto early = Recorder("Early");
  auto late = Recorder("Late");
  Request(early);
  Request(late);
  manager->DisposeAll();
  EXPECT_FALSE(manager->IsContain("common/ui"));
  EXPECT_TRUE(manager->IsContain(std::string(APPLICATION::platform())));
  host.Frame(10);
  auto after = Recorder("After");
  Request(after);
  Until([&] { return !after->received.empty(); });
  EXPECT_EQ(after->FirstText(), "hello");
  EXPECT_TRUE(early->received.empty());
  EXPECT_TRUE(late->received.empty());

  // Force-released while its transfer runs: the transfer goes with it and the queue moves on.
  auto held = Recorder("Held");
  manager->RequestLoad<engine::TextAsset>(held, "slow", "Text/hello",
                                          Manager::tagRequestConfig::Create(engine::Hash128{{5, 5, 5, 5}}, 0));
  Until([&] {
    auto all = server.Requests();
    return std::any_of(all.begin(), all.end(), [](auto& r) { return r.path == "/res/Android/slow"; });
  });
  manager->DisposeAll();
  auto next = Recorder("Next");
  manager->RequestLoad<engine::TextAsset>(next, "sound/bgm", "Text/hello",
                                          Manager::tagRequestConfig::Create(engine::Hash128{{9, 9, 9, 9}}, 0));
  Until([&] { return !next->received.empty(); });
  EXPECT_EQ(next->FirstText(), "music");
  EXPECT_TRUE(held->received.empty());
}

// One item's asset cache: loads wait for the package, counted; the cache is kept by type and form,
// each fetch is a reference, and only the last release unloads.
TEST(ContentPackageItem, TheAssetCacheWaitsForThePackageAndTheLastReleaseUnloads) {
  test::TestHost host;
  host.Start();
  auto item = engine::SceneObject::Create("Reference")->AddComponent<cContentPackageReferenceItem>();
  const std::string bytes = TextPackage("hello");
  auto opened = engine::Package::FromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(opened) << opened.error();
  const auto& text = engine::TextAsset::StaticType();
  const auto& templ = engine::Template::StaticType();

  // Asked before the package is there: they wait for it, counted.
  item->StartRoutine(item->Action_LoadAssetAsync("Text/hello", &text));
  item->StartRoutine(item->Action_LoadAssetAsync("Text/hello", &text));
  item->StartRoutine(item->Action_LoadAssetWithSubAssetsAsync("Template/Card", &templ));
  host.Frame(2);
  EXPECT_EQ(item->ReqCounter, 3);
  EXPECT_TRUE(item->isReference());
  item->Data = *opened;
  ASSERT_TRUE(host.RunUntil([&] { return item->ReqCounter == 0; }));
  auto hello = item->GetAsset<engine::TextAsset>("Text/hello");
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->Text(), "hello");
  ASSERT_TRUE(item->ContainAssets("Template/Card", templ));
  auto card = item->GetAssets<engine::Template>("Template/Card");
  ASSERT_TRUE(card);
  EXPECT_FALSE(item->GetAsset("Text/hello", templ)) << "the cache is kept by type";
  EXPECT_EQ(item->RefCounter(), 2);

  // Once an asset is cached in one form, a load in the other form is skipped and its fetch finds
  // what is there: the object loaded alone (under "SINGLE_SUBASSET") for all sub-assets, and the
  // main asset of the load with sub-assets for the asset alone.
  item->StartRoutine(item->Action_LoadAssetWithSubAssetsAsync("Text/hello", &text));
  item->StartRoutine(item->Action_LoadAssetAsync("Template/Card", &templ));
  ASSERT_TRUE(host.RunUntil([&] { return item->ReqCounter == 0; }));
  EXPECT_TRUE(item->ContainAsset("Text/hello", cContentPackageReferenceItem::SINGLE_SUBASSET_NAME, text));
  auto helloAll = item->GetAssets<engine::TextAsset>("Text/hello");
  ASSERT_TRUE(helloAll);
  EXPECT_EQ(*helloAll, cContentPackageReferenceItem::AssetList{hello});
  EXPECT_FALSE(item->ContainAsset("Template/Card", cContentPackageReferenceItem::SINGLE_SUBASSET_NAME, templ));
  EXPECT_EQ(item->GetAsset("Template/Card", templ), card->front());
  EXPECT_EQ(item->RefCounter(), 4);
  for (int i = 0; i < 2; ++i) item->Release(false);

  item->Release(false);
  EXPECT_TRUE(item->Data) << "one reference is left";
  item->Release(false);
  EXPECT_FALSE(item->Data);
  host.Frame();
  EXPECT_FALSE(item);
  EXPECT_EQ(hello->Text(), "hello") << "objects handed out stay valid";
}

TEST_F(ContentPackages, PoolEntriesLoadShareAndGiveTheirReferenceBack) {
  auto pools = cObjectPoolManager::Instance();
  auto database = cDatabaseManager::Instance();
  cContentPackageManifestInfo::DataList data{
      std::make_shared<cContentPackageDataInfo>(engine::Hash128{{1, 2, 3, 4}}, 0, "common/ui", 1)};
  database->SetContentPackageInfo(std::make_shared<cContentPackageManifestInfo>(
      data, 1, std::vector<std::string>{}, cContentPackageManifestInfo::SceneList{}));

  std::vector<std::string> events;
  auto note = [&](const char* what) {
    return cObjectPoolData::Bind([&events, what](cObjectPoolData*) { events.push_back(what); });
  };
  auto entry =
      pools->SetObjectPool("common/ui", "Text/hello", engine::TextAsset::StaticType(), false, note("complete"),
                           note("error"), note("timeout"), note("awake"), note("destroy"), {}, false, false, true);
  ASSERT_TRUE(entry);
  EXPECT_EQ(pools->LoadCount(), 1);
  // Still loading: the same entry, and the second caller's callbacks are not attached.
  EXPECT_EQ(pools
                ->SetObjectPool("common/ui", "Text/hello", engine::TextAsset::StaticType(), false, note("other"),
                                nullptr, nullptr, nullptr, nullptr, {}, false, false, true)
                .get(),
            entry.get());
  Until([&] { return entry->m_LoadFinished; });
  EXPECT_EQ(events, std::vector<std::string>{"complete"});
  EXPECT_EQ(pools->LoadCount(), 0);
  EXPECT_EQ(std::string(pools->GetObjectPoolData<engine::TextAsset>("common/ui", "Text/hello")->Text()), "hello");
  EXPECT_EQ(manager->GetReferenceCount("common/ui"), 1);

  pools->Release("common/ui", "Text/hello");
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "awake", "destroy"}));
  EXPECT_FALSE(pools->GetObjectPoolData("common/ui", "Text/hello"));
  EXPECT_EQ(manager->GetReferenceCount("common/ui"), -1);

  // A template: one inactive copy, named as the template, kept in a holder under the pool's object.
  auto card = pools->SetObjectPool("common/ui", "Template/Card", engine::Template::StaticType(), false, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, {}, false, false, true);
  Until([&] { return card->m_LoadFinished; });
  auto copy = pools->GetReAttachShaderSceneObject("common/ui", "Template/Card");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, "Card");
  EXPECT_FALSE(copy->ActiveSelf());
  ASSERT_TRUE(copy->transform().Parent());
  EXPECT_EQ(copy->transform().Parent()->sceneObject().name, "common/ui_Template/Card");
  EXPECT_EQ(pools->GetReAttachShaderSceneObject("common/ui", "Template/Card").get(), copy.get());
  pools->Release("common/ui", "Template/Card");
  host.Frame();
  EXPECT_FALSE(copy);

  // Not in the catalogue: an error at once, no request.
  events.clear();
  pools->SetObjectPool("other/pkg", "Text/hello", engine::TextAsset::StaticType(), false, nullptr, note("error"),
                       nullptr, nullptr, nullptr, {}, false, false, true);
  EXPECT_EQ(events, std::vector<std::string>{"error"});
  EXPECT_EQ(pools->LoadCount(), 0);

  // Ready data: filed at once; filed again with forthLoad, the first one is released.
  events.clear();
  auto ready = std::make_shared<cObjectPoolManager::ObjectArray>(cObjectPoolManager::ObjectArray{std::any(7)});
  auto one =
      pools->SetObjectPool(ready, "script", note("complete"), note("error"), note("awake"), note("destroy"), {}, false);
  auto two = pools->SetObjectPool(ready, "script", note("complete2"), nullptr, nullptr, nullptr, {}, true);
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "awake", "destroy", "complete2"}));
  EXPECT_EQ(pools->GetObjectPoolData("script").get(), two.get());
  EXPECT_FALSE(pools->SetObjectPool(nullptr, "script", nullptr, note("null"), nullptr, nullptr, {}, false));
  EXPECT_EQ(events.back(), "null");
  pools->ReleaseAll();
  EXPECT_FALSE(pools->GetObjectPoolData("script"));
}

}  // namespace
