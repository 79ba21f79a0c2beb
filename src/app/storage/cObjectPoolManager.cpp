/*
 * Keeps loaded assets in a two-level table, package name then asset name, and hands sprites, scene
 * object copies and audio sources out of them. Filing an asset adds an entry component to the
 * manager's object, gives it its callbacks and may start a request; the answer comes back through
 * Notify, which stores the data before it runs the completion callbacks. LoadList holds the
 * requests under way. Callbacks may release entries or file new ones, so code after a callback
 * tests its reference again or looks the key up afresh. Releasing runs callbacks both before and
 * after the holder object and the package reference are given up.
 */
#include "app/storage/cObjectPoolManager.h"

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
// The sound manager (a later folder: this source file makes the upward call).
#include "app/story/cAudioManager.h"

using Library::Common::qbzDefine;
using eSendType = qbzDefine::eSendType;
using eEvntType = cObjectPoolData::eEvntType;

ZEFRA_TYPE(cObjectPoolManager, cBehaviourEx) {
  type.Operation("ReleaseAll", [](cObjectPoolManager& self) { self.ReleaseAll(); })
      .Operation("LoadCount", &cObjectPoolManager::LoadCount);
}

ZEFRA_TYPE(cObjectPoolData, cBehaviourEx) {
  type.Field("m_ContentPackageName", &cObjectPoolData::m_ContentPackageName)
      .Field("m_AssetName", &cObjectPoolData::m_AssetName)
      .Field("m_LoadFinished", &cObjectPoolData::m_LoadFinished)
      .Field("m_LoadError", &cObjectPoolData::m_LoadError);
}

namespace {
constexpr float kPackageTimeout = 10;
// The enum values double as indexes into m_Event, from LoadComplete at 0 to Destory at 4, so a new
// event needs the next number and a larger kEventCount.
std::size_t Index(eEvntType type) { return static_cast<std::size_t>(type); }
}  // namespace

// ---- Callbacks -----------------------------------------------------------------------------------

void cObjectPoolData::Add(eEvntType type, Callback callback) {
  // Null callbacks are dropped here, so callers can pass nullptr for events they don't care about,
  // and Invoke can call every stored pointer without a test.
  if (!callback) return;
  auto& slot = m_Event[Index(type)];
  if (!slot) slot = std::make_unique<std::vector<Callback>>();
  slot->push_back(std::move(callback));
}

// With a null callback this only clears the event, because Add ignores null.
void cObjectPoolData::Set(eEvntType type, Callback callback) {
  Clear(type);
  Add(type, std::move(callback));
}

void cObjectPoolData::Clear(eEvntType type) { m_Event[Index(type)].reset(); }

void cObjectPoolData::Clear() {
  for (int i = 0; i < kEventCount; ++i) Clear(static_cast<eEvntType>(i));
}

// Compares pointers, not functions: two Bind calls on the same lambda give two different
// callbacks, so the caller must keep the one it added. A callback added twice loses only its first
// registration.
void cObjectPoolData::Remove(eEvntType type, const Callback& callback) {
  auto& slot = m_Event[Index(type)];
  if (!slot) return;
  auto at = std::find(slot->begin(), slot->end(), callback);
  if (at != slot->end()) slot->erase(at);
  if (slot->empty()) slot.reset();
}

void cObjectPoolData::Invoke(eEvntType type) {
  if (!m_Event[Index(type)]) return;
  // A copy: a callback may change the lists.
  const std::vector<Callback> callbacks = *m_Event[Index(type)];
  // A callback may release this very entry. The reference turns empty once the component is
  // destroyed, and the loop then stops before it passes a dead pointer on. The copied list also
  // keeps the functions themselves alive, and means that a callback added during the run waits for
  // the next Invoke, while one removed during the run is still called.
  engine::Ref<cObjectPoolData> self(this);
  for (const auto& callback : callbacks) {
    if (!self) return;
    (*callback)(this);
  }
}

// ---- Loading -------------------------------------------------------------------------------------

