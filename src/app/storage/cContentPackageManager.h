#pragma once
// The one way the app obtains content packages and the assets in them.
//
//   auto config = cContentPackageManager::tagRequestConfig::Create(entry->Hash.ToHash(), entry->CRC);
//   cSystem::ContentPackageMgr->RequestLoad<engine::Texture>(self, "common/ui", "Texture/UI/card", config);
//   // later, in self->Notify: GetContentPackage (16) with the texture, or ConnectError (12) with a text
//   cSystem::ContentPackageMgr->Release("common/ui", false);   // once per delivery received
//
// One reference item per package (a component on a child object "Reference" of the manager) finds
// the package (a file in the cache folder, else the resource server), reserves its transfer in the
// transfer queue, keeps the loaded package and caches the assets loaded out of it. Results never
// return from a request: they arrive as messages to the requester's Notify, with the manager as
// subject, possibly before the request returns.
//
// Before any load the platform's dependency-manifest package is loaded; load transfers wait for it,
// downloads do not. Every failure (a transfer error or time-out, a package that does not open, a
// download that cannot be written, an unsafe file name) reaches somebody: the first reservation
// group with a live requester, else the current scene (s_CurrentScene); the transfer queue is paused
// only when somebody was told, and RetryLastConnect resumes every failed load. A file that failed to
// open is removed, so the retry fetches it again.
//
// Reference counts: the creating request holds the first reference (a download none); every later
// delivery adds one; Release gives one back (force: all) and the package is unloaded at zero, unless
// an asset load of it is in flight. Main thread only; the reference item's search job tests the file
// on a worker.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/LabeledEnumAttribute.h"
#include "app/frame/cSingleton.h"
#include "app/frame/qbzDefine.h"
#include "engine/assets/Package.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"

namespace engine {
class PackageManifest;
}

class cContentPackageManager;

// One registered package. Three kinds: a load item (through the device's package cache, kept loaded),
// a download item (IsDownload: the file is written into the cache folder, nothing loaded) and the
// dependency-manifest item (IsLoadManifest: downloaded once, loaded from memory, written into the
// cache folder; later runs open that file).
class cContentPackageReferenceItem : public cBehaviourEx {
  ZEFRA_OBJECT(cContentPackageReferenceItem)
 public:
  static constexpr std::string_view SINGLE_SUBASSET_NAME = "SINGLE_SUBASSET";
  using AssetList = std::vector<std::shared_ptr<engine::Asset>>;

  // What the cache holds of one asset of one type: the objects by sub-asset name, in the order
  // stored. An asset loaded alone is under SINGLE_SUBASSET_NAME; a load with its sub-assets stores
  // every object under the object's own name (a later one of the same name replaces the earlier in
  // place). Either load is skipped once the asset has an entry in any form, so a request for all
  // sub-assets after a single load gets the single object, and a single request after a load with
  // sub-assets gets that load's main asset.
  struct cCachedAsset {
    std::vector<std::pair<std::string, std::shared_ptr<engine::Asset>>> Objects;
    std::shared_ptr<engine::Asset> Main;  // the main asset of a load with sub-assets
    std::shared_ptr<engine::Asset> Find(std::string_view subAsset) const;
  };

  std::string m_FileName;  // the normalised package name; also the transfer's label
  engine::Hash128 m_Hash;  // the package cache's key
  std::uint32_t m_CRC = 0;
  std::string m_URL;  // where the package comes from; after a file write, the written path
  int m_ReferenceCounter = 0;
  bool m_CacheOrDownload = false;  // through the package cache (load items)
  bool m_DependenciesLoad = false;
  bool m_SearchServer = false;  // fetched from the resource server
  bool m_Requesting = false;    // an asset load out of the package is in flight
  // Asset cache: by type, then by asset name.
  std::map<const engine::TypeInfo*, std::map<std::string, cCachedAsset, std::less<>>> m_LoadedObject;
  bool m_FailedConnect = false;
  float m_TimeoutTime = -1;
  int ReqCounter = 0;  // asset loads in flight or waiting for the package
  std::shared_ptr<engine::Package> Data;
  bool IsLoadManifest = false;
  bool IsLoadFinished = false;
  bool IsDownload = false;

  int RefCounter() const { return m_ReferenceCounter; }
  void SetRefCounter(int value) { m_ReferenceCounter = value; }
  const std::string& FileName() const { return m_FileName; }
  bool isReference() const { return m_ReferenceCounter + ReqCounter > 0; }

  void Initialize(std::string fileName, bool dependencies);
  void Initialize(std::string fileName, const engine::Hash128& hash, std::uint32_t crc, bool dependencies);

