// The network thread: libcurl's multi interface over every running request.
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/Files.h"
#include "base/Text.h"
#include "engine/net/RequestState.h"

namespace engine::net {

namespace {

// curl_global_init sets up state for the whole process, so this flag lives outside NetCore: a
// second NetCore object must not run it again.
std::once_flag curlInit;

using base::Trim;

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

// The unsigned char casts matter because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "scheme://host:port" in lower case with the default port filled in; empty when `url` does not
// parse. A relative `url` is resolved against `base` first.
std::string OriginOf(const std::string& url, const std::string& base = {}) {
  CURLU* parsed = curl_url();
  if (!parsed) return {};
  std::string origin;
  bool ok = base.empty() || curl_url_set(parsed, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK;
  ok = ok && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  if (ok && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = std::string(scheme) + "://" + host + ":" + port;
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(parsed);
  return origin;
}

}  // namespace

// One running transfer; network thread only.
struct Transfer {
  // Shared with the main thread's list of running requests. Holding it here keeps the url, body
  // and result alive for as long as curl has pointers into them.
  std::shared_ptr<WebRequest::State> state;
  NetCore* core = nullptr;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  FILE* file = nullptr;  // the temporary file of a download
  std::string tempPath;
  bool bodyToFile = false;       // the current reply is a 2xx of a download
  std::uint64_t replyBytes = 0;  // body bytes of the current reply
  std::string writeError;
  // Why the transfer was ended from a callback (a reply past its bound, a redirect elsewhere).
  std::string refusal;
  // curl writes into this buffer while the easy handle exists, so it must outlive the handle. The
  // handle is given the address of this object as well, so a Transfer must not move in memory; it
  // is held through a unique_ptr for that.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // The easy handle goes first because it still refers to the header list. The temporary file is
  // closed here but not unlinked: every path that ends a transfer without handing the file over
  // has to call RemoveTempFile itself.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
    if (file) std::fclose(file);
  }

  // Clearing file and tempPath makes a second call harmless and keeps the destructor from closing
  // the file twice.
  void RemoveTempFile() {
    if (file) {
      std::fclose(file);
      file = nullptr;
    }
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    tempPath.clear();
  }

  // A status line starts a new reply (an interim one, a redirect or the final one): forget what
  // the previous one delivered.
  void BeginReply(std::string_view statusLine) {
    auto& result = state->netResult;
    result.headers.clear();
    result.bytes.clear();
    result.headers.emplace_back("STATUS", std::string(statusLine));
    result.code = 0;
    replyBytes = 0;
    // "HTTP/1.1 200 OK": the code is the second word.
    auto space = statusLine.find(' ');
    if (space != std::string_view::npos)
      result.code = std::strtol(std::string(statusLine.substr(space + 1)).c_str(), nullptr, 10);
    // Bodies of other replies go to memory even for a download, so the text of a 404 page ends up
    // in result.bytes and not in the file.
    bodyToFile = file && result.code >= 200 && result.code < 300;
    // Flush first, or bytes still buffered by stdio would land in the file after the truncation.
    // Without the rewind the next write would continue at the old offset and leave a gap of zeros
    // at the start. A failure here cannot stop curl, so it is kept in writeError for
    // FinishTransfer.
    if (file) {
      std::fflush(file);
      if (::ftruncate(fileno(file), 0) != 0 && writeError.empty()) writeError = std::strerror(errno);
      std::rewind(file);
    }
  }

  // curl calls this once for each header line, and any return value other than the line's length
  // ends the transfer. The blank line that closes the headers matches no branch and is accepted.
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    std::size_t length = size * count;
    std::string_view line(data, length);
    auto& headers = t.state->netResult.headers;
    if (line.starts_with("HTTP/")) {
      t.BeginReply(Trim(line));
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && headers.size() > 1) {
      headers.back().second += ' ';
      headers.back().second += Trim(line);  // a folded continuation line
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
      if (!t.Allowed(headers.back().first, headers.back().second)) return 0;  // curl ends with a write error
    }
    return length;
  }