void cObjectPoolData::Initialize(engine::Ref<cObjectPoolManager> manager, std::string package, std::string asset,
                                 bool interruptLoad, ObjectArray argument, const engine::TypeInfo* type,
                                 bool loadMultiSprite) {
  // Leaves the callbacks, m_LoadError and the scene objects as they are; both callers in the
  // manager pass a component they have just added.
  m_ObjPoolMgr = std::move(manager);
  m_ContentPackageName = std::move(package);
  m_AssetName = std::move(asset);
  m_InterruptLoad = interruptLoad;
  m_Argument = std::move(argument);
  LoadType = type;
  LoadMultiSprite = loadMultiSprite;
  m_LoadFinished = false;
  m_Data = nullptr;
}

void cObjectPoolData::SetLoadData(std::shared_ptr<ObjectArray> data) {
  // The data and the flag are in place before the callbacks run, since these read them from the
  // entry they are given.
  m_Data = std::move(data);
  m_LoadFinished = true;
  Invoke(eEvntType::LoadComplete);
}

void cObjectPoolData::RequestLoad() {
  auto database = cDatabaseManager::m_pInstance;
  auto entry = database ? database->GetContentPackageInfo(m_ContentPackageName) : nullptr;
  auto packages = cContentPackageManager::m_pInstance;
  // The package must be listed in the database, which supplies the hash and the CRC for the
  // request. If it isn't, the failure is told at once, inside this call, and the entry doesn't
  // enter LoadList.
  if (!entry || !packages) {
    Debug::LogWarning(
        "指定されたContentPackageが「manifest.bytes」に記述されていません。\n読み込みに失敗したContentPackage: " +
        m_ContentPackageName);
    m_LoadError = true;
    Invoke(eEvntType::LoadError);
    return;
  }
  // Listed before the request goes out, so that an answer arriving during the call would already
  // find the entry to take off the list.
  if (m_ObjPoolMgr) m_ObjPoolMgr->LoadList.emplace_back(this);
  auto config = cContentPackageManager::tagRequestConfig::Create(entry->Hash.ToHash(), entry->CRC);
  // An interrupting load asks for the next connection, an ordinary one goes to the end of the
  // queue.
  config.Interrupt = m_InterruptLoad ? cContentPackageManager::eInterruptMode::NextConnect
                                     : cContentPackageManager::eInterruptMode::AddLast;
  // The same flag later makes GetLoadData_MultiSprite search the whole answer by name instead of
  // using just the first element.
  config.IsRetrieveAllSubAsset = LoadMultiSprite;
  config.TimeOutDelta = kPackageTimeout;
  packages->RequestLoad(engine::Ref<cBehaviourEx>(this), m_ContentPackageName, m_AssetName,
                        LoadType ? *LoadType : engine::Asset::StaticType(), config);
}

