#include "app/frame/cSystem.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"
#include "base/DottedVersion.h"
#include "base/NumberFormat.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
// The managers and assets that the start-up names (later folders; see docs/architecture.md).
#include "app/scenes/cScene.h"
#include "app/scenes/cSceneController.h"
#include "app/server/ApiRecordsHeader.h"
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
      .Operation("GetInternetRechability", [](cSystem&) { return cSystem::GetInternetRechability(); })
      // The music change with the root object as requester: the delivered music plays at once.
      .Operation("ChangeSound", [](cSystem& self, int bgm) {
        cSystem::ChangeSound(engine::Ref<cBehaviourEx>(&self), static_cast<cSystem::eBgmType>(bgm));
      });
}

namespace {

// The tick count as the generator's seed: a signed 32-bit count widened with its sign.
std::uint64_t TickSeed() { return static_cast<std::uint64_t>(static_cast<std::int64_t>(base::TickCount())); }

}  // namespace

std::unique_ptr<PseudoRandom::MersenneTwister> cSystem::NewTickSeededGenerator() {
  return std::make_unique<PseudoRandom::MersenneTwister>(TickSeed());
}

void cSystem::ResetState() {
#define ZEFRA_SYSTEM_RESET_(type, name, initial) name = type initial;
  ZEFRA_SYSTEM_STATE(ZEFRA_SYSTEM_RESET_)
#undef ZEFRA_SYSTEM_RESET_
}

namespace {
// The test host puts the state back before each test.
[[maybe_unused]] const bool kStateResetRegistered = (engine::Runtime::RegisterStateReset(&cSystem::ResetState), true);
}  // namespace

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
  using Library::Common::qbzDefine;
  if (!subject) return cBehaviourEx::Notify(subject);
  auto& queue = subject->SubjectData();
  if (dynamic_cast<cServerConnectManager*>(subject.get())) {
    // By index: the current scene reads (and its popups' buttons may clear) the same queue.
    for (int i = 0; i < queue.Count(); ++i) {
      const qbzDefine::eSendType command = queue.Item(i).Command;
      switch (command) {
        case qbzDefine::eSendType::ConnectError:
        case qbzDefine::eSendType::ConnectSystemError:
        case qbzDefine::eSendType::ConnectTimeOut:
        case qbzDefine::eSendType::ServerError:
        case qbzDefine::eSendType::MasterUpdate:
          // The scene shows the shared failure popups; it reads the whole queue itself.
          if (SceneCtrl && SceneCtrl->Scene) SceneCtrl->Scene->Notify(subject);
          break;
        case qbzDefine::eSendType::ConnectFinished: {
          const auto& message = queue.Item(i);
          const auto* kind = message.Get<cServerConnectManager::eConnectType>(0);
          const auto* connected = message.Get<bool>(2);
          if (kind && *kind == cServerConnectManager::eConnectType::GlobalAppVersion && connected && *connected)
            ApplyVersionsReply(message.ArgumentCount() > 1 ? message.Item(1) : std::any());
          break;
        }
        default:
          break;
      }
    }
  } else if (dynamic_cast<cContentPackageManager*>(subject.get())) {
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue.Item(i);
      if (message.Command != qbzDefine::eSendType::GetContentPackage || message.ArgumentCount() == 0) continue;
      if (auto source = SoundOf(message.Item(0))) RegisterSound(source);
    }
  }
  return cBehaviourEx::Notify(subject);
}

// ---- Sounds delivered to the root object -------------------------------------------------------------

engine::Ref<engine::AudioSource> cSystem::SoundOf(const std::any& delivered) {
  if (const auto* object = std::any_cast<engine::Ref<engine::SceneObject>>(&delivered)) {
    return *object ? (*object)->GetComponent<engine::AudioSource>() : engine::Ref<engine::AudioSource>();
  }
  const auto* asset = std::any_cast<std::shared_ptr<engine::Asset>>(&delivered);
  auto templ = asset ? std::dynamic_pointer_cast<engine::Template>(*asset) : nullptr;
  if (!templ) return {};
  // A package delivers the template; the sound manager copies its sounds from a live object, so a
  // copy of it, named as the template's object, is kept under the root object. It stays active (the
  // manager's copies of an inactive object could not play) and silent: it never plays by itself,
  // and neither do the copies made from it until the manager plays them.
  auto copy = engine::SceneObject::Instantiate(*templ);
  if (!copy) return {};
  auto source = copy->GetComponent<engine::AudioSource>();
  if (!source) {
    engine::Object::Destroy(copy.get());
    return {};
  }
  source->playOnAwake = false;
  source->Stop();
  copy->name = templ->name.substr(templ->name.find_last_of('/') + 1);
  if (auto* root = templ->data ? templ->data->Find("object") : nullptr)
    if (auto* name = root->Find("name"); name && name->IsScalar()) copy->name = name->scalar;
  // The copy of an earlier delivery of the same sound goes (and with it its package reference).
  for (auto* child : transform().Children()) {
    engine::SceneObject& earlier = child->sceneObject();
    if (&earlier != copy.get() && earlier.name == copy->name && earlier.GetComponent<engine::AudioSource>())
      engine::Object::Destroy(&earlier);
  }
  Adopt(*copy);
  return source;
}

