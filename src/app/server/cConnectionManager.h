#pragma once
// The transfer queue: every network transfer of the app runs here, one at a time. An API call item
// or a content-package reference item reserves a transfer (ReserveRequest); the transfer waits its
// turn (interrupting ones go before all that have not started) and reports each stage to the
// reserving component by notification:
//
//   ReserveRequest -> ConnectValidate (answer false to refuse) -> ConnectBegin (create the request
//   on the item) -> exactly one of ContentPackageLoad, ConnectFinished, ConnectError,
//   ConnectSystemError, ConnectTimeOut.
//
// A silent retry sends ConnectBegin again. Time-outs are measured in unscaled seconds
// (cRealTime::DeltaTime): a call's counts its whole attempt, however its reply trickles; a content
// package's counts the seconds without a byte, and a package that stays below a minimum rate for
// long ends as if timed out too, so that no transfer lasts for ever. A lost network, or the app
// paused and resumed during an attempt, retries after AutoRetryInterval seconds while tries are
// left. PauseNetwork holds back the next transfer (never a running one). The screen is kept awake
// while the queue is busy. The queue never reads a reply. Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/cSingleton.h"
#include "engine/assets/Package.h"
#include "engine/core/SceneObject.h"

namespace engine {
class WebRequest;
class AssetRequest;
}  // namespace engine

class cConnectionItem;

class cConnectionManager : public Library::DesignPattern::cSingleton<cConnectionManager> {
  ZEFRA_OBJECT(cConnectionManager)
 public:
  // The options of one reservation, copied into the transfer item.
  struct tagConnectConfig {
    bool IsInterruptRequest = false;  // before the first transfer not yet started
    float TimeoutTime = -1;           // seconds for one attempt; -1 = none
    std::string ConnectInfo;          // display label (the API call kind's name)
    bool CacheOrDownload = false;     // a package download or local load: runs without network too
    static tagConnectConfig Create() { return {}; }
  };

  bool m_MoveNext = true;                                   // the scheduler may start the head transfer
  std::vector<engine::Ref<cConnectionItem>> m_ConnectInfo;  // [0] runs, or runs next
  bool PauseNetwork = false;
  // Called before an immediate silent retry after a time-out (the content-package manager retries its
  // last failed transfer there); may be empty.
  static inline std::function<void()> s_OnSilentRetry;
  int AutoRetryCount = 0;       // a transfer is tried AutoRetryCount + 1 times
  float AutoRetryInterval = 0;  // seconds, before a retry after a lost network or a resume

  void ReserveRequest(engine::Ref<cBehaviourEx> observer, const tagConnectConfig& config);
  void ReserveRequest(engine::Ref<cBehaviourEx> observer, bool isInterrupt, float timeout);
  // Destroys the listed transfers' objects (end of frame), last to first, and empties the list. A
  // running transfer still ends through its end step, and the queue goes on.
  void ClearRequest();
  int RequestCount() const { return static_cast<int>(m_ConnectInfo.size()); }
  // Download progress 0..1 of the head transfer's request; 0 without one.
  float CurrentProgress() const;
  // The labels of every child carrying a transfer, in child order.
  std::vector<std::string> GetAllConnectInfo() const;

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine Action_Scheduler();
  void Complete(engine::Ref<cConnectionItem> item);
  bool m_Idle = true;  // no transfer started since the sleep time-out was restored
};

// One transfer, a component on a child object "ConnectionItem" of the queue (objects are reused).
class cConnectionItem : public cBehaviourEx {
  ZEFRA_OBJECT(cConnectionItem)
 public:
  static constexpr float TIME_OUT_NONE = -1;
  enum class eConnectType { None = 0, Init = 1, Run = 2, Pause = 3, Resume = 4 };
  // The bound of a package whose size is not known: above any package the app ships.
  static constexpr std::uint64_t MAX_PACKAGE_BYTES = 256ull << 20;
  // A package transfer that brings fewer than MIN_PACKAGE_RATE bytes a second, measured over
  // SLOW_WINDOW seconds at a time, ends as a time-out.
  static constexpr double MIN_PACKAGE_RATE = 1024;
  static constexpr float SLOW_WINDOW = 60;

