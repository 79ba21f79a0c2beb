/*
 * Keeps one registry entry per content package, keyed by normalised name, and answers load,
 * download and release requests against it. A request for an unregistered name creates an item,
 * registers it and starts its search; a request for a registered one starts a delivery routine
 * that waits until the package is open. Items report back through Notify, which either sends the
 * reserved assets or routes a failure. Messages go out through the manager's one subject queue, so
 * it is filled, sent and cleared with no suspension in between. Routines look the package up again
 * after a wait, because it may have been released meanwhile.
 */
#include "app/storage/cContentPackageManager.h"

#include <cstdio>

#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cThreadManager.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cIOManager.h"
#include "engine/assets/PackageManifest.h"
#include "engine/core/DataNode.h"
#include "engine/core/Template.h"
// The transfer queue (a later folder: this source file makes the upward call).
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"

using Library::Common::qbzDefine;
using eSendType = qbzDefine::eSendType;
using Item = cContentPackageReferenceItem;

ZEFRA_TYPE(cContentPackageManager, cBehaviourEx) {
  type.Operation("DisposeAll", [](cContentPackageManager& self) { self.DisposeAll(); })
      .Operation("ReleaseMap", [](cContentPackageManager& self) { self.ReleaseMap(); })
      .Operation("RetryLastConnect", [](cContentPackageManager& self) { self.RetryLastConnect(); })
      .Operation("RequestCount", &cContentPackageManager::RequestCount);
}

namespace {

// Seconds. The manifest has its own limit because no caller's config applies to it.
constexpr float kManifestTimeout = 10;
// The interface toolkit's binder, found by its registered name so that this layer needs nothing of
// the toolkit: every copy of a delivered template gives one package reference back through it.
constexpr std::string_view kAutoBindType = "cAutoBind";

// This string is also the package name under which the dependency manifest is registered, so
// CheckCreateManifest, Notify and DisposeAll must all take it from here.
std::string Platform() { return std::string(APPLICATION::platform()); }

// Four words of eight digits plus the terminating null fill the 33 characters exactly: the words
// 1, 2, 3, 4 give 00000001000000020000000300000004.
std::string Hex32(const engine::Hash128& hash) {
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", hash.words[0], hash.words[1], hash.words[2], hash.words[3]);
  return text;
}

std::shared_ptr<std::vector<std::any>> Args(std::vector<std::any> values) {
  return std::make_shared<std::vector<std::any>>(std::move(values));
}

}  // namespace

void cContentPackageManager::OnCreate() {
  // The hooks set below capture no pointer to this manager. Each looks m_pInstance up when it is
  // called and does nothing when there is none.
  cBehaviourEx::OnCreate();
  // The transfer queue retries the last failed package transfer during its silent retries.
  cConnectionManager::s_OnSilentRetry = [] {
    if (auto manager = m_pInstance) manager->RetryLastConnect();
  };
  // The API client's domain set-up and its reply headers keep these up to date.
  auto& links = cServerConnectManager::Links;
  links.SetContentBaseURL = [](const std::string& url) {
    if (auto manager = m_pInstance) manager->BaseURL = url;
  };
  links.SetResourceVersion = [](std::int64_t version) {
    if (auto manager = m_pInstance) manager->ResourceVersion = version;
  };
  // Offline, a call item still fetches what lies in these folders.
  links.LocalDirectories = [] {
    return std::vector<std::string>{cIOManager::GetDirectory(cIOManager::eDirectory::Cache),
                                    cIOManager::GetDirectory(cIOManager::eDirectory::StreamingAssets)};
  };
}

// Makes differently written names meet in one registry entry: backslashes become slashes first, so
// that the second pass also sees pairs made of them. For example ui\icons//card becomes
// ui/icons/card.
std::string cContentPackageManager::ConvertContentPackageName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  std::string once;
  once.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The bound is tested before the next character is read, so a slash at the very end is copied
    // as it is.
    if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      once += '/';
      ++i;
    } else {
      once += out[i];
    }
  }
  return once;
}

// Takes the name as given, so callers that accept outside spelling convert it first. An empty Ref
// means not registered; the map's transparent comparison allows the lookup without building a
// string.
engine::Ref<Item> cContentPackageManager::Find(std::string_view package) const {
  auto it = m_ContentPackageInfo.find(package);
  return it == m_ContentPackageInfo.end() ? engine::Ref<Item>() : it->second;
}

// The item comes back neither initialised nor registered; the caller does both before StartSearch.
// An empty Ref means the object could not be created, and callers then give up without having
// registered anything.
engine::Ref<Item> cContentPackageManager::CreateItem() {
  auto object = engine::SceneObject::Create("Reference");
  if (!object) return {};
  auto item = object->AddComponent<Item>();
  cExtensions::SafeSetParent(object, engine::Ref<engine::SceneObject>(&sceneObject()));
  return item;
}

