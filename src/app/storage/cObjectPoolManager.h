#pragma once
// Object pools: loaded things filed by package name and asset name, shared by screens and components.
//
//   auto entry = cSystem::ObjPoolMgr->SetObjectPool("chara/nuvia", "Model/Nuvia", engine::Template::StaticType(),
//                                                   false, cObjectPoolData::Bind(onLoaded), nullptr, nullptr,
//                                                   nullptr, nullptr, {}, false, false, true);
//   auto model = cSystem::ObjPoolMgr->GetReAttachShaderSceneObject("chara/nuvia", "Model/Nuvia");
//   cSystem::ObjPoolMgr->Release("chara/nuvia", "Model/Nuvia");   // gives the package reference back
//
// Each entry (cObjectPoolData, a component on the manager's object) loads its asset through the
// content-package manager (a 10 s time-out) and calls its callbacks on completion, error or
// time-out. Built-in resources and ready data are filed under NONE_CONTENT_PACKAGE. A released entry
// is destroyed, so a late answer to its request reaches nobody. Main thread only.
#include <any>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/cSingleton.h"
#include "app/frame/qbzDefine.h"
#include "engine/core/Asset.h"

namespace engine {
class Sprite;
class AudioSource;
}  // namespace engine

class cObjectPoolManager;

class cObjectPoolData : public cBehaviourEx {
  ZEFRA_OBJECT(cObjectPoolData)
 public:
  enum class eEvntType : std::int32_t {
    LoadComplete = 0,
    LoadError = 1,
    LoadTimeOut = 2,
    DestoryAwake = 3,
    Destory = 4
  };
  static constexpr int kEventCount = 5;
  // A callback; its identity (the pointer) is what Remove compares. Called with the entry, or with
  // null for the failures of the resource and data forms.
  using Callback = std::shared_ptr<const std::function<void(cObjectPoolData*)>>;
  static Callback Bind(std::function<void(cObjectPoolData*)> function) {
    return function ? std::make_shared<const std::function<void(cObjectPoolData*)>>(std::move(function)) : nullptr;
  }
  using ObjectArray = std::vector<std::any>;

  std::array<std::unique_ptr<std::vector<Callback>>, kEventCount> m_Event;
  engine::Ref<cObjectPoolManager> m_ObjPoolMgr;
  bool m_LoadFinished = false;
  bool m_LoadError = false;
  std::string m_ContentPackageName;
  std::string m_AssetName;
  std::shared_ptr<ObjectArray> m_Data;  // the loaded objects (assets as shared_ptr<engine::Asset>)
  bool m_InterruptLoad = false;
  ObjectArray m_Argument;
  const engine::TypeInfo* LoadType = nullptr;
  bool LoadMultiSprite = false;
  engine::Ref<engine::SceneObject> CreateObj;
  engine::Ref<engine::SceneObject> LoadSceneObject;

  const std::string& ContentPackageName() const { return m_ContentPackageName; }
  const std::string& AssetName() const { return m_AssetName; }
  const std::shared_ptr<ObjectArray>& Data() const { return m_Data; }
  bool InterruptLoad() const { return m_InterruptLoad; }
  const ObjectArray& Argument() const { return m_Argument; }

  void Add(eEvntType type, Callback callback);
  void Set(eEvntType type, Callback callback);
  void Clear(eEvntType type);
  void Clear();
  void Remove(eEvntType type, const Callback& callback);
  void Invoke(eEvntType type);

  void RequestLoad();
  void SetLoadData(std::shared_ptr<ObjectArray> data);
  void Initialize(engine::Ref<cObjectPoolManager> manager, std::string package, std::string asset, bool interruptLoad,
                  ObjectArray argument, const engine::TypeInfo* type, bool loadMultiSprite);

  // The first element when it is an asset of type T; null otherwise.
  template <class T>
  std::shared_ptr<T> GetLoadData() const {
    return std::dynamic_pointer_cast<T>(FirstAsset());
  }
  std::shared_ptr<engine::Asset> FirstAsset() const;
  // The stored copy; else a new copy of a loaded template, named as the template (not stored).
  engine::Ref<engine::SceneObject> GetLoadData_SceneObject(bool active);
  std::shared_ptr<engine::Sprite> GetLoadData_Sprite(const std::string& spriteName) const;
  std::shared_ptr<engine::Sprite> GetLoadData_MultiSprite(const std::string& spriteName) const;
  // The holder object (package + "_" + asset, under the entry's object) and an inactive copy in it.
  void CreateSceneObject();
  // The audio source of the entry's copy (made on first use), registered with the sound manager
  // under its object's name; null without one.
  engine::Ref<engine::AudioSource> RegisterAudioSource();

  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 private:
  // True when the data is the list of every sub-asset of a multi-sprite load.
  bool IsSubAssetList() const;
};

