// Web requests against real TLS servers on loopback, with certificates made by the test.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/Recorder.h"
#include "engine/net/WebRequest.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

using namespace engine;
using test::TestAuthority;
using test::TestCertificate;
namespace fs = std::filesystem;

namespace {

// Drives WebRequest end to end: headers, progress, certificate checks, redirects, size bounds,
// timeouts, file downloads and aborts. The Net fixture joins a TestHost, an authority the host is
// told to trust, and a TlsServer carrying a certificate from that authority. Handlers run on the
// server's threads while the test thread steps frames until the request reports done, so counters
// shared between the two are atomic. A Gate stops a handler at a known point, which lets a test
// look at a half-finished transfer. Request settings are filled in before Send.
constexpr long kDay = 24 * 60 * 60;
constexpr std::size_t kHeldSize = 200000;  // the held reply sends half, waits, then the rest

// Handlers that wait for the test, released at the latest when the server goes.
class Gate {
 public:
  // Because the condition is tested under the lock, a handler that arrives after Open passes
  // straight through instead of missing the notification.
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }
  // Nothing closes a gate again: once open, later requests to the held and silent paths of that
  // server run through without a stop. Several handlers may be waiting, hence notify_all.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Owns a server of either kind together with the thread that runs its accept loop. The thread
// holds a pointer to this object, so it has to stay at one address for its whole life.
template <class Server>
class Running {
 public:
  template <class... Args>
  explicit Running(Args&&... args) : server(std::forward<Args>(args)...) {
    server.set_keep_alive_max_count(1);  // one request a connection: stop() waits for no idle one
    // The system picks a free port, so several servers can run side by side. Binding happens
    // before the thread starts, which makes the port known as soon as the constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs.
    while (!server.is_running()) std::this_thread::yield();
  }
  // The order matters. A handler still blocked in Wait would keep the accept loop from winding up
  // and join would hang, so the gate opens first, then the loop is told to stop, then the thread
  // is joined.
  ~Running() {
    gate.Open();
    server.stop();
    thread_.join();
  }
  // The scheme is https whatever the server type, so a test with a plain server has to build its
  // own URL from the port.
  std::string Url(const std::string& path) const { return "https://localhost:" + std::to_string(port) + path; }
  Server server;
  Gate gate;
  int port = 0;

 private:
  std::thread thread_;
};

// PEM files of a certificate, for the server's file-based constructor.
struct CertificateFiles {
  // The counter gives every certificate its own pair of names, such as server-1.pem and
  // server-1-key.pem, so servers sharing a folder don't overwrite each other. It has no lock:
  // create these from one thread.
  CertificateFiles(const std::string& folder, const TestCertificate& certificate) {
    static int count = 0;
    std::string stem = folder + "/server-" + std::to_string(++count);
    certificate_ = stem + ".pem";
    key_ = stem + "-key.pem";
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete by the time a server loads them.
    std::ofstream(certificate_) << certificate.certificatePem;
    std::ofstream(key_) << certificate.keyPem;
  }
  std::string certificate_, key_;
};

// The order of the bases is essential: CertificateFiles has to write the files and set the paths
// before Running hands those paths to the SSL server. The routes are added in the body, when the
// accept loop already runs, so each must be in place before the first request for it.
struct TlsServer : CertificateFiles, Running<httplib::SSLServer> {
  TlsServer(const std::string& folder, const TestCertificate& certificate)
      : CertificateFiles(folder, certificate), Running(certificate_.c_str(), key_.c_str()) {
    auto& s = server;
    s.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("X-Echo", request.get_header_value("X-Test"));
      response.set_content("GET " + request.get_header_value("X-Test"), "text/plain");
    });
    s.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("POST " + request.get_header_value("Content-Type") + " " + request.body, "text/plain");
    });
    // A piece never crosses the middle, so the wait falls exactly there. At offset 0 the length is
    // 200000 and the piece is min(200000, 100000) bytes; the next call has offset 100000, waits
    // for the gate, and then sends the other 100000.
    auto held = [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kHeldSize, "application/octet-stream",
                                    [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      if (offset == kHeldSize / 2) gate.Wait();
                                      std::string part(std::min(length, kHeldSize / 2 - offset % (kHeldSize / 2)), 'x');
                                      sink.write(part.data(), part.size());
                                      return true;
                                    });
    };
    s.Get("/held", held);
    s.Post("/held", held);
    // The handler blocks before it fills in the response, so the client gets no headers at all
    // until the gate opens, unlike the held reply.
    s.Get("/silent", [this](const httplib::Request&, httplib::Response& response) {
      gate.Wait();
      response.set_content("late", "text/plain");
    });
    s.Get("/short", [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(1000, "text/plain", [](std::size_t, std::size_t, httplib::DataSink& sink) {
        sink.write("0123456789", 10);
        return false;  // closes the connection 990 bytes early
      });
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("no such page", "text/plain");
    });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("server fault", "text/plain");
    });
    s.Get("/file", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("new contents", "application/octet-stream");
    });
    // The location is relative, so the client has to resolve it against the URL it asked for.
    s.Get("/to-https", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/echo"); });
  }
};

