// The save data: its 39 keys in order, first start, load checks, the step queue, and the old save
// surviving a failure of each file operation of a load and of a save in turn, with the queue going
// on after every one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/frame/cUtility.h"
#include "app/server/cServerConnectManager.h"  // the save record packs the versions record
#include "app/storage/cIOManager.h"
#include "app/storage/cPreferenceManager.h"
#include "base/Files.h"
#include "support/TestHost.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using eTutorialType = cSaveDataInfo::eTutorialType;

struct SaveData : ::testing::Test {
  SaveData() {
    host = std::make_unique<test::TestHost>();
    host->Start();
    cSystem::LoadGlobalSetting();
    Library::Common::cUtility::LoadHashKey();
    cSystem::SetRandomSeed(test::TestHost::kSeed);
    cThreadManager::Instance();
    pref = cPreferenceManager::Instance();
    host->Frame();
  }
  // Frames until the condition holds; workers run on their own time, so yield between frames.
  void Settle(const std::function<bool()>& condition) {
    for (int i = 0; i < 100000 && !condition(); ++i) {
      host->Frame();
      std::this_thread::yield();
    }
    ASSERT_TRUE(condition());
  }
  void LoadNow() {
    bool done = false;
    pref->Load([&] { done = true; });
    Settle([&] { return done && pref->m_MoveNext && pref->m_ReserveEvent.empty(); });
  }
  void SaveNow() {
    pref->Save(nullptr);
    Settle([&] { return pref->m_MoveNext && pref->m_ReserveEvent.empty(); });
  }
  std::optional<cSaveDataInfo> OnDisk() {
    return cIOManager::Read<cSaveDataInfo>(cPreferenceManager::SavePath(), true);
  }
  static std::string Folder() { return cIOManager::GetDirectory(cIOManager::eDirectory::Persitent); }
  // The save files in the persistent folder: the save itself and those kept beside it.
  static std::vector<std::string> SaveFiles() {
    std::vector<std::string> out;
    const auto entries = base::ListDirectory(Folder());
    for (const auto& entry : entries.value())
      if (entry.name.starts_with("save") && entry.name.ends_with(".bytes")) out.push_back(Folder() + entry.name);
    return out;
  }
  // Whether one of the save files holds a record with this user name.
  static bool SomeSaveHolds(const std::string& userName) {
    for (const auto& path : SaveFiles()) {
      try {
        auto record = cIOManager::Read<cSaveDataInfo>(path, true);
        if (record && record->UserName == userName) return true;
      } catch (const cIOError&) {
      }
    }
    return false;
  }

  std::unique_ptr<test::TestHost> host;
  engine::Ref<cPreferenceManager> pref;
};

TEST_F(SaveData, TheBodyIsAMapOfThe39KeysInOrder) {
  cSaveDataInfo record;
  cPreferenceManager::Initialize(record);
  const Bytes body = base::ToMsgPack(record);
  base::MsgPackReader reader(body);
  std::uint32_t count = 0;
  ASSERT_EQ(body[0], 0xDE);  // map 16: 00 27
  ASSERT_TRUE(reader.ReadMapHeader(count));
  ASSERT_EQ(count, 39u);
  const std::vector<std::string> keys = {"Version",
                                         "ManageFlag",
                                         "ManageValue",
                                         "Hash",
                                         "Language",
                                         "VolumeBGM",
                                         "VolumeSE",
                                         "VolumeVoice",
                                         "VolumeJingle",
                                         "MuteBGM",
                                         "MuteSE",
                                         "MuteVoice",
                                         "MuteJingle",
                                         "MuteMaster",
                                         "NotificationFlag",
                                         "UserStatus",
                                         "UserID",
                                         "UUID",
                                         "UserName",
                                         "AppVersion",
                                         "ResourceVersion",
                                         "IsFinishedInit",
                                         "StartDate",
                                         "ClosenessLv",
                                         "ClosenessPoint",
                                         "MessageSpeed",
                                         "IsConsent",
                                         "DerbyRank",
                                         "TotalAssets",
                                         "previousDayRatio",
                                         "TutorialFlag",
                                         "FlavorChatSeed",
                                         "FlavorChatCount",
                                         "FlavorSelfSeed",
                                         "FlavorSelfCount",
                                         "FlavorQuestionSeed",
                                         "FlavorQuestionCount",
                                         "FlavorLearningSeed",
                                         "FlavorLearningCount"};
  for (const auto& key : keys) {
    std::string read;
    ASSERT_TRUE(reader.ReadString(read));
    EXPECT_EQ(read, key);
    if (key == "Language") {  // an enumeration: {"value__": 22}
      std::uint32_t n = 0;
      std::string inner;
      std::int64_t value = 0;
      ASSERT_TRUE(reader.ReadMapHeader(n) && reader.ReadString(inner) && reader.ReadInt(value));
      EXPECT_EQ(inner, "value__");
      EXPECT_EQ(value, 22);
    } else if (key == "AppVersion" || key == "Hash") {
      EXPECT_TRUE(reader.TryNil());  // not set by Initialize
    } else {
      ASSERT_TRUE(reader.Skip());
    }
  }
}