  // Whether the transfer may go on after this header of the current reply.
  bool Allowed(std::string_view name, const std::string& value) {
    const auto& s = *state;
    const long code = s.netResult.code;
    if (EqualsNoCase(name, "Content-Length") && s.maxReplyBytes > 0) {
      char* end = nullptr;
      const unsigned long long announced = std::strtoull(value.c_str(), &end, 10);
      // A value without leading digits passes this test; OnBody still counts the bytes that really
      // arrive. A maxReplyBytes of 0 means no bound.
      if (end != value.c_str() && announced > s.maxReplyBytes) {
        refusal = "the reply announces " + std::to_string(announced) + " bytes, more than the " +
                  std::to_string(s.maxReplyBytes) + " allowed";
        return false;
      }
    }
    if (EqualsNoCase(name, "Location") && code >= 300 && code < 400 &&
        s.redirects == WebRequest::Redirects::SameOrigin) {
      char* current = nullptr;
      curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
      // A relative Location is resolved against the address of the current hop, but the result is
      // compared with the origin of the first url. "/next" therefore passes, while another host,
      // port or scheme is refused, and so is a target that cannot be parsed.
      const std::string target = OriginOf(value, current ? current : s.url);
      if (target.empty() || target != OriginOf(s.url)) {
        refusal = "Redirect refused: a request follows redirects only within its own origin (to " + value + ")";
        return false;
      }
    }
    return true;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    std::size_t length = size * count;
    t.replyBytes += length;
    const std::uint64_t bound = t.state->maxReplyBytes;
    // This holds the bound for replies that announce no length. The count is checked before
    // storing: with a bound of 10 and chunks of 6 and 5 bytes, the second makes 11 and is refused,
    // and the first 6 stay stored.
    if (bound > 0 && t.replyBytes > bound) {
      t.refusal = "the reply is longer than the " + std::to_string(bound) + " bytes allowed";
      return 0;  // curl ends the transfer with a write error
    }
    if (t.bodyToFile) {
      if (std::fwrite(data, 1, length, t.file) != length) {
        t.writeError = std::strerror(errno);
        return 0;  // curl ends the transfer with a write error
      }
    } else {
      auto& bytes = t.state->netResult.bytes;
      bytes.insert(bytes.end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + length);
    }
    return length;
  }

  // curl passes 0 for a total it does not know yet. A non-zero return ends the transfer with an
  // error, which then goes through FinishTransfer; an aborted request can therefore still show up
  // among the finished ones, unlike one that Run drops.
  static int OnProgress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow) {
    auto& s = *static_cast<Transfer*>(self)->state;
    s.downloadTotal = static_cast<std::uint64_t>(downTotal > 0 ? downTotal : 0);
    s.downloaded = static_cast<std::uint64_t>(downNow > 0 ? downNow : 0);
    s.uploadTotal = static_cast<std::uint64_t>(upTotal > 0 ? upTotal : 0);
    s.uploaded = static_cast<std::uint64_t>(upNow > 0 ? upNow : 0);
    return s.aborted ? 1 : 0;
  }

  static CURLcode OnTlsSetup(CURL*, void* sslContext, void* self) {
    static_cast<Transfer*>(self)->core->AddAuthorities(sslContext);
    return CURLE_OK;
  }
};

NetCore::NetCore() {
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
}

// The thread must be gone before its certificates and multi handle are freed. Run has by then
// removed every easy handle from the multi handle.
NetCore::~NetCore() {
  Stop();
  for (void* cert : caCerts_) X509_free(static_cast<X509*>(cert));
  if (multi_) curl_multi_cleanup(Multi(multi_));
}