// Members are built in declaration order, and each relies on earlier ones: the authority file
// needs the host's data directory, and the server needs both that directory and the authority.
// Destruction runs backwards, so the server stops while the host still exists. The server is
// already listening when the constructor body starts the host.
struct Net : ::testing::Test {
  Net() {
    host.Start();
    authority.WritePem(authorityFile);
    host.runtime().platform().device.extraCaFile = authorityFile;
  }
  // Steps frames until the request is done: the network thread works meanwhile, at its own pace.
  void Finish(WebRequest& request) {
    // A failed ASSERT leaves just this helper, not the calling test, so the checks after a call to
    // Finish still run on an unfinished request.
    ASSERT_TRUE(host.RunUntil([&] { return request.IsDone(); }, 1000000));
  }
  // Suits requests with default settings. A test that needs headers, a time limit, a bound or a
  // file path creates the request itself, since these go in before Send. The request is returned
  // whether it succeeded or failed.
  std::unique_ptr<WebRequest> Fetch(const std::string& url) {
    auto request = WebRequest::Get(url);
    request->Send();
    Finish(*request);
    return request;
  }
  // Looks at the folder itself, not its subfolders. The iterator throws if the folder doesn't
  // exist.
  std::vector<fs::path> Partials(const fs::path& folder) {
    std::vector<fs::path> found;
    for (auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".part") found.push_back(entry.path());
    return found;
  }
  // Binary mode keeps the bytes unchanged. A file that can't be opened reads as an empty string.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  test::TestHost host;
  TestAuthority authority;
  std::string authorityFile = host.dataDirectory() + "/authority.pem";
  TlsServer server{host.dataDirectory(), authority.Issue({"localhost", "127.0.0.1"})};
};

TEST_F(Net, GetAndPostWithHeadersStatusAndAwaitingRoutine) {
  auto get = WebRequest::Get(server.Url("/echo"));
  get->headers.push_back({"X-Test", "hello"});
  int calls = 0;
  get->onDone = [&](WebRequest& done) {
    ++calls;
    EXPECT_EQ(&done, get.get());
  };
  std::string seen;
  // The routine keeps references to its arguments, so the request and the string must outlive it.
  // The lambda captures nothing, because captures live in the lambda object and not in the
  // suspended routine.
  auto awaiting = [](WebRequest& request, std::string& out) -> Routine {
    co_await request.Wait();
    out = request.Text();
  };
  auto owner = probe::Make("owner");
  get->Send();
  owner->StartRoutine(awaiting(*get, seen));
  Finish(*get);
  // One more frame gives the waiting routine its chance to resume before its result is read, and
  // would also expose a second onDone call.
  host.Frame();
  EXPECT_FALSE(get->IsNetworkError()) << get->Error();
  EXPECT_FALSE(get->IsHttpError());
  EXPECT_EQ(get->Error(), "");
  EXPECT_EQ(get->ResponseCode(), 200);
  // The status line is stored as if it were a header named STATUS, ahead of the real ones.
  EXPECT_EQ(get->ResponseHeader("STATUS"), "HTTP/1.1 200 OK");
  ASSERT_FALSE(get->ResponseHeaders().empty());
  EXPECT_EQ(get->ResponseHeaders().front().first, "STATUS");
  // The server sent X-Echo, so this lookup shows that header names match in any letter case.
  EXPECT_EQ(get->ResponseHeader("x-echo"), "hello");
  EXPECT_EQ(get->Text(), "GET hello");
  EXPECT_EQ(seen, "GET hello");
  EXPECT_EQ(calls, 1);

  // The ampersand would be changed by form encoding; getting it back as it was shows that the body
  // goes out raw.
  std::string json = R"({"uuid":"a&b"})";
  auto post = WebRequest::Post(server.Url("/echo"), {json.begin(), json.end()}, "application/json");
  post->Send();
  Finish(*post);
  EXPECT_EQ(post->ResponseHeader("STATUS"), "HTTP/1.1 200 OK");
  EXPECT_EQ(post->Text(), "POST application/json " + json);
  // Just the body counts, 14 bytes here, not the request headers.
  EXPECT_EQ(post->UploadedBytes(), json.size());
}

