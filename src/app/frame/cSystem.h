#pragma once
// The app's persistent root: the component on the scene object "System", which survives scene
// loads. Adding it to a bare object runs the whole start-up inside the add (OnCreate):
//   1. keep the object across scenes;  2. reference screen size 1080 x 1920;
//   3. the template factory;
//   4. seed a generator only if none exists (tick count);
//   5. load the global settings "Settings/GlobalSetting";  6. garbage-collection interval;
//   7. the transparent placeholder image;
//   8. every manager through its singleton accessor, attached under "System" in this fixed order:
//      thread manager, real-time clock, preference manager, transfer queue, API client, audio
//      manager, scene controller, camera manager, content-package manager, database manager,
//      localisation manager, object-pool manager, debug manager;
//   9. deactivate the debug manager's object;  10. the transfer queue's silent retries;
//  11. the localisation table;  12.-14. counters, banner lines, the closeness level table.
// The start-up (OnCreate) is defined in app/debug/cSystem_Startup.cpp, the last app folder, because
// it names every manager. A missing settings asset or key never stops the start-up.
//
// Nearly all state is static (one per process, never saved). Main thread only.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/Geometry.h"
#include "app/frame/MersenneTwister.h"
#include "app/frame/cBehaviourEx.h"
#include "app/frame/cRealTime.h"
#include "app/frame/cThreadManager.h"
#include "app/frame/qbzDefine.h"
#include "base/DateTime.h"
#include "engine/core/Math.h"

namespace engine {
class Texture;
class Sprite;
class AudioSource;
}  // namespace engine

// The managers of the later folders; the start-up and the accessors below name them.
class cPreferenceManager;
class cConnectionManager;
class cServerConnectManager;
class cAudioManager;
class cSceneController;
class cCameraManager;
class cContentPackageManager;
class cDatabaseManager;
class cLocalizeManager;
class cObjectPoolManager;
class cDebugManager;
class cTemplateFactory;
class cStringSetting;
class cContentPackageManifestInfo;

// Raised by cSystem::SetServerTime for a stamp that is not "yyyyMMddHHmmss".
struct cServerTimeFormatError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

namespace api {
struct cSendGetBehaviorLog;
struct cReceiveVersions;
}  // namespace api

class cSystem : public cBehaviourEx {
  ZEFRA_OBJECT(cSystem)

  enum class eScreenSizeType : std::int32_t { Type1080x1920 = 0, Type720x1280 = 1, Type1280x720 = 2 };
  enum class eBgmType : std::int32_t { Title = 0, Home = 1, Game = 2, Result = 3, Story = 4, None = 5 };
  enum class eWebViewlType : std::int32_t {
    simulator = 0,
    derby = 1,
    fundinfo = 2,
    news = 3,
    point = 4,
    question = 5,
    contract = 6,
    faq = 7,
    help = 8,
    credit = 9,
    purchase = 10,
    policy = 11,
  };

  // A texture and a sprite loaded from the same built-in resource path (either may be missing).
  class cTextureInfo {
   public:
    cTextureInfo() = default;
    explicit cTextureInfo(std::string_view resourcePath);
    std::shared_ptr<engine::Texture> Texture;
    std::shared_ptr<engine::Sprite> Sprite;
  };

  // The app-version reply's Android entry, as the root object reads it.
  struct sVersionDemand {
    std::optional<std::string> Demand;  // the lowest app version the server accepts
    int Apply_Demand = 0;               // 1: use the review environment
  };

  // One item of the box login bonus (type, id, count).
  struct cBoxLoginBonusItem {
    int item_type = 0, item_id = 0, item_num = 0;
  };

  static constexpr int SLEEP_TIME_OUT_NONE = -3;
  // A generator seeded with the system's millisecond tick count (the state block's initial one).
  static std::unique_ptr<PseudoRandom::MersenneTwister> NewTickSeededGenerator();