// Callers initialise the item, set its kind flags and put it in m_ContentPackageInfo first: the
// search works from those fields, and a second request for the same name must find the entry
// instead of creating another item.
void cContentPackageManager::StartSearch(const engine::Ref<Item>& item, float timeout, bool interrupt) {
  auto jobs = cThreadManager::m_pInstance;
  if (!jobs) {
    Debug::LogError("[ERROR] cThreadManager がないため " + item->m_FileName + " を検索できません。");
    return;
  }
  jobs->Play(Item::Action_SearchContentPackage(item, engine::Ref<cBehaviourEx>(this), timeout, interrupt), nullptr,
             false, "Action_SearchContentPackage");
}

// ---- Dependency manifest -------------------------------------------------------------------------

void cContentPackageManager::CheckCreateManifest() {
  // Three cases: the manifest is held and nothing is needed; its package is registered but the
  // manifest not yet held, so the asset is asked for again; or there is no entry and the package
  // itself has to be fetched.
  if (m_Manifest) return;
  const std::string platform = Platform();
  if (Find(platform)) {
    // The manager is its own requester here, so the manifest arrives in Notify with the manager as
    // subject.
    StartRoutine(Action_LoadAsset(engine::Ref<cBehaviourEx>(this), platform,
                                  std::string(engine::PackageManifest::kAssetName), false,
                                  &engine::PackageManifest::StaticType()));
    return;
  }
  auto item = CreateItem();
  if (!item) return;
  item->Initialize(platform, false);
  // Set before the search starts. Notify reads it to ask for the manifest asset instead of the
  // reserved ones, and RequestCount leaves such an item out.
  item->IsLoadManifest = true;
  m_ContentPackageInfo[platform] = item;
  StartSearch(item, kManifestTimeout, false);
}

// ---- Requests ------------------------------------------------------------------------------------

namespace {
// A catalogue name that would leave the cache folder is refused before anything touches a file.
bool Refuse(const std::string& name, cContentPackageManager& manager, const engine::Ref<cBehaviourEx>& requester) {
  // Returns true when the request must stop. It runs before anything is registered or reserved, so
  // a refused name leaves no entry behind.
  if (IsSafeCacheName(name)) return false;
  const std::string text = "不正なContentPackage名 (" + name + ")";
  Debug::LogError("[ERROR] " + text);
  // The requester is told directly and within its own call. ReportFailure is not used because it
  // pauses the transfer queue for a retry, and here there is no transfer to retry.
  if (requester) {
    manager.SubjectData().Clear();
    manager.SubjectData().Add(eSendType::ConnectError, {std::any(text)});
    requester->Notify(engine::Ref<cBehaviourEx>(&manager));
    manager.SubjectData().Clear();
  }
  return true;
}
}  // namespace

// Loads the package alone, with nobody to notify and no asset reserved. Each successful call still
// takes a reference, either the creating one or the one Action_PackageDelivery adds once the
// package is open, so each is matched by its own Release.
void cContentPackageManager::RequestLoad(const std::string& package, const tagRequestConfig& config) {
  const std::string name = ConvertContentPackageName(package);
  if (Refuse(name, *this, {})) return;
  // Runs before this package's search starts, since that search waits for the manifest and
  // something must already be fetching it.
  CheckCreateManifest();
  if (CheckAndCallReference({}, name)) return;
  auto item = CreateItem();
  if (!item) return;
  item->Initialize(name, config.Hash, config.CRC, config.IsDependencies);
  item->m_ReferenceCounter = 1;
  m_ContentPackageInfo[name] = item;
  StartSearch(item, config.TimeOutDelta, false);
}

void cContentPackageManager::RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package,
                                         const std::string& asset, const engine::TypeInfo& type,
                                         const tagRequestConfig& config) {
  // The sub-asset form without a sub-asset: the asset alone, or all its sub-assets when the
  // config asks for them on a package already registered.
  RequestLoad(std::move(requester), package, asset, std::string(), type, config);
}

void cContentPackageManager::RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package,
                                         const std::string& asset, const std::string& subAsset,
                                         const engine::TypeInfo& type, const tagRequestConfig& config) {
  const std::string name = ConvertContentPackageName(package);
  if (Refuse(name, *this, requester)) return;
  CheckCreateManifest();
  // A registered package is served through the item's asset cache, even while it is still loading.
  // Only the request that creates the item goes on to make a reservation.
  if (CheckAndCallReference(requester, name, asset, subAsset, type, config.IsRetrieveAllSubAsset)) return;
  auto item = CreateItem();
  if (!item) return;
  cLoadTypeInfo info;
  info.SubAssetName = subAsset;
  info.IsRetrieveAllSubAsset = config.IsRetrieveAllSubAsset;
  // Action_LoadDependencies chooses what to send by this flag alone. Naming a sub-asset therefore
  // brings the asset with all its sub-assets on a first load, while IsRetrieveAllSubAsset without
  // a name brings the main asset.
  info.IsLoadSubAsset = !subAsset.empty();
  info.NotifyTarget = requester;
  // Reserved before the search starts, because Action_LoadDependencies ends without a message when
  // it finds no reservation for the package.
  RegisterReserveAsset(name, asset, type, info);
  item->Initialize(name, config.Hash, config.CRC, config.IsDependencies);
  item->m_ReferenceCounter = 1;
  m_ContentPackageInfo[name] = item;
  StartSearch(item, config.TimeOutDelta, config.Interrupt == eInterruptMode::NextConnect);
}