TEST_F(Net, ProgressWhileTheReplyIsHalfWay) {
  std::vector<std::uint8_t> body(50000, 'b');
  auto request = WebRequest::Post(server.Url("/held"), body, "application/octet-stream");
  request->Send();
  // The server can't send more than half while the gate is shut, so the state checked below is
  // stable: 100000 of 200000 bytes is exactly 0.5. The handler runs after the whole posted body
  // was read, so the upload is complete by then.
  ASSERT_TRUE(host.RunUntil([&] { return request->DownloadedBytes() >= kHeldSize / 2; }, 1000000));
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->UploadedBytes(), body.size());
  EXPECT_FLOAT_EQ(request->UploadProgress(), 1);
  EXPECT_FLOAT_EQ(request->DownloadProgress(), 0.5f);
  server.gate.Open();
  Finish(*request);
  EXPECT_EQ(request->Bytes().size(), kHeldSize);
  EXPECT_EQ(request->DownloadedBytes(), kHeldSize);
  EXPECT_FLOAT_EQ(request->DownloadProgress(), 1);
}

TEST_F(Net, BadCertificatesAreRefused) {
  TestAuthority stranger("Stranger Authority");
  struct Case {
    TestCertificate certificate;
    std::string errorPart;
  };
  // Each certificate has a single defect: a name that isn't the server's, a validity that ended a
  // day ago, or an issuer the host wasn't given. The expected text therefore identifies which
  // check refused it.
  const Case cases[] = {
      {authority.Issue({"elsewhere.invalid"}), "subject name"},
      {authority.Issue({"localhost", "127.0.0.1"}, -30 * kDay, -kDay), "expired"},
      {stranger.Issue({"localhost", "127.0.0.1"}), "issuer certificate"},
  };
  for (const Case& c : cases) {
    TlsServer bad(host.dataDirectory(), c.certificate);
    auto request = Fetch(bad.Url("/echo"));
    EXPECT_TRUE(request->IsNetworkError()) << c.errorPart;
    EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
    // The handshake fails before any HTTP is exchanged, so there is no status to report.
    EXPECT_EQ(request->ResponseCode(), 0);
  }
  // The test authority is trusted only because the host names it; the system's alone refuse it.
  host.runtime().platform().device.extraCaFile.clear();
  auto untrusted = Fetch(server.Url("/echo"));
  EXPECT_TRUE(untrusted->IsNetworkError());
  EXPECT_NE(untrusted->Error().find("issuer certificate"), std::string::npos) << untrusted->Error();
}

