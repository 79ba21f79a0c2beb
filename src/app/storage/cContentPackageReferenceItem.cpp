/*
 * Carries one content package from a file name to an opened engine::Package, then serves the
 * assets inside it. Action_SearchContentPackage chooses between the file in the cache folder and
 * the server URL, and Action_Load reserves a place in the connection queue. From then on the
 * transfer drives the item through Notify: Begin starts the request, OnFinished takes its result,
 * and Complete, Fail or Report passes the outcome to the observers. m_CacheOrDownload,
 * IsLoadManifest and m_LocalPath decide which route is taken. Once Data is set, LoadIntoCache
 * fills m_LoadedObject, the GetAsset calls read from it and raise the reference count, and Release
 * lowers that count and finally destroys the item.
 */
#include <filesystem>
#include <system_error>

#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cIOManager.h"
#include "base/Files.h"
// The transfer queue (a later folder: this source file makes the upward call).
#include "app/server/cConnectionManager.h"
#include "engine/net/WebRequest.h"

using Library::Common::qbzDefine;
using eSendType = qbzDefine::eSendType;

ZEFRA_TYPE(cContentPackageReferenceItem, cBehaviourEx) {
  type.Field("m_FileName", &cContentPackageReferenceItem::m_FileName)
      .Field("m_ReferenceCounter", &cContentPackageReferenceItem::m_ReferenceCounter)
      .Field("ReqCounter", &cContentPackageReferenceItem::ReqCounter)
      .Field("IsLoadFinished", &cContentPackageReferenceItem::IsLoadFinished);
}

namespace {

// Works on its own copy, so the caller's string keeps its backslashes: "a\b" comes back as "a/b".
std::string Slashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

}  // namespace

// Selects the plain route: with m_CacheOrDownload false, Begin makes a web request and OnFinished
// handles the raw bytes itself. The dependencies flag is only passed on to observers in the
// GetContentPackage report.
void cContentPackageReferenceItem::Initialize(std::string fileName, bool dependencies) {
  m_FileName = std::move(fileName);
  m_CacheOrDownload = false;
  m_ReferenceCounter = 0;
  ReqCounter = 0;
  m_DependenciesLoad = dependencies;
}

void cContentPackageReferenceItem::Initialize(std::string fileName, const engine::Hash128& hash, std::uint32_t crc,
                                              bool dependencies) {
  // Has to run first, because it sets m_CacheOrDownload to false and the last line here turns it
  // on again.
  Initialize(std::move(fileName), dependencies);
  m_Hash = hash;
  m_CRC = crc;
  m_CacheOrDownload = true;
}

// No separator is put between m_UrlResource and the platform name, so the base must bring its own.
// With base "R/", platform "P" and file "a\b" the result is "R/P/a/b".
std::string cContentPackageReferenceItem::ServerUrl() const {
  return Slashes(cSystem::m_UrlResource + std::string(APPLICATION::platform()) + "/" + m_FileName);
}

// The search looks here and the writes in OnFinished go here, so a stored package is found by a
// later search under the same m_FileName.
std::string cContentPackageReferenceItem::CachePath() const {
  return Slashes(cIOManager::GetDirectory(cIOManager::eDirectory::Cache) + m_FileName);
}

// ---- Search and reservation ----------------------------------------------------------------------

