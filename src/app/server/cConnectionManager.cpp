#include "app/server/cConnectionManager.h"

#include <algorithm>

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cRealTime.h"
#include "app/frame/cSystem.h"
#include "base/Hmac.h"
#include "base/Url.h"
#include "engine/assets/PackageCache.h"
#include "engine/core/Transform.h"
#include "engine/net/WebRequest.h"

using Library::Common::qbzDefine;
using eSendType = qbzDefine::eSendType;

ZEFRA_TYPE(cConnectionManager, cBehaviourEx) {
  type.Field("PauseNetwork", &cConnectionManager::PauseNetwork)
      .Field("AutoRetryCount", &cConnectionManager::AutoRetryCount)
      .Field("AutoRetryInterval", &cConnectionManager::AutoRetryInterval)
      .Operation("ClearRequest", [](cConnectionManager& self) { self.ClearRequest(); })
      .Operation("RequestCount", &cConnectionManager::RequestCount)
      .Operation("CurrentProgress", &cConnectionManager::CurrentProgress);
}

ZEFRA_TYPE(cConnectionItem, cBehaviourEx) {
  type.Field("TimeOutTime", &cConnectionItem::TimeOutTime).Field("ConnectInfo", &cConnectionItem::ConnectInfo);
}

namespace {

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& form) {
  std::string out;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (i) out += '&';
    out += base::PercentEncode(form[i].first, true);
    out += '=';
    out += base::PercentEncode(form[i].second, true);
  }
  return out;
}

}  // namespace

// ---- The current attempt's request -------------------------------------------------------------

// A web request, or a package through the device's cache: opened from it, or downloaded by a web
// request and then stored in it. A package's download is checked against its entry and opened (for
// the cache, by its store step) before the transfer counts as done.
struct cConnectionItem::cRequest {
  std::unique_ptr<engine::WebRequest> web;
  std::shared_ptr<engine::AssetRequest> cache;  // the open or store step of a cached package
  std::shared_ptr<engine::AssetRequest> check;  // the trial opening of a plain package download
  bool cached = false;                          // a package request through the cache
  std::optional<tagPackageCheck> package;       // a package download: what its bytes must be
  engine::Hash128 hash;
  std::string url;
  std::string cacheError;

  // Moves a package's download on to its check and store steps; true once done.
  bool Done() {
    if (package && web && web->IsDone() && !cache && !check && cacheError.empty()) {
      if (web->IsNetworkError() || web->IsHttpError()) return true;  // the web request's failure
      cacheError = CheckPackage(*package, web->Bytes());
      if (!cacheError.empty()) {
        cacheError += " (" + url + ")";
        return true;
      }
      std::vector<std::uint8_t> bytes = web->Bytes();
      if (cached)
        cache = engine::PackageCache().StoreAsync(url, hash, std::move(bytes));
      else
        check = engine::Package::FromBytesAsync(std::move(bytes));
    }
    if (check) {
      if (!check->IsDone()) return false;
      if (cacheError.empty() && !check->Get<engine::Package>())
        cacheError = "the package does not open (" + url + "): " + check->Error();
      return true;
    }
    if (cache) return cache->IsDone();
    return !web || web->IsDone();
  }
};

std::string cConnectionItem::CheckPackage(const tagPackageCheck& check, const std::vector<std::uint8_t>& bytes) {
  if (check.Size >= 0 && bytes.size() != static_cast<std::uint64_t>(check.Size))
    return "size mismatch: " + std::to_string(bytes.size()) + " bytes where the catalogue gives " +
           std::to_string(check.Size);
  if (check.CRC != 0 && base::Crc32(bytes) != check.CRC) return "CRC mismatch";
  if (!check.MD5.IsZero() && engine::Hash128::Of(bytes).words != check.MD5.words) return "hash mismatch";
  return {};
}

cConnectionItem::cConnectionItem() = default;
cConnectionItem::~cConnectionItem() = default;

float cConnectionItem::Progress() const {
  if (!m_WebRequest) return 0;
  if (m_WebRequest->cache) return m_WebRequest->cache->IsDone() ? 1.0f : m_WebRequest->cache->Progress();
  return m_WebRequest->web ? m_WebRequest->web->DownloadProgress() : 0;
}

engine::WebRequest* cConnectionItem::pWebRequest() const { return m_WebRequest ? m_WebRequest->web.get() : nullptr; }

std::shared_ptr<engine::Package> cConnectionItem::CachedPackage() const {
  if (!m_WebRequest || !m_WebRequest->cache || !m_WebRequest->cache->IsDone()) return nullptr;
  return m_WebRequest->cache->Get<engine::Package>();
}