TEST_F(Net, RedirectsStayOnHttps) {
  auto followed = Fetch(server.Url("/to-https"));
  EXPECT_EQ(followed->ResponseHeader("STATUS"), "HTTP/1.1 200 OK");
  // FinalUrl gives the absolute address after the redirect, although the server named just a path.
  EXPECT_EQ(followed->FinalUrl(), server.Url("/echo"));

  // Declared before the plain server, so that it outlives the handler thread that increments it.
  std::atomic<int> plainHits = 0;
  Running<httplib::Server> plain;
  plain.server.Get("/landing", [&](const httplib::Request&, httplib::Response& response) {
    ++plainHits;
    response.set_content("plain", "text/plain");
  });
  std::string target = "http://127.0.0.1:" + std::to_string(plain.port) + "/landing";
  server.server.Get("/to-http",
                    [&](const httplib::Request&, httplib::Response& response) { response.set_redirect(target); });
  auto refused = Fetch(server.Url("/to-http"));
  EXPECT_TRUE(refused->IsNetworkError());
  EXPECT_NE(refused->Error().find("Redirect refused"), std::string::npos) << refused->Error();
  EXPECT_NE(refused->Text(), "plain");
  // A refusal after the fact would also produce the error; zero hits shows that the plain server
  // was not asked at all.
  EXPECT_EQ(plainHits, 0);
}

// A call's headers and body reach only the origin it was sent to: a redirect to another port, or to
// the same server under another name, is refused before anything goes there. Downloads whose bytes
// are checked afterwards may follow any https redirect.
TEST_F(Net, RedirectsStayWithinTheOriginUnlessAllowed) {
  // Same host name and equally valid certificate, so the port is the one thing that makes this a
  // different origin.
  TlsServer other(host.dataDirectory(), authority.Issue({"localhost", "127.0.0.1"}));
  std::atomic<int> otherHits = 0;
  auto landing = [&](const httplib::Request&, httplib::Response& response) {
    ++otherHits;
    response.set_content("elsewhere", "text/plain");
  };
  other.server.Get("/landing", landing);
  other.server.Post("/landing", landing);
  const std::string away = other.Url("/landing");
  // Status 307 tells the client to repeat the same method and body, so following it would hand the
  // posted JSON to the other server. That is why both GET and POST are routed on each side.
  auto toOther = [away](const httplib::Request&, httplib::Response& response) { response.set_redirect(away, 307); };
  server.server.Get("/away", toOther);
  server.server.Post("/away", toOther);
  // Leads back to the same server and port; the host alone is written differently, and that is
  // enough for a refusal.
  const std::string byAddress = "https://127.0.0.1:" + std::to_string(server.port) + "/echo";
  server.server.Get("/by-address", [byAddress](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(byAddress);
  });

  const std::string uuid = R"({"uuid":"0f8e2d5c-1111-2222-3333-444455556666"})";
  auto post = WebRequest::Post(server.Url("/away"), {uuid.begin(), uuid.end()}, "application/json");
  post->headers.push_back({"X-Token", "secret"});
  post->Send();
  Finish(*post);
  auto renamed = Fetch(server.Url("/by-address"));
  for (WebRequest* refused : {post.get(), renamed.get()}) {
    EXPECT_TRUE(refused->IsNetworkError());
    EXPECT_NE(refused->Error().find("Redirect refused"), std::string::npos) << refused->Error();
  }
  EXPECT_EQ(otherHits, 0);

  auto download = WebRequest::Get(server.Url("/away"));
  // The same path that was refused for the POST is followed once the request opts in. The setting
  // belongs to this request alone.
  download->redirects = WebRequest::Redirects::AnyHttps;
  download->Send();
  Finish(*download);
  EXPECT_FALSE(download->IsNetworkError()) << download->Error();
  EXPECT_EQ(download->Text(), "elsewhere");
  EXPECT_EQ(download->FinalUrl(), away);
  EXPECT_EQ(otherHits, 1);
}