engine::Task cContentPackageReferenceItem::Action_SearchContentPackage(engine::Ref<cContentPackageReferenceItem> self,
                                                                       engine::Ref<cBehaviourEx> observer,
                                                                       float timeout, bool interrupt) {
  // The wait for the dependency manifest checks once a frame, on the main thread, where the
  // manager's state lives.
  co_await engine::ToMainThread{};
  // The manifest itself is exempt, since it would otherwise wait for its own arrival. The loop
  // also ends if the manager is gone.
  while (self && !self->IsLoadManifest && self->m_CacheOrDownload) {
    auto manager = cContentPackageManager::m_pInstance;
    if (!manager || manager->IsExistManifest()) break;
    // Going to a worker and back frees the main thread between two checks; without it this loop
    // would block the thread.
    co_await engine::ToWorker{};
    co_await engine::ToMainThread{};
  }
  if (!self) co_return;
  // Copied while still on the main thread, so that the worker reads no member of an item that may
  // be destroyed meanwhile. For the same reason self is tested again after each return.
  const std::string path = self->CachePath();
  // A download always fetches the server's copy: the file in the cache folder is what it replaces.
  const bool lookLocal = !self->IsDownload;
  co_await engine::ToWorker{};
  std::error_code error;
  // The error_code form makes a missing folder or an unreadable path count as "no file" instead of
  // throwing.
  const bool exists = lookLocal && std::filesystem::is_regular_file(path, error);
  co_await engine::ToMainThread{};
  if (!self) co_return;
  if (exists) {
    self->m_LocalPath = path;
    // Begin opens the file through m_LocalPath, not through this URL, which serves the log and the
    // error reports.
    self->m_URL = std::string(qbzDefine::TERMINAL_FILE) + path;
  } else {
    self->m_URL = self->ServerUrl();
    // Remembers that the content comes from the server; OnFinished uses this to decide whether a
    // manifest is saved to the cache folder.
    self->m_SearchServer = true;
  }
  // Attached before the load starts, because Action_Load can fail at once and that report needs
  // its receiver.
  self->AttachObserver(observer);
  self->StartRoutine(self->Action_Load(interrupt, timeout, self->m_CacheOrDownload || exists));
}

// Only queues the item; the transfer starts later, when ConnectBegin arrives in Notify. The
// cacheOrDownload argument just goes into the queue's config, while Begin decides by m_LocalPath
// and m_CacheOrDownload. The timeout is kept for RetryConnect.
engine::Routine cContentPackageReferenceItem::Action_Load(bool interrupt, float timeout, bool cacheOrDownload) {
  m_FailedConnect = false;
  m_TimeoutTime = timeout;
  if (auto queue = cConnectionManager::m_pInstance) {
    cConnectionManager::tagConnectConfig config;
    config.IsInterruptRequest = interrupt;
    config.TimeoutTime = timeout;
    config.ConnectInfo = m_FileName;
    config.CacheOrDownload = cacheOrDownload;
    queue->ReserveRequest(engine::Ref<cBehaviourEx>(this), config);
  } else {
    Fail("no transfer queue");
  }
  co_await engine::NextFrame{};
}

// Accepted only after a failure, and Action_Load clears that mark again. The URL and local path of
// the earlier attempt are reused, with no new search.
void cContentPackageReferenceItem::RetryConnect() {
  if (!m_FailedConnect) return;
  StartRoutine(Action_Load(true, m_TimeoutTime, false));
  if (auto queue = cConnectionManager::m_pInstance) queue->PauseNetwork = false;
}

// ---- The transfer's notifications ----------------------------------------------------------------

void cContentPackageReferenceItem::Report(eSendType command, std::initializer_list<std::any> arguments) {
  // Observers may walk the whole queue, as Notify does below, so an older message left in it would
  // be handled twice.
  SubjectData().Clear();
  SubjectData().Add(command, arguments);
  SendSubject();
}

// The argument order is error text, URL, CRC, hash, file name. Notify forwards transfer errors in
// the same order, so receivers can read both alike; change them together.
void cContentPackageReferenceItem::Fail(const std::string& error) {
  m_FailedConnect = true;
  Report(eSendType::ConnectError,
         {std::any(error), std::any(m_URL), std::any(m_CRC), std::any(m_Hash), std::any(m_FileName)});
}

// End point for the routes that must yield an open package: a null Data becomes a ConnectError
// here. Downloads that are only written to disk do not pass through it, as they leave Data unset.
void cContentPackageReferenceItem::Complete() {
  if (!Data) {
    Fail("the package " + m_FileName + " could not be opened");
    return;
  }
  IsLoadFinished = true;
  Report(eSendType::GetContentPackage, {std::any(m_DependenciesLoad)});
}

