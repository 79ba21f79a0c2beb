// The transition scene's content update against an HTTPS server that serves the build's own content
// packages and catalogue: the first download, a start with nothing to fetch, and a server that
// fails and comes back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/frame/cSystem.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cSceneTransition.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/ui/cNumber.h"
#include "base/Files.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "support/HeadlessGl.h"
#include "support/Png.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

namespace fs = std::filesystem;

namespace {

// zefra-pack's output in this build: the packages, the dependency manifest and manifest.bytes.
const fs::path kContent = fs::path(ZEFRA_GENERATED_ASSETS).parent_path() / "content";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string StandIns() {
  const auto folder = fs::temp_directory_path() / ("zefra-download-road-" + std::to_string(::getpid()));
  fs::create_directories(folder / "Scenes");
  // A plain scene of the app as the title: it makes the root object and every manager.
  std::ofstream(folder / "Scenes" / "Title.yaml") << "objects: [{name: SceneTitle, components: [{type: cScene}]}]\n";
  std::ofstream(folder / "Scenes" / "Home.yaml") << "objects: [{name: HomeMarker}]\n";
  return folder.string();
}

std::string ActiveScene() { return engine::SceneManager::ActiveScene()->Name(); }

struct DownloadRoad : ::testing::Test {
  DownloadRoad() {
    server.Route("/content/(.+)", [this](const test::TestRequest& request) {
      const std::string relative = request.path.substr(std::string("/content/").size());
      if (relative == "Android/Android" && damagedManifest)
        return test::TestReply{200, "application/octet-stream", "not a package"};
      if (relative != "Android/Android") {
        ++downloads;
        if (down || relative == std::string("Android/") + failing.load())
          return test::TestReply{500, "text/plain", "down"};
      }
      const fs::path file = kContent / relative;
      if (!fs::is_regular_file(file)) return test::TestReply{404, "text/plain", "none"};
      return test::TestReply{200, "application/octet-stream", ReadFile(file)};
    });
    EXPECT_TRUE(server.Start());
    host.Start("Title");
    if (std::getenv("ZEFRA_FLOW_SHEET") && gl.Available()) {
      host.runtime().SetScreen(540, 960, 96);
      host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
    }
    const std::string ca = host.dataDirectory() + "/ca.pem";
    authority.WritePem(ca);
    host.runtime().platform().device.extraCaFile = ca;
    Until([] { return cSystem::PrefMgr && cSystem::PrefMgr->IsLoadedSaveData; });
    cSystem::m_UrlResource = server.Url("/content/");
  }
  ~DownloadRoad() override {
    base::FillDiskForTesting(false);
    cSystem::m_ResourceVer.clear();
    cSystem::m_UrlResource.clear();
    cSystem::ContentPackageReset();
  }

  // What the title leaves for the transition scene: the server catalogue and the files to fetch.
  void ChooseDownload(bool everything) {
    auto catalogue =
        cIOManager::Read<cContentPackageManifestInfo>((kContent / "Android" / "manifest.bytes").string(), true);
    ASSERT_TRUE(catalogue && catalogue->DownloadList);
    cSystem::m_ResourceVer = "1.1.0";
    cSystem::m_ManifestData = std::make_shared<cContentPackageManifestInfo>(*catalogue);
    cSystem::m_dlFiles = everything ? *catalogue->DownloadList : std::vector<std::string>{};
    cSystem::m_ResouceDownload = everything;
  }
  // Real time for the network while frames take no game time (no transfer times out early).
  void Until(const std::function<bool()>& condition) { ASSERT_TRUE(host.RunUntilInRealTime(condition, 60)); }
  // The download started against a server that is down, up to its failure popup, open.
  engine::Ref<cPopup> FailedDownload() {
    ChooseDownload(true);
    down = true;
    return FailurePopup();
  }
  // The road to the home started with one transfer set to fail, up to its failure popup, open.
  engine::Ref<cPopup> FailurePopup() {
    host.ExpectErrors(1);  // the failed transfer's log line
    cSystem::SceneCtrl->LoadScene("Home", true, true, false);
    Until([&] { return Transition() && Transition()->CurrentPopupCount() == 1; });
    auto popup = Transition() ? Transition()->PopupContainer().begin()->second : nullptr;
    EXPECT_TRUE(popup);
    if (popup) EXPECT_TRUE(host.RunUntil([&] { return popup->IsOpen(); }));  // its opening takes game time
    return popup;
  }
  engine::Ref<cSceneTransition> Transition() {
    auto object = engine::SceneObject::Find("SceneTransition");
    return object ? object->GetComponent<cSceneTransition>() : nullptr;
  }
  // With ZEFRA_FLOW_SHEET set, the screen as it is now goes to that folder as a PNG to look at.
  void Shot(const std::string& name) {
    const char* folder = std::getenv("ZEFRA_FLOW_SHEET");
    if (!folder || !gl.Available()) return;
    host.runtime().Draw(540, 960);
    int w = 0, h = 0;
    const auto pixels = host.runtime().ReadPixels(w, h);
    EXPECT_TRUE(test::WritePng(std::string(folder) + "/" + name + ".png", w, h, pixels));
  }
  std::string CachedCatalogue() { return cIOManager::GetDirectory(cIOManager::eDirectory::Cache) + "manifest.bytes"; }