std::string cConnectionItem::CacheError() const {
  if (!m_WebRequest) return {};
  if (!m_WebRequest->cacheError.empty()) return m_WebRequest->cacheError;
  if (m_WebRequest->cache && m_WebRequest->cache->IsDone()) return m_WebRequest->cache->Error();
  return {};
}

void cConnectionItem::DisposeRequest() { m_WebRequest.reset(); }  // a running web request is aborted

void cConnectionItem::BeginRequest(std::unique_ptr<cRequest> request) {
  DisposeRequest();
  m_ConnectType = eConnectType::Run;
  request->package = m_Package;
  if (request->web && m_Package) {
    // A package may not exceed its declared size; its bytes are checked, so it may come from any
    // https host. Calls keep the request's own bound and origin.
    request->web->maxReplyBytes =
        m_Package->Size >= 0 ? static_cast<std::uint64_t>(m_Package->Size) : MAX_PACKAGE_BYTES;
    request->web->redirects = engine::WebRequest::Redirects::AnyHttps;
  }
  if (request->web) request->web->Send();
  m_WebRequest = std::move(request);
}

void cConnectionItem::CreateWebRequest(const std::string& url) { CreateWebRequest(url, nullptr, {}); }

void cConnectionItem::CreateWebRequest(const std::string& url, std::vector<std::uint8_t> postData) {
  auto r = std::make_unique<cRequest>();
  r->url = url;
  r->web = engine::WebRequest::Post(url, std::move(postData), "application/octet-stream");
  BeginRequest(std::move(r));
}

void cConnectionItem::CreateWebRequest(const std::string& url,
                                       const std::vector<std::pair<std::string, std::string>>& form) {
  const std::string body = FormEncode(form);
  auto r = std::make_unique<cRequest>();
  r->url = url;
  r->web = engine::WebRequest::Post(url, {body.begin(), body.end()}, "application/x-www-form-urlencoded");
  BeginRequest(std::move(r));
}

void cConnectionItem::CreateWebRequest(const std::string& url, const std::vector<std::uint8_t>* postData,
                                       const std::vector<std::pair<std::string, std::string>>& headers) {
  auto r = std::make_unique<cRequest>();
  r->url = url;
  r->web = postData ? engine::WebRequest::Post(url, *postData, "") : engine::WebRequest::Get(url);
  r->web->headers = headers;
  BeginRequest(std::move(r));
}

void cConnectionItem::CreateLoadFromCacheOrDownload(const std::string& url, const engine::Hash128& hash,
                                                    std::uint32_t crc) {
  auto r = std::make_unique<cRequest>();
  r->url = url;
  r->cached = true;
  r->hash = hash;
  // Always a package; the CRC given here checks the download even when the observer named no entry.
  if (!m_Package) m_Package = tagPackageCheck{};
  if (crc != 0 && m_Package->CRC == 0) m_Package->CRC = crc;
  engine::PackageCache cache;
  if (cache.IsCached(url, hash))
    r->cache = cache.OpenAsync(url, hash);
  else
    r->web = engine::WebRequest::Get(url);
  BeginRequest(std::move(r));
}

void cConnectionItem::CreateLoadFromCacheOrDownload(const std::string& url, std::uint32_t version, std::uint32_t crc) {
  engine::Hash128 hash;
  hash.words[3] = version;  // a version number is the low word of an otherwise zero key
  CreateLoadFromCacheOrDownload(url, hash, crc);
}

void cConnectionItem::CreateLoadFromFile(const std::string& path) {
  auto package = engine::Package::FromFile(path);
  if (!package) {
    Debug::LogWarning("[NETWORK] " + package.error());
    return;
  }
  m_AssetData = *package;
  m_LoadOk = true;
}

bool cConnectionItem::RequestDone() const { return !m_WebRequest || m_WebRequest->Done(); }

bool cConnectionItem::NotifyMessage(eSendType command, std::shared_ptr<std::vector<std::any>> arguments) {
  SubjectData().Clear();
  SubjectData().Add(command, std::move(arguments));
  return SendSubject();
}

bool cConnectionItem::NotifyMessage(eSendType command) {
  return NotifyMessage(command, std::make_shared<std::vector<std::any>>());
}

void cConnectionItem::OnApplicationPause(bool paused) {
  if (paused && m_ConnectType == eConnectType::Run)
    m_ConnectType = eConnectType::Pause;
  else if (!paused && m_ConnectType == eConnectType::Pause)
    m_ConnectType = eConnectType::Resume;
}