TEST_F(SaveData, FirstStartWritesTheDefaultsAndTheHashChecksOut) {
  int calls = 0;
  pref->Load([&] { ++calls; });
  Settle([&] { return pref->IsLoadedSaveData; });
  EXPECT_EQ(calls, 1);
  auto saved = OnDisk();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->ManageFlag, 1u);
  EXPECT_EQ(saved->MessageSpeed, 3);
  EXPECT_EQ(saved->ResourceVersion, "1.0.0");
  EXPECT_EQ(saved->UUID, "");
  EXPECT_EQ(saved->Language, eSystemLanguage::Japanese);
  EXPECT_EQ(saved->Version, 1);
  EXPECT_FLOAT_EQ(saved->VolumeBGM, 0.7f);
  for (int seed :
       {saved->FlavorChatSeed, saved->FlavorSelfSeed, saved->FlavorQuestionSeed, saved->FlavorLearningSeed}) {
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 100);
  }
  // Only the owner reads the user's id.
  EXPECT_EQ(std::filesystem::status(cPreferenceManager::SavePath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The stored hash is the hash of the record with Hash = "".
  cSaveDataInfo check = *saved;
  check.Hash = "";
  EXPECT_EQ(saved->Hash, cIOManager::GetHash(check));
}

TEST_F(SaveData, ACopyIsWrittenAndEditedOrUnflaggedFilesAreHandled) {
  LoadNow();
  pref->SaveData->UUID = "first";
  pref->Save(nullptr);
  pref->SaveData->UUID = "second";  // changed after the step was queued: the step writes what it copies
  pref->Save(nullptr);
  Settle([&] { return pref->m_ReserveEvent.empty() && pref->m_MoveNext; });
  EXPECT_EQ(OnDisk()->UUID, "second");

  // A kept versions record is written and read back, and its newest master version is what the
  // API client compares replies with.
  pref->SaveData->AppVersion = std::make_shared<api::cReceiveVersions>();
  api::cReceiveVersions::cMasterInfo master;
  master.Items = 5;
  pref->SaveData->AppVersion->Master = master;
  ASSERT_TRUE(cServerConnectManager::Links.SavedMasterVersion);
  EXPECT_EQ(cServerConnectManager::Links.SavedMasterVersion(), 5);
  SaveNow();
  ASSERT_TRUE(OnDisk()->AppVersion);
  EXPECT_EQ(OnDisk()->AppVersion->LatestMasterVersion(), 5);
  pref->SaveData->AppVersion.reset();

  // An edited UUID breaks the hash; the file is accepted as read.
  auto edited = *OnDisk();
  edited.UUID = "edited";
  cIOManager::Write(cPreferenceManager::SavePath(), edited, true);
  LoadNow();
  EXPECT_EQ(pref->SaveData->UUID, "edited");

  // A record without the Init flag is written again during the load, still without it.
  edited.ManageFlag = 0;
  edited.ManageValue = 12345;
  cIOManager::Write(cPreferenceManager::SavePath(), edited, true);
  LoadNow();
  EXPECT_EQ(OnDisk()->ManageFlag, 0u);
  EXPECT_NE(OnDisk()->ManageValue, 12345);
}

TEST_F(SaveData, ASaveQueuedDuringTheLoadWaitsForIt) {
  std::vector<std::string> order;
  pref->Load([&] { order.push_back("load"); });
  pref->Save([&] { order.push_back("save"); });
  Settle([&] { return order.size() == 2; });
  EXPECT_EQ(order, (std::vector<std::string>{"load", "save"}));
}

TEST_F(SaveData, AnUnreadableFileIsKeptBesideTheNewOne) {
  const std::string path = cPreferenceManager::SavePath();
  const std::string folder = cIOManager::GetDirectory(cIOManager::eDirectory::Persitent);
  ASSERT_TRUE(base::CreateDirectories(folder));
  const std::string garbage = "not a save file at all";
  // A well-formed file whose record is nil (MessagePack 0xC0) is as unreadable as garbage.
  cIOManager::WriteBytes(folder + "nil.bytes", Bytes{0xC0}, true, true);
  const std::string nil = *base::ReadTextFile(folder + "nil.bytes");
  const std::string contents[] = {garbage, garbage, nil};
  for (const std::string& content : contents) {
    ASSERT_TRUE(base::WriteFileAtomic(path, content));
    host->ExpectErrors(1);
    LoadNow();
    EXPECT_TRUE(OnDisk());  // a fresh save with the defaults
    EXPECT_EQ(pref->SaveData->MessageSpeed, 3);
  }
  // Every unreadable file is kept, each under a name of its own.
  const char* kept[] = {"save.unreadable.bytes", "save.unreadable-2.bytes", "save.unreadable-3.bytes"};
  for (int i = 0; i < 3; ++i) {
    auto bytes = base::ReadTextFile(folder + kept[i]);
    ASSERT_TRUE(bytes) << kept[i];
    EXPECT_EQ(*bytes, contents[i]);
  }
}

TEST_F(SaveData, EachFailedFileStepLeavesTheOldOrTheNewSave) {
  LoadNow();
  pref->SaveData->UserName = "old";
  SaveNow();
  int failures = 0;
  std::string previous = "old";
  for (int step = 0; step < 12; ++step) {
    pref->SaveData->UserName = "new " + std::to_string(step);
    bool called = false;
    pref->Save([&] { called = true; });
    base::FailFileStepForTesting(step);
    const long long errorsBefore = host->ErrorsSoFar();
    Settle([&] { return pref->m_ReserveEvent.empty() && pref->m_MoveNext; });
    base::FailFileStepForTesting(-1);
    const bool failed = host->ErrorsSoFar() > errorsBefore;
    if (failed) host->ExpectErrors(1), ++failures;
    EXPECT_EQ(called, !failed) << "step " << step;  // no callback after a failed save
    // The file is whole and holds the old record or the new one (a failure after the rename, of
    // the folder's flush, leaves the new one).
    auto disk = OnDisk();
    ASSERT_TRUE(disk) << "step " << step;
    if (!failed) EXPECT_EQ(disk->UserName, "new " + std::to_string(step));
    EXPECT_TRUE(disk->UserName == previous || disk->UserName == "new " + std::to_string(step)) << disk->UserName;
    previous = disk->UserName;
  }
  EXPECT_GE(failures, 4);  // open, write, flush and rename each failed once
  // The queue went on after every failure.
  SaveNow();
  EXPECT_EQ(OnDisk()->UserName, pref->SaveData->UserName);
}

// Each file operation of a load fails in turn, once or from there on: the load still ends with a
// record and its callback, the queue goes on to the save queued behind it, and the old save is never
// lost: it stays the save, or is kept beside the new one before anything is written in its place.
TEST_F(SaveData, ALoadFailingAtEachFileStepEndsAndTheOldSaveSurvives) {
  LoadNow();
  pref->SaveData->UserName = "old";
  SaveNow();
  const cSaveDataInfo old = *OnDisk();
  for (const bool onward : {false, true}) {
    int step = 0;
    for (;; ++step) {
      SCOPED_TRACE(::testing::Message() << "step " << step << (onward ? " and after" : ""));
      int loads = 0;
      pref->Load([&] { ++loads; });
      const long long errorsBefore = host->ErrorsSoFar();
      base::FailFileStepForTesting(step, onward);
      Settle([&] { return loads == 1 && pref->m_ReserveEvent.empty() && pref->m_MoveNext; });
      base::FailFileStepForTesting(-1);
      const long long loadErrors = host->ErrorsSoFar() - errorsBefore;
      host->ExpectErrors(static_cast<int>(loadErrors));
      EXPECT_TRUE(pref->IsLoadedSaveData);
      ASSERT_TRUE(pref->SaveData);
      EXPECT_TRUE(pref->SaveData->UserName == "old" || pref->SaveData->UserName.empty())
          << "the record or the defaults";
      EXPECT_TRUE(SomeSaveHolds("old"));
      // The queue goes on, and a save after the load does not lose the old save either.
      bool saved = false;
      pref->Save([&] { saved = true; });
      Settle([&] { return saved; });
      EXPECT_EQ(OnDisk()->UserName, pref->SaveData->UserName);
      EXPECT_TRUE(SomeSaveHolds("old"));
      if (loadErrors == 0) break;
      // Back to the old save alone.
      for (const auto& path : SaveFiles()) ASSERT_TRUE(base::RemoveFile(path));
      cIOManager::Write(cPreferenceManager::SavePath(), old, true);
    }
    EXPECT_GE(step, 3);  // the look-up, the open and the reads each failed
  }
}

// A callback that throws is logged and ends its step, never the queue.
TEST_F(SaveData, ACallbackThatThrowsDoesNotStopTheQueue) {
  bool after = false;
  pref->Load([] { throw std::runtime_error("load callback"); });
  pref->Save([] { throw std::runtime_error("save callback"); });
  pref->Save([&] { after = true; });
  host->ExpectErrors(2);
  Settle([&] { return after; });
  EXPECT_TRUE(pref->IsLoadedSaveData);
  ASSERT_TRUE(pref->SaveData);
  EXPECT_EQ(pref->SaveData->MessageSpeed, 3);
}

TEST_F(SaveData, QuittingWritesTheSavesStillQueued) {
  LoadNow();
  const std::string path = cPreferenceManager::SavePath();
  pref->SaveData->UserName = "at quit";
  pref->Save(nullptr);
  pref->Save(nullptr);
  // The runtime shuts down before any frame starts the steps; its folders stay until the host goes.
  host->runtime().Shutdown();
  auto record = cIOManager::Read<cSaveDataInfo>(path, true);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->UserName, "at quit");
}

TEST(SaveRecord, TutorialFlagChecks) {
  cSaveDataInfo record;
  record.AddTutorialFlag(eTutorialType::Register);
  EXPECT_FALSE(record.IsTutorialFinished(static_cast<eTutorialType>(3)));
  EXPECT_TRUE(record.IsTutorialFinished(eTutorialType::None));
  record.TutorialFlag = static_cast<eTutorialType>(7);
  EXPECT_TRUE(record.IsDefaultTutorialFinished());
  record.RemoveTutorialFlag(eTutorialType::NameEntry);
  EXPECT_FALSE(record.IsDefaultTutorialFinished());
  record.ResetTutorialFlag();
  EXPECT_EQ(record.TutorialFlag, eTutorialType::None);
}

TEST_F(SaveData, MutesAreAppliedOnceEach) {
  std::vector<int> muted;
  cPreferenceManager::s_SetMute = [&](int type) { muted.push_back(type); };
  pref->SaveData->MuteBGM = true;
  pref->SaveData->MuteSE = true;
  pref->SaveData->MuteVoice = true;
  pref->SetSoundMute();
  cPreferenceManager::s_SetMute = nullptr;
  EXPECT_EQ(muted, (std::vector<int>{1, 2, 3}));
}

}  // namespace