  test::TestAuthority authority;
  test::TestTlsServer server{authority.Issue({"127.0.0.1", "localhost"})};
  test::HeadlessGl gl;
  test::TestHost host{StandIns()};
  std::atomic<int> downloads{0};
  std::atomic<bool> down{false};             // every package request fails while set
  std::atomic<bool> damagedManifest{false};  // the dependency manifest arrives as bytes that do not open
  std::atomic<const char*> failing{""};      // the one package that fails while set
};

}  // namespace

TEST_F(DownloadRoad, TheFirstStartDownloadsEveryPackageInstallsTheCatalogueAndReachesTheHome) {
  ChooseDownload(true);
  const auto files = cSystem::m_dlFiles;
  ASSERT_FALSE(files.empty());
  cSystem::SceneCtrl->LoadScene("Home", true, true, false);
  Until([&] { return Transition() && Transition()->m_ResourceDownloadCount > 0; });
  auto scene = Transition();
  host.Frame(2);
  Shot("transition_download");
  EXPECT_TRUE(scene->m_FirstWindow->ActiveSelf());
  EXPECT_EQ(scene->m_FirstDownloadCount->Footer, "/" + std::to_string(files.size()));
  Until([] { return ActiveScene() == "Home"; });
  // Each file once; the model then loads from the downloaded file, pooled under the names the home
  // asks for, so that the delivered model is the one she wears.
  EXPECT_EQ(downloads.load(), static_cast<int>(files.size()));
  EXPECT_TRUE(cSystem::ObjPoolMgr->GetReAttachShaderSceneObject("model/nuvia_model_001", "Nuvia_Model_001"));
  for (const auto& name : files)
    EXPECT_TRUE(fs::is_regular_file(cIOManager::GetDirectory(cIOManager::eDirectory::Cache) + name)) << name;
  auto installed = cIOManager::Read<cContentPackageManifestInfo>(CachedCatalogue(), true);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->DownloadList, files);
  EXPECT_FALSE(cSystem::m_ManifestData);  // the download state is cleared
  EXPECT_TRUE(cSystem::m_dlFiles.empty());
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ResourceVersion, "1.1.0");
}

TEST_F(DownloadRoad, NothingToFetchGoesStraightToTheHome) {
  ChooseDownload(false);
  cSystem::SceneCtrl->LoadScene("Home", true, true, false);
  Until([] { return ActiveScene() == "Home"; });
  EXPECT_EQ(downloads.load(), 1);  // the model only
}

TEST_F(DownloadRoad, AServerThatIsDownOffersARetryThatCompletesTheDownloadOnceItIsBack) {
  auto popup = FailedDownload();
  ASSERT_TRUE(popup && popup->IsOpen());
  EXPECT_TRUE(cSystem::ConnectMgr->PauseNetwork);
  // Until every file is in, neither the catalogue nor the version is kept: a start after the app was
  // killed here checks against the old ones and fetches again what is missing.
  EXPECT_FALSE(fs::exists(CachedCatalogue()));
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ResourceVersion, "1.0.0");
  host.Frame(10);
  Shot("transition_retry");
  down = false;
  popup->OnClick_LeftButton();  // retry
  // The retry runs once the popup has closed, which takes game time too.
  ASSERT_TRUE(host.RunUntil([] { return !cSystem::ConnectMgr->PauseNetwork; }));
  Until([] { return ActiveScene() == "Home"; });
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ResourceVersion, "1.1.0");
}

// The title button of the failed download's popup leads to the title from the middle of the road.
TEST_F(DownloadRoad, TheTitleButtonOfAFailedDownloadLeadsToTheTitle) {
  auto popup = FailedDownload();
  ASSERT_TRUE(popup && popup->IsOpen());
  popup->OnClick_RightButton();  // to the title
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Title"; }, 600));
  EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ResourceVersion, "1.0.0");  // nothing installed
}

