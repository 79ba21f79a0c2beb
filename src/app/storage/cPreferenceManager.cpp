#include "app/storage/cPreferenceManager.h"

#include <cstdio>
#include <filesystem>
#include <limits>

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/PreferencesWrapper.h"
#include "app/storage/cIOManager.h"
#include "base/Files.h"
#include "engine/core/Application.h"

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

// Stamps the record, hashes it with Hash = "" and writes it enciphered. Any thread. The error text
// when it failed (the old file is then untouched).
std::optional<std::string> WriteRecord(Record& record, const std::string& folder, const SaveStamp& stamp) {
  try {
    if (auto made = base::CreateDirectories(folder); !made) return made.error();
    const std::string path =
        folder + std::string(cPreferenceManager::FILE_NAME) + std::string(Library::Common::qbzDefine::BIN_EXTENSION);
    Debug::Log("[INFO] action_save path = " + path);
    record.Version = stamp.version;
    record.ManageValue = stamp.manageValue;
    record.Hash = "";
    record.Hash = cIOManager::GetHash(record);
    cIOManager::Write(path, record, true);
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

// The folder and name under which an unreadable save is kept: "save.unreadable.bytes", then
// "save.unreadable-2.bytes" and so on, never over an earlier kept file.
std::string KeptName(const std::string& folder) {
  const std::string stem = folder + std::string(cPreferenceManager::FILE_NAME) + ".unreadable";
  const std::string extension(Library::Common::qbzDefine::BIN_EXTENSION);
  std::string candidate = stem + extension;
  for (int n = 2; std::filesystem::exists(candidate); ++n) candidate = stem + "-" + std::to_string(n) + extension;
  return candidate;
}

struct StepContext {
  engine::Ref<cPreferenceManager> self;
  std::function<void()> callback;
  std::shared_ptr<std::atomic<bool>> done;
};

engine::Task SaveStep(StepContext context) {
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
    Record copy = *self.SaveData;
    const std::string folder = cIOManager::GetDirectory(cIOManager::eDirectory::Persitent);
    const SaveStamp stamp = DrawStamp();
    co_await engine::ToWorker{};
    auto failure = WriteRecord(copy, folder, stamp);
    co_await engine::ToMainThread{};
    context.done->store(true);
    if (failure) {
      Debug::LogError("[ERROR] セーブデータの保存に失敗しました。 " + *failure);
      co_return;
    }
    if (context.self && context.self->SaveData) {
      context.self->SaveData->Version = copy.Version;
      context.self->SaveData->ManageValue = copy.ManageValue;
      context.self->SaveData->Hash = copy.Hash;
    }
    Debug::Log("[SAVE] セーブデータ保存 (" + folder + std::string(cPreferenceManager::FILE_NAME) +
               std::string(Library::Common::qbzDefine::BIN_EXTENSION) + ")");
    if (context.callback) context.callback();
  } catch (const engine::TaskCancelled&) {
    context.done->store(true);
  }
}

engine::Task LoadStep(StepContext context) {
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
    SaveStamp stamp = DrawStamp();
    Record defaults;
    cPreferenceManager::Initialize(defaults);
    co_await engine::ToWorker{};

    std::optional<Record> record;
    std::optional<std::string> readError;
    bool writeDefaults = false;
    if (!base::DirectoryExists(folder) || !base::FileExists(path)) {
      writeDefaults = true;
    } else {
      try {
        record = cIOManager::Read<Record>(path, true);
        if (!record) writeDefaults = true;
      } catch (const std::exception& e) {
        readError = e.what();
      }
    }
    std::vector<std::string> errors;
    if (readError) {
      errors.push_back("[ERROR] セーブデータを読み込めませんでした。 " + *readError);
      // Keep the unreadable file under another name before anything is written in its place.
      const std::string kept = KeptName(folder);
      std::error_code renameError;
      std::filesystem::rename(path, kept, renameError);
      if (renameError) {
        errors.push_back("[ERROR] 読み込めないセーブデータを退避できませんでした。 " + renameError.message());
        record = defaults;  // used for this run; the file stays as it was
      } else {
        Debug::LogWarning("[WARNING] 読み込めないセーブデータを " + kept + " に退避しました。");
        writeDefaults = true;
      }
    }
    if (writeDefaults) {
      record = defaults;
      if (auto failure = WriteRecord(*record, folder, stamp)) errors.push_back("[ERROR] " + *failure);
    } else if (record && !readError) {
      if (!HasInit(*record)) {
        if (auto failure = WriteRecord(*record, folder, stamp)) errors.push_back("[ERROR] " + *failure);
      } else {
        // A mismatching hash is accepted: files of other versions rely on it.
        const std::optional<std::string> stored = record->Hash;
        record->Hash = "";
        std::string computed;
        try {
          computed = cIOManager::GetHash(*record);
        } catch (const std::exception& e) {
          errors.push_back(std::string("[ERROR] ") + e.what());
        }
        record->Hash = stored;
        const bool equal = stored && *stored == computed;
        const bool versionSet = cSystem::GlobalInt("SAVE_DATA_VERSION").has_value();
        if (equal || versionSet || record->Version == 0) {
          Debug::Log("[LOAD] ロード完了 (" + path + ")");
        } else if (auto failure = WriteRecord(*record, folder, stamp)) {
          errors.push_back("[ERROR] " + *failure);
        }
      }
    }
    co_await engine::ToMainThread{};
    context.done->store(true);
    for (const auto& line : errors) Debug::LogError(line);
    if (!context.self) co_return;
    if (!record) Debug::LogError("[ERROR] セーブデータが存在しません。");
    context.self->SaveData = record ? std::make_shared<Record>(std::move(*record)) : nullptr;
    if (context.callback) context.callback();
    context.self->IsLoadedSaveData = true;
  } catch (const engine::TaskCancelled&) {
    context.done->store(true);
  }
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
  if (auto failure = WriteRecord(copy, cIOManager::GetDirectory(cIOManager::eDirectory::Persitent), DrawStamp()))
    Debug::LogError("[ERROR] セーブデータの保存に失敗しました。 " + *failure);
}