void cContentPackageManager::RequestLoad(engine::Ref<cBehaviourEx> requester, const std::string& package,
                                         const std::string& asset, const engine::Hash128& hash, std::uint32_t crc,
                                         const engine::TypeInfo& type, bool loadSubAssets, bool dependencies,
                                         float timeout, bool interrupt) {
  const std::string name = ConvertContentPackageName(package);
  if (Refuse(name, *this, requester)) return;
  CheckCreateManifest();
  // Unlike the config form, this one is served by Action_DirectDelivery when the package is
  // registered: the asset is loaded straight out of the package and the item's asset cache is not
  // consulted.
  if (CheckAndCallReference(requester, name, asset, loadSubAssets, type)) return;
  auto item = CreateItem();
  if (!item) return;
  cLoadTypeInfo info;
  info.IsLoadSubAsset = loadSubAssets;
  info.NotifyTarget = requester;
  RegisterReserveAsset(name, asset, type, info);
  item->Initialize(name, hash, crc, dependencies);
  item->m_ReferenceCounter = 1;
  m_ContentPackageInfo[name] = item;
  StartSearch(item, timeout, interrupt);
}

void cContentPackageManager::RequestDownload(engine::Ref<cBehaviourEx> requester, const std::string& package,
                                             bool dependencies, float timeout) {
  // CheckCreateManifest is not called here, as a download does not wait for the manifest.
  const std::string name = ConvertContentPackageName(package);
  if (Refuse(name, *this, requester)) return;
  if (CheckAndCallReference({}, name)) return;
  auto item = CreateItem();
  if (!item) return;
  cLoadTypeInfo info;
  info.NotifyTarget = requester;
  // The empty asset name and the Behaviour type are only keys. The entry exists so that
  // NotifyByContentPackageName can find the requester when the download finishes or fails;
  // Action_LoadDependencies skips empty names.
  RegisterReserveAsset(name, "", engine::Behaviour::StaticType(), info);
  item->Initialize(name, dependencies);
  item->IsDownload = true;
  m_ContentPackageInfo[name] = item;
  StartSearch(item, timeout, false);
}

// Groups requesters by asset, then by type. Vectors with linear searches keep the order of the
// requests, which decides the group that NotifyByContentPackageName reaches first. Two requests
// for one asset and type share a group with two entries; another type for that asset opens a
// second group.
void cContentPackageManager::RegisterReserveAsset(const std::string& package, const std::string& asset,
                                                  const engine::TypeInfo& type, cLoadTypeInfo info) {
  auto& assets = m_ReserveLoadAsset[package];
  auto byAsset = std::find_if(assets.begin(), assets.end(), [&](auto& e) { return e.first == asset; });
  if (byAsset == assets.end()) byAsset = assets.insert(assets.end(), {asset, {}});
  auto& types = byAsset->second;
  // Types are compared and stored by address, so the TypeInfo passed to a request must outlive the
  // load.
  auto byType = std::find_if(types.begin(), types.end(), [&](auto& e) { return e.first == &type; });
  if (byType == types.end()) byType = types.insert(types.end(), {&type, {}});
  // Duplicates are kept: a requester that reserves the same asset twice has two entries.
  byType->second.push_back(std::move(info));
}

// ---- Deliveries ----------------------------------------------------------------------------------

bool cContentPackageManager::CheckAndCallReference(engine::Ref<cBehaviourEx> requester, const std::string& package) {
  // True promises only that a delivery routine was started. It still ends without a message when
  // the package is released while the routine waits.
  const std::string name = ConvertContentPackageName(package);
  if (!Find(name)) return false;
  StartRoutine(Action_PackageDelivery(std::move(requester), name));
  return true;
}

bool cContentPackageManager::CheckAndCallReference(engine::Ref<cBehaviourEx> requester, const std::string& package,
                                                   const std::string& asset, const std::string& subAsset,
                                                   const engine::TypeInfo& type, bool allSubAssets) {
  const std::string name = ConvertContentPackageName(package);
  if (!Find(name)) return false;
  // The routine keeps the address of the type beyond this call, while the names are copied into
  // its own parameters.
  StartRoutine(Action_CacheDelivery(std::move(requester), name, asset, subAsset, &type, allSubAssets));
  return true;
}