bool cObjectPoolData::Notify(engine::Ref<cBehaviourEx> subject) {
  if (!IsAlive() || !subject) return false;
  // Messages from subjects other than the content-package manager are acknowledged and otherwise
  // ignored.
  if (subject.get() != cContentPackageManager::m_pInstance.get()) return true;
  engine::Ref<cObjectPoolData> self(this);
  const auto messages = subject->SubjectData().m_pData;  // a copy: callbacks may send
  bool failed = false;
  for (const auto& message : messages) {
    // Any Invoke below may destroy this entry, so the members are touched again only after this
    // test.
    if (!self) return false;
    switch (message.Command) {
      case eSendType::ConnectError:
      case eSendType::ConnectSystemError:
        failed = true;
        m_LoadError = true;
        Invoke(eEvntType::LoadError);
        break;
      case eSendType::ConnectTimeOut:
        failed = true;
        // A time-out sets the same flag as an error, which lets the next SetObjectPool for the
        // asset replace the entry, but it runs its own callback list.
        m_LoadError = true;
        Invoke(eEvntType::LoadTimeOut);
        break;
      case eSendType::GetContentPackage: {
        // The arguments are the loaded objects: one asset for a plain load, the sub-assets for a
        // multi-sprite load. An answer without any sets the error flag, so the entry counts as
        // failed without data and can be replaced.
        if (message.ArgumentCount() > 0) {
          m_LoadError = false;
          m_Data = std::make_shared<ObjectArray>(*message.Argument);
          m_LoadFinished = true;
          Invoke(eEvntType::LoadComplete);
        } else {
          Debug::LogWarning("ContentPackageの読み込みに失敗しました。 ContentPackageName:" + m_ContentPackageName +
                            " AssetName:" + m_AssetName);
          m_LoadError = true;
        }
        break;
      }
      default:
        break;
    }
  }
  // The request is over whatever its outcome, so the entry leaves the list of loads. If a callback
  // destroyed it, its members can't be read and this is skipped; the queue below is still resumed,
  // as that needs only the local flag.
  if (self && m_ObjPoolMgr)
    std::erase_if(m_ObjPoolMgr->LoadList, [&](const engine::Ref<cObjectPoolData>& e) { return e.get() == this; });
  // The content-package manager holds the transfer queue for the retry of a failure it told
  // somebody of; an entry offers no retry (that popup is a scene's), so the queue runs on: held, it
  // kept every later call (the home's login check) waiting for good.
  if (failed)
    if (auto queue = cConnectionManager::m_pInstance) queue->PauseNetwork = false;
  return true;
}

// ---- Reading the data ----------------------------------------------------------------------------

std::shared_ptr<engine::Asset> cObjectPoolData::FirstAsset() const {
  if (!m_Data || m_Data->empty()) return nullptr;
  // The pointer form of any_cast gives null on a mismatch instead of throwing. The element must
  // hold exactly shared_ptr<engine::Asset>: one stored as a pointer to a derived type, such as
  // shared_ptr<engine::Sprite>, isn't found.
  if (const auto* asset = std::any_cast<std::shared_ptr<engine::Asset>>(&m_Data->front())) return *asset;
  return nullptr;
}

bool cObjectPoolData::IsSubAssetList() const { return LoadMultiSprite && m_Data && m_Data->size() >= 1; }

engine::Ref<engine::SceneObject> cObjectPoolData::GetLoadData_SceneObject(bool active) {
  // Once CreateSceneObject has stored its copy, callers get that shared object and the active
  // argument has no effect. Before that, each call makes a new copy that belongs to the caller.
  if (LoadSceneObject) return LoadSceneObject;
  auto templ = GetLoadData<engine::Template>();
  if (!templ) return {};
  auto copy = engine::SceneObject::Instantiate(*templ);
  if (!copy) return {};
  // Keeps the part after the last slash: "Model/Nuvia" gives "Nuvia". Without a slash,
  // find_last_of returns npos, npos + 1 wraps to 0 and the whole name stays. A scalar name on the
  // template's root object then takes precedence.
  copy->name = templ->name.substr(templ->name.find_last_of('/') + 1);
  if (auto* root = templ->data ? templ->data->Find("object") : nullptr)
    if (auto* name = root->Find("name"); name && name->IsScalar()) copy->name = name->scalar;
  copy->SetActive(active);
  return copy;
}

std::shared_ptr<engine::Sprite> cObjectPoolData::GetLoadData_Sprite(const std::string& spriteName) const {
  if (!m_Data) return nullptr;
  // The name counts only for a multi-sprite load. For a plain load it is ignored without a warning
  // and the first asset is returned, if it is a sprite.
  if (!spriteName.empty() && IsSubAssetList()) return GetLoadData_MultiSprite(spriteName);
  return GetLoadData<engine::Sprite>();
}