void NetCore::Add(std::shared_ptr<WebRequest::State> state) {
  {
    // The lock covers both the stop_ test and the start of the thread, so no thread can start once
    // Stop has set the flag. A request added after that is dropped without a result. The thread
    // starts with the first request.
    std::lock_guard lock(mutex_);
    if (stop_) return;
    incoming_.push_back(std::move(state));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  Wake();
}

// Marks the request and returns without waiting; the network thread ends the transfer on its next
// pass.
void NetCore::Abort(WebRequest::State& state) {
  state.aborted = true;
  Wake();
}

std::vector<std::shared_ptr<WebRequest::State>> NetCore::TakeFinished() {
  std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

void NetCore::Wake() {
  // curl_multi_wakeup may be called from another thread while the multi handle is in use. A
  // wake-up sent before the poll begins makes that poll return at once, so a request queued just
  // after Run emptied incoming_ does not wait out the time limit.
  if (multi_) curl_multi_wakeup(Multi(multi_));
}

void NetCore::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  // Joined without holding the mutex, because Run needs it to see stop_; joining under the lock
  // would deadlock. A second call finds the thread no longer joinable and the lists empty.
  if (thread_.joinable()) thread_.join();
  // Downloads that finished but were never taken keep no temporary file behind.
  std::lock_guard lock(mutex_);
  for (auto& state : finished_)
    if (!state->netResult.tempPath.empty()) ::unlink(state->netResult.tempPath.c_str());
  finished_.clear();
  incoming_.clear();
}

void NetCore::Run() {
  for (;;) {
    std::vector<std::shared_ptr<WebRequest::State>> incoming;
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      // The list is swapped out so that StartTransfer runs unlocked: its failure path takes the
      // same mutex, which is not recursive.
      incoming.swap(incoming_);
    }
    for (auto& state : incoming) StartTransfer(std::move(state));

    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      for (auto& t : transfers_)
        if (t->easy == message->easy_handle) {
          // The message belongs to curl and becomes invalid once its handle is removed, which
          // FinishTransfer does through Hand. Its result is therefore read before the call, and
          // message is not touched afterwards.
          FinishTransfer(*t, message->data.result);
          break;
        }
    }
    // A null easy handle marks a transfer that was already handed over. The index moves on only
    // when an entry stays, since erasing shifts the next one into its place.
    for (std::size_t i = 0; i < transfers_.size();) {
      Transfer& t = *transfers_[i];
      if (!t.easy) {
        transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (t.state->aborted) {
        Drop(t);
        transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    curl_multi_poll(Multi(multi_), nullptr, 0, 1000, nullptr);
  }
  // Transfers still running at shutdown are dropped without a result, and their temporary files
  // are removed.
  for (auto& t : transfers_)
    if (t->easy) Drop(*t);
  transfers_.clear();
}

// Certificates are kept per path, so further requests naming the same file do not read it again.
// caPath_ is set only on success; after a failure the list is empty and the next request tries the
// file again. One file may hold several certificates.
bool NetCore::LoadExtraAuthority(const std::string& path, std::string& error) {
  if (path == caPath_ && !caCerts_.empty()) return true;
  for (void* cert : caCerts_) X509_free(static_cast<X509*>(cert));
  caCerts_.clear();
  caPath_.clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot read the extra certificate authority " + path + ": " + std::strerror(errno);
    return false;
  }
  while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) caCerts_.push_back(cert);
  std::fclose(file);
  ERR_clear_error();  // the read that ends the loop leaves an end-of-file error behind
  if (caCerts_.empty()) {
    error = "no PEM certificate in the extra certificate authority " + path;
    return false;
  }
  caPath_ = path;
  return true;
}

void NetCore::AddAuthorities(void* sslContext) const {
  // The context already holds the system's authorities; these join them.
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  // The store takes its own reference to each certificate, so caCerts_ keeps ownership and can
  // serve the next connection too.
  for (void* cert : caCerts_) X509_STORE_add_cert(store, static_cast<X509*>(cert));
  ERR_clear_error();  // a certificate already in the store is not a failure
}

void NetCore::StartTransfer(std::shared_ptr<WebRequest::State> state) {
  auto owned = std::make_unique<Transfer>();
  Transfer& t = *owned;
  t.state = std::move(state);
  t.core = this;
  auto& result = t.state->netResult;
  result.finalUrl = t.state->url;
  // Everything that touches the state is done before it is pushed, because the main thread may
  // take it as soon as the lock is released. The Transfer itself is destroyed when StartTransfer
  // returns, as it was never added to transfers_.
  auto fail = [&](std::string error) {
    result.kind = WebRequestResult::Kind::NetworkError;
    result.error = std::move(error);
    t.RemoveTempFile();
    std::lock_guard lock(mutex_);
    finished_.push_back(t.state);
  };
  // Like Drop, this leaves no entry in finished_. It comes before any file is created, so there is
  // nothing to clean up.
  if (t.state->aborted) return;

  const std::string& ca = t.state->extraCaFile;
  std::string error;
  if (!ca.empty() && !LoadExtraAuthority(ca, error)) return fail(error);

  if (!t.state->downloadPath.empty()) {
    std::filesystem::path target(t.state->downloadPath);
    if (target.has_parent_path()) (void)base::CreateDirectories(target.parent_path().string());  // mkstemps reports
    std::string pattern = t.state->downloadPath + ".XXXXXX.part";
    // The 5 is the length of ".part", which must follow the six X characters that mkstemps
    // replaces. For "/d/a.zip" the file is "/d/a.zip.", six chosen characters and ".part". Being
    // in the target's own directory, it can be renamed into place without copying.
    int fd = ::mkstemps(pattern.data(), 5);
    if (fd < 0) return fail("cannot create a file beside " + t.state->downloadPath + ": " + std::strerror(errno));
    t.tempPath = pattern;
    t.file = ::fdopen(fd, "wb");
    if (!t.file) {
      ::close(fd);
      return fail("cannot write " + pattern + ": " + std::strerror(errno));
    }
  }

  t.easy = curl_easy_init();
  if (!t.easy) return fail("cannot create a transfer");
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, t.state->url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  // Keeps curl from using signals for time-outs, which would be unsafe in a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https,http");
  // Redirects never leave https: a plain-http hop would hand the request and its reply to anyone
  // on the path.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // The status line is read by prefix ("HTTP/1.1 200") by the app's judges.
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  if (!ca.empty()) {
    // A cached store would keep an authority after the host stopped naming it.
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Transfer::OnTlsSetup);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t);
  }
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  if (t.state->method == WebRequest::Method::Post) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // curl does not copy the body with this option; the string must stay unchanged until the
    // transfer ends, and t.state keeps it alive.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.state->body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.state->body.size()));
    t.state->uploadTotal = t.state->body.size();
  }
  // No "Expect: 100-continue" round trip before large bodies.
  t.headerList = curl_slist_append(t.headerList, "Expect:");
  for (const auto& [name, value] : t.state->headers) {
    // curl reads "Name:" with nothing after it as an order to leave the header out, as used for
    // Expect above. "Name;" sends the header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.headerList = curl_slist_append(t.headerList, line.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

  if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    // The handle is released before fail publishes the state, and the null keeps the destructor
    // from releasing it again.
    curl_easy_cleanup(e);
    t.easy = nullptr;
    return fail("cannot start the transfer");
  }
  transfers_.push_back(std::move(owned));
}