bool cContentPackageManager::CheckAndCallReference(engine::Ref<cBehaviourEx> requester, const std::string& package,
                                                   const std::string& asset, bool loadSubAssets,
                                                   const engine::TypeInfo& type) {
  const std::string name = ConvertContentPackageName(package);
  if (!Find(name)) return false;
  StartRoutine(Action_DirectDelivery(std::move(requester), name, asset, loadSubAssets, &type));
  return true;
}

// Starts the delivery as a routine of its own and ends a frame later. Awaiting this one therefore
// does not mean that the asset has arrived; the message to the requester does.
engine::Routine cContentPackageManager::Action_LoadAsset(engine::Ref<cBehaviourEx> requester, std::string package,
                                                         std::string asset, bool loadSubAssets,
                                                         const engine::TypeInfo* type) {
  StartRoutine(Action_DirectDelivery(std::move(requester), ConvertContentPackageName(package), std::move(asset),
                                     loadSubAssets, type));
  co_await engine::NextFrame{};
}

void cContentPackageManager::Deliver(const engine::Ref<cBehaviourEx>& requester,
                                     std::shared_ptr<std::vector<std::any>> arguments) {
  // Callers have counted the reference by now, so a delivery without a requester still holds the
  // package.
  if (!requester) return;
  SubjectData().Clear();
  SubjectData().Add(eSendType::GetContentPackage, std::move(arguments));
  // Runs the requester's handler at once, inside this call. When the manager is the requester,
  // this is how a loaded manifest reaches its own Notify.
  requester->Notify(engine::Ref<cBehaviourEx>(this));
  SubjectData().Clear();
}

// The routine has no return value, so the result goes through the shared flag, which the caller
// sets to false beforehand.
engine::Routine cContentPackageManager::WaitLoaded(std::string package, std::shared_ptr<bool> loaded) {
  for (;;) {
    auto item = Find(package);
    if (!item) co_return;  // released meanwhile: the delivery ends without a message
    // Both are required. An item marked finished without an open package keeps the wait going
    // until Data appears or the entry is removed.
    if (item->IsLoadFinished && item->Data) {
      *loaded = true;
      co_return;
    }
    co_await engine::NextFrame{};
  }
}

engine::Routine cContentPackageManager::Action_PackageDelivery(engine::Ref<cBehaviourEx> requester,
                                                               std::string package) {
  if (package.empty() || !Find(package)) {
    co_await engine::NextFrame{};
    co_return;
  }
  auto loaded = std::make_shared<bool>(false);
  co_await WaitLoaded(package, loaded);
  auto item = Find(package);
  if (!*loaded || !item) co_return;
  // Counted before the message, so that a requester calling Release from its handler gives back
  // its own reference. With a count of 1 it goes to 2 and back to 1; counted afterwards, that
  // Release would reach 0 and unload the package under its first holder.
  ++item->m_ReferenceCounter;
  Deliver(requester, Args({std::any(item->Data)}));
  co_await engine::NextFrame{};
}

engine::Routine cContentPackageManager::Action_DirectDelivery(engine::Ref<cBehaviourEx> requester, std::string package,
                                                              std::string asset, bool loadSubAssets,
                                                              const engine::TypeInfo* type) {
  if (package.empty() || !Find(package)) {
    co_await engine::NextFrame{};
    co_return;
  }
  auto loaded = std::make_shared<bool>(false);
  co_await WaitLoaded(package, loaded);
  if (!*loaded) co_return;
  auto data = Find(package)->Data;
  // The local data pointer keeps the package object alive while the asset request is pending, even
  // if the registry entry goes away.
  auto request = loadSubAssets ? data->LoadAssetWithSubAssetsAsync(asset, *type) : data->LoadAssetAsync(asset, *type);
  co_await request->Wait();
  // A package released during the asset load ends the delivery here, with no message and no
  // reference counted.
  auto item = Find(package);
  if (!item) co_return;
  ++item->m_ReferenceCounter;
  // The objects travel as one argument holding a list, whereas Action_CacheDelivery and
  // Action_LoadDependencies send one argument per object. A handler has to read the form that its
  // request produces.
  if (loadSubAssets)
    Deliver(requester, Args({std::any(AssetList(request->AllAssets()))}));
  else
    Deliver(requester, Args({std::any(request->MainAsset())}));
  co_await engine::NextFrame{};
}

