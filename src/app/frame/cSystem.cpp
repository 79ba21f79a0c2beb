#include "app/frame/cSystem.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
// The managers and assets that the start-up names (later folders; see docs/architecture.md).
#include "app/scenes/cSceneController.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/storage/cStringSetting.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cAudioManager.h"
#include "app/story/cCameraManager.h"

ZEFRA_TYPE(cSystem, cBehaviourEx) {
  type.Operation("CollectGarbage", [](cSystem&) { cSystem::CollectGarbage(false); })
      .Operation("ResetManager", [](cSystem&) { cSystem::ResetManager(); })
      .Operation("ContentPackageReset", [](cSystem&) { cSystem::ContentPackageReset(); })
      .Operation("NeverSleepTimeout", [](cSystem&) { cSystem::NeverSleepTimeout(); })
      .Operation("SetSleepTimeout", [](cSystem&, int timeout) { cSystem::SetSleepTimeout(timeout); })
      .Operation("RestoreSleepTimeout", [](cSystem&) { cSystem::RestoreSleepTimeout(); })
      .Operation("SetServerTime", [](cSystem&, std::string stamp) { cSystem::SetServerTime(stamp); })
      .Operation("SetServerResponseDate", [](cSystem&, std::string stamp) { cSystem::SetServerResponseDate(stamp); })
      .Operation("GetRandomBoolean", [](cSystem&) { return cSystem::GetRandomBoolean(); })
      .Operation("GetInternetRechability", [](cSystem&) { return cSystem::GetInternetRechability(); });
}

