// The title scene: data repair (deleting the cached content) and the content-download check that
// leaves the transition scene its catalogue and file list.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneTitle.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/assets/PackageCache.h"
#include "fmt/format.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kModelFolder = "/model";
constexpr std::string_view kFiles[] = {"/Android", "/manifest.bytes"};
constexpr std::string_view kManifestName = "manifest.bytes";

// Deletion stays inside the cache folder: the path, once normalised, must lie below it and carry
// no ".." segment, so neither a crafted name nor a link in the cache reaches other files.
bool InsideCache(const std::string& path) {
  const fs::path root = fs::path(cIOManager::GetCacheDirectory()).lexically_normal();
  const fs::path target = fs::path(path).lexically_normal();
  if (root.empty() || !target.is_absolute()) return false;
  for (const auto& part : target)
    if (part == "..") return false;
  auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  // A trailing "/" of the root normalises to an empty last part.
  return r == root.end() || (std::next(r) == root.end() && r->empty());
}

std::shared_ptr<cContentPackageDataInfo> EntryNamed(const std::shared_ptr<cContentPackageManifestInfo>& manifest,
                                                    const std::string& name) {
  if (!manifest || !manifest->Data) return nullptr;
  for (const auto& entry : *manifest->Data) {
    if (!entry || !entry->FileName) continue;
    std::string file = *entry->FileName;
    std::replace(file.begin(), file.end(), '\\', '/');
    if (file == name) return entry;
  }
  return nullptr;
}

}  // namespace

// ---- Forced repair and data repair --------------------------------------------------------------

// Without a login record (no request of this app fills one) the progress reads as 0: no forced repair.
void cSceneTitle::ResourceForceRepair() {
  const auto login = cSystem::PrefMgr ? cSystem::PrefMgr->UserData->Login : nullptr;
  const auto basic = cSystem::PrefMgr ? cSystem::PrefMgr->UserData->Basic : nullptr;
  const int progress = login ? login->ProgressNum : 0;
  TransitionFSM(progress > 1 && basic && basic->ResourceForceRepair != 0 ? "SWITCH_1" : "TRANSITION");
}

void cSceneTitle::OnCacheDelete() {
  BehaviorLog(240001, "データ修復");
  m_cachePath = cIOManager::GetCacheDirectory();
  CacheDelete(*m_cachePath);
  m_NowRoutineId = PlayRoutine([this] { return DeleteCheckStep(); });
}

void cSceneTitle::CacheDelete(const std::string& path) {
  std::error_code error;
  if (!InsideCache(path) || !fs::is_directory(fs::symlink_status(path, error))) return;
  m_CachePath.push_back(path + std::string(kModelFolder));
  CacheDirectoryDelete(m_CachePath.back());
  for (std::string_view name : kFiles) {
    m_CachePath.push_back(path + std::string(name));
    CacheFileDelete(m_CachePath.back());
  }
}

// A link inside is removed as a link and never followed. A failure is logged and the repair goes
// on with the rest: what stays is fetched over by the next content update.
void cSceneTitle::CacheDirectoryDelete(const std::string& path) {
  if (!InsideCache(path)) {
    Debug::LogWarning("[cSceneTitle] data repair: refused a path outside the cache: " + path);
    return;
  }
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(path, error))) return;
  std::vector<fs::path> files, folders;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    const auto status = it->symlink_status(error);
    (fs::is_directory(status) ? folders : files).push_back(it->path());
  }
  for (const auto& file : files) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add | fs::perm_options::nofollow, error);
    if (!fs::remove(file, error) && error)
      Debug::LogWarning("[cSceneTitle] data repair: could not delete " + file.string() + ": " + error.message());
  }
  for (const auto& folder : folders) CacheDirectoryDelete(folder.string());
  if (!fs::remove(path, error) && error)
    Debug::LogWarning("[cSceneTitle] data repair: could not delete " + path + ": " + error.message());
}