engine::Routine cContentPackageManager::Action_CacheDelivery(engine::Ref<cBehaviourEx> requester, std::string package,
                                                             std::string asset, std::string subAsset,
                                                             const engine::TypeInfo* type, bool allSubAssets) {
  if (package.empty() || asset.empty() || !Find(package)) {
    co_await engine::NextFrame{};
    co_return;
  }
  // A named sub-asset also needs the load with sub-assets, since only that load stores objects
  // under their own names.
  const bool withSubAssets = allSubAssets || !subAsset.empty();
  // A successful fetch counts one reference inside the item, so it must not be repeated once it
  // has returned something. An empty optional means nothing is available yet, or that the package
  // is gone.
  auto fetch = [&]() -> std::optional<AssetList> {
    auto item = Find(package);
    if (!item) return std::nullopt;
    if (allSubAssets) return item->GetAssets(asset, *type);
    auto object = subAsset.empty() ? item->GetAsset(asset, *type) : item->GetAsset(asset, subAsset, *type);
    if (!object) return std::nullopt;
    return AssetList{object};
  };
  // The cache load has run and the asset has its entry, yet the fetch finds nothing: the asset (or
  // the sub-asset asked for) is missing from the package.
  auto settledEmpty = [&]() {
    // Tells a missing asset from one still loading: without an entry the load has not settled, and
    // the loop below goes on waiting.
    auto item = Find(package);
    return item && item->ContainAssets(asset, *type);
  };
  auto found = fetch();
  if (!found) {
    auto item = Find(package);
    if (!item) co_return;
    // The load fills the item's cache and returns nothing; the result is picked up by the fetch in
    // the loop.
    co_await (withSubAssets ? item->Action_LoadAssetWithSubAssetsAsync(asset, type)
                            : item->Action_LoadAssetAsync(asset, type));
    for (;;) {
      if (!Find(package)) co_return;
      // Fetched before settledEmpty is asked, because an asset that was found has an entry too and
      // would otherwise be reported as missing. For a sub-asset absent from a loaded asset, the
      // fetch fails, the entry exists, and the requester gets a single null.
      found = fetch();
      if (found) break;
      if (settledEmpty()) {
        found = AssetList{nullptr};  // told, as a first load tells, with a missing asset
        // Requesters give one reference back per delivery they receive, this one included.
        if (auto item = Find(package)) item->SetRefCounter(item->RefCounter() + 1);
        break;
      }
      co_await engine::NextFrame{};
    }
  }
  // A load with sub-assets that gave nothing (its fetch has counted the reference).
  if (found->empty()) found = AssetList{nullptr};
  if (requester) {
    // One argument per object. A missing asset gives one null argument, so the handler never meets
    // an empty list.
    std::vector<std::any> arguments;
    for (auto& object : *found) arguments.emplace_back(object);
    Deliver(requester, Args(std::move(arguments)));
  }
  co_await engine::NextFrame{};
}

void cContentPackageManager::AddAutoBind(const std::shared_ptr<engine::Asset>& asset,
                                         const std::string& package) const {
  // Leaves the asset alone unless it is a template with data, the binder type is registered and
  // the template has an object node.
  auto templ = std::dynamic_pointer_cast<engine::Template>(asset);
  const engine::TypeInfo* binder = engine::TypeInfo::Find(kAutoBindType);
  if (!templ || !templ->data || !binder) return;
  const engine::DataNode* object = templ->data->Find("object");
  if (!object) return;
  const engine::DataNode* components = object->Find("components");
  if (components && components->IsSequence())
    for (const auto& component : components->items)
      if (const auto* type = component.Find("type"); type && type->scalar == kAutoBindType) return;  // once only
  engine::DataNode entry;
  entry.kind = engine::DataNode::Kind::Map;
  entry.Set("type", engine::DataNode::MakeScalar(std::string(kAutoBindType)));
  // Only fields the registered binder type really has are written.
  if (binder->FindField("ContentPackageName")) entry.Set("ContentPackageName", engine::DataNode::MakeScalar(package));
  if (binder->FindField("IsLoadFinished")) entry.Set("IsLoadFinished", engine::DataNode::MakeScalar("true"));
  // The edit is made on a copy, so anyone holding the old tree sees no change. The components
  // pointer still refers to that old tree and is read below, which is why templ->data is replaced
  // last.
  auto data = std::make_shared<engine::DataNode>(*templ->data);
  engine::DataNode& root = *data->Find("object");
  engine::DataNode list;
  // A missing components node, or one that is not a sequence, is replaced by a new list holding
  // just the binder.
  if (components && components->IsSequence())
    list = *components;
  else
    list.kind = engine::DataNode::Kind::Sequence;
  list.items.push_back(std::move(entry));
  root.Set("components", std::move(list));
  templ->data = std::move(data);
}