  // The search job (started on a worker by the job scheduler): waits for the dependency manifest
  // (load items only), decides the URL and reserves the transfer.
  static engine::Task Action_SearchContentPackage(engine::Ref<cContentPackageReferenceItem> self,
                                                  engine::Ref<cBehaviourEx> observer, float timeout, bool interrupt);
  // Reserves the transfer with the transfer queue.
  engine::Routine Action_Load(bool interrupt, float timeout, bool cacheOrDownload);
  bool Notify(engine::Ref<cBehaviourEx> subject) override;
  // Reserves a failed transfer again (interrupting, same time-out) and resumes the transfer queue;
  // nothing when the last transfer did not fail.
  void RetryConnect();
  // One reference back (force: all); at zero, and with no asset load in flight, unloads the package
  // (the objects loaded from it stay valid) and destroys the item's object.
  void Release(bool force);

  bool ContainAsset(std::string_view asset, const engine::TypeInfo& type) const;
  bool ContainAsset(std::string_view asset, std::string_view subAsset, const engine::TypeInfo& type) const;
  bool ContainAssets(std::string_view asset, const engine::TypeInfo& type) const;
  // Each counts one reference when it returns something.
  std::shared_ptr<engine::Asset> GetAsset(std::string_view asset, const engine::TypeInfo& type);
  std::shared_ptr<engine::Asset> GetAsset(std::string_view asset, std::string_view subAsset,
                                          const engine::TypeInfo& type);
  std::optional<AssetList> GetAssets(std::string_view asset, const engine::TypeInfo& type);

  template <class T>
  std::shared_ptr<T> GetAsset(std::string_view asset) {
    return std::dynamic_pointer_cast<T>(GetAsset(asset, T::StaticType()));
  }
  template <class T>
  std::shared_ptr<T> GetAsset(std::string_view asset, std::string_view subAsset) {
    return std::dynamic_pointer_cast<T>(GetAsset(asset, subAsset, T::StaticType()));
  }
  template <class T>
  std::optional<AssetList> GetAssets(std::string_view asset) {
    return GetAssets(asset, T::StaticType());
  }

  // Cache loads, one at a time per item.
  engine::Routine Action_LoadAssetAsync(std::string asset, const engine::TypeInfo* type);
  engine::Routine Action_LoadAssetWithSubAssetsAsync(std::string asset, const engine::TypeInfo* type);
  engine::Routine Action_AnalyzeAssetData();

  // Opens bytes as the item's package (Data; null when they do not open), then the callback.
  engine::Routine Action_Read(std::vector<std::uint8_t> bytes,
                              std::function<void(const std::vector<std::uint8_t>&)> callback);
  // Reads the whole file (no header, no cipher) and opens it as above; a file that cannot be read
  // leaves Data null.
  engine::Routine Action_Read(std::string path, std::function<void(const std::vector<std::uint8_t>&)> callback);
  // Writes the bytes (folders created), sets m_URL to the path, then the callback with whether the
  // write succeeded.
  engine::Routine Action_Write(std::vector<std::uint8_t> bytes, std::string path, std::function<void(bool)> callback);
  // The write itself; false (with a warning) when it failed. Any thread.
  static bool WriteFile(const std::vector<std::uint8_t>& bytes, const std::string& path);

 protected:
  void OnRemove() override {}  // removing an item tells nobody

 private:
  engine::Routine LoadIntoCache(std::string asset, const engine::TypeInfo* type, bool withSubAssets);
  void Report(Library::Common::qbzDefine::eSendType command, std::initializer_list<std::any> arguments);
  void Fail(const std::string& error);
  void Complete();
  void OnFinished(const std::vector<std::uint8_t>& bytes, const std::shared_ptr<engine::Package>& cached);
  // ConnectBegin: opens the local file, or starts the download.
  void Begin(class cConnectionItem& transfer);
  // Names on the transfer what the downloaded bytes must be: the package's catalogue entry (for a
  // download, the catalogue being installed first), else the request's own CRC.
  void ExpectPackage(class cConnectionItem& transfer) const;
  std::string ServerUrl() const;
  std::string CachePath() const;
  std::string m_LocalPath;  // the cache-folder file when the search found one
};

class cContentPackageManager : public Library::DesignPattern::cSingleton<cContentPackageManager> {
  ZEFRA_OBJECT(cContentPackageManager)
 public:
  using cContentPackageReferenceItem = ::cContentPackageReferenceItem;
  using AssetList = cContentPackageReferenceItem::AssetList;

