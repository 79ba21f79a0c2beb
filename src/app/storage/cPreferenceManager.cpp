#include "app/storage/cPreferenceManager.h"

#include <cstdio>
#include <limits>

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/PreferencesWrapper.h"
#include "app/storage/cIOManager.h"
#include "base/Files.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"

ZEFRA_TYPE(cPreferenceManager, cBehaviourEx) {
  type.Operation("SetSoundMute", [](cPreferenceManager& self) { self.SetSoundMute(); });
}

std::string LanguageName(eSystemLanguage language) {
  switch (language) {
    case eSystemLanguage::English:
      return "English";
    case eSystemLanguage::Japanese:
      return "Japanese";
  }
  return std::to_string(static_cast<int>(language));
}

eSystemLanguage DeviceLanguage() {
  return engine::Application::SystemLanguage() == "English" ? eSystemLanguage::English : eSystemLanguage::Japanese;
}

namespace {

using Record = cSaveDataInfo;
using cPreferenceManager_flag = cPreferenceManager::eFlag;

bool HasInit(const Record& record) {
  return (record.ManageFlag & static_cast<std::uint32_t>(cPreferenceManager::eFlag::Init)) != 0;
}

// The values a save takes from the main thread: the version setting and a fresh random value.
struct SaveStamp {
  std::int32_t version = 0;
  std::int32_t manageValue = 0;
};

SaveStamp DrawStamp() {
  return {cSystem::GlobalInt("SAVE_DATA_VERSION").value_or(0),
          cSystem::GetRandom(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())};
}

// The name under which a save file that could not be read is kept: "save.unreadable.bytes", then
// "save.unreadable-2.bytes" and so on, never over an earlier kept file.
base::Result<std::string> KeptName(const std::string& folder) {
  const std::string stem = folder + std::string(cPreferenceManager::FILE_NAME) + ".unreadable";
  const std::string extension(Library::Common::qbzDefine::BIN_EXTENSION);
  std::string candidate = stem + extension;
  for (int n = 2;; ++n) {
    auto taken = base::PathExists(candidate);
    if (!taken) return base::Error{taken.error()};
    if (!*taken) return candidate;
    candidate = stem + "-" + std::to_string(n) + extension;
  }
}

// Moves the save file aside under a kept name; succeeds without a move when there is none.
base::Status KeepAside(const std::string& folder, const std::string& path) {
  auto there = base::PathExists(path);
  if (!there) return base::Error{there.error()};
  if (!*there) return {};
  auto kept = KeptName(folder);
  if (!kept) return base::Error{kept.error()};
  if (auto moved = base::RenameFile(path, *kept); !moved) return moved;
  Debug::LogWarning("[WARNING] 読み込めないセーブデータを " + *kept + " に退避しました。");
  return {};
}

// Stamps the record, hashes it with Hash = "" and writes it enciphered. Any thread; never throws.
// `keepFirst`: the file at the save path was never read, so it is moved aside before anything is
// written in its place (cleared once it has been); when it cannot be, nothing is written. The error
// text when it failed (the old file is then untouched).
std::optional<std::string> WriteRecord(Record& record, const std::string& folder, const SaveStamp& stamp,
                                       bool& keepFirst) {
  try {
    if (auto made = base::CreateDirectories(folder); !made) return made.error();
    const std::string path =
        folder + std::string(cPreferenceManager::FILE_NAME) + std::string(Library::Common::qbzDefine::BIN_EXTENSION);
    if (keepFirst) {
      if (auto kept = KeepAside(folder, path); !kept)
        return "読み込めないセーブデータを退避できませんでした。 " + kept.error();
      keepFirst = false;
    }
    Debug::Log("[INFO] action_save path = " + path);
    record.Version = stamp.version;
    record.ManageValue = stamp.manageValue;
    record.Hash = "";
    record.Hash = cIOManager::GetHash(record);
    cIOManager::Write(path, record, true);
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("an exception of an unknown type");
  }
}

// A callback that throws must not end its step in error: such a job is never retired and the
// queue would stop for good. Logged as the engine logs an exception that leaves a hook.
void RunCallback(const std::function<void()>& callback, std::string_view where) {
  if (!callback) return;
  try {
    callback();
  } catch (const std::exception& e) {
    engine::Log::Exception(where, e.what());
  } catch (...) {
    engine::Log::Exception(where, "an exception of an unknown type");
  }
}

struct StepContext {
  engine::Ref<cPreferenceManager> self;
  std::function<void()> callback;
  std::shared_ptr<std::atomic<bool>> done;
};

engine::Task SaveStep(StepContext context) {
  Record copy;
  std::string folder;
  SaveStamp stamp;
  bool keepFirst = false;
  std::optional<std::string> failure;
  try {
    co_await engine::ToMainThread{};
    if (!context.self) {
      context.done->store(true);
      co_return;
    }
    cPreferenceManager& self = *context.self;
    if (!self.SaveData) {
      self.SaveData = std::make_shared<Record>();
      cPreferenceManager::Initialize(*self.SaveData);
    }
    // The worker writes this copy; the main thread may change the live record meanwhile.
    copy = *self.SaveData;
    folder = cIOManager::GetDirectory(cIOManager::eDirectory::Persitent);
    stamp = DrawStamp();
    keepFirst = self.m_KeepSaveFileFirst;
    co_await engine::ToWorker{};
    failure = WriteRecord(copy, folder, stamp, keepFirst);
    co_await engine::ToMainThread{};
  } catch (const engine::TaskCancelled&) {
    context.done->store(true);
    co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // On the main thread here unless the preparation itself failed, and then nothing was written.
  context.done->store(true);
  if (!context.self) co_return;
  context.self->m_KeepSaveFileFirst = keepFirst;
  if (failure) {
    Debug::LogError("[ERROR] セーブデータの保存に失敗しました。 " + *failure);
    co_return;
  }
  if (context.self->SaveData) {
    context.self->SaveData->Version = copy.Version;
    context.self->SaveData->ManageValue = copy.ManageValue;
    context.self->SaveData->Hash = copy.Hash;
  }
  Debug::Log("[SAVE] セーブデータ保存 (" + folder + std::string(cPreferenceManager::FILE_NAME) +
             std::string(Library::Common::qbzDefine::BIN_EXTENSION) + ")");
  RunCallback(context.callback, "cPreferenceManager.Save callback");
}

struct LoadOutcome {
  Record record;                    // as read, or the defaults
  std::vector<std::string> errors;  // logged as errors on the main thread
  bool keepFirst = false;           // the file at the save path is still unread (see WriteRecord)
};

// The load's file work (worker). Never throws, and always gives a record: the one read, or the
// defaults when there is none or it cannot be read. A file that could not be read (or whose presence
// could not be told) is moved aside before the defaults are written in its place; when it cannot
// be moved, nothing is written and the next save tries again.
LoadOutcome ReadOrCreate(const std::string& folder, const std::string& path, const SaveStamp& stamp,
                         const Record& defaults, bool keepFirst) {
  LoadOutcome out;
  out.record = defaults;
  out.keepFirst = keepFirst;
  try {
    std::optional<Record> read;
    std::optional<std::string> readError;
    if (auto there = base::PathExists(path); !there) {
      readError = there.error();
    } else if (*there) {
      try {
        read = cIOManager::Read<Record>(path, true);
        // A record that reads as nil is as unreadable as any other damage: kept aside below.
        if (!read) readError = "the save's record is nil";
      } catch (const std::exception& e) {
        readError = e.what();
      }
    }
    if (readError) {
      out.errors.push_back("[ERROR] セーブデータを読み込めませんでした。 " + *readError);
      out.keepFirst = true;
    }
    if (!read) {
      // No file, or an unreadable one (kept aside first): the defaults are written.
      if (auto failure = WriteRecord(out.record, folder, stamp, out.keepFirst)) {
        out.errors.push_back("[ERROR] " + *failure);
        // Nothing on disk until a later save succeeds; this run goes on with the defaults.
        if (!readError) out.errors.push_back("[ERROR] セーブデータが存在しません。");
      }
      return out;
    }
    out.keepFirst = false;  // what is on disk has been read
    Record& record = *read;
    if (!HasInit(record)) {
      if (auto failure = WriteRecord(record, folder, stamp, out.keepFirst)) out.errors.push_back("[ERROR] " + *failure);
    } else {
      // A mismatching hash is accepted: files of other versions rely on it.
      const std::optional<std::string> stored = record.Hash;
      record.Hash = "";
      const std::string computed = cIOManager::GetHash(record);
      record.Hash = stored;
      const bool equal = stored && *stored == computed;
      const bool versionSet = cSystem::GlobalInt("SAVE_DATA_VERSION").has_value();
      if (equal || versionSet || record.Version == 0) {
        Debug::Log("[LOAD] ロード完了 (" + path + ")");
      } else if (auto failure = WriteRecord(record, folder, stamp, out.keepFirst)) {
        out.errors.push_back("[ERROR] " + *failure);
      }
    }
    out.record = std::move(record);
  } catch (const std::exception& e) {
    out.errors.push_back(std::string("[ERROR] ") + e.what());
  } catch (...) {
    out.errors.push_back("[ERROR] an exception of an unknown type");
  }
  return out;
}

engine::Task LoadStep(StepContext context) {
  LoadOutcome outcome;
  try {
    co_await engine::ToMainThread{};
    if (!context.self) {
      context.done->store(true);
      co_return;
    }
    context.self->SaveData = nullptr;
    const std::string folder = cIOManager::GetDirectory(cIOManager::eDirectory::Persitent);
    const std::string path =
        folder + std::string(cPreferenceManager::FILE_NAME) + std::string(Library::Common::qbzDefine::BIN_EXTENSION);
    const SaveStamp stamp = DrawStamp();
    Record defaults;
    cPreferenceManager::Initialize(defaults);
    outcome.record = defaults;
    const bool keepFirst = context.self->m_KeepSaveFileFirst;
    co_await engine::ToWorker{};
    outcome = ReadOrCreate(folder, path, stamp, defaults, keepFirst);
    co_await engine::ToMainThread{};
  } catch (const engine::TaskCancelled&) {
    context.done->store(true);
    co_return;
  } catch (const std::exception& e) {
    // Only the main-thread preparation can get here; nothing has touched the file.
    outcome.errors.push_back(std::string("[ERROR] ") + e.what());
    outcome.keepFirst = true;
  }
  context.done->store(true);
  for (const auto& line : outcome.errors) Debug::LogError(line);
  if (!context.self) co_return;
  context.self->m_KeepSaveFileFirst = outcome.keepFirst;
  context.self->SaveData = std::make_shared<Record>(std::move(outcome.record));
  RunCallback(context.callback, "cPreferenceManager.Load callback");
  context.self->IsLoadedSaveData = true;
}

}  // namespace

std::string cPreferenceManager::SavePath() {
  return cIOManager::GetDirectory(cIOManager::eDirectory::Persitent) + std::string(FILE_NAME) +
         std::string(Library::Common::qbzDefine::BIN_EXTENSION);
}

void cPreferenceManager::Initialize(::cSaveDataInfo& r) {
  r.Version = cSystem::GlobalInt("SAVE_DATA_VERSION").value_or(0);
  r.ManageFlag = static_cast<std::uint32_t>(eFlag::Init);
  r.Language = DeviceLanguage();
  if (auto v = cSystem::GlobalNumber("DEFAULT_BGM_VOLUME")) r.VolumeBGM = static_cast<float>(*v);
  if (auto v = cSystem::GlobalNumber("DEFAULT_SE_VOLUME")) r.VolumeSE = static_cast<float>(*v);
  if (auto v = cSystem::GlobalNumber("DEFAULT_VOICE_VOLUME")) r.VolumeVoice = static_cast<float>(*v);
  if (auto v = cSystem::GlobalNumber("DEFAULT_JINGLE_VOLUME")) r.VolumeJingle = static_cast<float>(*v);
  r.MuteBGM = false;
  r.MuteSE = false;
  r.MuteVoice = false;
  r.MuteJingle = false;
  r.NotificationFlag = false;
  r.UserStatus = 0;
  r.UserID = 0;
  r.UUID = "";
  r.UserName = "";
  r.ResourceVersion = "1.0.0";
  r.StartDate = "";
  r.ClosenessLv = 0;
  r.ClosenessPoint = 0;
  r.MessageSpeed = 3;
  r.IsConsent = false;
  r.TotalAssets = 0;
  r.previousDayRatio = 0;
  r.TutorialFlag = ::cSaveDataInfo::eTutorialType::None;
  r.FlavorChatSeed = cSystem::GetRandom(0, 100);
  r.FlavorChatCount = 0;
  r.FlavorSelfSeed = cSystem::GetRandom(0, 100);
  r.FlavorSelfCount = 0;
  r.FlavorQuestionSeed = cSystem::GetRandom(0, 100);
  r.FlavorQuestionCount = 0;
  r.FlavorLearningSeed = cSystem::GetRandom(0, 100);
  r.FlavorLearningCount = 0;
  Debug::Log("[INFO] Language : " + LanguageName(r.Language));
}

void cPreferenceManager::Initialize() {
  if (!SaveData) SaveData = std::make_shared<::cSaveDataInfo>();
  Initialize(*SaveData);
}

void cPreferenceManager::Load(std::function<void()> callback) { m_ReserveEvent.push_back({true, std::move(callback)}); }

void cPreferenceManager::Save(std::function<void()> callback) {
  m_ReserveEvent.push_back({false, std::move(callback)});
}

void cPreferenceManager::SetSoundMute() {
  if (!SaveData || !s_SetMute) return;
  if (SaveData->MuteMaster) s_SetMute(0);
  if (SaveData->MuteBGM) {
    s_SetMute(1);
    s_SetMute(2);
  } else if (SaveData->MuteSE) {
    s_SetMute(2);
  }
  if (SaveData->MuteVoice) s_SetMute(3);
}

void cPreferenceManager::OnCreate() {
  cBehaviourEx::OnCreate();
  // The API client's old-style requests read the login user from here, and its reply checks the
  // kept app-version record's master-data version.
  auto& links = cServerConnectManager::Links;
  links.SavedUser = [] {
    cServerConnectManager::cSavedUser user;
    auto manager = m_pInstance;
    if (!manager || !manager->UserData) return user;
    const auto& data = *manager->UserData;
    if (data.Basic) {
      if (data.Basic->UserId) user.UserId = *data.Basic->UserId;
      user.OsType = data.Basic->OsType;
      user.TermId = data.Basic->TermId;
    }
    if (data.Login) user.LoginUserId = data.Login->UserId;
    user.PreferenceUuid = PreferencesWrapper::GetString("uuid", "");
    return user;
  };
  links.SavedMasterVersion = [] {
    auto manager = m_pInstance;
    if (!manager || !manager->SaveData || !manager->SaveData->AppVersion) return std::int64_t{0};
    return manager->SaveData->AppVersion->LatestMasterVersion();
  };
}

void cPreferenceManager::OnFirstFrame() { StartRoutine(QueueRoutine()); }

engine::Routine cPreferenceManager::QueueRoutine() {
  for (;;) {
    if (!m_ReserveEvent.empty() && m_MoveNext) StartNext();
    co_await engine::NextFrame{};
  }
}

void cPreferenceManager::StartNext() {
  m_MoveNext = false;
  m_StepWorkDone = std::make_shared<std::atomic<bool>>(false);
  const cStep& step = m_ReserveEvent.front();
  StepContext context{engine::Ref<cPreferenceManager>(this), step.callback, m_StepWorkDone};
  engine::Ref<cPreferenceManager> self(this);
  auto finish = [self] {
    if (!self) return;
    self->m_MoveNext = true;
    if (!self->m_ReserveEvent.empty()) self->m_ReserveEvent.pop_front();
  };
  if (step.isLoad)
    cThreadManager::Instance()->Play(LoadStep(std::move(context)), finish, false, "cPreferenceManager.Load");
  else
    cThreadManager::Instance()->Play(SaveStep(std::move(context)), finish, false, "cPreferenceManager.Save");
}

void cPreferenceManager::OnRemove() {
  RunPendingSavesNow();
  cServerConnectManager::Links.SavedUser = nullptr;
  cServerConnectManager::Links.SavedMasterVersion = nullptr;
  cBehaviourEx::OnRemove();
}

// On quit: the saves still queued are written here, on the main thread, one after the other (their
// callbacks are not run: the scenes are going). A step whose worker part has not ended is left to
// itself, and so is everything queued behind it, so that two writers never meet.
void cPreferenceManager::RunPendingSavesNow() {
  if (m_ReserveEvent.empty()) return;
  if (!m_MoveNext) {
    if (!m_StepWorkDone || !m_StepWorkDone->load()) return;
    m_ReserveEvent.pop_front();  // the step that ran; its finish callback will not come now
  }
  bool pendingSave = false;
  for (const auto& step : m_ReserveEvent) pendingSave = pendingSave || !step.isLoad;
  m_ReserveEvent.clear();
  if (!pendingSave || !SaveData) return;
  // Every queued save would write the record as it is now, so one write serves them all.
  Record copy = *SaveData;
  if (auto failure = WriteRecord(copy, cIOManager::GetDirectory(cIOManager::eDirectory::Persitent), DrawStamp(),
                                 m_KeepSaveFileFirst))
    Debug::LogError("[ERROR] セーブデータの保存に失敗しました。 " + *failure);
}