engine::Routine cContentPackageManager::Action_LoadDependencies(std::string package) {
  package = ConvertContentPackageName(package);
  // Loads what was reserved for the package, asset by asset and type by type, and sends each
  // result to its waiting group. No reference is added here, as the creating request already set
  // the count to 1.
  auto reserved = m_ReserveLoadAsset.find(package);
  if (reserved == m_ReserveLoadAsset.end()) {
    co_await engine::NextFrame{};
    co_return;
  }
  // A copy, because other code runs during the waits below and may change or erase this entry
  // while the loop is still walking it.
  const AssetReservations snapshot = reserved->second;
  for (const auto& [asset, types] : snapshot) {
    if (asset.empty()) continue;
    for (const auto& [type, targets] : types) {
      std::vector<engine::Ref<cBehaviourEx>> alone, withSubs;
      for (const auto& target : targets) (target.IsLoadSubAsset ? withSubs : alone).push_back(target.NotifyTarget);
      auto send = [&](const std::vector<engine::Ref<cBehaviourEx>>& group,
                      std::shared_ptr<std::vector<std::any>> args) {
        // The observer list and the subject queue are shared with the failure reports, so both are
        // emptied before and after, and nothing in here suspends.
        ClearObserver();
        SubjectData().Clear();
        SubjectData().Add(eSendType::GetContentPackage, std::move(args));
        for (const auto& target : group) AttachObserver(target);
        SendSubject();
        ClearObserver();
        SubjectData().Clear();
      };
      if (!alone.empty()) {
        auto item = Find(package);
        if (!item || !item->Data) co_return;
        auto request = item->Data->LoadAssetAsync(asset, *type);
        co_await request->Wait();
        if (!Find(package)) co_return;
        // Done before the message, so that a handler which copies the template at once already
        // copies the binder with it.
        AddAutoBind(request->MainAsset(), package);
        send(alone, Args({std::any(request->MainAsset())}));
      }
      if (!withSubs.empty()) {
        auto item = Find(package);
        if (!item || !item->Data) co_return;
        auto request = item->Data->LoadAssetWithSubAssetsAsync(asset, *type);
        co_await request->Wait();
        if (!Find(package)) co_return;
        std::vector<std::any> arguments;
        for (auto& object : request->AllAssets()) arguments.emplace_back(object);
        send(withSubs, Args(std::move(arguments)));
      }
    }
  }
  // Removed only after the last group was served. Later requests find the package registered and
  // take the delivery routines instead.
  m_ReserveLoadAsset.erase(package);
  co_await engine::NextFrame{};
}

// ---- Notifications -------------------------------------------------------------------------------

bool cContentPackageManager::NotifyByContentPackageName(const std::string& package) {
  auto reserved = m_ReserveLoadAsset.find(package);
  if (reserved == m_ReserveLoadAsset.end()) return false;
  for (const auto& [asset, types] : reserved->second)
    for (const auto& [type, targets] : types) {
      // A group counts when at least one of its targets still exists; groups whose requesters are
      // all gone are passed over.
      bool live = false;
      for (const auto& target : targets) live = live || static_cast<bool>(target.NotifyTarget);
      if (!live) continue;
      ClearObserver();
      for (const auto& target : targets) AttachObserver(target.NotifyTarget);
      // The handlers may release the package, which erases the reservations being iterated. The
      // method therefore returns without touching the loop again.
      SendSubject();
      ClearObserver();
      return true;
    }
  return false;
}

void cContentPackageManager::ReportFailure(const std::string& package, const std::string& text) {
  // The queue waits for the retry only when somebody can offer it. It is held before they hear of
  // the failure, so that one who offers none (a pool entry) can let it run on.
  auto queue = cConnectionManager::m_pInstance;
  // The earlier state is remembered, not assumed to be running, so that a pause set by someone
  // else survives when nobody could be told.
  const bool wasPaused = queue && queue->PauseNetwork;
  if (queue) queue->PauseNetwork = true;
  SubjectData().Clear();
  SubjectData().Add(eSendType::ConnectError, {std::any(text)});
  bool told = NotifyByContentPackageName(package);
  if (!told) {
    // Reached when no reservation has a live requester, for instance after a failed load that was
    // requested without one.
    engine::Ref<cBehaviourEx> scene = s_CurrentScene ? s_CurrentScene() : engine::Ref<cBehaviourEx>();
    if (scene) {
      ClearObserver();
      AttachObserver(scene);
      SendSubject();
      ClearObserver();
      told = true;
    }
  }
  SubjectData().Clear();
  // When somebody was told the queue stays paused, and retrying the failed item resumes it.
  if (!told && queue) queue->PauseNetwork = wasPaused;
}