  // The static state, listed once: type, name and initial value (in parentheses or braces). Each
  // entry is a static member of that type starting at that value, and ResetState puts every one back
  // to it. Managers and settings first, then the state block the scenes and managers share.
#define ZEFRA_SYSTEM_STATE(X)                                                                                         \
  X(engine::Ref<cThreadManager>, ThreadMgr, {})                                                                       \
  X(engine::Ref<cRealTime>, RealTime, {})                                                                             \
  X(engine::Ref<cCameraManager>, CameraMgr, {})                                                                       \
  X(engine::Ref<cAudioManager>, AudioMgr, {})                                                                         \
  X(engine::Ref<cPreferenceManager>, PrefMgr, {})                                                                     \
  X(engine::Ref<cDatabaseManager>, DatabaseMgr, {})                                                                   \
  X(engine::Ref<cLocalizeManager>, LocalizeMgr, {})                                                                   \
  X(engine::Ref<cContentPackageManager>, ContentPackageMgr, {})                                                       \
  X(engine::Ref<cObjectPoolManager>, ObjPoolMgr, {})                                                                  \
  X(std::shared_ptr<cTemplateFactory>, TemplateFty, {})                                                               \
  /* "Settings/GlobalSetting" as a settings asset; null when it is missing or malformed. */                           \
  X(std::shared_ptr<cStringSetting>, GlobalDefine, {})                                                                \
  /* The current scene's own settings asset, published by each scene base when it is created; null                    \
     for a scene without one. Nothing in the app reads a key of it. */                                                \
  X(std::shared_ptr<cStringSetting>, SceneDefine, {})                                                                 \
  /* The catalogue of a content update in progress (the title and transition scenes). */                              \
  X(std::shared_ptr<cContentPackageManifestInfo>, m_ManifestData, {})                                                 \
  X(engine::Ref<cConnectionManager>, ConnectMgr, {})   /* the transfer queue */                                       \
  X(engine::Ref<cServerConnectManager>, ServerMgr, {}) /* the API client */                                           \
  X(engine::Ref<cSceneController>, SceneCtrl, {})                                                                     \
  X(engine::Ref<cDebugManager>, DebugMgr, {})                                                                         \
  X(std::string, _sScriptFileName, {})                                                                                \
  X(std::string, _sScriptContentPackageName, {})                                                                      \
  X(std::string, ApplicationVersion, {}) /* the app's dotted version */                                               \
  X(cTextureInfo, TransparencyImage, {})                                                                              \
  /* Behaviour log: SetBehaviorLog builds a record (action id, the login user's rank and stamina,                     \
     options) and keeps and sends nothing; no behaviour log leaves the app. The list is emptied when                  \
     it holds 10 records or LogFlag is set (it is never filled). */                                                   \
  X(std::vector<std::shared_ptr<api::cSendGetBehaviorLog>>, m_logList, {})                                            \
  X(std::string, MaintenanceText, {})                                                                                 \
  X(std::string, MaintenanceEndTime, {})                                                                              \
  X(bool, m_OnChangeDate, (false))                                                                                    \
  X(eScreenSizeType, m_eScreenSizeType, (eScreenSizeType::Type1080x1920))                                             \
  X(std::unique_ptr<PseudoRandom::MersenneTwister>, m_pRandMT, (NewTickSeededGenerator()))                            \
  X(base::DateTime, m_pServerTime, {})                                                                                \
  X(base::DateTime, m_HanteiTime, {})                                                                                 \
  X(bool, m_setBaseTime, (false))                                                                                     \
  X(std::string, m_nowtime, {})                                                                                       \
  X(std::optional<std::string>, m_serverVersion, {})                                                                  \
  X(int, m_DayType, (0))                                                                                              \
  X(float, m_pAppTime, (0))                                                                                           \
  X(int, m_GabageCollectionInterval, (0))                                                                             \
  X(int, m_SleepTimeout, (SLEEP_TIME_OUT_NONE))                                                                       \
  X(int, LoginBonusID, (0))                                                                                           \
  X(int, LoginBonusType, (0))                                                                                         \
  X(int, LoginBonusRemainNum, (0))                                                                                    \
  X(std::vector<cBoxLoginBonusItem>, BoxLoginBonusGetItems, {})                                                       \
  X(Library::Common::qbzDefine::eMainTransition, MainTransition, (Library::Common::qbzDefine::eMainTransition::Home)) \
  X(eWebViewlType, m_WebViewType, (eWebViewlType::news))                                                              \
  X(bool, m_WebViewCloseOk, (false))                                                                                  \
  X(int, m_WebViewCloseNext, (0))                                                                                     \
  X(bool, m_WebViewOpenOk, (false))                                                                                   \
  X(int, m_WebViewError, (0))                                                                                         \
  X(bool, m_WebViewEnable, (false))                                                                                   \
  X(engine::Ref<engine::SceneObject>, m_WavViewObj, {})                                                               \
  X(bool, m_ConnectWait, (false))                                                                                     \
  X(eBgmType, now_bgm_type, (eBgmType::None))                                                                         \
  X(std::string, m_UrlResource, {})                                                                                   \
  X(std::string, m_ResourceVer, {})                                                                                   \
  X(int, m_NewArrivelNews, (0))                                                                                       \
  X(bool, m_OnCursor, (false))                                                                                        \
  X(int, m_PinchCount, (0))                                                                                           \
  X(bool, m_DomainDone, (false))                                                                                      \
  X(bool, m_b審査環境, (false)) /* the review environment is in use */                                                \
  X(int, m_LvMax, (6))                                                                                                \
  X(std::vector<std::int32_t>, m_LvUpPoint, (8, 0))                                                                   \
  X(bool, m_DisplayDirectionVertical, (true))                                                                         \
  X(bool, m_GameDataLoadFlag, (false))                                                                                \
  X(double, m_NotifiTime, (0))                                                                                        \
  X(bool, m_CameraControllerFlag, (false))                                                                            \
  X(bool, m_ResouceDownload, (false))                                                                                 \
  X(std::vector<std::string>, m_dlFiles, {})                                                                          \
  X(bool, m_DataRepair, (false))

#define ZEFRA_SYSTEM_DECLARE_(type, name, initial) static inline type name = type initial;
  ZEFRA_SYSTEM_STATE(ZEFRA_SYSTEM_DECLARE_)
#undef ZEFRA_SYSTEM_DECLARE_

