#include "support/TestTls.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <map>
#include <stdexcept>

namespace test {

namespace {

constexpr long kDay = 24 * 60 * 60;

EVP_PKEY* NewKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("cannot make a test key");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) throw std::runtime_error("cannot make a certificate extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key`, signed by `issuerKey` as `issuer` (itself when null). Validity from
// `fromSeconds` to `toSeconds` relative to now.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                     bool authority, const char* altNames, long fromSeconds, long toSeconds) {
  static long serial = 1;
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert), fromSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert), toSeconds);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Zefra tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  X509* signer = issuer ? issuer : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  if (authority) {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert, signer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, signer, NID_subject_alt_name, altNames);
  }
  AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
  if (!X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256())) throw std::runtime_error("cannot sign a test certificate");
  return cert;
}

void WriteCertificate(const std::string& path, X509* cert) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || !PEM_write_X509(file, cert)) throw std::runtime_error("cannot write " + path);
  std::fclose(file);
}

void WriteKey(const std::string& path, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || !PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr))
    throw std::runtime_error("cannot write " + path);
  std::fclose(file);
}

}  // namespace

struct TestTls::Impl {
  EVP_PKEY* authorityKey = nullptr;
  X509* authority = nullptr;
  std::map<Kind, Files> made;
  ~Impl() {
    X509_free(authority);
    EVP_PKEY_free(authorityKey);
  }
};

TestTls::TestTls(std::string folder) : impl_(new Impl), folder_(std::move(folder)) {
  impl_->authorityKey = NewKey();
  impl_->authority = NewCertificate(impl_->authorityKey, "Zefra Test Authority", nullptr, nullptr, true, nullptr,
                                    -kDay, 30 * kDay);
  authorityFile_ = folder_ + "/test-authority.pem";
  WriteCertificate(authorityFile_, impl_->authority);
}

TestTls::~TestTls() { delete impl_; }

TestTls::Files TestTls::Server(Kind kind) {
  if (auto found = impl_->made.find(kind); found != impl_->made.end()) return found->second;
  static const char* kLocal = "DNS:localhost,IP:127.0.0.1";
  EVP_PKEY* key = NewKey();
  X509* cert = nullptr;
  std::string stem;
  EVP_PKEY* strangerKey = nullptr;
  X509* stranger = nullptr;
  switch (kind) {
    case Kind::Good:
      stem = "good";
      cert = NewCertificate(key, "localhost", impl_->authority, impl_->authorityKey, false, kLocal, -kDay, 30 * kDay);
      break;
    case Kind::WrongHost:
      stem = "wrong-host";
      cert = NewCertificate(key, "elsewhere.invalid", impl_->authority, impl_->authorityKey, false,
                            "DNS:elsewhere.invalid", -kDay, 30 * kDay);
      break;
    case Kind::Expired:
      stem = "expired";
      cert = NewCertificate(key, "localhost", impl_->authority, impl_->authorityKey, false, kLocal, -30 * kDay, -kDay);
      break;
    case Kind::UnknownAuthority:
      stem = "unknown-authority";
      strangerKey = NewKey();
      stranger = NewCertificate(strangerKey, "Stranger Authority", nullptr, nullptr, true, nullptr, -kDay, 30 * kDay);
      cert = NewCertificate(key, "localhost", stranger, strangerKey, false, kLocal, -kDay, 30 * kDay);
      break;
  }
  Files files{folder_ + "/" + stem + ".pem", folder_ + "/" + stem + "-key.pem"};
  WriteCertificate(files.certificate, cert);
  WriteKey(files.key, key);
  X509_free(cert);
  X509_free(stranger);
  EVP_PKEY_free(key);
  EVP_PKEY_free(strangerKey);
  impl_->made[kind] = files;
  return files;
}

}  // namespace test
