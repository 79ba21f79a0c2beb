#pragma once
// Private to src/engine/net: the engine system behind WebRequest and Network.
//
// Transfers run on one network thread of their own, which drives libcurl's multi interface and
// sleeps in its poll until a socket is ready or the main thread wakes it. A thread rather than a
// per-frame step on the main thread because a TLS handshake needs several round trips and a
// package download many reads: stepped once a frame they would cost a frame each, throttle
// downloads to the frame rate, and put file writes and decryption on the main thread. The thread
// only ever touches curl, its own transfers and the result fields of a request before handing it
// back; the main thread takes finished requests in the Input phase, applies time-outs there (in
// unscaled engine time, so the test host's virtual clock drives them), moves finished downloads
// into place and calls the completion callbacks.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/net/WebRequest.h"

namespace engine::net {

class NetCore;  // the network thread and its curl handles

class NetSystem : public EngineSystem {
 public:
  NetSystem();
  ~NetSystem() override;

  // The current runtime's system; null without a runtime.
  static NetSystem* Current();

  void Frame(FramePhase phase) override;
  void Shutdown() override;

  // Hands a sent request to the network thread (or, when `failed`, delivers its ready result in
  // the next Input phase).
  void Start(const std::shared_ptr<WebRequest::State>& state, bool failed);
  std::weak_ptr<NetCore> Core() const { return core_; }
  // Requests sent and not yet delivered (main thread): a test host on a virtual clock lets these
  // finish in real time before it moves its clock, so that only a server that really stalls times out.
  std::size_t RunningCount() const { return running_.size(); }

  std::string serverUrl;
  Reachability cachedReachability = Reachability::None;
  std::chrono::steady_clock::time_point reachabilityReadAt{};
  bool reachabilityRead = false;

 private:
  std::shared_ptr<NetCore> core_;
  std::vector<std::shared_ptr<WebRequest::State>> running_;  // sent, not yet done
  bool shutDown_ = false;
};

}  // namespace engine::net