void cSystem::RegisterSound(const engine::Ref<engine::AudioSource>& source) {
  if (!AudioMgr || !source) return;
  const std::string name = source->sceneObject().name;
  if (name.starts_with("bgm")) {
    AudioMgr->ChangeSnapshot(cAudioManager::eSnapshot::Main, 0);
    AudioMgr->ActiveListener(true);
    AudioMgr->RegisterDirect(source);
    AudioMgr->PlayBGM(name, 0, 0);
  } else {
    AudioMgr->RegisterDirect(source);
  }
}

void cSystem::ChangeSound(engine::Ref<cBehaviourEx> observer, eBgmType bgm) {
  if (bgm == now_bgm_type) return;
  constexpr std::string_view kPackage = "scene/s_l_init";
  auto entry = DatabaseMgr ? DatabaseMgr->GetContentPackageInfo(std::string(kPackage)) : nullptr;
  if (!entry) return;
  now_bgm_type = bgm;
  const char* asset = nullptr;
  switch (bgm) {
    case eBgmType::Home:
      asset = "bgm2";
      break;
    case eBgmType::Game:
      asset = "bgm3";
      break;
    case eBgmType::Result:
      asset = "bgm4";
      break;
    default:
      return;
  }
  if (!ContentPackageMgr) return;
  auto config = cContentPackageManager::tagRequestConfig::Create(entry->Hash.ToHash(), entry->CRC);
  config.SetInterrupt(cContentPackageManager::eInterruptMode::NextConnect);
  ContentPackageMgr->RequestLoad<engine::Template>(std::move(observer), std::string(kPackage), asset, config);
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
  return text ? base::ParseInteger<int>(*text) : std::nullopt;
}

std::optional<double> cSystem::GlobalNumber(std::string_view key) {
  auto text = GlobalValue(key);
  if (!text) return std::nullopt;
  return base::ParseDouble(*text);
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
  return base::IsNewerByWeight(appVersion, demanded);
}

void cSystem::ApplyVersionsReply(const std::any& reply) {
  const auto* held = std::any_cast<std::shared_ptr<api::cReceiveVersions>>(&reply);
  if (!held || !*held) {
    // An error text or nothing: the reply is logged and changes nothing.
    Debug::Log("[INFO] バージョン情報取得完了");
    return;
  }
  const api::cReceiveVersions& versions = **held;
  std::optional<std::string> baseUrl;
  if (versions.ContentPackages) baseUrl = versions.ContentPackages->BaseURL.value_or("");
  std::optional<sVersionDemand> android;
  if (versions.Android) android = sVersionDemand{versions.Android->Demand, versions.Android->Apply_Demand};
  ApplyVersionsReply(baseUrl, android);
}

void cSystem::ApplyVersionsReply(const std::optional<std::string>& contentPackagesBaseUrl,
                                 const std::optional<sVersionDemand>& android) {
  Debug::Log("[INFO] バージョン情報取得完了");
  if (contentPackagesBaseUrl) {
    CVal::URL_BASE_URL = *contentPackagesBaseUrl;
    // The domain set-up again: the announced base becomes the resource domain and the
    // content-package manager's base URL.
    if (ServerMgr) ServerMgr->Connect_GlobalDomain();
  }
  if (android) {
    if (IsOlderVersion(ApplicationVersion, android->Demand.value_or(""))) {
      m_DomainDone = true;
      return;
    }
    if (android->Apply_Demand == 1) {
      CVal::URL = CVal::URL_RVW;
      CVal::URL_RESOURCE = CVal::URL_RVW_RESOURCE;
      if (ServerMgr) {
        ServerMgr->SetDomain(cServerConnectManager::eUrlType::Domain, CVal::URL_RVW);
        ServerMgr->SetDomain(cServerConnectManager::eUrlType::Resource, CVal::URL_RVW_RESOURCE);
      }
      if (ContentPackageMgr) ContentPackageMgr->BaseURL = CVal::URL_RVW_RESOURCE;
      m_b審査環境 = true;
    }
  }
  m_DomainDone = true;
}