void cContentPackageReferenceItem::Begin(cConnectionItem& transfer) {
  Debug::Log("[INFO] ConnectBegin : 接続開始" + m_URL + " " + std::to_string(transfer.SubjectData().Count()));
  if (!m_LocalPath.empty()) {
    transfer.CreateLoadFromFile(m_LocalPath);
    if (transfer.m_LoadOk) return;
    // The file does not open: drop it and fetch the server's copy now.
    std::error_code ignored;
    // With the error_code form a failed delete does not throw, and the fetch from the server goes
    // ahead anyway.
    std::filesystem::remove(m_LocalPath, ignored);
    Debug::LogWarning("[WARNING] " + m_LocalPath + " を開けないため削除し、サーバーから取得します。");
    // All three members change together. If m_LocalPath stayed set, a retry would try the file
    // again and ConnectValidate would still treat the item as local.
    m_LocalPath.clear();
    m_URL = ServerUrl();
    m_SearchServer = true;
  }
  // Set before either request is created, so the transfer already holds the expected values when
  // it starts.
  ExpectPackage(transfer);
  if (m_CacheOrDownload) {
    transfer.CreateLoadFromCacheOrDownload(m_URL, m_Hash, m_CRC);
  } else {
    Debug::Log("[INFO] ConnectBegin 4: 接続開始");
    transfer.CreateWebRequest(m_URL);
  }
}

// Picks the values the transfer is to check against: for a download the entry in m_ManifestData,
// otherwise or if none matches the database entry, and last the item's own m_CRC.
void cContentPackageReferenceItem::ExpectPackage(cConnectionItem& transfer) const {
  const std::string name = cContentPackageManager::ConvertContentPackageName(m_FileName);
  std::shared_ptr<cContentPackageDataInfo> entry;
  if (IsDownload && cSystem::m_ManifestData && cSystem::m_ManifestData->Data)
    for (const auto& candidate : *cSystem::m_ManifestData->Data)
      if (candidate && candidate->FileName &&
          cContentPackageManager::ConvertContentPackageName(Slashes(*candidate->FileName)) == name) {
        entry = candidate;
        break;
      }
  if (!entry && cSystem::DatabaseMgr) entry = cSystem::DatabaseMgr->GetContentPackageInfo(name);
  cConnectionItem::tagPackageCheck check;
  if (entry) {
    check.Size = entry->FileSize;
    check.CRC = entry->CRC;
    check.MD5 = entry->Hash.ToHash();
  } else {
    // With no entry only the CRC is known; Size and MD5 keep the defaults of tagPackageCheck.
    check.CRC = m_CRC;
  }
  transfer.m_Package = check;
}

// Turns a standard exception into a log line and false, so callers, one of them on a worker, only
// need to test the result.
bool cContentPackageReferenceItem::WriteFile(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  try {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // The target may lie in a subfolder that does not exist yet. A failure comes back as a value
    // and is thrown, so that it ends in the same handler as a failed write.
    if (auto made = base::CreateDirectories(folder); !made) throw cIOError(made.error());
    cIOManager::WriteBytes(path, bytes, false, false);
    return true;
  } catch (const std::exception& error) {
    Debug::LogWarning(std::string("[WARNING] ") + error.what());
    return false;
  }
}

// The callback runs even when the package did not open, so it has to test Data itself. It gets the
// same bytes, which the coroutine keeps across the wait.
engine::Routine cContentPackageReferenceItem::Action_Read(
    std::vector<std::uint8_t> bytes, std::function<void(const std::vector<std::uint8_t>&)> callback) {
  engine::Ref<cContentPackageReferenceItem> self(this);
  auto request = engine::Package::FromBytesAsync(bytes);
  co_await request->Wait();
  if (!self) co_return;
  Data = request->Get<engine::Package>();
  if (!Data) Debug::LogWarning("[WARNING] " + m_FileName + ": " + request->Error());
  if (callback) callback(bytes);
}

engine::Routine cContentPackageReferenceItem::Action_Read(
    std::string path, std::function<void(const std::vector<std::uint8_t>&)> callback) {
  // If the read fails, the callback still runs, with an empty vector and Data null. Otherwise the
  // overload above takes over the bytes and the callback.
  std::vector<std::uint8_t> bytes;
  try {
    bytes = cIOManager::ReadBytes(path, false, false);
  } catch (const std::exception& error) {
    Debug::LogWarning(std::string("[WARNING] ") + error.what());
    Data = nullptr;
    if (callback) callback(bytes);
    co_return;
  }
  StartRoutine(Action_Read(std::move(bytes), std::move(callback)));
  co_await engine::NextFrame{};
}

