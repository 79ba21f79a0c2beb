#pragma once
// Certificates for test servers, made at run time: a test authority and server certificates that
// it signs, plus the bad kinds a client must refuse.
//
//   test::TestTls tls(folder);                         // writes PEM files into folder
//   auto good = tls.Server(test::TestTls::Kind::Good); // "localhost" and 127.0.0.1, valid now
//   httplib::SSLServer server(good.certificate.c_str(), good.key.c_str());
//   platform.device.extraCaFile = tls.AuthorityFile();
//
// Keys are P-256. Validity is relative to the real clock: certificate checks read the system's
// time, not the test host's virtual one.
#include <string>

namespace test {

class TestTls {
 public:
  enum class Kind {
    Good,              // for localhost and 127.0.0.1, signed by the authority
    WrongHost,         // valid and signed, but for another host name only
    Expired,           // for localhost, signed, but its validity ended yesterday
    UnknownAuthority,  // for localhost, signed by an authority that nobody trusts
  };
  struct Files {
    std::string certificate;  // PEM path
    std::string key;          // PEM path
  };

  // Makes the authority at once; server certificates on first use. `folder` must exist.
  explicit TestTls(std::string folder);
  ~TestTls();
  TestTls(const TestTls&) = delete;

  const std::string& AuthorityFile() const { return authorityFile_; }
  Files Server(Kind kind);

 private:
  struct Impl;
  Impl* impl_;
  std::string folder_;
  std::string authorityFile_;
};

}  // namespace test
