// A loopback HTTPS stand-in that sits between the app and the stand-in server and, while its faults
// are on, answers some requests badly: HTTP errors, "serror_" result codes, bodies that are not
// what they claim, replies it never sends (time-outs), connections it drops half-way and
// maintenance. Every other request is passed to the stand-in server and its reply passed back.
//
//   FaultProxy proxy(serverPort, serverCa, seed);  // the server's port and authority
//   proxy.Start();                                 // listens on a free port, faults on
//   proxy.StopFaults();                            // from here every request passes; held ones end
//
// The fault of a request is drawn from the seed, its path and how often that path was asked for
// before, so that transfers running side by side, which arrive in any order, get the same faults
// from run to run. Handlers run on the proxy's own threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "support/TestTls.h"

namespace httplib {
class SSLServer;
}

namespace monkey {

enum class Fault { Pass, Status500, Status503, Status404, ResultCode, BadBody, Stall, Drop, Maintenance, Count };
const char* FaultName(Fault fault);

class FaultProxy {
 public:
  FaultProxy(int serverPort, std::string serverCa, std::uint32_t seed);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;

  // Writes its authority to `caFile` (for the app's extra authority) and starts listening.
  bool Start(const std::string& caFile);
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // Ends the faults: every later request passes, and the held ones are answered (too late to matter).
  void StopFaults();
  bool FaultsOn() const { return faultsOn_; }
  // Requests held without a reply at this moment.
  int Held() const { return held_; }
  // Faults dealt so far, by kind; whether any fault (not a pass) was.
  std::map<Fault, int> Dealt() const;
  bool AnyDealt() const { return anyDealt_; }
  // Each request and its fault on standard error.
  bool verbose = false;

 private:
  struct Forwarded {
    int status = 0;  // 0: the server could not be reached
    std::string body, contentType;
  };
  // The request's fault, and the generator for the rest of what it does.
  Fault Draw(const std::string& path, std::mt19937& random);
  Forwarded Forward(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& contentType);

  int serverPort_;
  std::string serverCa_;
  test::TestAuthority authority_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> faultsOn_{true};
  std::atomic<int> held_{0};
  std::atomic<bool> anyDealt_{false};
  mutable std::mutex mutex_;  // guards asked_, dealt_
  std::condition_variable released_;
  std::uint32_t seed_;
  std::map<std::string, std::uint32_t> asked_;  // requests so far, by path
  std::map<Fault, int> dealt_;
  std::string folder_;  // the proxy's certificate files
};

}  // namespace monkey