std::shared_ptr<engine::Sprite> cObjectPoolData::GetLoadData_MultiSprite(const std::string& spriteName) const {
  const std::string where = "[WARNING] " + m_ContentPackageName + "の" + m_AssetName;
  if (IsSubAssetList()) {
    // The first element with the name decides the result; if it isn't a sprite, the cast gives
    // null and the search doesn't go on.
    for (const auto& element : *m_Data) {
      const auto* asset = std::any_cast<std::shared_ptr<engine::Asset>>(&element);
      if (asset && *asset && (*asset)->name == spriteName) return std::dynamic_pointer_cast<engine::Sprite>(*asset);
    }
    Debug::LogWarning(where + "のマルチスプライトに" + spriteName + "が含まれていませんでした。");
    return nullptr;
  }
  // Reached when the load wasn't a multi-sprite one or brought nothing. A single sprite is still
  // returned, with a warning, so that a wrongly described asset shows something.
  if (auto sprite = GetLoadData<engine::Sprite>()) {
    Debug::LogWarning(
        where + "は、マルチスプライトではありませんでした。シンプルSpriteに変換して返します。 指定されてSprite名:" +
        spriteName);
    return sprite;
  }
  Debug::LogWarning(where + "は、マルチスプライトでも画像でもありませんでした。 指定されたSprite名:" + spriteName);
  return nullptr;
}

void cObjectPoolData::CreateSceneObject() {
  // Does nothing before the data has arrived or once both objects exist, so callers may call it
  // each time they need the copy. The two references are tested separately below, and only the
  // missing object is made.
  if ((CreateObj && LoadSceneObject) || !m_Data) return;
  bool made = false;
  if (!LoadSceneObject) {
    // The copy is made inactive, and storing it makes it the one that every later request shares.
    LoadSceneObject = GetLoadData_SceneObject(false);
    if (!LoadSceneObject) {
      Debug::LogWarning("先読みしようとしたデータの読み込みに失敗しました。 ContentPackage:" + m_ContentPackageName +
                        " Asset:" + m_AssetName);
      return;
    }
    made = true;
  }
  if (!CreateObj) {
    CreateObj = engine::SceneObject::Create(m_ContentPackageName + "_" + m_AssetName);
    cExtensions::SafeSetParent(CreateObj, engine::Ref<engine::SceneObject>(&sceneObject()));
  }
  // Only a copy made in this call is moved into the holder; one that existed before keeps its
  // parent.
  if (made) {
    const bool layout = dynamic_cast<engine::RectTransform*>(&LoadSceneObject->transform()) != nullptr;
    LoadSceneObject->transform().SetParent(&CreateObj->transform(), !layout);
  }
}

engine::Ref<engine::AudioSource> cObjectPoolData::RegisterAudioSource() {
  CreateSceneObject();
  // Still empty when the data hasn't arrived or isn't a template, so a caller that comes too early
  // gets an empty reference and may try again after the load.
  if (!LoadSceneObject) return {};
  auto source = LoadSceneObject->GetComponentInChildren<engine::AudioSource>(true);
  if (!source) return {};
  // The inactive copy serves the sound manager as the template of the sounds it makes by that name.
  if (auto audio = cAudioManager::m_pInstance) audio->RegisterDirect(source);
  return source;
}

// ---- The manager ---------------------------------------------------------------------------------

void cObjectPoolManager::SetCallbacks(cObjectPoolData& entry, const std::array<Callback, 5>& callbacks) {
  // The array must follow the order of eEvntType: complete, error, time-out, destroy-awake,
  // destroy. Each event is cleared first, so this replaces callbacks rather than adding to them.
  for (int i = 0; i < cObjectPoolData::kEventCount; ++i) {
    entry.Clear(static_cast<eEvntType>(i));
    entry.Add(static_cast<eEvntType>(i), callbacks[static_cast<std::size_t>(i)]);
  }
}