engine::Routine cContentPackageReferenceItem::Action_Write(std::vector<std::uint8_t> bytes, std::string path,
                                                           std::function<void(bool)> callback) {
  // Changed before the write, so m_URL names the target path even if the write fails.
  m_URL = path;
  Debug::Log("[INFO] Action_write");
  const bool written = WriteFile(bytes, path);
  if (callback) callback(written);
  co_await engine::NextFrame{};
}

void cContentPackageReferenceItem::OnFinished(const std::vector<std::uint8_t>& bytes,
                                              const std::shared_ptr<engine::Package>& cached) {
  // The engine's cache route delivers a finished package, so the bytes are not needed. A null
  // package is turned into a failure by Complete.
  if (m_CacheOrDownload) {
    Data = cached;
    Complete();
    return;
  }
  if (IsLoadManifest) {
    // The old package is unloaded before the new bytes are opened, and Data stays null until
    // Action_Read sets it.
    if (Data) Data->Unload(true);
    Data = nullptr;
    StartRoutine(Action_Read(bytes, [this](const std::vector<std::uint8_t>& read) {
      // Only a manifest that came from the server and really opened is saved. One read from the
      // cache folder is not rewritten, and bytes that do not open never replace the stored file.
      if (Data && m_SearchServer) {
        // Kept for the next run; a failed write only costs a download then.
        m_SearchServer = false;
        StartRoutine(Action_Write(read, CachePath(), [this](bool) { Complete(); }));
        return;
      }
      Complete();
    }));
    return;
  }
  // A download: the bytes go to the cache folder on a worker; the report follows on the main thread.
  engine::Ref<cContentPackageReferenceItem> self(this);
  // Captures nothing on purpose of lifetime: parameters are copied into the coroutine, while
  // captures would live in this lambda object, which is gone once OnFinished returns.
  auto write = [](engine::Ref<cContentPackageReferenceItem> item, std::vector<std::uint8_t> data,
                  std::string path) -> engine::Task {
    Debug::Log("[INFO] Action_write");
    const bool written = WriteFile(data, path);
    co_await engine::ToMainThread{};
    // If the item was destroyed during the write, the file stays on disk and nobody is told.
    if (!item) co_return;
    if (!written) {
      item->Fail("the package " + item->m_FileName + " could not be written to " + path);
      co_return;
    }
    item->m_URL = path;
    // Finished here means stored on disk, not opened: Data is still unset, hence ConnectFinished
    // rather than GetContentPackage.
    item->IsLoadFinished = true;
    item->Report(eSendType::ConnectFinished, {});
  };
  if (auto jobs = cThreadManager::m_pInstance)
    jobs->Play(write(self, bytes, CachePath()), nullptr, false, "Action_Write");
  else
    Fail("no job scheduler");
}

// Translates the transfer's messages into this item's state and its own reports. Subjects that are
// not transfers go straight to the base class.
bool cContentPackageReferenceItem::Notify(engine::Ref<cBehaviourEx> subject) {
  auto* transfer = dynamic_cast<cConnectionItem*>(subject.get());
  if (!transfer) return cBehaviourEx::Notify(subject);
  auto& queue = transfer->SubjectData();
  for (int i = 0; i < queue.Count(); ++i) {
    const auto& message = queue[i];
    switch (message.Command) {
      case eSendType::ConnectValidate:
        // Only a plain web request needs the network. With reachability 0, m_CacheOrDownload false
        // and no local path, false is returned at once and the remaining messages are skipped; in
        // the other cases the loop goes on.
        if (cSystem::GetInternetRechability() != 0 || m_CacheOrDownload || !m_LocalPath.empty()) break;
        return false;
      case eSendType::ConnectBegin:
        Begin(*transfer);
        break;
      case eSendType::ConnectError:
      case eSendType::ConnectSystemError: {
        m_FailedConnect = true;
        const std::string* text = message.Get<std::string>(0);
        // If the first argument is not a string, an empty value fills its place so that the later
        // arguments keep their positions.
        Report(message.Command, {text ? std::any(*text) : std::any(), std::any(m_URL), std::any(m_CRC),
                                 std::any(m_Hash), std::any(m_FileName)});
        break;
      }
      case eSendType::ConnectTimeOut:
        m_FailedConnect = true;
        // Carries only the URL and the file name, so receivers must choose argument positions by
        // command.
        Report(eSendType::ConnectTimeOut, {std::any(m_URL), std::any(m_FileName)});
        break;
      case eSendType::ConnectFinished: {
        // The request goes when the transfer ends, so what is needed of it is taken now.
        std::vector<std::uint8_t> bytes;
        if (auto* web = transfer->pWebRequest()) {
          Debug::Log("[INFO] contentPackageWebRequest : " + web->FinalUrl());
          // The bytes are copied only for the routes that use them; the cache route takes
          // CachedPackage instead.
          if (!m_CacheOrDownload) bytes = web->Bytes();
        }
        OnFinished(bytes, transfer->CachedPackage());
        break;
      }
      case eSendType::ContentPackageLoad: {
        const auto* package = message.Get<std::shared_ptr<engine::Package>>(0);
        Data = package ? *package : nullptr;
        Complete();
        break;
      }
      default:
        break;
    }
  }
  return cBehaviourEx::Notify(subject);
}

