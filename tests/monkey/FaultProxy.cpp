/*
 * Answers the app's HTTPS requests on loopback, with one shared handler drawing a fault for each
 * request before doing anything else. Stalls, error statuses and result codes are answered on the
 * spot, so the server never sees those requests. Bad bodies, maintenance and drops are made from
 * the server's real reply, so the server has already carried out a request whose answer the app
 * can't use. Start must succeed before the URL holds a usable port. The handlers share the draw
 * counts and the fault switch under one mutex, and stalled handlers wait on it until StopFaults
 * wakes them.
 */
#include "monkey/FaultProxy.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace monkey {

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::Pass:
      return "pass";
    case Fault::Status500:
      return "HTTP 500";
    case Fault::Status503:
      return "HTTP 503";
    case Fault::Status404:
      return "HTTP 404";
    case Fault::ResultCode:
      return "serror result code";
    case Fault::BadBody:
      return "bad body";
    case Fault::Stall:
      return "time-out (no reply)";
    case Fault::Drop:
      return "dropped connection";
    case Fault::Maintenance:
      return "maintenance";
    case Fault::Count:
      break;
  }
  return "?";
}

namespace {

// Relative weights of each fault while faults are on. Package downloads have no result codes or
// maintenance of their own: their bad bodies are damaged packages.
struct Weights {
  // Indexed by the numeric value of Fault, so the weights follow the enumerators' order and a new
  // fault needs an entry in both tables. They need not add up to 100: the API row sums to 97, so a
  // pass has a chance of 60/97, about 62%.
  int values[static_cast<int>(Fault::Count)];
};
constexpr Weights kApiWeights{{60, 4, 3, 2, 8, 7, 4, 6, 3}};
constexpr Weights kContentWeights{{72, 5, 2, 4, 0, 8, 3, 6, 0}};

// Result codes that mean something to the app (session expired, busy, maintenance) and two that
// do not.
constexpr int kResultCodes[] = {3, 99, 1001, 2001, 9000};

// Bodies that are no reply the app asked for.
const char* const kBadBodies[] = {
    "",
    "<html><body>502 Bad Gateway</body></html>",
    "{",
    "{\"resultCode\":0}",
    "{\"resultCode\":0,\"resultData\":\"none\"}",
    "{\"resultCode\":0,\"resultData\":{\"userId\":\"seven\",\"uuid\":7,\"responseDate\":20240101}}",
    "{\"resultCode\":\"0\",\"resultData\":[]}",
    "{\"result\":1,\"code\":1,\"current_time\":\"yesterday\"}",
    "[]",
    "null",
};

}  // namespace

FaultProxy::FaultProxy(int serverPort, std::string serverCa, std::uint32_t seed)
    : serverPort_(serverPort), serverCa_(std::move(serverCa)), seed_(seed) {}