engine::Ref<cObjectPoolData> cObjectPoolManager::SetObjectPool(const std::string& package, const std::string& asset,
                                                               const engine::TypeInfo& type, bool loadMultiSprite,
                                                               Callback complete, Callback error, Callback timeOut,
                                                               Callback destroyAwake, Callback destroy,
                                                               ObjectArray argument, bool interruptLoad, bool forthLoad,
                                                               bool isRequestLoad) {
  PoolObject[package];
  // Also empty when the key is filed but its component was destroyed; such an asset is loaded anew
  // and its stale reference overwritten.
  if (auto live = GetObjectPoolData(package, asset)) {
    // Kept unless forced: a loaded entry (its own callbacks run again) or one still loading. Only an
    // entry that failed without data is replaced.
    if (!forthLoad && (live->m_Data || !live->m_LoadError)) {
      // The callbacks, argument and flags passed to this call are not used when an entry is kept.
      // For a loaded entry the registered completion callbacks run before the return, and since
      // one of them may release it, the returned reference can be empty. For one still loading
      // nothing runs here.
      if (live->m_Data) live->Invoke(eEvntType::LoadComplete);
      return live;
    }
    // The old entry's two destroy callbacks run here, before its successor exists. Releasing the
    // last asset of a package also removes the package's key, which is why it is made again.
    Release(package, asset);
    PoolObject[package];
  }
  auto entry = sceneObject().AddComponent<cObjectPoolData>();
  entry->Initialize(engine::Ref<cObjectPoolManager>(this), package, asset, interruptLoad, std::move(argument), &type,
                    loadMultiSprite);
  // Must come before the request, because RequestLoad can fail on the spot and would then find no
  // error callback to run.
  SetCallbacks(*entry, {complete, error, timeOut, destroyAwake, destroy});
  // Without a request the entry is filed idle, with neither data nor error. A later SetObjectPool
  // returns it as it is, so somebody has to call RequestLoad or SetLoadData on it.
  if (isRequestLoad) entry->RequestLoad();
  // Filed only after the request: an error callback run inside RequestLoad gets the entry as its
  // argument but can't find it in the table yet. The test covers a callback that destroyed it.
  if (entry) PoolObject[package][asset] = entry;
  return entry;
}

engine::Ref<cObjectPoolData> cObjectPoolManager::SetObjectPool(const std::string& package, const std::string& asset,
                                                               Callback complete, Callback error, Callback timeOut,
                                                               Callback destroyAwake, Callback destroy,
                                                               ObjectArray argument, bool interruptLoad, bool forthLoad,
                                                               bool isRequestLoad) {
  // The plain form accepts any asset type and keeps only the main asset, not a list of sub-assets.
  return SetObjectPool(package, asset, engine::Asset::StaticType(), false, std::move(complete), std::move(error),
                       std::move(timeOut), std::move(destroyAwake), std::move(destroy), std::move(argument),
                       interruptLoad, forthLoad, isRequestLoad);
}

engine::Ref<cObjectPoolData> cObjectPoolManager::SetObjectPool(const std::string& resourcePath, Callback complete,
                                                               Callback error, Callback destroyAwake, Callback destroy,
                                                               ObjectArray argument, bool forthLoad) {
  // No entry exists at this point, so the error callback gets null and must not read from its
  // argument. The caller gets an empty reference.
  auto fail = [&](const std::string& warning) {
    Debug::LogWarning(warning);
    if (error) (*error)(nullptr);
    return engine::Ref<cObjectPoolData>();
  };
  if (resourcePath.empty())
    return fail("リソースファイルのパスが無効な為、オブジェクトプールに格納する事が出来ません。");
  auto resource = engine::Resources::Exists(resourcePath)
                      ? engine::Resources::Load(resourcePath, engine::Asset::StaticType())
                      : nullptr;
  if (!resource)
    return fail("リソースファイルの読み込みに失敗した為、オブジェクトプールに格納する事が出来ません。 path:" +
                resourcePath);
  // The asset becomes a list of one element, the shape FirstAsset reads, and its path becomes the
  // key for later lookups.
  return SetObjectPool(std::make_shared<ObjectArray>(ObjectArray{std::any(resource)}), resourcePath,
                       std::move(complete), std::move(error), std::move(destroyAwake), std::move(destroy),
                       std::move(argument), forthLoad);
}