// A body past the request's bound fails the transfer however it comes, to memory or to a file: an
// endless reply without a length ends once the bound is passed (the server saw its bytes stop being
// read long before its own limit), and an announced length beyond the bound ends it at the headers.
TEST_F(Net, AReplyPastItsBoundIsANetworkError) {
  constexpr std::uint64_t kServerGivesUp = 32ull << 20;  // the test server's own bound
  std::atomic<std::uint64_t> endlessSent = 0;
  server.server.Get("/endless", [&](const httplib::Request&, httplib::Response& response) {
    // A chunked reply carries no Content-Length, so the client can find out that it is too long
    // just by counting what arrives.
    response.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
      static const std::string chunk(64 * 1024, 'e');
      if (endlessSent >= kServerGivesUp) {
        sink.done();
        return true;
      }
      // Counted before the write, so a chunk that the client no longer takes is included.
      endlessSent += chunk.size();
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server.server.Get("/announced", [](const httplib::Request&, httplib::Response& response) {
    // Announces 1073741824 bytes but sends one chunk and ends, so the test never moves a gigabyte.
    // The expected message has to come from the announced length.
    response.set_content_provider(1ull << 30, "application/octet-stream",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    static const std::string chunk(64 * 1024, 'a');
                                    sink.write(chunk.data(), chunk.size());
                                    return false;
                                  });
  });
  fs::path folder = fs::path(host.dataDirectory()) / "cache";
  struct Case {
    std::string path;
    std::uint64_t bound;
    bool toFile;
    const char* errorPart;  // null: succeeds
  };
  const Case cases[] = {
      {"/endless", 1u << 20, false, "longer than the 1048576 bytes"},
      {"/endless", 1u << 20, true, "longer than the 1048576 bytes"},
      {"/endless", 0, false, nullptr},  // no bound: the server's own limit ends it
      {"/announced", 1u << 20, false, "announces 1073741824 bytes"},
      {"/file", 12, true, nullptr},  // "new contents": exactly the bound
      {"/file", 11, true, "announces 12 bytes"},
      {"/missing", 5, false, "announces 12 bytes"},  // an error's body counts too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.bound) + (c.toFile ? " to a file" : ""));
    // The unbounded case needs a count from zero: bytes left over from an earlier case would make
    // the server finish early and spoil the exact size check.
    endlessSent = 0;
    const fs::path path = folder / "bounded.bin";
    // The case that succeeds leaves its file behind, and the next one, with a bound of 11, checks
    // that no file exists.
    fs::remove(path);
    auto request = WebRequest::Get(server.Url(c.path));
    request->maxReplyBytes = c.bound;
    if (c.toFile) request->downloadPath = path.string();
    request->Send();
    Finish(*request);
    if (!c.errorPart) {
      EXPECT_FALSE(request->IsNetworkError()) << request->Error();
      if (c.path == "/endless") {
        // The size comes out exact because the limit is a whole number of chunks: 33554432 / 65536
        // = 512.
        EXPECT_EQ(request->Bytes().size(), kServerGivesUp);
      }
      continue;
    }
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
    // What was kept before the failure stays readable but never exceeds the bound.
    EXPECT_LE(request->Bytes().size(), c.bound);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Partials(folder).empty());
    // Compared with the server's limit rather than the 1 MiB bound, because socket buffers may
    // take in more than the client reads.
    if (c.path == "/endless") EXPECT_LT(endlessSent.load(), kServerGivesUp);
  }
}

TEST_F(Net, HttpErrorsKeepTheirBody) {
  struct Case {
    std::string path, status, body;
  };
  for (const Case& c : {Case{"/missing", "HTTP/1.1 404 Not Found", "no such page"},
                        Case{"/broken", "HTTP/1.1 500 Internal Server Error", "server fault"}}) {
    auto request = Fetch(server.Url(c.path));
    // The two kinds of error exclude each other: a complete reply with status 404 or 500 is an
    // HTTP error, whose message is the status line itself.
    EXPECT_TRUE(request->IsHttpError()) << c.path;
    EXPECT_FALSE(request->IsNetworkError());
    EXPECT_EQ(request->ResponseHeader("STATUS"), c.status);
    EXPECT_EQ(request->Error(), c.status);
    EXPECT_EQ(request->Text(), c.body);
  }
}

TEST_F(Net, ABodyCutShortIsAnError) {
  // The server announces 1000 bytes and closes after 10. A status of 200 therefore doesn't prove
  // success; callers have to look at IsNetworkError as well.
  auto request = Fetch(server.Url("/short"));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_FALSE(request->Error().empty());
  EXPECT_EQ(request->ResponseCode(), 200);  // the headers had arrived
}