class cObjectPoolManager : public Library::DesignPattern::cSingleton<cObjectPoolManager> {
  ZEFRA_OBJECT(cObjectPoolManager)
 public:
  using Callback = cObjectPoolData::Callback;
  using ObjectArray = cObjectPoolData::ObjectArray;
  static constexpr std::string_view NONE_CONTENT_PACKAGE = "NoneContentPackage";

  std::map<std::string, std::map<std::string, engine::Ref<cObjectPoolData>>> PoolObject;
  std::vector<engine::Ref<cObjectPoolData>> LoadList;

  engine::Ref<cObjectPoolData> SetObjectPool(const std::string& package, const std::string& asset,
                                             const engine::TypeInfo& type, bool loadMultiSprite, Callback complete,
                                             Callback error, Callback timeOut, Callback destroyAwake, Callback destroy,
                                             ObjectArray argument, bool interruptLoad, bool forthLoad,
                                             bool isRequestLoad);
  engine::Ref<cObjectPoolData> SetObjectPool(const std::string& package, const std::string& asset, Callback complete,
                                             Callback error, Callback timeOut, Callback destroyAwake, Callback destroy,
                                             ObjectArray argument, bool interruptLoad, bool forthLoad,
                                             bool isRequestLoad);
  // A built-in resource, filed as ready data under its path.
  engine::Ref<cObjectPoolData> SetObjectPool(const std::string& resourcePath, Callback complete, Callback error,
                                             Callback destroyAwake, Callback destroy, ObjectArray argument,
                                             bool forthLoad);
  // Ready data, filed under NONE_CONTENT_PACKAGE and the key.
  engine::Ref<cObjectPoolData> SetObjectPool(std::shared_ptr<ObjectArray> data, const std::string& key,
                                             Callback complete, Callback error, Callback destroyAwake, Callback destroy,
                                             ObjectArray argument, bool forthLoad);

  void Release(const std::string& package, const std::string& asset);
  void ReleaseAll();
  // Releases the entries still loading (their callbacks for the release run): for when their
  // content loads were abandoned, so that a later SetObjectPool of the same asset loads it anew.
  void ReleaseLoading();

  engine::Ref<cObjectPoolData> GetObjectPoolData(const std::string& package, const std::string& asset) const;
  engine::Ref<cObjectPoolData> GetObjectPoolData(const std::string& key) const;
  template <class T>
  std::shared_ptr<T> GetObjectPoolData(const std::string& package, const std::string& asset) const {
    auto entry = GetObjectPoolData(package, asset);
    return entry ? entry->template GetLoadData<T>() : nullptr;
  }
  template <class T>
  std::shared_ptr<T> GetObjectPoolData(const std::string& key) const {
    return GetObjectPoolData<T>(std::string(NONE_CONTENT_PACKAGE), key);
  }
  std::shared_ptr<engine::Sprite> GetSprite(const std::string& package, const std::string& asset,
                                            const std::string& sprite) const;
  std::shared_ptr<engine::Sprite> GetSprite(const Library::Common::qbzDefine::cContentPackageInfo* info,
                                            const std::string& sprite) const;
  engine::Ref<engine::AudioSource> RegisterAudioSource(const std::string& package, const std::string& asset);
  engine::Ref<engine::AudioSource> RegisterAudioSource(const Library::Common::qbzDefine::cContentPackageInfo* info);
  engine::Ref<engine::SceneObject> GetReAttachShaderSceneObject(const std::string& package, const std::string& asset);
  engine::Ref<engine::SceneObject> GetReAttachShaderSceneObject(
      const Library::Common::qbzDefine::cContentPackageInfo* info);
  int LoadCount() const { return static_cast<int>(LoadList.size()); }

 private:
  void SetCallbacks(cObjectPoolData& entry, const std::array<Callback, 5>& callbacks);
};