engine::Routine cConnectionItem::Action_Connect(std::function<void()> call) {
  engine::Ref<cConnectionItem> self(this);
  auto online = [] { return cSystem::GetInternetRechability() != 0; };
  auto retries = cConnectionManager::Instance();
  const int tries = (retries ? std::max(0, retries->AutoRetryCount) : 0) + 1;
  const float retryInterval = retries ? retries->AutoRetryInterval : 0;

  m_ConnectType = eConnectType::Init;
  int attempt = 0;
  bool ended = false;
  if (!online() && !m_CacheOrDownload) {
    NotifyMessage(eSendType::ConnectTimeOut);
    ended = true;
  } else if (!NotifyMessage(eSendType::ConnectValidate)) {
    NotifyMessage(eSendType::ConnectTimeOut);
    ended = true;
  }
  while (!ended && self) {
    // One attempt. (The device's package cache is always ready here: it has no start-up phase.)
    ++attempt;
    m_LoadOk = false;
    m_Package.reset();
    NotifyMessage(eSendType::ConnectBegin);
    if (!self) break;
    if (m_LoadOk) {
      Debug::Log("通信せずにデータ取得");
      NotifyMessage(eSendType::ContentPackageLoad,
                    std::make_shared<std::vector<std::any>>(std::vector<std::any>{std::any(m_AssetData)}));
      break;
    }
    // The reserving component makes the request at ConnectBegin. One that is gone (its call was
    // cleared while this transfer waited its turn) never will: waiting for it would hold the queue
    // for good, so the transfer ends unannounced.
    auto reserved = [&] {
      for (const auto& observer : m_lpObserver)
        if (observer) return true;
      return false;
    };
    while (self && !m_WebRequest && reserved()) co_await engine::NextFrame{};
    if (!self) break;
    if (!m_WebRequest) {
      Debug::LogWarning("[NETWORK] a transfer whose caller is gone is dropped");
      break;
    }
    m_URL = m_WebRequest->url;
    if (m_CacheOrDownload)
      Debug::Log("ContentPackageCacheDownLoad" + m_URL);
    else if (attempt == 1)
      Debug::Log("[NETWORK] 通信を開始 (" + m_URL +
                 ") 残:" + std::to_string(retries ? retries->RequestCount() - 1 : 0));
    else
      Debug::LogWarning("[NETWORK] 再通信 (" + m_URL + ")  " + std::to_string(attempt - 1) + "回目");
    // A call's time-out counts the whole attempt: a reply that trickles in a byte at a time must
    // not hold the caller for as long as the server likes. A package's counts the seconds without a
    // byte, so that a large one over a slow line is not cut off; and one that stays below the
    // minimum rate for a whole window ends all the same.
    const bool package = m_Package.has_value();
    float elapsed = 0;
    bool slow = false;
    std::uint64_t received = 0;
    float window = 0;
    std::uint64_t windowStart = 0;
    while (self && !RequestDone() && (online() || m_CacheOrDownload) &&
           (TimeOutTime == TIME_OUT_NONE || elapsed < TimeOutTime) && !slow && m_ConnectType != eConnectType::Resume) {
      co_await engine::NextFrame{};
      // The routine runs on the queue's object, so this item may have been destroyed meanwhile.
      if (!self) break;
      const float delta = cRealTime::DeltaTime();
      const engine::WebRequest* web = pWebRequest();
      const std::uint64_t now = web ? web->DownloadedBytes() : 0;
      if (package && now > received)
        elapsed = 0;
      else if (TimeOutTime != TIME_OUT_NONE)
        elapsed += delta;
      received = std::max(received, now);
      if (package && web && !web->IsDone()) {
        window += delta;
        if (window >= SLOW_WINDOW) {
          slow = static_cast<double>(received - windowStart) < MIN_PACKAGE_RATE * window;
          window = 0;
          windowStart = received;
        }
      }
    }
    if (self && slow) Debug::LogWarning("[NETWORK] too slow, ended (" + m_URL + ")");
    if (!self) break;
    if ((!online() && !m_CacheOrDownload) || m_ConnectType == eConnectType::Resume) {
      DisposeRequest();
      co_await engine::Seconds{retryInterval, true};
      if (!self) break;
      if (attempt < tries) continue;
      NotifyMessage(eSendType::ConnectTimeOut);
      break;
    }
    if ((slow || (TimeOutTime != TIME_OUT_NONE && elapsed >= TimeOutTime)) && !RequestDone()) {
      DisposeRequest();
      if (attempt < tries) {
        // The content-package manager's hook (set at its creation) retries its last failed transfer.
        if (cConnectionManager::s_OnSilentRetry) cConnectionManager::s_OnSilentRetry();
        continue;
      }
      NotifyMessage(eSendType::ConnectTimeOut);
      break;
    }
    // Judge the finished attempt by its error text and status line.
    std::string error;
    std::optional<std::string> status;
    if (auto* web = pWebRequest()) {
      if (web->IsNetworkError() || web->IsHttpError()) error = web->Error();
      status = web->ResponseHeader("STATUS");
    }
    if (error.empty()) error = CacheError();
    auto args = std::make_shared<std::vector<std::any>>();
    if (error.empty()) {
      if (!status || status->find("200") != std::string::npos) {
        args->push_back(std::any(self));
        NotifyMessage(eSendType::ConnectFinished, args);
      } else {
        args->push_back(std::any(error));
        NotifyMessage(eSendType::ConnectSystemError, args);
      }
    } else {
      Debug::Log("error:" + error);
      args->push_back(std::any(error));
      NotifyMessage(
          status && status->find("500") != std::string::npos ? eSendType::ConnectSystemError : eSendType::ConnectError,
          args);
    }
    break;
  }
  if (self) {
    DisposeRequest();
    m_URL.clear();
    m_ConnectType = eConnectType::None;
  }
  if (call) call();
}