  enum class eInterruptMode : std::int32_t { AddLast = 0, NextConnect = 1 };

  struct tagRequestConfig {
    engine::Hash128 Hash;
    std::uint32_t CRC = 0;
    bool IsDependencies = false;
    float TimeOutDelta = -1;  // seconds; -1 none
    eInterruptMode Interrupt = eInterruptMode::AddLast;
    bool IsRetrieveAllSubAsset = false;

    static tagRequestConfig Create(const engine::Hash128& hash, std::uint32_t crc) {
      tagRequestConfig config;
      config.Hash = hash;
      config.CRC = crc;
      return config;
    }
    void SetInterrupt(eInterruptMode mode) { Interrupt = mode; }
    void SetTimeOutDelta(float seconds) { TimeOutDelta = seconds; }
    void SetRetrieveAllSubAsset(bool all) { IsRetrieveAllSubAsset = all; }
  };

  // One waiting requester of a package's first load.
  struct cLoadTypeInfo {
    std::optional<std::string> SubAssetName;
    bool IsRetrieveAllSubAsset = false;
    bool IsLoadSubAsset = false;  // receives the asset with its sub-assets
    engine::Ref<cBehaviourEx> NotifyTarget;
  };
  using TypeReservations = std::vector<std::pair<const engine::TypeInfo*, std::vector<cLoadTypeInfo>>>;
  using AssetReservations = std::vector<std::pair<std::string, TypeReservations>>;

  static inline float s_secTantalize = 0;  // shown by the debug tools; nothing reads it
  // The current scene, which receives failures that no requester is waiting for; set by the scene
  // base. Unset or missing: nobody is told, so the transfer queue is not paused.
  static inline std::function<engine::Ref<cBehaviourEx>()> s_CurrentScene;

  std::shared_ptr<engine::PackageManifest> m_Manifest;
  std::map<std::string, engine::Ref<cContentPackageReferenceItem>, std::less<>> m_ContentPackageInfo;
  // Reservations by package, in request order.
  std::map<std::string, AssetReservations, std::less<>> m_ReserveLoadAsset;
  engine::Ref<cContentPackageReferenceItem> m_LastConnectItem;
  std::string BaseURL;
  std::int64_t ResourceVersion = 0;

