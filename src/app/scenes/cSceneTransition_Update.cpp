// The transition scene's content update (delete and download the listed package files, then write
// and install the new catalogue) and its loading screen (status, gauges, counts, remaining time).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/frame/Debug.h"
#include "app/frame/cRealTime.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneTransition.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/ui/cNumber.h"
#include "app/ui/cText.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace fs = std::filesystem;

namespace {

// Passed with every request that ResouseDownload makes, so the limit applies to each file by
// itself and not to the list as a whole.
constexpr float kDownloadTimeOut = 10;  // seconds of one package download attempt

// ResouseUpdate appends the catalogue's file name straight to this string, so the directory has to
// come with its trailing separator.
std::string CacheFolder() { return cIOManager::GetDirectory(cIOManager::eDirectory::Cache); }

// Without the "PERCENT" number the factor is 0 and each percentage on the screen reads 0.
float PercentFactor() { return static_cast<float>(cSystem::GlobalNumber("PERCENT").value_or(0)); }

// The whole part of fill x factor, fill 1 without a gauge.
int Percent(const engine::Ref<engine::Image>& gauge, float factor) {
  const float fill = gauge ? gauge->FillAmount() : 1.0f;
  // Rounding down keeps the full figure for a full gauge: with a factor of 100, a fill of 0.999
  // gives 99 and only 1 gives 100.
  return static_cast<int>(std::floor(fill * factor));
}

}  // namespace

// ---- Update -------------------------------------------------------------------------------------

void cSceneTransition::SetStatus(const char* text) {
  if (m_LoadStates) m_LoadStates->SetText(text);
}

// Clears the time and byte totals before the first step, because their quotient is the measured
// rate. While either is 0, RecomputeRemainTime keeps the default-rate estimates.
void cSceneTransition::ResouseUpdateStart() {
  m_DownloadTotalTime = 0;
  m_DownloadTotalSize = 0;
  SetStatus("データバージョンチェック");
  m_NowRoutineId = PlayRoutine([this] { return ResouseUpdate(); });
  Debug::Log("[INFO] ResouseUpdateStart");
}

// Shared end of the skipped and the completed update. The finished flag and the reply slot are
// cleared before the event goes out, so whatever the state machine starts next finds them empty.
void cSceneTransition::FinishUpdate() {
  Advance(0, false);
  m_IsLoadedFinished = false;
  m_ConnectInfo.Reset();
  TransitionFSM("TRANSITION");
  if (m_FirstWindow) m_FirstWindow->SetActive(true);
}

// One step of the update, run by the routine from ResouseUpdateStart: false asks for another call,
// true ends it. A full run takes the catalogue and requests the files in one call, waits through
// later calls until no request is left, then installs the catalogue and finishes.
bool cSceneTransition::ResouseUpdate() {
  // This version takes the short way: just the finishing step, with no catalogue, no download and
  // no saved version.
  if (cSystem::m_ResourceVer == "1.0.0") {
    FinishUpdate();
    return true;
  }
  // The path doubles as the mark of the first pass. Without it the catalogue would be picked up
  // again after the reset below, and each pass would delete and request all files once more.
  if (pthManifest.empty()) {
    pthManifest = cIOManager::GetCacheDirectory() + "/manifest.bytes";
    if (cSystem::m_ManifestData) m_ConnectInfo.Data = cSystem::m_ManifestData;
  }
  m_DownloadTotalTime += cRealTime::DeltaTime();
  if (m_ConnectInfo.Data.has_value()) {
    Debug::Log("[INFO] ResouseUpdate1");
    if (const auto* catalogue = std::any_cast<std::shared_ptr<cContentPackageManifestInfo>>(&m_ConnectInfo.Data);
        catalogue && *catalogue) {
      Debug::Log("[INFO] cachePath1 : " + CacheFolder());
      m_DownloadContentPackageManifestPath = CacheFolder() + "manifest.bytes";
      // Must be set before ResouseDownload, which reads the file sizes from it. It also keeps the
      // catalogue alive until the last pass installs it, since the reply slot is emptied here.
      m_ConnectManifest = *catalogue;
      Debug::Log("[INFO] Manifestバージョン : " + std::to_string(m_ConnectManifest->Version));
      SetStatus(cSystem::m_DataRepair ? "データを修復しています。" : "データをダウンロードしてます。");
      m_ConnectInfo.Data.reset();
      if (!ResouseDownload()) {
        // Nothing was touched; the catalogue is not installed and the user can only quit.
        m_ConnectManifest.reset();
        // Ending here skips FinishUpdate, so no "TRANSITION" is sent and the scene stays behind
        // the popup; the flag also stops UpdateLoadingScreen.
        m_DownloadRefused = true;
        return true;
      }
      ResouseDownloadHint();
    }
    return false;
  }
  // On the way to the title from another scene the step ends here, without installing a catalogue,
  // saving a version or sending "TRANSITION".
  if (m_sTransitionScene == "Title" && !m_TitleUpdate) {
    Debug::Log("[INFO] ResouseUpdate2");
    return true;
  }
  // Both the server calls and the package downloads must have drained before the catalogue may be
  // written. A manager that does not exist counts as having nothing open.
  const int apiCalls = cSystem::ServerMgr ? cSystem::ServerMgr->RequestCount() : 0;
  const int packageLoads = cSystem::ContentPackageMgr ? cSystem::ContentPackageMgr->RequestCount() : 0;
  if (apiCalls != 0 || packageLoads != 0) return false;
  Debug::Log("[INFO] ResouseUpdate3");
  if (m_ConnectManifest) {
    try {
      cIOManager::Write(m_DownloadContentPackageManifestPath, *m_ConnectManifest, true);
    } catch (const std::exception& error) {
      // The files are in the cache; without the catalogue the next start's check fetches them again.
      Debug::LogWarning(std::string("[WARN] the catalogue could not be written: ") + error.what());
    }
    if (cSystem::DatabaseMgr) cSystem::DatabaseMgr->SetContentPackageInfo(m_ConnectManifest);
  }
  // Comes after the new catalogue has been handed to the database, and before the event that lets
  // the state machine go on.
  cSystem::ContentPackageReset();
  Debug::Log("[INFO] リソースデータが全て揃いました。");
  FinishUpdate();
  if (cSystem::PrefMgr && cSystem::PrefMgr->SaveData) {
    cSystem::PrefMgr->SaveData->ResourceVersion = cSystem::m_ResourceVer;
    cSystem::PrefMgr->Save(nullptr);
  }
  return true;
}