// ---- Release -------------------------------------------------------------------------------------

void cContentPackageReferenceItem::Release(bool force) {
  if (force) {
    // Clearing the request count lets a forced release pass the test below even while assets are
    // being loaded.
    ReqCounter = 0;
    m_ReferenceCounter = -1;
  } else if (--m_ReferenceCounter > 0) {
    // With a count of 2, the first release leaves 1 and stops here; the second reaches 0 and goes
    // on. An item whose assets were never fetched goes from 0 to -1 and also goes on.
    return;
  }
  // LoadIntoCache holds this count while it waits or loads, so an unforced release does not take
  // the package from under it.
  if (ReqCounter > 0) return;
  if (Data) Data->Unload(false);
  Data = nullptr;
  // A transfer still waiting for this item would wait for a request that nobody makes: it goes too.
  if (auto queue = cConnectionManager::m_pInstance)
    for (auto& transfer : queue->m_ConnectInfo)
      if (transfer)
        for (auto& observer : transfer->m_lpObserver)
          if (observer.get() == this) engine::Object::Destroy(transfer.get());
  // Destroys the whole scene object, not just this behaviour, so it comes after the last use of
  // the members.
  engine::Object::Destroy(&sceneObject());
}

// ---- Asset cache ---------------------------------------------------------------------------------

std::shared_ptr<engine::Asset> cContentPackageReferenceItem::cCachedAsset::Find(std::string_view subAsset) const {
  // Null means either that the name is absent or that it was stored with a null object, so callers
  // cannot tell the two apart.
  for (const auto& [name, object] : Objects)
    if (name == subAsset) return object;
  return nullptr;
}

namespace {
// Uses find rather than the index operator, so that a mere query never creates an entry. An entry
// marks an asset as already requested for that type.
const cContentPackageReferenceItem::cCachedAsset* Entry(const cContentPackageReferenceItem& item,
                                                        std::string_view asset, const engine::TypeInfo& type) {
  auto byType = item.m_LoadedObject.find(&type);
  if (byType == item.m_LoadedObject.end()) return nullptr;
  auto byName = byType->second.find(asset);
  return byName == byType->second.end() ? nullptr : &byName->second;
}

// The object a single-asset request gets: the one loaded alone, else the main asset of a load with
// sub-assets (the single load is skipped once the asset is cached in any form).
std::shared_ptr<engine::Asset> SingleObject(const cContentPackageReferenceItem::cCachedAsset& entry) {
  if (auto single = entry.Find(cContentPackageReferenceItem::SINGLE_SUBASSET_NAME)) return single;
  return entry.Main;
}
}  // namespace

// Needs a real object, unlike ContainAssets: a load that gave null leaves an entry, for which this
// is false and ContainAssets true.
bool cContentPackageReferenceItem::ContainAsset(std::string_view asset, const engine::TypeInfo& type) const {
  const auto* entry = Entry(*this, asset, type);
  return entry && SingleObject(*entry);
}

bool cContentPackageReferenceItem::ContainAsset(std::string_view asset, std::string_view subAsset,
                                                const engine::TypeInfo& type) const {
  const auto* entry = Entry(*this, asset, type);
  return entry && entry->Find(subAsset);
}

bool cContentPackageReferenceItem::ContainAssets(std::string_view asset, const engine::TypeInfo& type) const {
  return Entry(*this, asset, type) != nullptr;
}