bool cContentPackageManager::Notify(engine::Ref<cBehaviourEx> subject) {
  // Two kinds of subject matter here: a reference item reporting on its package, and the manager
  // itself, delivering the manifest it asked for.
  if (auto* item = dynamic_cast<Item*>(subject.get())) {
    engine::Ref<Item> ref(item);
    // A copy: the handlers below send messages of their own.
    const std::deque<Library::DesignPattern::cSubjectData::cData> messages = item->SubjectData().m_pData;
    // Copied along with the messages because a handler can destroy the item before the loop ends.
    const std::string name = item->m_FileName;
    for (const auto& message : messages) {
      switch (message.Command) {
        case eSendType::ConnectError:
        case eSendType::ConnectSystemError: {
          // The arguments are read by position: error, URL, CRC, hash. One that is absent yields a
          // null pointer and is printed as empty or zero.
          const std::string* error = message.Get<std::string>(0);
          const std::string* url = message.Get<std::string>(1);
          const std::uint32_t* crc = message.Get<std::uint32_t>(2);
          const engine::Hash128* hash = message.Get<engine::Hash128>(3);
          const std::string text = "通信エラー (" + (error ? *error : std::string()) + ")\nURL : " + (url ? *url : "") +
                                   "\nCRC : " + std::to_string(crc ? *crc : 0) +
                                   "\nHash : " + Hex32(hash ? *hash : engine::Hash128{});
          Debug::LogError("[ERROR] " + text);
          // Set before the report, since whoever hears of the failure may call RetryLastConnect
          // straight away.
          m_LastConnectItem = ref;
          ReportFailure(name, text);
          break;
        }
        case eSendType::ConnectTimeOut: {
          const std::string* url = message.Get<std::string>(0);
          const std::string text = "タイムアウト (" + (url ? *url : std::string());
          Debug::LogError("[ERROR] " + text);
          m_LastConnectItem = ref;
          ReportFailure(name, text);
          break;
        }
        case eSendType::ConnectFinished:
          SubjectData().Clear();
          SubjectData().Add(eSendType::ConnectFinished, {std::any(name)});
          // The requester hears of the finished download while the item is still registered; the
          // entry and the object are removed afterwards.
          NotifyByContentPackageName(name);
          SubjectData().Clear();
          // The handler may have released the package and requested it again under the same name,
          // so the entry is erased only if it still holds this item.
          if (Find(name).get() == item) m_ContentPackageInfo.erase(name);
          if (ref) engine::Object::DestroyNow(&ref->sceneObject());
          break;
        case eSendType::GetContentPackage: {
          // A message flagged as a dependency leaves the reservations untouched; only the
          // requested package itself has its assets sent.
          const bool* dependencies = message.Get<bool>(0);
          if (ref && ref->IsLoadManifest)
            StartRoutine(Action_LoadAsset(engine::Ref<cBehaviourEx>(this), Platform(),
                                          std::string(engine::PackageManifest::kAssetName), false,
                                          &engine::PackageManifest::StaticType()));
          else if (!(dependencies && *dependencies))
            StartRoutine(Action_LoadDependencies(name));
          break;
        }
        default:
          break;
      }
    }
    return cBehaviourEx::Notify(subject);
  }
  if (subject.get() == this) {
    // A copy: a failure report below sends (and clears) this queue.
    const std::deque<Library::DesignPattern::cSubjectData::cData> messages = SubjectData().m_pData;
    for (const auto& message : messages) {
      if (message.Command != eSendType::GetContentPackage) continue;
      // The cast gives null for a missing asset as well as for one of another type, and both count
      // as having no manifest.
      const auto* asset = message.Get<std::shared_ptr<engine::Asset>>(0);
      if (auto manifest = asset ? std::dynamic_pointer_cast<engine::PackageManifest>(*asset) : nullptr) {
        m_Manifest = manifest;
      } else if (!m_Manifest) {
        // An empty delivery matters only while no manifest is held. The report goes out under the
        // platform's name, so it falls to the current scene unless a live requester reserved
        // something under that name.
        Debug::LogError("[ERROR] " + Platform() + " に ContentPackageManifest がありません。");
        ReportFailure(Platform(), "ContentPackageManifest がありません。");
      }
    }
  }
  return cBehaviourEx::Notify(subject);
}

// ---- Releasing -----------------------------------------------------------------------------------

void cContentPackageManager::Release(const std::string& package, bool force) {
  auto it = m_ContentPackageInfo.find(package);
  if (it == m_ContentPackageInfo.end() || !it->second) return;
  // A Ref of its own, because the map entry is erased below while the item is still in use.
  engine::Ref<Item> item = it->second;
  item->Release(force);
  // Asset loads in flight keep the entry. With a count of 1 and ReqCounter 1, one release leaves 0
  // + 1 and the package stays registered; with ReqCounter 0 the sum is 0 and the entry goes.
  if (item->m_ReferenceCounter + item->ReqCounter < 1) {
    m_ContentPackageInfo.erase(package);
    // A later request starts afresh: nobody waits on the released load any more.
    m_ReserveLoadAsset.erase(package);
  }
}

void cContentPackageManager::DisposeAll() {
  // Names are collected first because Release erases from the map. The manifest's package is
  // passed over and stays registered.
  std::vector<std::string> names;
  for (const auto& [name, item] : m_ContentPackageInfo) names.push_back(name);
  for (const auto& name : names)
    if (name != Platform()) Release(name, true);
}