bool cSceneTransition::ResouseDownload() {
  // Every name is checked before anything is deleted, so a bad list changes nothing at all.
  for (const std::string& name : cSystem::m_dlFiles) {
    if (!IsSafeCacheName(name)) {
      Debug::LogError("[ERROR] the download list names an unsafe path: " + name);
      OpenSystemErrorPopup();
      return false;
    }
  }
  const std::string folder = CacheFolder();
  for (const std::string& name : cSystem::m_dlFiles) {
    // The normalised name is used for the cache path, the catalogue lookup and the remaining-time
    // key, so all three agree; the request itself gets the name as listed.
    const std::string normalised = cContentPackageManager::ConvertContentPackageName(name);
    const fs::path path = fs::path(folder) / normalised;
    // The error_code overloads do not throw: a missing file just reads as not regular and is
    // skipped. remove() sets the code anew, so the warning below concerns the deletion and not the
    // permission change.
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
      // Writable first, so that a read-only file can go too.
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
      fs::remove(path, error);
      if (error) Debug::LogWarning("[WARN] could not delete " + path.string() + ": " + error.message());
    }
    // The estimate of each file, from its catalogue entry and the default rate until one is measured.
    std::int64_t size = 0;
    if (m_ConnectManifest && m_ConnectManifest->Data)
      for (const auto& entry : *m_ConnectManifest->Data)
        if (entry && entry->FileName &&
            cContentPackageManager::ConvertContentPackageName(*entry->FileName) == normalised) {
          size = entry->FileSize;
          break;
        }
    // A rate of 0 selects the default: 6553600 bytes give 10 + 0.2 = 10.2 seconds. A file without
    // a catalogue entry has size 0 and counts for 0.2 seconds.
    m_DownloadRemainTimeList[normalised] = cDownloadInfo(size, 0);
    if (cSystem::ContentPackageMgr)
      cSystem::ContentPackageMgr->RequestDownload(engine::Ref<cBehaviourEx>(this), name, false, kDownloadTimeOut);
  }
  return true;
}

// Has to run after ResouseDownload, because the total is the number of requests open at this
// moment. With 4 requests the footer is "/4" and each file is worth 0.25; with none the share is
// 0, which avoids a division by zero.
void cSceneTransition::ResouseDownloadHint() {
  const int count = cSystem::ContentPackageMgr ? cSystem::ContentPackageMgr->RequestCount() : 0;
  cNumber::Create(m_FirstDownloadCount, count);
  if (m_FirstDownloadCount) m_FirstDownloadCount->Footer = "/" + std::to_string(count);
  m_ResourceDownloadCount = count;
  if (count > 0 && m_FirstWindow) m_FirstWindow->SetActive(true);
  m_ResourceDownloadValue = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
  if (m_FirstDownloadTime) {
    RecomputeRemainTime();
    SetRemainTimeText();
  }
  m_FirstLoadType = eFirstLoadType::Resource;
}

// ---- Remaining time -----------------------------------------------------------------------------