// The title button of a popup that comes in a later step of the road (here the home model's, whose
// dependency manifest arrives damaged) leads to the title too: the step that was running ends, and
// its end does not carry the title road past the title's load. The next way to the home loads the
// model afresh: the load the title button left behind no longer counts as one still running.
TEST_F(DownloadRoad, TheTitleButtonOfAFailedHomeModelStepLeadsToTheTitleAndTheNextWayLoadsTheModel) {
  ChooseDownload(false);
  damagedManifest = true;
  auto popup = FailurePopup();
  ASSERT_TRUE(popup && popup->IsOpen());
  popup->OnClick_RightButton();  // to the title
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Title"; }, 600));

  damagedManifest = false;
  ChooseDownload(false);
  cSystem::SceneCtrl->LoadScene("Home", true, true, false);
  Until([] { return ActiveScene() == "Home"; });
}

// The home model's own package fails: the pool entry that asked for it offers no retry, so the
// transfer queue runs on (held for a retry nobody offers, it kept every later call waiting).
TEST_F(DownloadRoad, AFailedHomeModelLeavesTheTransferQueueRunning) {
  ChooseDownload(false);
  failing = "model/nuvia_model_001";
  host.ExpectErrors(1);  // the failed transfer's log line
  cSystem::SceneCtrl->LoadScene("Home", true, true, false);
  Until([] { return ActiveScene() == "Home"; });
  host.Frame(3);
  EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);
  failing = "";
}

// A transfer can fail while an earlier one's file is still being written, so that the earlier one
// reports its end after the failure: the popup's retry still retries the failed one, and the
// download completes.
TEST_F(DownloadRoad, TheRetryRetriesTheFailedDownloadWhenAnotherEndsAfterIt) {
  ChooseDownload(true);
  ASSERT_GE(cSystem::m_dlFiles.size(), 2u);
  static const std::string kFailing = cSystem::m_dlFiles.front();
  failing = kFailing.c_str();
  auto popup = FailurePopup();
  ASSERT_TRUE(popup && popup->IsOpen());
  // Another package's end, reported after the failure as a late file write reports it.
  auto late = engine::SceneObject::Create("Reference")->AddComponent<cContentPackageReferenceItem>();
  late->m_FileName = "story/se/late";
  late->SubjectData().Add(Library::Common::qbzDefine::eSendType::ConnectFinished, {});
  cSystem::ContentPackageMgr->Notify(engine::Ref<cBehaviourEx>(late.get()));
  failing = "";
  popup->OnClick_LeftButton();  // retry
  ASSERT_TRUE(host.RunUntil([] { return !cSystem::ConnectMgr->PauseNetwork; }));
  Until([] { return ActiveScene() == "Home"; });
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ResourceVersion, "1.1.0");
}

// On a full disk no downloaded package can be written: the one being written fails, and so does the
// one fetched meanwhile. One popup stands for both, since its retry retries every failed load; once
// there is room again the retry completes the download. The save stays as it was until then.
TEST_F(DownloadRoad, AFullDiskOpensOnePopupAndLeavesTheSaveAsItWas) {
  ChooseDownload(true);
  const std::string savePath = cPreferenceManager::SavePath();
  const std::string saved = ReadFile(savePath);
  ASSERT_FALSE(saved.empty());
  const std::string uuid = cSystem::PrefMgr->SaveData->UUID;
  base::FillDiskForTesting(true);
  cSystem::SceneCtrl->LoadScene("Home", true, true, false);
  auto failed = [] {
    int count = 0;
    for (const auto& [name, item] : cSystem::ContentPackageMgr->m_ContentPackageInfo)
      if (item && item->m_FailedConnect) ++count;
    return count;
  };
  // Every package fetched so far has failed, and the queue waits for the popup's answer.
  Until([&] {
    return Transition() && Transition()->CurrentPopupCount() > 0 && cSystem::ConnectMgr->PauseNetwork &&
           failed() == downloads.load();
  });
  ASSERT_GE(failed(), 2) << "the scene this test shows needs a second package fetched while the first was written";
  host.ExpectErrors(failed());  // each failure's log line
  EXPECT_EQ(Transition()->CurrentPopupCount(), 1);
  EXPECT_EQ(ReadFile(savePath), saved);

  auto popup = Transition()->PopupContainer().begin()->second;
  ASSERT_TRUE(host.RunUntil([&] { return popup->IsOpen(); }));
  base::FillDiskForTesting(false);
  popup->OnClick_LeftButton();  // retry
  // The retry runs once the popup has closed, which takes game time.
  ASSERT_TRUE(host.RunUntil([] { return !cSystem::ConnectMgr->PauseNetwork; }));
  Until([] { return ActiveScene() == "Home"; });
  EXPECT_EQ(cSystem::PrefMgr->SaveData->ResourceVersion, "1.1.0");
  auto kept = cIOManager::Read<cSaveDataInfo>(savePath, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->UUID, uuid);
  EXPECT_EQ(kept->ResourceVersion, "1.1.0");
}
