#pragma once
// HTTPS on loopback for tests: certificate authorities and server certificates made in memory, and a
// small server that answers routes with fixed or computed replies.
//
//   test::TestAuthority ca;                                    // a fresh authority
//   test::TestTlsServer server(ca.Issue({"127.0.0.1", "localhost"}));
//   server.Route("/page", [](const test::TestRequest&) { return test::TestReply{200, "text/html", "<p>hi"}; });
//   server.Start();                                            // listens on a free port
//   std::string url = server.Url("/page");                     // https://127.0.0.1:<port>/page
//   ca.WritePem(folder + "/ca.pem");                           // for --ca-file and the like
//
// Keys are P-256. Handlers run on the server's own thread.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// A server certificate with its private key, both PEM.
struct TestCertificate {
  std::string certificatePem;
  std::string keyPem;
};

class TestAuthority {
 public:
  explicit TestAuthority(const std::string& name = "Zefra Test Authority");
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;

  // A server certificate for `hosts` (DNS names or IP addresses, as subject alternative names),
  // valid from now + validFromSeconds to now + validToSeconds (negative: in the past).
  TestCertificate Issue(const std::vector<std::string>& hosts, long validFromSeconds = -3600,
                        long validToSeconds = 30L * 24 * 3600) const;
  std::string CertificatePem() const;
  bool WritePem(const std::string& path) const;

  struct Keys;

 private:
  std::unique_ptr<Keys> keys_;
};

struct TestRequest {
  std::string method, path, query, body;
  std::map<std::string, std::string> headers;
};

struct TestReply {
  int status = 200;
  std::string contentType = "text/plain";
  std::string body;
};

class TestTlsServer {
 public:
  explicit TestTlsServer(const TestCertificate& certificate);
  ~TestTlsServer();  // stops
  TestTlsServer(const TestTlsServer&) = delete;

  // Before Start: answer GET and POST of `path` (exact) with the handler's reply. Unrouted paths get 404.
  void Route(const std::string& path, std::function<TestReply(const TestRequest&)> handler);
  // Before Start: answer GET and POST of `path` with a redirect (`status`, 301 to 308) to `location`.
  void Redirect(const std::string& path, int status, const std::string& location);
  // Before Start: answer GET of `path` with a body of no announced length, made piece by piece by
  // `next` (on the server's thread) until it returns false, which ends the reply, or the client goes.
  void RouteStream(const std::string& path, std::function<bool(std::string& piece)> next);
  // Binds 127.0.0.1 on a free port and serves on a thread of its own; false when it cannot.
  bool Start();
  void Stop();
  int Port() const { return port_; }
  // "https://<host>:<port><path>"; the host must be one the certificate names (or a wrong one on purpose).
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;

  // Every request received so far (any thread).
  std::vector<TestRequest> Requests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace test
