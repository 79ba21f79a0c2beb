#pragma once
// One HTTPS request that never blocks the main thread.
//
//   auto request = WebRequest::Post(url, bytes, "application/json");
//   request->headers.push_back({"X-Token", token});
//   request->timeoutSeconds = 10;
//   request->Send();
//   co_await request->Wait();               // in a routine; or poll IsDone() once a frame
//   if (request->IsNetworkError() || request->IsHttpError()) Log::Warning(request->Error());
//   else Use(request->Text(), request->ResponseHeader("STATUS"));   // "HTTP/1.1 200 OK"
//
// Settings are public members, read once by Send(); changing them afterwards has no effect.
// Everything here is called on the main thread. Results appear all at once in the Input phase of
// a frame (or at once, for Abort and for a send that cannot start), with `onDone` called then.
// Destroying a request that is still running aborts it.
//
// Security, always: the peer's certificate and host name are verified against the system's
// authorities plus the host's extra one (DeviceDescription::extraCaFile); redirects are followed
// only to https, and by default only within the request's own origin; a body shorter than its
// announced length, or cut off by an early close, is a network error, and so is one longer than
// `maxReplyBytes`. Requests speak HTTP/1.1, so the status line reads "HTTP/1.1 <code> <reason>".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class WebRequest {
 public:
  enum class Method { Get, Post };
  using Header = std::pair<std::string, std::string>;
  // Where a redirect may lead. SameOrigin: only to the request's own scheme, host and port, so that
  // its headers and body (a user's id, a token) reach no other server. AnyHttps: any https address,
  // for downloads whose bytes are checked afterwards.
  enum class Redirects { SameOrigin, AnyHttps };
  // The default bound of a reply body: far above any call's answer, far below what would strain memory.
  static constexpr std::uint64_t kDefaultMaxReplyBytes = 16ull << 20;

  static std::unique_ptr<WebRequest> Get(std::string url);
  // POST of `body` with the header "Content-Type: `contentType`".
  static std::unique_ptr<WebRequest> Post(std::string url, std::vector<std::uint8_t> body, std::string contentType);

  WebRequest();
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // ---- Settings, read by Send().
  std::string url;  // https:// (or http://; redirects still only to https)
  Method method = Method::Get;
  std::vector<std::uint8_t> body;  // POST only
  std::string contentType;         // POST only; empty sends none
  std::vector<Header> headers;     // sent in order; a "Content-Type" here overrides contentType
  double timeoutSeconds = 0;       // of unscaled engine time from Send() to done; 0 = none
  // The most bytes a reply body may have (an HTTP error's body and a body written to downloadPath
  // count too). A longer body, or a longer announced length, ends the transfer as a network error
  // as soon as it shows, so an endless reply costs no more memory than this. 0 = no bound.
  std::uint64_t maxReplyBytes = kDefaultMaxReplyBytes;
  Redirects redirects = Redirects::SameOrigin;
  // When not empty, a successful (2xx) body goes to this file instead of Bytes(): written to a
  // temporary file beside it and renamed over it once complete, so the path never holds a partial
  // body. On any failure the temporary file is removed and the path is left as it was. Missing
  // folders are created. The body of an HTTP error reply still arrives in Bytes().
  std::string downloadPath;
  // Called once on the main thread when the request is done (not when it is aborted or destroyed).
  std::function<void(WebRequest&)> onDone;

  // Starts the request; once only. Without a runtime the request is done at once with an error.
  void Send();
  // Ends a running request now: done, a network error "Request aborted". No effect once done.
  void Abort();

  // ---- State.
  bool IsSent() const;
  bool IsDone() const;
  // The transfer failed: no connection, certificate refused, time-out, cut short, aborted.
  bool IsNetworkError() const;
  // A complete reply with a status of 400 or more.
  bool IsHttpError() const;
  // Empty on success; curl's description for a network error; the status line for an HTTP error.
  const std::string& Error() const;
  // The final reply's status code (0 before it arrived).
  long ResponseCode() const;
  // The final reply's headers in arrival order, the status line first under the key "STATUS".
  const std::vector<Header>& ResponseHeaders() const;
  // The first header of that name (any case); "STATUS" gives the status line.
  std::optional<std::string> ResponseHeader(std::string_view name) const;
  const std::vector<std::uint8_t>& Bytes() const;
  std::string Text() const;  // the bytes as UTF-8, without a leading byte-order mark
  // The URL that answered, after redirects (the request's URL until done).
  std::string FinalUrl() const;

  // Progress, live while running. Fractions are 0..1: 0 while the total is unknown, 1 once done.
  std::uint64_t UploadedBytes() const;
  std::uint64_t DownloadedBytes() const;
  float UploadProgress() const;
  float DownloadProgress() const;

  // `co_await request->Wait();` in a routine resumes in the first routine phase where the request
  // is done. Safe even if the request is destroyed meanwhile (then it resumes at once).
  Until Wait() const;

  struct State;  // shared with the network thread

 private:
  std::shared_ptr<State> state_;
};

}  // namespace engine