TEST_F(Net, TimeOutInEngineTime) {
  // The gate stays shut for the whole test, so no answer can arrive before the time limit; the
  // fixture opens it when the server is destroyed.
  auto request = WebRequest::Get(server.Url("/silent"));
  request->timeoutSeconds = 1;
  int calls = 0;
  request->onDone = [&](WebRequest&) { ++calls; };
  request->Send();
  host.Frame(25);  // 0.83 s of the virtual clock: the server has not answered and time is not up
  EXPECT_FALSE(request->IsDone());
  // 25 frames in 0.83 s is 30 frames a second, so the limit of one second falls about five frames
  // after the check above.
  ASSERT_TRUE(host.RunUntil([&] { return request->IsDone(); }, 10));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_EQ(request->Error(), "Request timeout");
  // A timeout is reported through onDone like any other ending, whereas an abort is not.
  EXPECT_EQ(calls, 1);
}

TEST_F(Net, DownloadToFileIsAtomic) {
  fs::path folder = fs::path(host.dataDirectory()) / "cache" / "packages";
  fs::path path = folder / "voice.bin";

  // Into a missing folder; while the body is half-way only a temporary file exists.
  auto first = WebRequest::Get(server.Url("/held"));
  first->downloadPath = path.string();
  first->Send();
  ASSERT_TRUE(host.RunUntil([&] { return first->DownloadedBytes() >= kHeldSize / 2; }, 1000000));
  EXPECT_FALSE(fs::exists(path));
  // The temporary file lies in the same folder as its target, which the request had to create
  // first.
  EXPECT_EQ(Partials(folder).size(), 1u);
  server.gate.Open();
  Finish(*first);
  EXPECT_FALSE(first->IsNetworkError()) << first->Error();
  EXPECT_EQ(fs::file_size(path), kHeldSize);
  // A body written to a file isn't kept in memory as well.
  EXPECT_TRUE(first->Bytes().empty());

  // A complete download replaces the file.
  auto second = WebRequest::Get(server.Url("/file"));
  second->downloadPath = path.string();
  second->Send();
  Finish(*second);
  EXPECT_EQ(Read(path), "new contents");

  // Failures leave the file as it was and no temporary file behind; an HTTP error's body is kept.
  auto cut = WebRequest::Get(server.Url("/short"));
  cut->downloadPath = path.string();
  cut->Send();
  Finish(*cut);
  EXPECT_TRUE(cut->IsNetworkError());
  auto missing = WebRequest::Get(server.Url("/missing"));
  missing->downloadPath = path.string();
  missing->Send();
  Finish(*missing);
  EXPECT_TRUE(missing->IsHttpError());
  // Despite the download path, the body of an HTTP error is delivered in memory, so the caller can
  // read the server's message while the file keeps its old contents.
  EXPECT_EQ(missing->Text(), "no such page");
  EXPECT_EQ(Read(path), "new contents");
  EXPECT_TRUE(Partials(folder).empty());
}

TEST_F(Net, AbortEndsAtOnceAndRemovesThePartialFile) {
  fs::path folder = fs::path(host.dataDirectory()) / "cache";
  fs::path path = folder / "aborted.bin";
  auto request = WebRequest::Get(server.Url("/held"));
  request->downloadPath = path.string();
  int calls = 0;
  request->onDone = [&](WebRequest&) { ++calls; };
  request->Send();
  ASSERT_TRUE(host.RunUntil([&] { return request->DownloadedBytes() >= kHeldSize / 2; }, 1000000));
  request->Abort();
  // No frame runs between Abort and this check: the request has to be done when the call returns.
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_EQ(request->Error(), "Request aborted");
  // The temporary file may go a little later than the request ends, so its removal is awaited
  // instead of checked at once.
  EXPECT_TRUE(host.RunUntil([&] { return Partials(folder).empty(); }, 1000000));
  host.Frame();
  // The extra frame gives a late callback time to show up. Whoever aborts gets no onDone and has
  // to clean up on its own.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(path));

  // Dropping a running request aborts it too.
  auto dropped = WebRequest::Get(server.Url("/silent"));
  dropped->Send();
  dropped.reset();
  // Frames after the object is gone would bring out anything in the engine that still refers to
  // the request. The server is still holding its reply at this point.
  host.Frame(3);
}

}  // namespace