engine::Ref<cObjectPoolData> cObjectPoolManager::SetObjectPool(std::shared_ptr<ObjectArray> data,
                                                               const std::string& key, Callback complete,
                                                               Callback error, Callback destroyAwake, Callback destroy,
                                                               ObjectArray argument, bool forthLoad) {
  const std::string none(NONE_CONTENT_PACKAGE);
  if (!data || key.empty()) {
    Debug::LogWarning(!data ? "データがnullの為、オブジェクトプールに格納する事が出来ません。"
                            : "登録キーがnullの為、オブジェクトプールに格納する事が出来ません。");
    if (error) (*error)(nullptr);
    return {};
  }
  PoolObject[none];
  // Ready data already filed under the key wins over the new data unless forced: the data passed
  // in is dropped and the old entry's completion callbacks run again.
  if (auto live = GetObjectPoolData(none, key); live && live->m_Data) {
    if (!forthLoad) {
      live->Invoke(eEvntType::LoadComplete);
      return live;
    }
    Release(none, key);
    PoolObject[none];
  }
  auto entry = sceneObject().AddComponent<cObjectPoolData>();
  entry->Initialize(engine::Ref<cObjectPoolManager>(this), none, key, false, std::move(argument),
                    &engine::Asset::StaticType(), false);
  // There is no time-out callback, as nothing is requested for ready data.
  SetCallbacks(*entry, {complete, error, nullptr, destroyAwake, destroy});
  entry->m_LoadFinished = true;
  entry->m_Data = std::move(data);
  // Completion is told inside this call, before the entry is filed and before the caller has the
  // returned reference. A callback should therefore use the entry it is given rather than look the
  // key up.
  entry->Invoke(eEvntType::LoadComplete);
  if (entry) PoolObject[none][key] = entry;
  return entry;
}

void cObjectPoolManager::Release(const std::string& package, const std::string& asset) {
  auto byPackage = PoolObject.find(package);
  if (byPackage == PoolObject.end()) return;
  auto byAsset = byPackage->second.find(asset);
  if (byAsset == byPackage->second.end()) return;
  // A copy of the reference, since a callback below may change the table and leave the iterators
  // pointing at a removed element.
  engine::Ref<cObjectPoolData> entry = byAsset->second;
  if (!entry) {
    // Its component is gone already: only the key goes.
    byPackage->second.erase(byAsset);
    return;
  }
  // The first callbacks run while the data, the holder and the copy still exist, the last place to
  // use them. The second ones, Destory, run after the holder was handed to Destroy and the package
  // released.
  entry->Invoke(eEvntType::DestoryAwake);
  if (entry && entry->CreateObj) engine::Object::Destroy(entry->CreateObj);
  // Only an entry that holds data gives a package reference back; one that failed or is still
  // loading skips this, as does ready data, which has no package.
  if (entry && entry->m_Data && package != NONE_CONTENT_PACKAGE)
    if (auto packages = cContentPackageManager::m_pInstance) packages->Release(package, false);
  if (entry) {
    entry->Invoke(eEvntType::Destory);
    if (entry) {
      // Cleared before the component is destroyed, so that no callback can run from it afterwards.
      entry->Clear();
      engine::Object::Destroy(entry.get());
    }
  }
  // The callbacks may have changed the table: look the key up again.
  byPackage = PoolObject.find(package);
  if (byPackage == PoolObject.end()) return;
  byPackage->second.erase(asset);
  // A package goes with its last asset; the key for ready data stays even when empty.
  if (package != NONE_CONTENT_PACKAGE && byPackage->second.empty()) PoolObject.erase(byPackage);
}

