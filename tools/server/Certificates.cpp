/*
 * Makes two P-256 keys, issues a self-signed authority certificate and a server certificate under
 * it, and writes both certificates and the server's key as PEM. EnsureCertificates drives it: the
 * authority must be built first, because Make signs the server's certificate with the authority's
 * name and key. The unique_ptr aliases free the OpenSSL objects on each return path.
 */
#include "Certificates.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key NewKey() { return Key(EVP_EC_gen("P-256"), EVP_PKEY_free); }

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

Cert Make(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial, bool authority) {
  Cert cert(X509_new(), X509_free);
  // Versions count from zero: 2 is X.509 v3, the version that may carry extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, so a client whose clock runs a little behind accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600 * (authority ? 10 : 2));
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  // No issuer means self-signed: the certificate is its own signer, and its own key signs below.
  X509* signer = issuer ? issuer : cert.get();
  if (authority) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // The signature covers every field and extension, so this stays the last change.
  X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
  return cert;
}

bool WriteCert(const std::string& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = PEM_write_X509(f, cert) == 1;
  // fclose comes first so the file is closed even after a failed write; it also reports errors of
  // the final flush.
  return std::fclose(f) == 0 && ok;
}

bool WriteKey(const std::string& path, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  ::chmod(path.c_str(), 0600);
  const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool EnsureCertificates(const std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  const std::string ca = folder + "/ca.pem", cert = folder + "/server.pem", key = folder + "/server-key.pem";
  // One missing file remakes all three, since a new server certificate needs a new authority.
  if (fs::exists(ca) && fs::exists(cert) && fs::exists(key)) return true;
  Key caKey = NewKey(), serverKey = NewKey();
  if (!caKey || !serverKey) {
    error = "could not make keys";
    return false;
  }
  Cert caCert = Make(caKey.get(), "Zefra Stand-in Authority", nullptr, nullptr, 1, true);
  Cert serverCert = Make(serverKey.get(), "localhost", caCert.get(), caKey.get(), 2, false);
  // The authority's key is not kept: nothing else is ever signed with it.
  if (!WriteCert(ca, caCert.get()) || !WriteCert(cert, serverCert.get()) || !WriteKey(key, serverKey.get())) {
    error = "could not write the certificates in " + folder;
    return false;
  }
  return true;
}