  // ---- Requests (Notify carries the result) ----
  void RequestLoad(const std::string& package, const tagRequestConfig& config);
  void RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                   const engine::TypeInfo& type, const tagRequestConfig& config);
  void RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                   const std::string& subAsset, const engine::TypeInfo& type, const tagRequestConfig& config);
  void RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                   const engine::Hash128& hash, std::uint32_t crc, const engine::TypeInfo& type, bool loadSubAssets,
                   bool dependencies, float timeout, bool interrupt);
  void RequestDownload(engine::Ref<cBehaviourEx> requester, const std::string& package, bool dependencies,
                       float timeout);

  template <class T>
  void RequestLoad(engine::Ref<cBehaviourEx> requester, const Library::Common::qbzDefine::cContentPackageInfo& info,
                   const tagRequestConfig& config) {
    RequestLoad(std::move(requester), info.ContentPackage, info.Asset, T::StaticType(), config);
  }
  template <class T>
  void RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                   const tagRequestConfig& config) {
    RequestLoad(std::move(requester), package, asset, T::StaticType(), config);
  }
  template <class T>
  void RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                   const std::string& subAsset, const tagRequestConfig& config) {
    RequestLoad(std::move(requester), package, asset, subAsset, T::StaticType(), config);
  }
  template <class T>
  void RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                   const engine::Hash128& hash, std::uint32_t crc, bool loadSubAssets, bool dependencies, float timeout,
                   bool interrupt) {
    RequestLoad(std::move(requester), package, asset, hash, crc, T::StaticType(), loadSubAssets, dependencies, timeout,
                interrupt);
  }

  // ---- Releasing (names used as written) ----
  void Release(const std::string& package, bool force);
  void DisposeAll();
  void ReleaseMap();
  void RetryLastConnect();
  // Forgets every load that has not finished, the dependency manifest's too, with the requests
  // waiting for them, and tells nobody: for when their transfers were cleared (a popup's title
  // button), so that nothing is left to finish them and a later request must start afresh instead
  // of joining one of them.
  void AbandonUnfinishedLoads();

  // ---- Queries ----
  bool IsExistManifest() const { return static_cast<bool>(m_Manifest); }
  int RequestCount() const;
  bool IsContain(const std::string& package) const;
  bool IsLoadFinished(const std::string& package) const;
  int GetReferenceCount(const std::string& package) const;
  std::optional<std::vector<std::string>> GetAllDependenciesName(const std::string& package) const;
  // Cached assets; each successful call counts a reference. Names used as written.
  std::optional<AssetList> GetAsset(const std::string& package, const std::string& asset, const engine::TypeInfo& type);
  std::optional<AssetList> GetAsset(const std::string& package, const std::string& asset, const std::string& subAsset,
                                    const engine::TypeInfo& type);
  std::optional<AssetList> GetAssets(const std::string& package, const std::string& asset,
                                     const engine::TypeInfo& type);

  // Starts the delivery for a registered package (true), or answers false.
  bool CheckAndCallReference(engine::Ref<cBehaviourEx> requester, const std::string& package);
  bool CheckAndCallReference(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                             const std::string& subAsset, const engine::TypeInfo& type, bool allSubAssets);
  bool CheckAndCallReference(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                             bool loadSubAssets, const engine::TypeInfo& type);
  template <class T>
  bool CheckAndCallReference(engine::Ref<cBehaviourEx> requester, const std::string& package, const std::string& asset,
                             bool loadSubAssets) {
    return CheckAndCallReference(std::move(requester), package, asset, loadSubAssets, T::StaticType());
  }
  engine::Routine Action_LoadAsset(engine::Ref<cBehaviourEx> requester, std::string package, std::string asset,
                                   bool loadSubAssets, const engine::TypeInfo* type);
  template <class T>
  engine::Routine Action_LoadAsset(engine::Ref<cBehaviourEx> requester, std::string package, std::string asset,
                                   bool loadSubAssets) {
    return Action_LoadAsset(std::move(requester), std::move(package), std::move(asset), loadSubAssets,
                            &T::StaticType());
  }

  static std::string ConvertContentPackageName(std::string_view name);
  void CheckCreateManifest();
  static float TantalizeTime(std::string_view) { return 0; }

  bool Notify(engine::Ref<cBehaviourEx> subject) override;

  // ---- For the reference items ----
  // Routes a failure text of a package (ConnectError) to whoever waits for it; see the header.
  void ReportFailure(const std::string& package, const std::string& text);

 protected:
  void OnCreate() override;

 private:
  engine::Ref<cContentPackageReferenceItem> Find(std::string_view package) const;
  engine::Ref<cContentPackageReferenceItem> CreateItem();
  void RegisterReserveAsset(const std::string& package, const std::string& asset, const engine::TypeInfo& type,
                            cLoadTypeInfo info);
  void StartSearch(const engine::Ref<cContentPackageReferenceItem>& item, float timeout, bool interrupt);
  // Sends the queued message to the first reservation group with a live requester; true when one.
  bool NotifyByContentPackageName(const std::string& package);
  void Deliver(const engine::Ref<cBehaviourEx>& requester, std::shared_ptr<std::vector<std::any>> arguments);
  void AfterRelease(const std::string& package, const engine::Ref<cContentPackageReferenceItem>& item);
  void AddAutoBind(const std::shared_ptr<engine::Asset>& asset, const std::string& package) const;
  engine::Routine Action_PackageDelivery(engine::Ref<cBehaviourEx> requester, std::string package);
  engine::Routine Action_DirectDelivery(engine::Ref<cBehaviourEx> requester, std::string package, std::string asset,
                                        bool loadSubAssets, const engine::TypeInfo* type);
  engine::Routine Action_CacheDelivery(engine::Ref<cBehaviourEx> requester, std::string package, std::string asset,
                                       std::string subAsset, const engine::TypeInfo* type, bool allSubAssets);
  engine::Routine Action_LoadDependencies(std::string package);
  // Waits until the package is loaded; false when it stopped being registered (or never opened).
  engine::Routine WaitLoaded(std::string package, std::shared_ptr<bool> loaded);
};

// The scene packages every build carries, by name; the label is the package name.
enum class cContentPackageNameEnum : int { scene__s_l_init = 0, scene__s_m_init, scene__s_r_init, scene__s_t_init };
template <>
struct Library::Common::EnumLabels<cContentPackageNameEnum> {
  static constexpr EnumLabel<cContentPackageNameEnum> table[] = {
      {cContentPackageNameEnum::scene__s_l_init, "scene/s_l_init"},
      {cContentPackageNameEnum::scene__s_m_init, "scene/s_m_init"},
      {cContentPackageNameEnum::scene__s_r_init, "scene/s_r_init"},
      {cContentPackageNameEnum::scene__s_t_init, "scene/s_t_init"}};
};