void cObjectPoolManager::ReleaseAll() {
  std::vector<std::string> packages;
  // Release removes elements from both levels of the table, so the loops run over copied names. A
  // package's assets are listed only when its turn comes, which takes in those that earlier
  // callbacks filed there; packages first filed during the run are not visited.
  for (const auto& [name, assets] : PoolObject) packages.push_back(name);
  for (const auto& package : packages) {
    auto byPackage = PoolObject.find(package);
    if (byPackage == PoolObject.end()) continue;
    std::vector<std::string> assets;
    for (const auto& [asset, entry] : byPackage->second) assets.push_back(asset);
    for (const auto& asset : assets) Release(package, asset);
  }
  LoadList.clear();
}

void cObjectPoolManager::ReleaseLoading() {
  // Copied and emptied first, so that loads started by the release callbacks go on a fresh list
  // and are neither released here nor lost.
  const std::vector<engine::Ref<cObjectPoolData>> loading = LoadList;
  LoadList.clear();
  for (const auto& entry : loading)
    if (entry) Release(entry->m_ContentPackageName, entry->m_AssetName);
}

engine::Ref<cObjectPoolData> cObjectPoolManager::GetObjectPoolData(const std::string& package,
                                                                   const std::string& asset) const {
  // Looked up with find, as operator[] would file an empty package for each unknown name. Unknown
  // package, unknown asset and destroyed component all give an empty reference, so callers need a
  // single test.
  auto byPackage = PoolObject.find(package);
  if (byPackage == PoolObject.end()) return {};
  auto byAsset = byPackage->second.find(asset);
  if (byAsset == byPackage->second.end()) return {};
  return byAsset->second;  // empty once the component is destroyed
}

engine::Ref<cObjectPoolData> cObjectPoolManager::GetObjectPoolData(const std::string& key) const {
  return GetObjectPoolData(std::string(NONE_CONTENT_PACKAGE), key);
}

namespace {
const char* kNoInfo = "ContentPackageInfoの情報の読み込みに失敗しました。";
}

std::shared_ptr<engine::Sprite> cObjectPoolManager::GetSprite(const std::string& package, const std::string& asset,
                                                              const std::string& sprite) const {
  // Null covers an asset that was not filed, one still loading and one that isn't a sprite;
  // callers who must tell these apart have to look at the entry.
  auto entry = GetObjectPoolData(package, asset);
  return entry ? entry->GetLoadData_Sprite(sprite) : nullptr;
}

std::shared_ptr<engine::Sprite> cObjectPoolManager::GetSprite(const qbzDefine::cContentPackageInfo* info,
                                                              const std::string& sprite) const {
  if (!info) {
    Debug::LogWarning(kNoInfo);
    return nullptr;
  }
  return GetSprite(info->ContentPackage, info->Asset, sprite);
}

engine::Ref<engine::AudioSource> cObjectPoolManager::RegisterAudioSource(const std::string& package,
                                                                         const std::string& asset) {
  auto entry = GetObjectPoolData(package, asset);
  return entry ? entry->RegisterAudioSource() : engine::Ref<engine::AudioSource>();
}

engine::Ref<engine::AudioSource> cObjectPoolManager::RegisterAudioSource(const qbzDefine::cContentPackageInfo* info) {
  if (!info) {
    Debug::LogWarning(kNoInfo);
    return {};
  }
  return RegisterAudioSource(info->ContentPackage, info->Asset);
}

engine::Ref<engine::SceneObject> cObjectPoolManager::GetReAttachShaderSceneObject(const std::string& package,
                                                                                  const std::string& asset) {
  auto entry = GetObjectPoolData(package, asset);
  if (!entry) return {};
  // The first call after the load makes the copy, and later calls return the same object, so a
  // change by one caller is seen by the others. It starts inactive and hangs under the entry's
  // holder, which Release destroys. Before the data has arrived the result is empty.
  entry->CreateSceneObject();
  return entry->LoadSceneObject;
}

engine::Ref<engine::SceneObject> cObjectPoolManager::GetReAttachShaderSceneObject(
    const qbzDefine::cContentPackageInfo* info) {
  if (!info) {
    Debug::LogWarning(kNoInfo);
    return {};
  }
  return GetReAttachShaderSceneObject(info->ContentPackage, info->Asset);
}