// Settles the result in order: the transfer's error, the closing of the file, the kind, and who
// owns the temporary file. Hand comes last because the state belongs to the main thread after it.
void NetCore::FinishTransfer(Transfer& t, int curlCode) {
  auto& result = t.state->netResult;
  auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status) result.code = status;
  char* effective = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    result.finalUrl = effective;

  std::string error;
  if (code != CURLE_OK) {
    error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
    long redirects = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_COUNT, &redirects);
    // The redirect count tells a refused hop from a request whose own address has an unsupported
    // scheme.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)
      error = "Redirect refused: only https addresses are followed (" + error + ")";
    // A callback that returns too little gives the same curl code for a full disk and for a
    // refused reply, so the stored texts tell them apart. A refusal replaces the file error.
    if (code == CURLE_WRITE_ERROR && !t.writeError.empty()) error = "cannot write " + t.tempPath + ": " + t.writeError;
    if (code == CURLE_WRITE_ERROR && !t.refusal.empty()) error = t.refusal;
  } else {
    // curl already refuses a body shorter than its Content-Length; this also holds if it did not.
    curl_off_t announced = -1, received = 0;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    if (announced >= 0 && received != announced)
      error = "the reply ended after " + std::to_string(received) + " of " + std::to_string(announced) + " bytes";
  }
  if (t.file) {
    // fflush hands stdio's buffer to the system and fsync pushes it to the disk, so a file is not
    // reported as complete before its data is written.
    bool closed = std::fflush(t.file) == 0 && ::fsync(fileno(t.file)) == 0;
    // fclose stands on the left so that it runs even when the flush failed.
    closed = std::fclose(t.file) == 0 && closed;
    t.file = nullptr;
    if (!closed && error.empty()) error = "cannot write " + t.tempPath + ": " + std::strerror(errno);
    // Reached when curl reported success but emptying the file in BeginReply had failed.
    if (error.empty() && !t.writeError.empty()) error = "cannot write " + t.tempPath + ": " + t.writeError;
  }

  if (!error.empty()) {
    result.kind = WebRequestResult::Kind::NetworkError;
    result.error = std::move(error);
  } else if (result.code >= 400) {
    result.kind = WebRequestResult::Kind::HttpError;
    result.error = !result.headers.empty() && result.headers.front().first == "STATUS"
                       ? result.headers.front().second
                       : "HTTP error " + std::to_string(result.code);
  } else {
    result.kind = WebRequestResult::Kind::Success;
  }
  // Success alone is not enough: a download answered with 304 is below 400 and so a Success, but
  // bodyToFile is false and the temporary file is removed. Clearing t.tempPath passes ownership of
  // the file to the result.
  if (result.kind == WebRequestResult::Kind::Success && t.bodyToFile) {
    result.tempPath = t.tempPath;  // the main thread renames it into place
    t.tempPath.clear();
  } else {
    t.RemoveTempFile();
  }
  Hand(t);
}

void NetCore::Hand(Transfer& t) {
  // The handle is removed before the state is pushed, so no callback can write to the result while
  // the main thread reads it.
  curl_multi_remove_handle(Multi(multi_), t.easy);
  curl_easy_cleanup(t.easy);
  t.easy = nullptr;  // Run() forgets it
  std::lock_guard lock(mutex_);
  finished_.push_back(t.state);
}

// Ends a transfer without a result: nothing is added to finished_.
void NetCore::Drop(Transfer& t) {
  curl_multi_remove_handle(Multi(multi_), t.easy);
  curl_easy_cleanup(t.easy);
  t.easy = nullptr;
  t.RemoveTempFile();
}

}  // namespace engine::net
