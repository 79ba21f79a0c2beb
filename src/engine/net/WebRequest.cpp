/*
 * Send copies a request's settings into a shared state and hands it to NetSystem, which passes it
 * to a core that runs the transfer on its own thread. Each Input phase takes finished states back,
 * moves their results to the main thread's side, applies time-outs and then runs callbacks. The
 * state is held by shared pointer and can outlive its request, whose destructor clears the owner
 * pointer. A result is filled in before done is set, so code that sees done may read it.
 */
#include "engine/net/WebRequest.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/NetSystem.h"
#include "engine/net/RequestState.h"

namespace engine {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because tolower is undefined for a negative char, which a header byte above
  // 0x7F can be.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Replaces the whole result, so no code, header or byte of an earlier reply is left. It leaves
// done to the caller: Frame delivers a state that has a result but is not yet done.
void Fail(WebRequest::State& state, std::string error) {
  state.result = {};
  state.result.kind = WebRequestResult::Kind::NetworkError;
  state.result.error = std::move(error);
  state.result.finalUrl = state.url;
}

// Marks the request done and tells its owner; exceptions from the callback are the callback's.
void Complete(WebRequest::State& state, bool notify) {
  // Set before the callback runs, so that the callback already sees the results through the
  // accessors.
  state.done = true;
  if (!notify || !state.owner || !state.onDone) return;
  // Calls a copy, so the callable survives if the callback destroys the request that holds it.
  auto callback = state.onDone;
  try {
    callback(*state.owner);
  } catch (const std::exception& e) {
    Log::Exception("WebRequest " + state.url, e.what());
  } catch (...) {
    Log::Exception("WebRequest " + state.url, "unknown exception");
  }
}

const std::vector<std::uint8_t> kNoBytes;
const std::vector<WebRequest::Header> kNoHeaders;

}  // namespace

// ---------------------------------------------------------------------------------------------
// WebRequest

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  auto request = std::make_unique<WebRequest>();
  request->url = std::move(url);
  return request;
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::vector<std::uint8_t> body, std::string contentType) {
  auto request = std::make_unique<WebRequest>();
  request->url = std::move(url);
  request->method = Method::Post;
  request->body = std::move(body);
  request->contentType = std::move(contentType);
  return request;
}

WebRequest::WebRequest() : state_(std::make_shared<State>()) { state_->owner = this; }

WebRequest::~WebRequest() {
  // Cleared before aborting, so no later completion can reach the dying object.
  state_->owner = nullptr;
  Abort();
}

void WebRequest::Send() {
  State& s = *state_;
  // Abort before Send also sets done, so such a request can never be started.
  if (s.sent || s.done) return;
  s.sent = true;
  s.url = url;
  s.method = method;
  s.body = method == Method::Post ? body : std::vector<std::uint8_t>{};
  s.downloadPath = downloadPath;
  s.maxReplyBytes = maxReplyBytes;
  s.redirects = redirects;
  s.onDone = onDone;
  s.headers.clear();
  bool hasContentType = false;
  // A caller's own Content-Type, in any case, suppresses the default one. A POST with neither goes
  // out as application/octet-stream, and a GET gets none from contentType.
  for (const auto& header : headers) hasContentType |= EqualsNoCase(header.first, "Content-Type");
  if (method == Method::Post && !hasContentType)
    s.headers.emplace_back("Content-Type", contentType.empty() ? "application/octet-stream" : contentType);
  s.headers.insert(s.headers.end(), headers.begin(), headers.end());

  net::NetSystem* system = net::NetSystem::Current();
  // With no system there is no later frame to deliver the error, so onDone runs inside Send.
  if (!system) {
    Fail(s, "no network: the engine is not running");
    Complete(s, true);
    return;
  }
  s.extraCaFile = Runtime::Current().platform().device.extraCaFile;
  // An absolute time: a 10 second limit set at 42.5 expires at 52.5. Frame compares it once per
  // Input phase.
  if (timeoutSeconds > 0) s.deadline = Time::RealtimeSinceStart() + timeoutSeconds;
  bool failed = false;
  // A refused scheme still goes to the system, so its callback comes from a later Input phase and
  // not from inside Send.
  if (!StartsWithNoCase(s.url, "https://") && !StartsWithNoCase(s.url, "http://")) {
    Fail(s, "only https and http addresses can be requested: " + s.url);
    failed = true;
  }
  system->Start(state_, failed);
}

void WebRequest::Abort() {
  State& s = *state_;
  if (s.done) return;
  bool running = s.sent;
  // Setting done here without Complete is what keeps onDone silent. The state stays in the
  // system's running list until the next Input phase, which drops it because it has a result.
  Fail(s, "Request aborted");
  s.done = true;
  if (!running) return;
  if (auto system = net::NetSystem::Current())
    if (auto core = system->Core().lock()) core->Abort(s);
  s.aborted = true;
}