  // What a content package's bytes must be, from its catalogue entry. The observer sets it at
  // ConnectBegin, before it creates the request; it makes the transfer a package transfer (its
  // time-out rule, a bound on its reply, redirects to any https address). A finished download whose
  // bytes differ, or that does not open as a package, is a failed transfer and is never stored.
  struct tagPackageCheck {
    std::int64_t Size = -1;  // bytes; -1 = unknown (bounded by MAX_PACKAGE_BYTES)
    std::uint32_t CRC = 0;   // CRC-32 of the file; 0 = not checked
    engine::Hash128 MD5;     // the file's MD5 as the catalogue's hash words; zero = not checked
  };
  std::optional<tagPackageCheck> m_Package;  // cleared before each ConnectBegin
  // The error text of bytes that are not the package `check` describes; empty when they are.
  static std::string CheckPackage(const tagPackageCheck& check, const std::vector<std::uint8_t>& bytes);

  cConnectionItem();
  ~cConnectionItem() override;

  std::string m_URL;  // of the current attempt; "" once the transfer ends
  eConnectType m_ConnectType = eConnectType::None;
  bool m_LoadOk = false;                         // a local package load succeeded in ConnectBegin
  std::shared_ptr<engine::Package> m_AssetData;  // the package loaded from a local file
  float TimeOutTime = TIME_OUT_NONE;
  std::string ConnectInfo;
  bool m_CacheOrDownload = false;

  bool IsConnect() const { return m_ConnectType != eConnectType::None; }
  float Progress() const;
  // The current attempt's web request (null for none, or for a cached package load).
  engine::WebRequest* pWebRequest() const;
  // The package of a finished cached download (null otherwise).
  std::shared_ptr<engine::Package> CachedPackage() const;
  // Error text of a failed cached load (the web request's error comes from the request).
  std::string CacheError() const;

  // Each disposes the previous request and sets the state to Run.
  void CreateWebRequest(const std::string& url);                                      // GET
  void CreateWebRequest(const std::string& url, std::vector<std::uint8_t> postData);  // POST of bytes
  // POST of a form (application/x-www-form-urlencoded, fields in order).
  void CreateWebRequest(const std::string& url, const std::vector<std::pair<std::string, std::string>>& form);
  // POST when there are bytes, GET when postData is null; headers sent as given.
  void CreateWebRequest(const std::string& url, const std::vector<std::uint8_t>* postData,
                        const std::vector<std::pair<std::string, std::string>>& headers);
  // A package through the device's package cache, keyed by URL and 128-bit hash (or by a version
  // number, made into a hash): opened from the cache when there, else downloaded and stored. A
  // given CRC (not 0) must match the CRC-32 of the downloaded bytes.
  void CreateLoadFromCacheOrDownload(const std::string& url, const engine::Hash128& hash, std::uint32_t crc = 0);
  void CreateLoadFromCacheOrDownload(const std::string& url, std::uint32_t version, std::uint32_t crc = 0);
  // Loads a package from a local file at once (no request); on success m_AssetData and m_LoadOk.
  void CreateLoadFromFile(const std::string& path);

  // Clears this item's queue, queues one message and sends it; the AND of the observers' answers.
  bool NotifyMessage(Library::Common::qbzDefine::eSendType command, std::shared_ptr<std::vector<std::any>> arguments);
  bool NotifyMessage(Library::Common::qbzDefine::eSendType command);

  // The transfer routine; `call` is the queue's end step.
  engine::Routine Action_Connect(std::function<void()> call);

  struct cRequest;  // the current attempt's request

 protected:
  void OnApplicationPause(bool paused) override;

 private:
  bool RequestDone() const;
  void DisposeRequest();
  void BeginRequest(std::unique_ptr<cRequest> request);
  std::unique_ptr<cRequest> m_WebRequest;
};