void cSceneTransition::RecomputeRemainTime() {
  m_DownloadRemainTime = 0;
  const bool measured = m_DownloadTotalTime > 0 && m_DownloadTotalSize > 0;
  const double rate = measured ? static_cast<double>(m_DownloadTotalSize) / m_DownloadTotalTime : 0;
  for (auto& [name, info] : m_DownloadRemainTimeList) {
    if (measured) info.ReSetDownloadInfo(info.FileSize, rate);
    m_DownloadRemainTime += info.Second;
  }
}

std::string cSceneTransition::RemainTimeText(double seconds) {
  // Fractions are cut and negatives become 0: 125.7 turns into 125, shown as 2 minutes and 5
  // seconds.
  const auto whole = static_cast<long long>(std::max(0.0, seconds));
  return std::string(DOWNLOAD_REMAIN_TIME_HEADER) + std::to_string(whole / 60 % 60) + "分" +
         std::to_string(whole % 60) + "秒";
}

void cSceneTransition::SetRemainTimeText() {
  if (m_FirstDownloadTime) m_FirstDownloadTime->SetMessage(RemainTimeText(m_DownloadRemainTime));
}

// ---- Loading screen -----------------------------------------------------------------------------

void cSceneTransition::StartFGAnim(float end) {
  // A request made while an ease is running is dropped, so that ease reaches its own end first.
  // Otherwise an end at or above m_FGAnimFill is set at once, and a lower one is only recorded
  // here and played by UpdateLoadingScreen.
  if (m_FGAnimFlag) return;
  const float start = m_FGAnimFill;
  if (start <= end) {
    if (m_FirstGauge) m_FirstGauge->SetFillAmount(std::clamp(end, 0.0f, 1.0f));
    return;
  }
  m_FGAnimFlag = true;
  m_FGAnimStart = start;
  m_FGAnimEnd = end;
  m_FGAnimStartTime = SceneTime();
}

void cSceneTransition::UpdateLoadingScreen() {
  if (m_DownloadRefused) return;
  const float factor = PercentFactor();
  const float pending = cSystem::ContentPackageMgr ? static_cast<float>(cSystem::ContentPackageMgr->RequestCount()) : 0;

  // Overall gauge: never goes down.
  m_LoadingNowCnt = m_LocalLoadCount + (static_cast<float>(m_ResourceDownloadCount) - pending);
  const float overall = m_LoadingAllCnt > 0 ? m_LoadingNowCnt / m_LoadingAllCnt : 0;
  if (overall > 0 && overall > m_GAnimFill) {
    if (m_AllGauge) m_AllGauge->SetFillAmount(std::clamp(overall, 0.0f, 1.0f));
    m_GAnimFill = overall;
  }
  // Read back from the gauge and not from the new value, so the number matches the picture even
  // when the fill was held.
  cNumber::Create(m_AllPercent, Percent(m_AllGauge, factor));

  switch (m_FirstLoadType) {
    case eFirstLoadType::PreLoad: {
      const float loading = cSystem::ObjPoolMgr ? static_cast<float>(cSystem::ObjPoolMgr->LoadCount()) : 0;
      // A preload that started nothing has nothing left to wait for: full.
      StartFGAnim(m_LoadCountMax > 0 ? 1 - loading / m_LoadCountMax : 1);
      cNumber::Create(m_FirstPercent, Percent(m_FirstGauge, factor));
      break;
    }
    case eFirstLoadType::Resource: {
      const float n = static_cast<float>(m_ResourceDownloadCount);
      const float p = cSystem::ConnectMgr ? cSystem::ConnectMgr->CurrentProgress() : 0;
      const float r = m_ResourceDownloadValue;
      if (m_FirstGauge && n > 0 && std::floor(n - p * r) >= 1)
        StartFGAnim(1 - (std::max(0.0f, pending - 1) / n - p * r));
      cNumber::Create(m_FirstPercent, Percent(m_FirstGauge, factor));
      cNumber::Create(m_FirstDownloadCount, static_cast<int>(n - pending));
      m_DownloadRemainTime = std::max(0.0, m_DownloadRemainTime - cRealTime::DeltaTime());
      SetRemainTimeText();
      break;
    }
    case eFirstLoadType::None:
      break;
  }

  // Placed after the switch so that an ease started in this frame is already drawn in it. The move
  // is linear: from 0.8 to 0.4, half of GAUGE_ANIM_TIME gives 0.6. Past the full time the exact
  // end is stored as the start for the next ease.
  if (m_FGAnimFlag) {
    const float t = SceneTime() - m_FGAnimStartTime;
    float value = m_FGAnimStart + (m_FGAnimEnd - m_FGAnimStart) * std::clamp(t / GAUGE_ANIM_TIME, 0.0f, 1.0f);
    if (t > GAUGE_ANIM_TIME) {
      m_FGAnimFlag = false;
      m_FGAnimFill = m_FGAnimEnd;
      value = m_FGAnimEnd;
    }
    if (m_FirstGauge) m_FirstGauge->SetFillAmount(std::clamp(value, 0.0f, 1.0f));
  }
}
