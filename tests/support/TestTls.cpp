/*
 * Makes X.509 certificates in memory with OpenSSL and serves them from an httplib HTTPS server on
 * loopback. A TestAuthority holds a self-signed root and signs server certificates with it; they
 * travel as PEM text, which TestTlsServer parses back into OpenSSL objects. Routes are registered
 * first, then Start binds a port and moves the accept loop to its own thread, and Stop ends the
 * loop and joins. Handlers and the test share the request log, so it is read and written under one
 * mutex.
 */
#include "support/TestTls.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace test {
namespace {

// These deleters let unique_ptr release the OpenSSL handles on every way out, also when Check
// throws.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

// The context carries both certificates because some values are computed from them: "hash" from
// the subject's public key, "keyid:always" from the issuer's key identifier. The certificate's key
// must therefore be set before this call, and the authority needs its own identifier before it
// issues.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  // The certificate stores a copy, appended at the end for -1, so ext still has to be freed here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Leaves the issuer name, the extensions and the signature to the caller. The signature must come
// last, since it covers all the rest. `from` and `to` are seconds relative to now.
Cert NewCertificate(const std::string& commonName, EVP_PKEY* key, long from, long to) {
  Cert cert(X509_new());
  // X.509 versions count from zero: 2 means v3, which extensions require.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear the serial stays positive and fits its 16 bytes without a leading zero
  // byte.
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
  BN_free(number);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), from);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), to);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Zefra tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  return cert;
}

std::string Pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The BIO owns the bytes behind data, so they are copied before it is released.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string Pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  // Written without a cipher, so that reading it back needs no password.
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

bool IsAddress(const std::string& host) {
  return host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos;
}

}  // namespace

// Defined here to keep OpenSSL types out of the header; the destructor is in this file too because
// unique_ptr needs the complete type.
struct TestAuthority::Keys {
  Key key;
  Cert cert;
};

TestAuthority::TestAuthority(const std::string& name) : keys_(std::make_unique<Keys>()) {
  keys_->key = NewKey();
  // From a day ago to a year ahead, which encloses the default validity of the certificates that
  // Issue makes.
  keys_->cert = NewCertificate(name, keys_->key.get(), -24L * 3600, 365L * 24 * 3600);
  X509* cert = keys_->cert.get();
  X509_set_issuer_name(cert, X509_get_subject_name(cert));
  AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(cert, cert, NID_subject_key_identifier, "hash");
  Check(X509_sign(cert, keys_->key.get(), EVP_sha256()) > 0, "signing the authority");
}

TestAuthority::~TestAuthority() = default;

TestCertificate TestAuthority::Issue(const std::vector<std::string>& hosts, long validFromSeconds,
                                     long validToSeconds) const {
  Key key = NewKey();
  Cert cert = NewCertificate(hosts.empty() ? "server" : hosts[0], key.get(), validFromSeconds, validToSeconds);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(keys_->cert.get()));
  std::string names;
  for (const std::string& host : hosts) {
    if (!names.empty()) names += ",";
    names += (IsAddress(host) ? "IP:" : "DNS:") + host;
  }
  AddExtension(cert.get(), keys_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(cert.get(), keys_->cert.get(), NID_key_usage, "critical,digitalSignature");
  AddExtension(cert.get(), keys_->cert.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(cert.get(), keys_->cert.get(), NID_authority_key_identifier, "keyid:always");
  // With no hosts the extension is left out, and only the common name "server" remains.
  if (!names.empty()) AddExtension(cert.get(), keys_->cert.get(), NID_subject_alt_name, names.c_str());
  Check(X509_sign(cert.get(), keys_->key.get(), EVP_sha256()) > 0, "signing the server certificate");
  return {Pem(cert.get()), Pem(key.get())};
}

std::string TestAuthority::CertificatePem() const { return Pem(keys_->cert.get()); }

bool TestAuthority::WritePem(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << CertificatePem();
  // Flushing before the check makes a failed write show in the result, not just a failed open.
  return static_cast<bool>(out.flush());
}

struct TestTlsServer::Impl {
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<TestRequest> requests;
};

TestTlsServer::TestTlsServer(const TestCertificate& certificate) : impl_(std::make_unique<Impl>()) {
  Bio certBio(BIO_new_mem_buf(certificate.certificatePem.data(), static_cast<int>(certificate.certificatePem.size())));
  Bio keyBio(BIO_new_mem_buf(certificate.keyPem.data(), static_cast<int>(certificate.keyPem.size())));
  // Unreadable PEM text gives null, which Check turns into an exception.
  Cert cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  Key key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  Check(cert && key, "reading the server certificate");
  impl_->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());  // takes its own references
  impl_->server->set_keep_alive_max_count(100);
}