void cSceneTitle::CacheFileDelete(const std::string& path) {
  if (!InsideCache(path)) {
    Debug::LogWarning("[cSceneTitle] data repair: refused a path outside the cache: " + path);
    return;
  }
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (!fs::exists(status) || fs::is_directory(status)) return;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::add | fs::perm_options::nofollow, error);
  if (!fs::remove(path, error) && error)
    Debug::LogWarning("[cSceneTitle] data repair: could not delete " + path + ": " + error.message());
}

// Deletion is synchronous, so a file found here is one whose deletion failed: it was logged, and
// waiting for it would hold the repair for ever.
bool cSceneTitle::DeleteCheckStep() {
  for (const auto& path : m_CachePath) {
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(path, error)))
      Debug::LogWarning("[cSceneTitle] data repair: still present, left for the content update: " + path);
  }
  if (auto status = engine::PackageCache().Clear(); !status)
    Debug::LogWarning("[cSceneTitle] data repair: the package cache was not cleared: " + status.error());
  TransitionFSM("TRANSITION");
  m_NowRoutineId = ROUTINE_ID_NONE;
  if (cSystem::PrefMgr) cSystem::PrefMgr->SaveData->IsFinishedInit = false;
  return true;
}

// ---- Content-download check ---------------------------------------------------------------------

void cSceneTitle::StartUpdateResouceCheck() {
  if (cSystem::m_UrlResource.empty()) {
    TransitionFSM("SWITCH_1");
    return;
  }
  if (!m_LoginOk) {
    TransitionFSM("SWITCH_1");
    // Unlike the first frame's request, a saved UUID keeps the closeness; without one it is reset
    // only for a user the server has not recorded yet.
    if (cSystem::ServerMgr && cSystem::PrefMgr) {
      auto& save = *cSystem::PrefMgr->SaveData;
      cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), save.UUID);
      if (save.UUID.empty() && save.UserStatus == 0) save.ClosenessLv = save.ClosenessPoint = 0;
    }
    return;
  }
  m_ConnectInfo.Reset();
  if (m_ResDownload) {
    // The catalogue is asked for only when the getInfo decision wants the check: with built-in
    // content a failed catalogue request would stop the way to the home for nothing.
    cSystem::ServerMgr->Connect_GetContentPackageDownload(engine::Ref<cBehaviourEx>(this));
    StartRoutine(UpdateResouceCheck());
    return;
  }
  cSystem::m_ManifestData = m_ConnectManifest;
  m_ConnectInfo.Data.reset();
  TransitionFSM("TRANSITION");
}

engine::Routine cSceneTitle::UpdateResouceCheck() {
  while (!m_ConnectInfo.As<cContentPackageManifestInfo>()) co_await engine::NextFrame{};
  if (m_DownloadPopCheck) co_await engine::NextFrame{};
  m_DownloadContentPackageManifestPath = cIOManager::GetCacheDirectory() + "/" + std::string(kManifestName);
  m_ConnectManifest = m_ConnectInfo.As<cContentPackageManifestInfo>();
  std::vector<std::string> list = m_ConnectManifest->DownloadList.value_or(std::vector<std::string>{});
  cSystem::m_dlFiles.clear();
  m_ConnectManifest->DownloadList = list;
  const std::int64_t size = DownloadFileSize(list);
  // The question is asked whenever there is something to download, whatever sizes the catalogue
  // claims: a catalogue of unknown (-1) or zero sizes must not download without asking.
  if (size <= 0 && cSystem::m_dlFiles.empty()) {
    cSystem::m_ManifestData = m_ConnectManifest;
    m_ConnectInfo.Data.reset();
    TransitionFSM("TRANSITION");
    co_return;
  }
  engine::Ref<cSceneTitle> self(this);
  CreatePopup_TwinButton(
      "", DownloadSizeText(size), "いいえ", "はい",
      [self] {
        if (self) self->TransitionFSM("SWITCH_1");
      },
      [self] {
        if (!self) return;
        cSystem::m_ManifestData = self->m_ConnectManifest;
        self->m_ConnectInfo.Data.reset();
        cSystem::m_ResouceDownload = true;
        self->TransitionFSM("TRANSITION");
      });
  m_DownloadPopCheck = true;
}