// A successful call adds one reference, to be given back by one Release; a miss leaves the count
// alone. The overloads below follow the same rule.
std::shared_ptr<engine::Asset> cContentPackageReferenceItem::GetAsset(std::string_view asset,
                                                                      const engine::TypeInfo& type) {
  if (!ContainAsset(asset, type)) return nullptr;
  ++m_ReferenceCounter;
  return SingleObject(*Entry(*this, asset, type));
}

std::shared_ptr<engine::Asset> cContentPackageReferenceItem::GetAsset(std::string_view asset, std::string_view subAsset,
                                                                      const engine::TypeInfo& type) {
  if (!ContainAsset(asset, subAsset, type)) return nullptr;
  ++m_ReferenceCounter;
  return Entry(*this, asset, type)->Find(subAsset);
}

// No value means that nothing was loaded for this name and type. A returned list counts as one
// reference however many objects it holds, and it may contain null ones.
std::optional<cContentPackageReferenceItem::AssetList> cContentPackageReferenceItem::GetAssets(
    std::string_view asset, const engine::TypeInfo& type) {
  if (!ContainAssets(asset, type)) return std::nullopt;
  ++m_ReferenceCounter;
  AssetList out;
  for (const auto& [name, object] : Entry(*this, asset, type)->Objects) out.push_back(object);
  return out;
}

engine::Routine cContentPackageReferenceItem::LoadIntoCache(std::string asset, const engine::TypeInfo* type,
                                                            bool withSubAssets) {
  // Held so that the waits below can notice the item's destruction; members are touched only after
  // testing it.
  engine::Ref<cContentPackageReferenceItem> self(this);
  ++ReqCounter;
  while (self && !Data) co_await engine::NextFrame{};
  while (self && m_Requesting) co_await engine::NextFrame{};
  if (!self) co_return;
  // Tested after the waits because an earlier request may have loaded the same asset: of two
  // callers asking for "a", the second finds the entry and loads nothing. Data is tested again
  // since Release may have cleared it meanwhile.
  if (!Entry(*this, asset, *type) && Data) {
    // Lets one load run at a time; the others stay in the wait loop above until it is cleared.
    m_Requesting = true;
    // This copy keeps the package object alive during the wait even if Data is reset.
    auto package = Data;
    auto request =
        withSubAssets ? package->LoadAssetWithSubAssetsAsync(asset, *type) : package->LoadAssetAsync(asset, *type);
    co_await request->Wait();
    if (!self) co_return;
    // The entry is created even when the load yields null, so a failed asset is not requested
    // again.
    auto& entry = m_LoadedObject[type][asset];
    // Keeps names unique within the entry: if two sub-assets are both called "x", the second
    // replaces the first and one remains.
    auto store = [&](std::string name, std::shared_ptr<engine::Asset> object) {
      auto same = std::find_if(entry.Objects.begin(), entry.Objects.end(), [&](auto& e) { return e.first == name; });
      if (same != entry.Objects.end())
        same->second = std::move(object);
      else
        entry.Objects.emplace_back(std::move(name), std::move(object));
    };
    if (withSubAssets) {
      // Kept apart because the objects are stored under their own names here, so SingleObject
      // needs Main to answer a request for the asset alone.
      entry.Main = request->MainAsset();
      for (const auto& object : request->AllAssets()) store(object ? object->name : std::string(), object);
    } else {
      store(std::string(SINGLE_SUBASSET_NAME), request->MainAsset());
    }
    m_Requesting = false;
  }
  --ReqCounter;
}

engine::Routine cContentPackageReferenceItem::Action_LoadAssetAsync(std::string asset, const engine::TypeInfo* type) {
  // Awaited rather than started separately, so this routine ends only when the load is done and
  // GetAsset can be asked.
  co_await LoadIntoCache(std::move(asset), type, false);
}

engine::Routine cContentPackageReferenceItem::Action_LoadAssetWithSubAssetsAsync(std::string asset,
                                                                                 const engine::TypeInfo* type) {
  co_await LoadIntoCache(std::move(asset), type, true);
}

engine::Routine cContentPackageReferenceItem::Action_AnalyzeAssetData() { co_await engine::NextFrame{}; }
