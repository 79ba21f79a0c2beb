#pragma once
// The app's persistent root: the component on the scene object "System", which survives scene
// loads. Adding it to a bare object runs the whole start-up inside the add (OnCreate):
//   1. keep the object across scenes;  2. reference screen size 1080 x 1920;
//   3. (template factory: joins with the storage work);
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
}  // namespace engine

// Managers that later work attaches (their accessors come with them).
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
}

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

  // ---- Managers and settings ----
  static inline engine::Ref<cThreadManager> ThreadMgr;
  static inline engine::Ref<cRealTime> RealTime;
  static inline engine::Ref<cCameraManager> CameraMgr;
  static inline engine::Ref<cAudioManager> AudioMgr;
  static inline engine::Ref<cPreferenceManager> PrefMgr;
  static inline engine::Ref<cDatabaseManager> DatabaseMgr;
  static inline engine::Ref<cLocalizeManager> LocalizeMgr;
  static inline engine::Ref<cContentPackageManager> ContentPackageMgr;
  static inline engine::Ref<cObjectPoolManager> ObjPoolMgr;
  static inline std::shared_ptr<cTemplateFactory> TemplateFty;
  // "Settings/GlobalSetting" as a settings asset; null when it is missing or malformed.
  static inline std::shared_ptr<cStringSetting> GlobalDefine;
  // The current scene's own settings asset, published by each scene base when it is created; null
  // for a scene without one. Nothing in the app reads a key of it.
  static inline std::shared_ptr<cStringSetting> SceneDefine;
  // The catalogue of a content update in progress (the title and transition scenes).
  static inline std::shared_ptr<cContentPackageManifestInfo> m_ManifestData;
  static inline engine::Ref<cConnectionManager> ConnectMgr;    // the transfer queue
  static inline engine::Ref<cServerConnectManager> ServerMgr;  // the API client
  static inline engine::Ref<cSceneController> SceneCtrl;
  static inline engine::Ref<cDebugManager> DebugMgr;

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

  static inline std::string _sScriptFileName;
  static inline std::string _sScriptContentPackageName;
  static inline std::string ApplicationVersion;  // the app's dotted version
  static inline cTextureInfo TransparencyImage;
  // Behaviour log: SetBehaviorLog builds a record (action id, the login user's rank and stamina,
  // options) and keeps and sends nothing; no behaviour log leaves the app. The list is emptied when
  // it holds 10 records or LogFlag is set (it is never filled). Defined in the server folder.
  static inline std::vector<std::shared_ptr<api::cSendGetBehaviorLog>> m_logList;
  static void SetBehaviorLog(int action_id, const std::string& options, bool LogFlag);

  static inline std::string MaintenanceText;
  static inline std::string MaintenanceEndTime;
  static inline bool m_OnChangeDate = false;

  // ---- The state block ----
  static constexpr int SLEEP_TIME_OUT_NONE = -3;
  static inline eScreenSizeType m_eScreenSizeType = eScreenSizeType::Type1080x1920;
  static std::unique_ptr<PseudoRandom::MersenneTwister> m_pRandMT;  // seeded with the tick count
  static inline base::DateTime m_pServerTime;
  static inline base::DateTime m_HanteiTime;
  static inline bool m_setBaseTime = false;
  static inline std::string m_nowtime;
  static inline std::optional<std::string> m_serverVersion;
  static inline int m_DayType = 0;
  static inline float m_pAppTime = 0;
  static inline int m_GabageCollectionInterval = 0;
  static inline int m_SleepTimeout = SLEEP_TIME_OUT_NONE;
  static inline int LoginBonusID = 0;
  static inline int LoginBonusType = 0;
  static inline int LoginBonusRemainNum = 0;
  // One item of the box login bonus (type, id, count).
  struct cBoxLoginBonusItem {
    int item_type = 0, item_id = 0, item_num = 0;
  };
  static inline std::vector<cBoxLoginBonusItem> BoxLoginBonusGetItems;
  static inline Library::Common::qbzDefine::eMainTransition MainTransition =
      Library::Common::qbzDefine::eMainTransition::Home;
  static inline eWebViewlType m_WebViewType = eWebViewlType::news;
  static inline bool m_WebViewCloseOk = false;
  static inline int m_WebViewCloseNext = 0;
  static inline bool m_WebViewOpenOk = false;
  static inline int m_WebViewError = 0;
  static inline bool m_WebViewEnable = false;
  static inline engine::Ref<engine::SceneObject> m_WavViewObj;
  static inline bool m_ConnectWait = false;
  static inline eBgmType now_bgm_type = eBgmType::None;
  static inline std::string m_UrlResource;
  static inline std::string m_ResourceVer;
  static inline int m_NewArrivelNews = 0;
  static inline bool m_OnCursor = false;
  static inline int m_PinchCount = 0;
  static inline bool m_DomainDone = false;
  static inline bool m_b審査環境 = false;  // the review environment is in use
  static inline int m_LvMax = 6;
  static inline std::vector<std::int32_t> m_LvUpPoint = std::vector<std::int32_t>(8, 0);
  static inline bool m_DisplayDirectionVertical = true;
  static inline bool m_GameDataLoadFlag = false;
  static inline double m_NotifiTime = 0;
  static inline bool m_CameraControllerFlag = false;
  static inline bool m_ResouceDownload = false;
  static inline std::vector<std::string> m_dlFiles;
  static inline bool m_DataRepair = false;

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

  static void CollectGarbage(bool isShowLog = false);
  static void ResetManager();
  static void ContentPackageReset();

  // App versions: whether `appVersion` is older than `demanded`, over the parts both have. Parts
  // are whole numbers separated by "."; one that is not a number (or out of int range) counts 0.
  static bool IsOlderVersion(std::string_view appVersion, std::string_view demanded);
  // The app-version reply: the announced resource base (when present), then the Android entry's
  // demand and review switch. A reply without an Android entry switches nothing.
  static void ApplyVersionsReply(const std::optional<std::string>& contentPackagesBaseUrl,
                                 const std::optional<sVersionDemand>& android);

  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Adopt(engine::SceneObject& manager);
};