std::int64_t cSceneTitle::KnownSize(const cContentPackageDataInfo& entry) {
  return std::max<std::int64_t>(0, entry.FileSize);  // a negative size is unknown, not a refund
}

std::string cSceneTitle::DownloadSizeText(std::int64_t bytes) {
  constexpr std::int64_t kMiB = 1048576;
  const bool megabytes = bytes >= kMiB;
  // The quotient to one decimal, cut off rather than rounded: 1,572,864 bytes is 1.5MB (not a whole
  // 1.0MB), and a size just under a unit never reads as that unit (1,048,575 bytes is 1023.9KB, not
  // 1024.0KB; 1,023 bytes is 0.9KB, not 1.0KB). Tenths in whole numbers, so no floating rounding.
  const std::int64_t tenths = std::max<std::int64_t>(bytes, 0) * 10 / (megabytes ? kMiB : 1024);
  return fmt::format(
      "アプリのデータをダウンロードします。\n\nWifi等通信環境の良いところでのダウン\nロードをおすすめします。\n\n"
      "また、ダウンロード中はアプリを終了しな\nいでください。データが破損する恐れがあ\nります。\n\nダウンロードサイズ\n"
      "{}.{}{}",
      tenths / 10, tenths % 10, megabytes ? "MB" : "KB");
}

void cSceneTitle::ApplyDownloadAll(std::int64_t& total) {
  Debug::Log("[INFO] 全ダウンロードCheck");
  if (!m_ConnectManifest || !m_ConnectManifest->DownloadList) return;
  for (const auto& name : *m_ConnectManifest->DownloadList) {
    cSystem::m_dlFiles.push_back(name);
    if (auto entry = EntryNamed(m_ConnectManifest, name)) total += KnownSize(*entry);
  }
}

std::int64_t cSceneTitle::DownloadFileSize(const std::vector<std::string>& DownloadList) {
  chace_pass = cIOManager::GetCacheDirectory() + "/";
  std::int64_t total = 0;
  std::error_code error;
  if (!m_DownloadContentPackageManifestPath || !fs::is_regular_file(*m_DownloadContentPackageManifestPath, error)) {
    ApplyDownloadAll(total);
    return total;
  }
  try {
    auto cached = cIOManager::Read<cContentPackageManifestInfo>(*m_DownloadContentPackageManifestPath, true);
    m_CurManifest = cached ? std::make_shared<cContentPackageManifestInfo>(std::move(*cached)) : nullptr;
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string("[cSceneTitle] the cached catalogue does not read: ") + e.what());
    m_CurManifest = nullptr;
  }
  if (!m_CurManifest) {
    ApplyDownloadAll(total);
    return total;
  }
  if (m_CurManifest->Version == m_ConnectManifest->Version || !m_CurManifest->DownloadList) return 0;
  m_CurManifest->DownloadList = DownloadList;
  for (std::size_t i = 0; i < DownloadList.size(); ++i) {
    const std::string& name = DownloadList[i];
    // A name that would leave the cache folder is never looked up there: it counts as missing.
    if (IsSafeCacheName(name) && fs::exists(chace_pass + name, error)) {
      const auto mine = EntryNamed(m_CurManifest, name);
      const auto theirs = EntryNamed(m_ConnectManifest, name);
      if ((mine ? mine->CRC : 0) == (theirs ? theirs->CRC : 0)) continue;
    }
    if (m_ConnectManifest->DownloadList && i < m_ConnectManifest->DownloadList->size())
      cSystem::m_dlFiles.push_back((*m_ConnectManifest->DownloadList)[i]);
    if (auto entry = EntryNamed(m_ConnectManifest, name)) total += KnownSize(*entry);
  }
  return total;
}
