#pragma once
// The save-data manager: the save record, loaded once at start-up and saved whenever a component
// asks, through a first-in-first-out queue of steps that run one at a time as background jobs.
//
//   cSystem::PrefMgr->SaveData->UUID = uuid;
//   cSystem::PrefMgr->Save([] { ... });   // runs on the main thread once the file is written
//
// A save step packs a copy of the record taken on the main thread, so components may go on changing
// the record while the worker writes. The file is replaced as one step; a failed save is logged as an
// error, leaves the old file, skips its callback and lets the queue go on. A load always ends with a
// record and its callback: the one read, or the defaults. A save file that cannot be read (or whose
// presence cannot be told) is first kept beside the new one (as "save.unreadable.bytes", numbered
// when that exists) and only then replaced by the defaults; when it cannot be kept, it is left
// alone, and every later save keeps it first or writes nothing. No step ends in error, whatever its
// file operations or callback do, so the queue always goes on. On quit, steps still queued are
// written before the manager goes. Main thread, except the jobs.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/frame/cSingleton.h"
#include "app/storage/cSaveDataInfo.h"
#include "app/storage/cUserDataInfo.h"

class cPreferenceManager : public Library::DesignPattern::cSingleton<cPreferenceManager> {
  ZEFRA_OBJECT(cPreferenceManager)
 public:
  static constexpr std::string_view FILE_NAME = "save";
  enum class eFlag : std::uint32_t { Init = 1 };
  using cSaveDataInfo = ::cSaveDataInfo;
  using cUserDataInfo = ::cUserDataInfo;
  using cGameDataInfo = ::cGameDataInfo;

  // One queued step: a load or a save, with its callback (may be empty).
  struct cStep {
    bool isLoad = false;
    std::function<void()> callback;
  };

  std::deque<cStep> m_ReserveEvent;  // oldest first
  bool m_MoveNext = true;            // no step is running
  // Null while a load step is between its start and the moment the record is read or created.
  std::shared_ptr<::cSaveDataInfo> SaveData = std::make_shared<::cSaveDataInfo>();
  std::shared_ptr<::cUserDataInfo> UserData = std::make_shared<::cUserDataInfo>();
  std::shared_ptr<::cGameDataInfo> GameData = std::make_shared<::cGameDataInfo>();
  bool IsLoadedSaveData = false;
  // The file at the save path was never read (the load could not read it and could not keep it
  // aside): the next write moves it aside first, and writes nothing when it cannot.
  bool m_KeepSaveFileFirst = false;

  // Fills the current record with the defaults (creating one when there is none).
  void Initialize();
  // Fills a record with the defaults: volumes from the settings, device language, four seeds.
  static void Initialize(::cSaveDataInfo& record);
  void Load(std::function<void()> callback);
  void Save(std::function<void()> callback);
  // Applies the record's mutes to the audio manager: MuteMaster mutes Master (0); MuteBGM mutes BGM
  // (1) and SE (2), else MuteSE mutes SE; MuteVoice mutes Voice (3).
  void SetSoundMute();
  // The audio manager's SetMute by sound type (Master 0, BGM 1, SE 2, Voice 3, Jingle 4); the audio
  // manager sets it when it is created. Empty: SetSoundMute does nothing.
  static inline std::function<void(int soundType)> s_SetMute;

  // persistent directory + "save.bytes"
  static std::string SavePath();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnRemove() override;

 private:
  engine::Routine QueueRoutine();
  void StartNext();
  void RunPendingSavesNow();
  std::shared_ptr<std::atomic<bool>> m_StepWorkDone;  // the running step's worker part has ended
};