FaultProxy::~FaultProxy() {
  // Stalled handlers must be let go first: each one occupies a pool thread, and the listening
  // thread can't be joined until those have finished.
  StopFaults();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::map<Fault, int> FaultProxy::Dealt() const {
  std::lock_guard lock(mutex_);
  return dealt_;
}

void FaultProxy::StopFaults() {
  std::lock_guard lock(mutex_);
  // Changed under the mutex that the stalled handlers wait with, so none can test the old value
  // and then miss the wake-up.
  faultsOn_ = false;
  released_.notify_all();
}

Fault FaultProxy::Draw(const std::string& path, std::mt19937& random) {
  std::lock_guard lock(mutex_);
  // FNV-1a of the path, with the seed and the path's count mixed in.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : path) hash = (hash ^ c) * 16777619u;
  // The count goes up even with faults off, and the first request for a path uses 0. Requests for
  // other paths don't shift this path's sequence.
  std::seed_seq sequence{seed_, hash, asked_[path]++};
  // The caller goes on drawing from this generator, so the choice of result code or damage repeats
  // along with the fault.
  random.seed(sequence);
  Fault fault = Fault::Pass;
  if (faultsOn_) {
    const Weights& weights = path.rfind("/api/", 0) == 0 ? kApiWeights : kContentWeights;
    std::discrete_distribution<int> pick(std::begin(weights.values), std::end(weights.values));
    fault = static_cast<Fault>(pick(random));
  }
  ++dealt_[fault];
  if (fault != Fault::Pass) anyDealt_ = true;
  if (verbose) std::fprintf(stderr, "proxy %s: %s\n", path.c_str(), FaultName(fault));
  return fault;
}

FaultProxy::Forwarded FaultProxy::Forward(const std::string& method, const std::string& target, const std::string& body,
                                          const std::string& contentType) {
  // A new client for each call, so handlers on different threads share no connection. Of the app's
  // headers only the content type is passed on.
  httplib::SSLClient client("127.0.0.1", serverPort_);
  client.set_ca_cert_path(serverCa_.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  httplib::Result result = method == "POST" ? client.Post(target, body, contentType) : client.Get(target);
  if (!result) return {};
  return {result->status, result->body, result->get_header_value("Content-Type")};
}

bool FaultProxy::Start(const std::string& caFile) {
  // The proxy's certificate and key go beside the authority file. That folder must already exist,
  // as the streams don't create it.
  folder_ = std::filesystem::path(caFile).parent_path().string();
  const test::TestCertificate certificate = authority_.Issue({"localhost", "127.0.0.1"});
  const std::string certFile = folder_ + "/proxy.pem", keyFile = folder_ + "/proxy-key.pem";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // server loads it below.
  std::ofstream(certFile) << certificate.certificatePem;
  std::ofstream(keyFile) << certificate.keyPem;
  if (!authority_.WritePem(caFile)) return false;
  server_ = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
  if (!server_->is_valid()) return false;

  auto serve = [this](const httplib::Request& request, httplib::Response& response) {
    std::mt19937 random;
    const Fault fault = Draw(request.path, random);
    if (fault == Fault::Stall) {
      // No reply until the faults stop or the proxy ends; the app's own time-out decides.
      ++held_;
      {
        std::unique_lock lock(mutex_);
        // If the faults stopped after the draw, the condition already holds and the request
        // doesn't wait at all.
        released_.wait(lock, [&] { return !faultsOn_; });
      }
      --held_;
      response.status = 504;
      return;
    }
    if (fault == Fault::Status500 || fault == Fault::Status503 || fault == Fault::Status404) {
      response.status = fault == Fault::Status500 ? 500 : fault == Fault::Status503 ? 503 : 404;
      response.set_content("unavailable", "text/plain");
      return;
    }
    if (fault == Fault::ResultCode) {
      const int code = kResultCodes[random() % std::size(kResultCodes)];
      response.set_content(nlohmann::json{{"resultCode", code}, {"result", 0}, {"code", code}}.dump(),
                           "application/json");
      return;
    }
    const std::string target = request.target.empty() ? request.path : request.target;
    Forwarded reply = Forward(request.method, target, request.body, request.get_header_value("Content-Type"));
    // Status 0 is Forward's mark for no reply. It becomes a 502 whatever was drawn, even a pass.
    if (reply.status == 0) {
      response.status = 502;
      return;
    }
    response.status = reply.status;
    const std::string type = reply.contentType.empty() ? "application/octet-stream" : reply.contentType;
    switch (fault) {
      case Fault::BadBody: {
        const bool api = request.path.rfind("/api/", 0) == 0;
        // An API reply is replaced by a canned body half the time; otherwise it is damaged like a
        // package, by cutting or changing bytes with equal chance. The check for an empty body
        // also keeps the remainders below from dividing by zero.
        if (api && random() % 2 == 0) {
          reply.body = kBadBodies[random() % std::size(kBadBodies)];
        } else if (!reply.body.empty()) {
          // The real reply, cut short or with a few bytes changed.
          if (random() % 2 == 0) {
            // The new length is below the old one, so at least one byte goes: 10 bytes become 0 to
            // 9.
            reply.body.resize(random() % reply.body.size());
          } else {
            // The mask runs from 1 to 255, never 0, so each step really alters the byte it hits.
            for (int i = 0; i < 4; ++i)
              reply.body[random() % reply.body.size()] ^= static_cast<char>(1 + random() % 255);
          }
        }
        if (verbose && api) std::fprintf(stderr, "proxy %s body: %s\n", request.path.c_str(), reply.body.c_str());
        break;
      }
      case Fault::Maintenance: {
        // getInfo reports maintenance; any other call gets the maintenance result code.
        nlohmann::json json = nlohmann::json::parse(reply.body, nullptr, false);
        // A body that doesn't parse gives a discarded value instead of an exception, and a missing
        // resultData is inserted as null. Both fail these tests and take the result code branch.
        if (request.path == "/api/getInfo" && json.is_object() && json["resultData"].is_object()) {
          json["resultData"]["maintenanceStatus"] = 1;
          json["resultData"]["maintenanceTime"] = "終了予定 2030/04/01 15:00";
        } else {
          json = {{"resultCode", 9000}, {"result", 0}, {"code", 9000}};
        }
        reply.body = json.dump();
        break;
      }
      case Fault::Drop: {
        // Headers and a part of the body, then the connection closes.
        const std::size_t length = reply.body.size();
        // The provider runs after this handler has returned, so it shares ownership of the body.
        // The length is read before the move empties the reply.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        // The declared length is more than what is sent: for 1000 bytes, 500 go out before false
        // ends the transfer. The minimum of 2 keeps an empty reply from counting as complete.
        response.set_content_provider(std::max<std::size_t>(length, 2), type,
                                      [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                        sink.write(body->data(), body->size() / 2);
                                        return false;
                                      });
        // Leaves before the set_content below, which would send an ordinary whole reply.
        return;
      }
      default:
        break;
    }
    response.set_content(reply.body, type);
  };
  server_->Get(".*", serve);
  server_->Post(".*", serve);
  server_->set_keep_alive_max_count(4);
  // Held requests each keep a thread: enough that the app's later calls are still served.
  server_->new_task_queue = [] { return new httplib::ThreadPool(48); };
  // Binding comes before the thread starts, so the port is known here and a failure can be
  // returned to the caller.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  // Listening blocks until the server is stopped, hence its own thread. The loop after it holds
  // Start back until connections are accepted.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

}  // namespace monkey