  // Every entry of the list back to its initial value (a fresh generator included). The test host
  // calls it before each test; the app never does.
  static void ResetState();

  // Re-parents the manager's object under the root (local placement reset, the root's layer);
  // nothing for a missing instance. Answers the instance.
  template <class T>
  engine::Ref<T> AttachManager(engine::Ref<T> instance) {
    if (instance) Adopt(instance->sceneObject());
    return instance;
  }

  // GlobalDefine's value of a key (the first entry of that key), or nothing when the asset or the key
  // is missing.
  static std::optional<std::string> GlobalValue(std::string_view key);
  // The value read as a whole number (int range) or a number; nothing when missing or not one.
  static std::optional<int> GlobalInt(std::string_view key);
  static std::optional<double> GlobalNumber(std::string_view key);
  // Loads "Settings/GlobalSetting" into GlobalDefine again (start-up does this; tests too). False
  // when it is missing or malformed: there are then no settings.
  static bool LoadGlobalSetting();

  // Builds a behaviour-log record and drops it (see m_logList). Defined in the server folder.
  static void SetBehaviorLog(int action_id, const std::string& options, bool LogFlag);

  // ---- Services ----
  // Server time plus the real seconds since it was set; the local time before any was set.
  static base::DateTime GetServerDate();
  static base::DateTime m_NowTime();
  // Parses "yyyyMMddHHmmss" exactly and anchors the server clock; cServerTimeFormatError for any
  // other stamp, the clock unchanged.
  static void SetServerTime(const std::string& timeStamp);
  static void SetServerResponseDate(const std::string& timeStamp);

  // min..max, both included (a reversed range gives min).
  static int GetRandom(int min, int max);
  static float GetRandom(float min, float max);
  static float GetRandom();  // 0 .. below 1
  static bool GetRandomBoolean();
  static bool CheckAndCreateRandomPtr();
  static void SetRandomSeed(std::uint64_t seed);

  // Reference screen sizes in pixels: 1080 x 1920, 720 x 1280, 1280 x 720; 0 x 0 otherwise.
  static Library::Common::Size GetScreenSize();
  static Library::Common::Size GetScreenSize(eScreenSizeType type);
  // 9 : 16 for the portrait types, 16 : 9 for Type1280x720, empty otherwise.
  static Library::Common::Size GetAspect();
  static Library::Common::Size GetAspect(eScreenSizeType type);
  // Actual screen size / reference size, per axis; width and height swapped first when the
  // screen's orientation differs from the reference's.
  static engine::Vector2 GetTargetAspect();
  static int GetInternetRechability();  // 0 none, 1 carrier data, 2 local area

  static void NeverSleepTimeout();
  static void SetSleepTimeout(int timeout);
  static void AddSleepTimeout(int timeout);
  static void RestoreSleepTimeout();

  // The music of a scene kind: Home, Game and Result ask the package "scene/s_l_init" for "bgm2",
  // "bgm3" or "bgm4" (jumping the transfer queue), delivered to the observer; other kinds load
  // nothing. Nothing at all for the music already chosen, or without that package in the catalogue.
  static void ChangeSound(engine::Ref<cBehaviourEx> observer, eBgmType bgm);

  static void CollectGarbage(bool isShowLog = false);
  static void ResetManager();
  static void ContentPackageReset();

  // App versions: whether `appVersion` is older than `demanded`, over the parts both have. Parts
  // are whole numbers separated by "."; one that is not a number (or out of int range) counts 0.
  static bool IsOlderVersion(std::string_view appVersion, std::string_view demanded);
  // The app-version reply: the announced resource base (when present), which the API client's
  // domain set-up then takes as the resource domain and the content-package manager's base URL;
  // then the Android entry's demand and review switch, which moves the API client's two domains and
  // the content-package manager's base URL to the review environment. A reply without an Android
  // entry switches nothing.
  static void ApplyVersionsReply(const std::optional<std::string>& contentPackagesBaseUrl,
                                 const std::optional<sVersionDemand>& android);
  // The same from the reply's argument: a cReceiveVersions record (as a shared pointer); an error
  // text or nothing changes nothing.
  static void ApplyVersionsReply(const std::any& reply);

  // The API client's failures go on to the current scene (its shared popups), once per message; its
  // app-version reply, when the call was sent, is applied. Sounds that the content-package manager
  // delivers are registered with the sound manager, and one whose name begins with "bgm" plays.
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Adopt(engine::SceneObject& manager);
  // The audio source of a delivered asset: a live object's, or that of a silent copy of a template
  // kept under the root object (replacing an earlier copy of the same name). None when it carries
  // no audio source.
  engine::Ref<engine::AudioSource> SoundOf(const std::any& delivered);
  void RegisterSound(const engine::Ref<engine::AudioSource>& source);
};
