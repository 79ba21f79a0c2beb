#pragma once
// Private to src/engine/net: what a request shares with the network thread, and that thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/WebRequest.h"

namespace engine {

struct WebRequestResult {
  enum class Kind { None, Success, NetworkError, HttpError } kind = Kind::None;
  long code = 0;
  std::vector<WebRequest::Header> headers;
  std::vector<std::uint8_t> bytes;
  std::string error;
  std::string finalUrl;
  // Set only for a finished download to file: the complete temporary file, not yet renamed.
  std::string tempPath;
};

struct WebRequest::State {
  using Redirects = WebRequest::Redirects;
  // ---- Written by the main thread before the network thread sees the state; read-only after.
  std::string url;
  Method method = Method::Get;
  std::vector<std::uint8_t> body;
  std::vector<Header> headers;  // with the content type merged in
  std::string downloadPath;
  std::string extraCaFile;
  std::uint64_t maxReplyBytes = 0;  // 0 = no bound
  Redirects redirects = Redirects::SameOrigin;

  // ---- Either thread.
  std::atomic<std::uint64_t> uploaded{0}, uploadTotal{0}, downloaded{0}, downloadTotal{0};
  std::atomic<bool> aborted{false};  // the network thread drops the transfer

  // ---- Network thread only, until the state is queued as finished (the queue's lock hands over).
  WebRequestResult netResult;

  // ---- Main thread only.
  bool sent = false;
  bool done = false;
  WebRequestResult result;
  WebRequest* owner = nullptr;  // null once the request object is gone
  std::function<void(WebRequest&)> onDone;
  double deadline = 0;  // unscaled engine time; 0 = none
};

namespace net {

struct Transfer;

class NetCore {
 public:
  NetCore();
  ~NetCore();
  NetCore(const NetCore&) = delete;

  // Main thread.
  void Add(std::shared_ptr<WebRequest::State> state);
  void Abort(WebRequest::State& state);
  std::vector<std::shared_ptr<WebRequest::State>> TakeFinished();
  // Ends the thread; transfers still running are dropped and their temporary files removed.
  void Stop();

 private:
  void Run();
  void StartTransfer(std::shared_ptr<WebRequest::State> state);
  void FinishTransfer(Transfer& transfer, int curlCode);
  void Hand(Transfer& transfer);  // queues the state as finished and forgets the transfer
  void Drop(Transfer& transfer);  // forgets an aborted transfer
  void Wake();
  // The extra authority's certificates, read once per file (network thread).
  bool LoadExtraAuthority(const std::string& path, std::string& error);

  std::mutex mutex_;
  std::vector<std::shared_ptr<WebRequest::State>> incoming_, finished_;
  bool stop_ = false;
  std::thread thread_;
  void* multi_ = nullptr;  // CURLM*, kept out of this header

  // Network thread only.
  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::string caPath_;
  std::vector<void*> caCerts_;  // X509*

  friend struct Transfer;

 public:
  // Network thread, from curl's TLS set-up: adds the extra authority to the verification store.
  void AddAuthorities(void* sslContext) const;
};

}  // namespace net
}  // namespace engine