void cContentPackageManager::ReleaseMap() {
  // The two fragments are matched anywhere in the name, and matching packages are released
  // whatever their count. The names are gathered first, as in DisposeAll.
  std::vector<std::string> names;
  for (const auto& [name, item] : m_ContentPackageInfo)
    if (name.find("editmap/mapchip/") != std::string::npos || name.find("voskbnr/voskmenubnr") != std::string::npos)
      names.push_back(name);
  for (const auto& name : names) Release(name, true);
}

void cContentPackageManager::RetryLastConnect() {
  // Every failed load is retried, not only the last one to fail: a transfer can fail while an
  // earlier one's file is still being written, and a load left failed would hold its requester
  // (the loading screen counts it) for good, with no popup left to retry it.
  if (m_LastConnectItem) m_LastConnectItem->RetryConnect();
  // Gathered before any retry, so that a change to the map during a retry cannot disturb the
  // iteration. The last failed item is left out because it has just been retried, and items that
  // did not fail ignore the call.
  std::vector<engine::Ref<Item>> items;
  for (const auto& [name, item] : m_ContentPackageInfo)
    if (item && item != m_LastConnectItem) items.push_back(item);
  for (const auto& item : items)
    if (item) item->RetryConnect();
}

void cContentPackageManager::AbandonUnfinishedLoads() {
  // Failed loads are included, as they are not finished either; so are entries whose item no
  // longer exists.
  std::vector<std::string> names;
  for (const auto& [name, item] : m_ContentPackageInfo)
    if (!item || !item->IsLoadFinished) names.push_back(name);
  for (const auto& name : names) {
    auto it = m_ContentPackageInfo.find(name);
    if (it == m_ContentPackageInfo.end()) continue;
    engine::Ref<Item> item = it->second;
    // The Ref taken above keeps the item reachable after its entry is erased. Reservations go with
    // it, or a later load of the same name would also answer the abandoned requesters.
    m_ContentPackageInfo.erase(it);
    m_ReserveLoadAsset.erase(name);
    if (item) engine::Object::Destroy(&item->sceneObject());
  }
  // Otherwise a later RetryLastConnect would start with a load that has been given up.
  m_LastConnectItem = nullptr;
}

// ---- Queries -------------------------------------------------------------------------------------

int cContentPackageManager::RequestCount() const {
  // Counts loads and downloads alike, and a failed one stays in the count until a retry finishes
  // it. With the manifest pending, one package loaded and one still loading, the result is 1.
  int count = 0;
  for (const auto& [name, item] : m_ContentPackageInfo)
    if (item && !item->IsLoadManifest && !item->IsLoadFinished) ++count;
  return count;
}

bool cContentPackageManager::IsContain(const std::string& package) const {
  return static_cast<bool>(Find(ConvertContentPackageName(package)));
}

bool cContentPackageManager::IsLoadFinished(const std::string& package) const {
  // False covers both an unknown package and one still loading; IsContain tells them apart.
  auto item = Find(ConvertContentPackageName(package));
  return item && item->IsLoadFinished;
}

int cContentPackageManager::GetReferenceCount(const std::string& package) const {
  auto item = Find(ConvertContentPackageName(package));
  // -1 means not registered, which differs from 0, a registered package that nobody holds, such as
  // a download.
  return item ? item->m_ReferenceCounter : -1;
}

std::optional<std::vector<std::string>> cContentPackageManager::GetAllDependenciesName(
    const std::string& package) const {
  // No value means the manifest has not arrived yet, so the dependencies are unknown, not absent.
  if (!m_Manifest) return std::nullopt;
  return m_Manifest->AllDependencies(ConvertContentPackageName(package));
}

std::optional<cContentPackageManager::AssetList> cContentPackageManager::GetAsset(const std::string& package,
                                                                                  const std::string& asset,
                                                                                  const engine::TypeInfo& type) {
  // The name is not converted here, so a spelling with backslashes finds nothing. Only the cache
  // is read: a miss starts no load and counts no reference.
  auto item = Find(package);
  if (!item) return std::nullopt;
  auto object = item->GetAsset(asset, type);
  if (!object) return std::nullopt;
  return AssetList{object};
}

std::optional<cContentPackageManager::AssetList> cContentPackageManager::GetAsset(const std::string& package,
                                                                                  const std::string& asset,
                                                                                  const std::string& subAsset,
                                                                                  const engine::TypeInfo& type) {
  auto item = Find(package);
  if (!item) return std::nullopt;
  // Finds the sub-asset only if an earlier load with sub-assets stored it under that name.
  auto object = item->GetAsset(asset, subAsset, type);
  if (!object) return std::nullopt;
  return AssetList{object};
}

std::optional<cContentPackageManager::AssetList> cContentPackageManager::GetAssets(const std::string& package,
                                                                                   const std::string& asset,
                                                                                   const engine::TypeInfo& type) {
  auto item = Find(package);
  if (!item) return std::nullopt;
  // The item's answer is passed on unchanged. A list that is present but empty means the load gave
  // no objects, and it still counts a reference to give back.
  return item->GetAssets(asset, type);
}