// ---- The queue ------------------------------------------------------------------------------------

void cConnectionManager::ReserveRequest(engine::Ref<cBehaviourEx> observer, const tagConnectConfig& config) {
  engine::Ref<cConnectionItem> item;
  for (engine::Transform* child : transform().Children()) {
    auto& object = child->sceneObject();
    if (!object.IsAlive() || object.GetComponent<cConnectionItem>()) continue;
    item = object.AddComponent<cConnectionItem>();
    break;
  }
  if (!item) {
    auto object = engine::SceneObject::Create("ConnectionItem");
    item = object->AddComponent<cConnectionItem>();
    cExtensions::SafeSetParent(object, engine::Ref<engine::SceneObject>(&sceneObject()));
  }
  item->AttachObserver(std::move(observer));
  item->TimeOutTime = config.TimeoutTime;
  item->ConnectInfo = config.ConnectInfo;
  item->m_CacheOrDownload = config.CacheOrDownload;
  auto at = m_ConnectInfo.end();
  if (config.IsInterruptRequest)
    at = std::find_if(m_ConnectInfo.begin(), m_ConnectInfo.end(), [](const engine::Ref<cConnectionItem>& i) {
      return i && i->m_ConnectType == cConnectionItem::eConnectType::None;
    });
  m_ConnectInfo.insert(at, item);
}

void cConnectionManager::ReserveRequest(engine::Ref<cBehaviourEx> observer, bool isInterrupt, float timeout) {
  tagConnectConfig config;
  config.IsInterruptRequest = isInterrupt;
  config.TimeoutTime = timeout;
  ReserveRequest(std::move(observer), config);
}

void cConnectionManager::ClearRequest() {
  for (auto it = m_ConnectInfo.rbegin(); it != m_ConnectInfo.rend(); ++it)
    if (*it) engine::Object::Destroy(&(*it)->sceneObject());
  m_ConnectInfo.clear();
}

float cConnectionManager::CurrentProgress() const {
  if (m_ConnectInfo.empty() || !m_ConnectInfo.front()) return 0;
  return m_ConnectInfo.front()->Progress();
}

std::vector<std::string> cConnectionManager::GetAllConnectInfo() const {
  std::vector<std::string> out;
  for (engine::Transform* child : transform().Children())
    if (auto item = child->sceneObject().GetComponent<cConnectionItem>()) out.push_back(item->ConnectInfo);
  return out;
}

void cConnectionManager::OnFirstFrame() { StartRoutine(Action_Scheduler()); }

engine::Routine cConnectionManager::Action_Scheduler() {
  for (;;) {
    // Items whose objects were destroyed meanwhile leave the list.
    std::erase_if(m_ConnectInfo, [](const engine::Ref<cConnectionItem>& i) { return !i; });
    if (!m_ConnectInfo.empty() && m_MoveNext && !PauseNetwork) {
      if (m_Idle) {
        cSystem::NeverSleepTimeout();
        m_Idle = false;
      }
      m_MoveNext = false;
      engine::Ref<cConnectionItem> head = m_ConnectInfo.front();
      engine::Ref<cConnectionManager> self(this);
      StartRoutine(head->Action_Connect([self, head] {
        if (self) self->Complete(head);
      }));
    }
    co_await engine::NextFrame{};
  }
}

void cConnectionManager::Complete(engine::Ref<cConnectionItem> item) {
  std::size_t others = 0;
  for (auto& i : m_ConnectInfo)
    if (i && i.get() != item.get()) ++others;
  if (others == 0) {
    cSystem::RestoreSleepTimeout();
    m_Idle = true;
  }
  std::erase_if(m_ConnectInfo, [&](const engine::Ref<cConnectionItem>& i) { return !i || i.get() == item.get(); });
  if (item) engine::Object::DestroyNow(item.get());  // its child object stays for reuse
  m_MoveNext = true;
}