// The thread must be joined before impl_ goes: destroying a joinable std::thread terminates the
// process.
TestTlsServer::~TestTlsServer() { Stop(); }

void TestTlsServer::Route(const std::string& path, std::function<TestReply(const TestRequest&)> handler) {
  // Holds its own copy of the handler but reaches the log through `this`, so the TestTlsServer
  // must outlive the serving thread.
  auto serve = [this, handler](const httplib::Request& in, httplib::Response& out) {
    TestRequest request;
    request.method = in.method;
    request.path = in.path;
    // Cut from the raw target, so the query keeps its percent-encoding: "/a?x=1%202" gives
    // "x=1%202".
    const std::size_t question = in.target.find('?');
    if (question != std::string::npos) request.query = in.target.substr(question + 1);
    request.body = in.body;
    for (const auto& [name, value] : in.headers) request.headers[name] = value;
    {
      // Released before the handler runs, so that a handler may call Requests() itself without a
      // deadlock.
      std::lock_guard lock(impl_->mutex);
      impl_->requests.push_back(request);
    }
    const TestReply reply = handler(request);
    out.status = reply.status;
    out.set_content(reply.body, reply.contentType.c_str());
  };
  impl_->server->Get(path, serve);
  impl_->server->Post(path, serve);
}

void TestTlsServer::Redirect(const std::string& path, int status, const std::string& location) {
  auto serve = [this, status, location](const httplib::Request& in, httplib::Response& out) {
    {
      std::lock_guard lock(impl_->mutex);
      // Query and headers stay empty in the log for redirects, and likewise for streams.
      impl_->requests.push_back({in.method, in.path, {}, in.body, {}});
    }
    out.set_redirect(location, status);
  };
  impl_->server->Get(path, serve);
  impl_->server->Post(path, serve);
}

void TestTlsServer::RouteStream(const std::string& path, std::function<bool(std::string& piece)> next) {
  impl_->server->Get(path, [this, next](const httplib::Request& in, httplib::Response& out) {
    {
      std::lock_guard lock(impl_->mutex);
      impl_->requests.push_back({in.method, in.path, {}, in.body, {}});
    }
    // httplib calls this again for each piece. done() ends the chunked body, and a failed write
    // returns false, which ends the transfer.
    out.set_chunked_content_provider("application/octet-stream", [next](std::size_t, httplib::DataSink& sink) {
      std::string piece;
      if (!next(piece)) {
        sink.done();
        return true;
      }
      return sink.write(piece.data(), piece.size());
    });
  });
}

bool TestTlsServer::Start() {
  if (!impl_->server->is_valid()) return false;
  // Binding apart from listening makes the port known before the thread starts.
  port_ = impl_->server->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
  // stop() reaches only a server whose accept loop runs; a Stop() before that would hang.
  while (!impl_->server->is_running()) std::this_thread::yield();
  return true;
}

void TestTlsServer::Stop() {
  // Makes a repeated Stop, or one without a successful Start, do nothing; the destructor relies on
  // this.
  if (!impl_->thread.joinable()) return;
  impl_->server->stop();
  impl_->thread.join();
}

std::string TestTlsServer::Url(const std::string& path, const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_) + path;
}

std::vector<TestRequest> TestTlsServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace test