namespace {

// The tick count as the generator's seed: a signed 32-bit count widened with its sign.
std::uint64_t TickSeed() { return static_cast<std::uint64_t>(static_cast<std::int64_t>(base::TickCount())); }

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A whole number in int range, with optional blanks around and an optional sign; nothing otherwise.
std::optional<int> ParseInt(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Saturating a * 100 + b on 64 bits: a version text from outside never overflows.
std::int64_t ShiftAdd(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  std::int64_t shifted = 0;
  if (__builtin_mul_overflow(a, std::int64_t{100}, &shifted)) return a > 0 ? hi : lo;
  std::int64_t sum = 0;
  if (__builtin_add_overflow(shifted, b, &sum)) return b > 0 ? hi : lo;
  return sum;
}

std::vector<std::string_view> SplitDots(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::int64_t VersionValue(const std::vector<std::string_view>& parts, std::size_t n) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value = ShiftAdd(value, ParseInt(parts[i]).value_or(0));
  return value;
}

}  // namespace

std::unique_ptr<PseudoRandom::MersenneTwister> cSystem::m_pRandMT =
    std::make_unique<PseudoRandom::MersenneTwister>(TickSeed());

cSystem::cTextureInfo::cTextureInfo(std::string_view resourcePath)
    : Texture(engine::Resources::Load<engine::Texture>(resourcePath)),
      Sprite(engine::Resources::Load<engine::Sprite>(resourcePath)) {}

// ---- Start-up -------------------------------------------------------------------------------------

// OnCreate, the start-up that names every manager, is in app/debug/cSystem_Startup.cpp: the
// debug folder is the last one, so it sees them all.

void cSystem::OnFirstFrame() {
  if (!PrefMgr) return;
  PrefMgr->Initialize();
  engine::Ref<cSystem> self(this);
  PrefMgr->Load([self] {
    auto& save = PrefMgr->SaveData;
    if (!save) return;
    save->VolumeJingle = 1;
    // The four saved volumes; the saved mutes follow 0.01 s later through SetSoundMute.
    if (AudioMgr) {
      AudioMgr->SetVolume(cAudioManager::eSoundType::BGM, save->VolumeBGM);
      AudioMgr->SetVolume(cAudioManager::eSoundType::SE, save->VolumeSE);
      AudioMgr->SetVolume(cAudioManager::eSoundType::Voice, save->VolumeVoice);
      AudioMgr->SetVolume(cAudioManager::eSoundType::Jingle, save->VolumeJingle);
    }
    if (self)
      self->StartRoutine(cExtensions::DelayMethod(self.get(), 0.01f, [] {
        if (PrefMgr) PrefMgr->SetSoundMute();
      }));
    save->AddTutorialFlag(Library::Common::qbzDefine::eTutorialType::NameEntry);
    if (LocalizeMgr) LocalizeMgr->Language = save->Language;
  });
}

void cSystem::OnFrame() {
  Debug::FlushWindow();
  if (m_GabageCollectionInterval > 0 && engine::Time::FrameCount() % m_GabageCollectionInterval == 0)
    CollectGarbage(false);
}

void cSystem::Adopt(engine::SceneObject& manager) {
  engine::Transform& t = manager.transform();
  t.SetParent(&transform(), false);
  t.SetLocalPosition({0, 0, 0});
  t.SetLocalRotation(engine::Quaternion::Identity());
  t.SetLocalScale({1, 1, 1});
  manager.layer = sceneObject().layer;
}

bool cSystem::Notify(engine::Ref<cBehaviourEx> subject) {
  if (!subject) return cBehaviourEx::Notify(subject);
  // The API client's failures (forwarded to the current scene) and its app-version reply
  // (ApplyVersionsReply) are handled here once the API client exists; the content-package
  // manager's delivered sounds once it and the audio manager exist.
  return cBehaviourEx::Notify(subject);
}

// ---- Settings -------------------------------------------------------------------------------------

bool cSystem::LoadGlobalSetting() {
  // Every reader goes through this one asset (a missing or malformed one is null: no values).
  GlobalDefine = cStringSetting::Load("Settings/GlobalSetting");
  return GlobalDefine != nullptr;
}

std::optional<std::string> cSystem::GlobalValue(std::string_view key) {
  // Workers read it too (the cipher key and vector): it is only replaced by a reload, which the
  // start-up and tests make before any worker runs.
  return GlobalDefine ? GlobalDefine->GetValue(key) : std::nullopt;
}

std::optional<int> cSystem::GlobalInt(std::string_view key) {
  auto text = GlobalValue(key);
  return text ? ParseInt(*text) : std::nullopt;
}

std::optional<double> cSystem::GlobalNumber(std::string_view key) {
  auto text = GlobalValue(key);
  if (!text) return std::nullopt;
  std::string_view t = Trim(*text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// ---- Server time ----------------------------------------------------------------------------------

base::DateTime cSystem::GetServerDate() {
  if (!m_setBaseTime) return base::DateTime::Now();
  return m_pServerTime.AddSeconds(engine::Time::RealtimeSinceStart() - static_cast<double>(m_pAppTime));
}

base::DateTime cSystem::m_NowTime() { return m_setBaseTime ? m_pServerTime : base::DateTime::Now(); }

void cSystem::SetServerTime(const std::string& timeStamp) {
  Debug::Log("[INFO] ServerTime : " + timeStamp);
  auto parsed = base::DateTime::ParseExact(timeStamp, "yyyyMMddHHmmss");
  if (!parsed) throw cServerTimeFormatError("server time \"" + timeStamp + "\" is not yyyyMMddHHmmss");
  m_pServerTime = *parsed;
  Debug::Log("[INFO] ServerTime => " + m_pServerTime.Format("yyyy/MM/dd HH:mm:ss"));
  m_setBaseTime = true;
  m_pAppTime = static_cast<float>(engine::Time::RealtimeSinceStart());
}

void cSystem::SetServerResponseDate(const std::string& timeStamp) {
  Debug::Log("[INFO] ResponseDate : " + timeStamp);
  m_nowtime = timeStamp;
}

// ---- Random ---------------------------------------------------------------------------------------

bool cSystem::CheckAndCreateRandomPtr() {
  if (m_pRandMT) return false;
  m_pRandMT = std::make_unique<PseudoRandom::MersenneTwister>();
  return true;
}

void cSystem::SetRandomSeed(std::uint64_t seed) {
  CheckAndCreateRandomPtr();
  m_pRandMT->SetSeed(seed);
}

int cSystem::GetRandom(int min, int max) {
  CheckAndCreateRandomPtr();
  // On 64 bits: max - min + 1 of the whole int range does not fit an int.
  const std::int64_t range = static_cast<std::int64_t>(max) - min + 1;
  const double drawn =
      std::trunc(static_cast<double>(range) * (1.0 / 4294967296.0) * static_cast<double>(m_pRandMT->GetRand_uint32()));
  return static_cast<int>(min + static_cast<std::int64_t>(drawn));
}

float cSystem::GetRandom(float min, float max) { return (max - min) * GetRandom() + min; }

float cSystem::GetRandom() {
  CheckAndCreateRandomPtr();
  const float value = static_cast<float>(m_pRandMT->GetRand_real2());
  // Values just below 1 round up to 1 as a float; keep the promise of "below 1".
  return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

bool cSystem::GetRandomBoolean() { return GetRandom() > 0.5f; }

// ---- Screen, device -------------------------------------------------------------------------------

Library::Common::Size cSystem::GetScreenSize() { return GetScreenSize(m_eScreenSizeType); }

Library::Common::Size cSystem::GetScreenSize(eScreenSizeType type) {
  switch (type) {
    case eScreenSizeType::Type1080x1920:
      return {1080, 1920};
    case eScreenSizeType::Type720x1280:
      return {720, 1280};
    case eScreenSizeType::Type1280x720:
      return {1280, 720};
  }
  return {0, 0};
}

Library::Common::Size cSystem::GetAspect() { return GetAspect(m_eScreenSizeType); }

Library::Common::Size cSystem::GetAspect(eScreenSizeType type) {
  switch (type) {
    case eScreenSizeType::Type1080x1920:
    case eScreenSizeType::Type720x1280:
      return {9, 16};
    case eScreenSizeType::Type1280x720:
      return {16, 9};
  }
  return {};
}

engine::Vector2 cSystem::GetTargetAspect() {
  const Library::Common::Size size = GetScreenSize(m_eScreenSizeType);
  const engine::Vector2 reference{static_cast<float>(size.m_Width), static_cast<float>(size.m_Height)};
  float width = static_cast<float>(engine::Screen::Width());
  float height = static_cast<float>(engine::Screen::Height());
  const bool referenceLandscape = reference.x > reference.y;
  const bool screenLandscape = width > height;
  if (referenceLandscape != screenLandscape) std::swap(width, height);
  if (reference.x == 0 || reference.y == 0) return {0, 0};
  return {width / reference.x, height / reference.y};
}

int cSystem::GetInternetRechability() { return static_cast<int>(engine::Application::InternetReachability()); }

void cSystem::NeverSleepTimeout() {
  m_SleepTimeout = engine::Application::SleepTimeout();
  engine::Application::SetSleepTimeout(-1);
}

void cSystem::SetSleepTimeout(int timeout) {
  m_SleepTimeout = engine::Application::SleepTimeout();
  engine::Application::SetSleepTimeout(timeout);
}

void cSystem::AddSleepTimeout(int timeout) {
  const int current = engine::Application::SleepTimeout();
  // From the system setting or never-sleep, this is SetSleepTimeout. From a time-out of its own, the
  // longer of the two is kept: adding never shortens the time the screen stays on.
  if (current == -2 || current == -1) {
    SetSleepTimeout(timeout);
    return;
  }
  m_SleepTimeout = current;
  engine::Application::SetSleepTimeout(std::max(current, timeout));
}

void cSystem::RestoreSleepTimeout() {
  if (m_SleepTimeout == SLEEP_TIME_OUT_NONE) return;
  engine::Application::SetSleepTimeout(m_SleepTimeout);
  m_SleepTimeout = SLEEP_TIME_OUT_NONE;
}

void cSystem::CollectGarbage(bool) { engine::Application::CollectGarbage(); }

void cSystem::ResetManager() {
  if (CameraMgr) CameraMgr->DisposeAll();
  if (AudioMgr) AudioMgr->DisposeAll();
}

void cSystem::ContentPackageReset() {
  m_ResouceDownload = false;
  m_ManifestData = nullptr;
  m_dlFiles.clear();
}

// ---- App-version reply ----------------------------------------------------------------------------

bool cSystem::IsOlderVersion(std::string_view appVersion, std::string_view demanded) {
  const auto app = SplitDots(appVersion);
  const auto demand = SplitDots(demanded);
  const std::size_t n = std::min(app.size(), demand.size());
  if (n == 0) return false;
  return VersionValue(app, n) < VersionValue(demand, n);
}

void cSystem::ApplyVersionsReply(const std::optional<std::string>& contentPackagesBaseUrl,
                                 const std::optional<sVersionDemand>& android) {
  Debug::Log("[INFO] バージョン情報取得完了");
  if (contentPackagesBaseUrl) {
    CVal::URL_BASE_URL = *contentPackagesBaseUrl;
    // The API client's domain set-up (Connect_GlobalDomain) runs again here once it exists.
  }
  if (android) {
    if (IsOlderVersion(ApplicationVersion, android->Demand.value_or(""))) {
      m_DomainDone = true;
      return;
    }
    if (android->Apply_Demand == 1) {
      CVal::URL = CVal::URL_RVW;
      CVal::URL_RESOURCE = CVal::URL_RVW_RESOURCE;
      // The API client's SetDomain(URL_RVW, URL_RVW_RESOURCE) and the content-package manager's
      // base URL join here once they exist.
      m_b審査環境 = true;
    }
  }
  m_DomainDone = true;
}