bool WebRequest::IsSent() const { return state_->sent; }
bool WebRequest::IsDone() const { return state_->done; }
bool WebRequest::IsNetworkError() const {
  return state_->done && state_->result.kind == WebRequestResult::Kind::NetworkError;
}
bool WebRequest::IsHttpError() const {
  return state_->done && state_->result.kind == WebRequestResult::Kind::HttpError;
}
const std::string& WebRequest::Error() const { return state_->result.error; }
long WebRequest::ResponseCode() const { return state_->result.code; }
const std::vector<WebRequest::Header>& WebRequest::ResponseHeaders() const {
  return state_->done ? state_->result.headers : kNoHeaders;
}

std::optional<std::string> WebRequest::ResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : ResponseHeaders())
    if (EqualsNoCase(key, name)) return value;
  return std::nullopt;
}

const std::vector<std::uint8_t>& WebRequest::Bytes() const { return state_->done ? state_->result.bytes : kNoBytes; }

std::string WebRequest::Text() const {
  const auto& bytes = Bytes();
  // The bytes EF BB BF 68 69 become "hi"; a body shorter than three bytes is kept whole.
  std::size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

std::string WebRequest::FinalUrl() const {
  return state_->done && !state_->result.finalUrl.empty() ? state_->result.finalUrl
                                                          : (state_->sent ? state_->url : url);
}

std::uint64_t WebRequest::UploadedBytes() const { return state_->uploaded; }
std::uint64_t WebRequest::DownloadedBytes() const { return state_->downloaded; }

float WebRequest::UploadProgress() const {
  if (state_->done) return 1;
  std::uint64_t total = state_->uploadTotal;
  // Divides as double before narrowing: 50 of 200 bytes gives 0.25. An unknown total is 0 and must
  // not be divided by.
  return total ? static_cast<float>(static_cast<double>(state_->uploaded) / static_cast<double>(total)) : 0;
}

float WebRequest::DownloadProgress() const {
  if (state_->done) return 1;
  std::uint64_t total = state_->downloadTotal;
  return total ? static_cast<float>(static_cast<double>(state_->downloaded) / static_cast<double>(total)) : 0;
}

Until WebRequest::Wait() const {
  // Captures the shared state and not the request, so the condition can still be tested after the
  // request is destroyed.
  return Until{[state = state_] { return state->done; }};
}

// ---------------------------------------------------------------------------------------------
// NetSystem

namespace net {

NetSystem::NetSystem() : core_(std::make_shared<NetCore>()) {}

NetSystem::~NetSystem() { Shutdown(); }

NetSystem* NetSystem::Current() { return Runtime::Exists() ? Runtime::Current().System<NetSystem>() : nullptr; }

void NetSystem::Start(const std::shared_ptr<WebRequest::State>& state, bool failed) {
  if (shutDown_) {
    Fail(*state, "Request aborted");
    state->done = true;
    return;
  }
  running_.push_back(state);
  if (!failed) core_->Add(state);  // else the next Input phase delivers the ready result
}

void NetSystem::Frame(FramePhase phase) {
  if (phase != FramePhase::Input) return;
  // The network thread's result may be read only for states taken here, since the queue hands them
  // over.
  for (auto& state : core_->TakeFinished()) {
    if (state->done) {
      // Aborted or timed out meanwhile: a finished download never reaches its path.
      if (!state->netResult.tempPath.empty()) ::unlink(state->netResult.tempPath.c_str());
      continue;
    }
    // This gives the result a kind other than None, which the loop below takes as the sign that
    // the request is ready.
    state->result = std::move(state->netResult);
    if (!state->result.tempPath.empty()) {
      std::string temp = std::exchange(state->result.tempPath, {});
      if (std::rename(temp.c_str(), state->downloadPath.c_str()) != 0) {
        // Saved at once because unlink may overwrite errno.
        int error = errno;
        ::unlink(temp.c_str());
        state->result.kind = WebRequestResult::Kind::NetworkError;
        state->result.error = "cannot move the download to " + state->downloadPath + ": " + std::strerror(error);
      }
    }
  }

  // Ready: a result arrived, the send failed, or (below) the time-out passed. Delivered in the
  // order the requests were sent; callbacks may send new requests, which wait for the next frame.
  double now = Time::RealtimeSinceStart();
  // Collected first and called afterwards, because a callback may send a request and so grow
  // running_ during the walk.
  std::vector<std::shared_ptr<WebRequest::State>> ready;
  for (std::size_t i = 0; i < running_.size();) {
    auto& state = running_[i];
    // A reply taken in this same frame wins over an expired deadline, since its kind is no longer
    // None.
    if (state->result.kind == WebRequestResult::Kind::None && state->deadline > 0 && now >= state->deadline) {
      core_->Abort(*state);
      Fail(*state, "Request timeout");
    }
    if (state->result.kind != WebRequestResult::Kind::None) {
      ready.push_back(std::move(state));
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (auto& state : ready)
    if (!state->done) Complete(*state, true);  // an aborted request was done at once, unannounced
}

void NetSystem::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // The thread ends before the remaining states are failed. They become done without callbacks, so
  // routines waiting on them can resume.
  core_->Stop();
  for (auto& state : running_) {
    if (!state->done) Fail(*state, "Request aborted");
    state->done = true;
  }
  running_.clear();
}

ZEFRA_ENGINE_SYSTEM(NetSystem);

}  // namespace net
}  // namespace engine
