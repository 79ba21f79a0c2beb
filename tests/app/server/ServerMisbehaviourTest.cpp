// The API client and the transfer queue against a real TLS server that misbehaves: each row names
// what the server does, the one notification the requester must get, how often the server was
// asked, and the queue's state afterwards.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "app/frame/cRealTime.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cServerConnectManager.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/net/NetSystem.h"
#include "engine/net/Network.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

using Library::Common::qbzDefine;
using S = cServerConnectManager;

class cApiProbe : public cBehaviourEx {
  ZEFRA_OBJECT(cApiProbe)
  std::vector<int> commands;
  std::any result;
  bool Notify(engine::Ref<cBehaviourEx> subject) override {
    for (const auto& m : subject->SubjectData().m_pData) {
      commands.push_back(static_cast<int>(m.Command));
      if (m.Command == qbzDefine::eSendType::ConnectFinished && m.ArgumentCount() > 1) result = m.Item(1);
    }
    return true;
  }
};
ZEFRA_TYPE(cApiProbe, cBehaviourEx) {}

namespace {

// Released by the test (or at the end), never by time.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  void Wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return open; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

enum class Act {
  Ok,
  Stall,
  Close,
  NotFound,
  Fail,
  MultiAccess,
  ResultCode,
  Empty,
  BadTime,
  Huge,
  StallOnce,
  NetworkLost,
  Trickle,
  Endless
};

// The reply of a trickling server: four slices, each sent once the test opens its gate.
constexpr int kSlices = 4;

struct Row {
  const char* name;
  Act act;
  int expected;        // the one command the requester gets
  const char* result;  // for ConnectFinished: "record", or the error string
  int hits;            // requests the server saw
  bool paused;         // the queue's PauseNetwork afterwards
  bool pauseAndResume = false;
};

struct World {
  explicit World(Act act) : act(act) {
    std::ofstream(folder + "/c.pem") << certificate.certificatePem;
    std::ofstream(folder + "/k.pem") << certificate.keyPem;
    authority.WritePem(folder + "/ca.pem");
    host.runtime().platform().device.extraCaFile = folder + "/ca.pem";
    server = std::make_unique<httplib::SSLServer>((folder + "/c.pem").c_str(), (folder + "/k.pem").c_str());
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      const int hit = ++hits;
      {
        // Requests are served on several threads.
        std::lock_guard lock(pathsMutex);
        bodies.push_back(request.body);
      }
      const std::string ok = R"({"resultData":{"userName":"null","responseDate":"20240101000000"},"resultCode":0})";
      switch (this->act) {
        case Act::Ok:
          response.set_content(ok, "application/json");
          break;
        case Act::Stall:
          gate.Wait();
          break;
        case Act::NetworkLost:  // the first request hangs while the network goes away
          if (hit == 1) gate.Wait();
          response.set_content(ok, "application/json");
          break;
        case Act::StallOnce:
          if (hit == 1) gate.Wait();
          response.set_content(ok, "application/json");
          break;
        case Act::Close:
          response.set_content_provider(1000, "application/json",
                                        [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                          sink.write("{\"result", 8);
                                          return false;
                                        });
          break;
        case Act::NotFound:
          response.status = 404;
          break;
        case Act::Fail:
          response.status = 500;
          break;
        case Act::MultiAccess:  // 2001: SERVER_MULTI_ACCESS_CODE of Settings/GlobalSetting
          // getInfo answers normally and is not counted; only the registration is refused, once.
          if (request.path.find("getInfo") != std::string::npos) {
            --hits;
            response.set_content(ok, "application/json");
          } else {
            response.set_content(hit == 1 ? R"({"result":0,"code":2001,"message":"busy"})" : R"({"result":1,"code":1})",
                                 "application/json");
          }
          break;
        case Act::ResultCode:
          response.set_content(R"({"resultCode":3})", "application/json");
          break;
        case Act::Empty:
          response.set_content("", "application/json");
          break;
        case Act::BadTime:
          response.set_content(R"({"current_time":"2024-01-01","resultCode":0})", "application/json");
          break;
        case Act::Huge:
          response.set_content("{\"a\":\"" + std::string(17u << 20, 'x') + "\"}", "application/json");
          break;
        case Act::Endless:  // no length, and no end until 256 MiB (the test's own bound)
          response.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, ' ');
            if (endlessSent >= (256u << 20)) return false;
            endlessSent += chunk.size();
            return sink.write(chunk.data(), chunk.size());
          });
          break;
        case Act::Trickle: {
          const std::string body = ok + std::string(400, ' ');
          response.set_content_provider(body.size(), "application/json",
                                        [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          const std::size_t slice = body.size() / kSlices + 1;
                                          const int index = static_cast<int>(offset / slice);
                                          slices[index].Wait();
                                          const std::size_t n = std::min(slice, body.size() - offset);
                                          sink.write(body.data() + offset, n);
                                          return true;
                                        });
          break;
        }
      }
    };
    server->Post("/api/getInfo", handle);
    // Every GET names the path it reached (decoded by the server).
    server->Get(R"(/api/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(pathsMutex);
      paths.push_back(request.path);
      response.set_content(R"({"result":1,"code":1})", "application/json");
    });
    server->Post("/api/UserEntry", handle);
    server->set_keep_alive_max_count(1);
    port = server->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::yield();

    host.Start();
    cSystem::LoadGlobalSetting();
    cSystem::ThreadMgr = cThreadManager::Instance();
    cSystem::RealTime = cRealTime::Instance();
    cSystem::ConnectMgr = cConnectionManager::Instance();
    cSystem::ConnectMgr->AutoRetryCount = 2;
    cSystem::ConnectMgr->AutoRetryInterval = 1;
    cSystem::ServerMgr = S::Instance();
    probe = engine::SceneObject::Create("probe")->AddComponent<cApiProbe>();
  }
  ~World() {
    gate.Open();
    for (Gate& g : slices) g.Open();
    server->stop();
    thread.join();
  }
  std::string Url() const { return "https://localhost:" + std::to_string(port); }

  test::TestHost host;
  test::TestAuthority authority;
  test::TestCertificate certificate = authority.Issue({"localhost", "127.0.0.1"});
  std::string folder = host.dataDirectory();
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  Act act;
  Gate gate;
  Gate slices[kSlices];
  std::atomic<int> hits{0};
  std::atomic<std::uint64_t> endlessSent{0};
  std::mutex pathsMutex;  // guards bodies and paths
  std::vector<std::string> bodies;
  std::vector<std::string> paths;
  engine::Ref<cApiProbe> probe;
};

}  // namespace

TEST(ServerMisbehaviour, EachEndsInOneNotificationAndTheQueueGoesOn) {
  using C = qbzDefine::eSendType;
  const Row rows[] = {
      {"normal reply", Act::Ok, int(C::ConnectFinished), "record", 1, false},
      {"stall", Act::Stall, int(C::ConnectTimeOut), nullptr, -1, true},  // three attempts (see the log)
      {"early close", Act::Close, int(C::ConnectError), nullptr, 1, true},
      {"404", Act::NotFound, int(C::ConnectError), nullptr, 1, true},
      {"500", Act::Fail, int(C::ConnectSystemError), nullptr, 1, true},
      {"multi-access, then a reply", Act::MultiAccess, int(C::ConnectFinished), "record", 2, false},
      {"resultCode 3", Act::ResultCode, int(C::ConnectFinished), "serror_3", 1, false},
      {"empty body", Act::Empty, int(C::ConnectFinished), "serror_99", 1, false},
      {"malformed current_time", Act::BadTime, int(C::ConnectFinished), "serror_99", 1, false},
      // Past the bound of a call's reply: a failed transfer at once, however the bytes come.
      {"huge reply", Act::Huge, int(C::ConnectError), nullptr, 1, true},
      {"endless reply", Act::Endless, int(C::ConnectError), nullptr, 1, true},
      {"pause and resume", Act::StallOnce, int(C::ConnectFinished), "record", 2, false, true},
      {"network lost mid-transfer", Act::NetworkLost, int(C::ConnectTimeOut), nullptr, -1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    World w(row.act);
    auto& client = *cSystem::ServerMgr;
    // Virtual seconds run far ahead of the real network: only the stall row has a time-out.
    if (row.act != Act::Stall) client.m_TimeoutTime = -1;
    client.Connect_GetInfo(w.probe, "secret-uuid");
    if (row.act == Act::MultiAccess) client.Connect_UserEntry(w.probe, 1, "n", 1, 1);
    w.host.Frame();
    client.SetDomain(S::eUrlType::Domain, w.Url());
    client.SetDomain(S::eUrlType::Resource, w.Url());
    if (row.act == Act::MultiAccess) {
      // getInfo (the first call) answers normally: only UserEntry is refused once.
      ASSERT_TRUE(w.host.RunUntil([&] { return w.probe->commands.size() == 1; }, 100000));
      w.probe->commands.clear();
    }
    if (row.pauseAndResume) {
      ASSERT_TRUE(w.host.RunUntil([&] { return w.hits == 1; }, 100000));
      w.host.runtime().SetPaused(true);
      w.host.Frame();
      w.host.runtime().SetPaused(false);
      w.host.Frame();
      w.gate.Open();
    }
    int retries = 0;
    const int listener = engine::Log::AddListener([&](engine::LogLevel, std::string_view text) {
      if (text.find("[NETWORK] 再通信") != std::string_view::npos) ++retries;
    });
    auto* net = engine::net::NetSystem::Current();
    if (row.act == Act::NetworkLost) {
      // The API domain points at this machine, so the engine reckons the server reachable.
      EXPECT_EQ(engine::Network::ServerUrl(), w.Url());
      ASSERT_TRUE(w.host.RunUntil([&] { return w.hits == 1; }, 100000));
      // Then the machine loses its network while the API server is elsewhere: the engine reports
      // no reachability (the tables are not read again for an hour).
      net->serverUrl = "https://api.zefra.invalid";
      net->cachedReachability = engine::Reachability::None;
      net->reachabilityRead = true;
      net->reachabilityReadAt = std::chrono::steady_clock::now() + std::chrono::hours(1);
      ASSERT_EQ(cSystem::GetInternetRechability(), 0);
    }
    if (row.act == Act::BadTime || row.act == Act::Huge) w.host.ExpectErrors(0);
    ASSERT_TRUE(w.host.RunUntil([&] { return !w.probe->commands.empty(); }, 5000000));
    w.host.Frame(60);
    ASSERT_EQ(w.probe->commands.size(), 1u);
    EXPECT_EQ(w.probe->commands[0], row.expected);
    if (row.hits >= 0) EXPECT_EQ(w.hits, row.hits);
    EXPECT_EQ(cSystem::ConnectMgr->PauseNetwork, row.paused);
    // The endless reply stopped being read near the bound, not at the server's own limit.
    if (row.act == Act::Endless) EXPECT_LT(w.endlessSent.load(), 64u << 20);
    EXPECT_EQ(cSystem::ConnectMgr->RequestCount(), 0);
    EXPECT_EQ(client.NotifyCount(), 0);
    if (row.result) {
      if (std::string(row.result) == "record")
        EXPECT_TRUE(w.probe->result.type() != typeid(std::string));
      else
        EXPECT_EQ(std::any_cast<std::string>(w.probe->result), row.result);
    }
    if (row.act == Act::Ok) EXPECT_EQ(w.bodies.at(0), R"({"uuid":"secret-uuid","requestDate":""})");
    // Every silent retry is spent before the network loss is reported.
    if (row.act == Act::NetworkLost) EXPECT_EQ(retries, cSystem::ConnectMgr->AutoRetryCount);
    engine::Log::RemoveListener(listener);
    // The queue goes on: after a failure the shared popup's retry resumes it.
    if (row.paused) {
      if (row.act == Act::NetworkLost) net->serverUrl = w.Url();  // the network is back
      w.act = Act::Ok;
      if (client.m_LastConnectItem) client.m_LastConnectItem->m_Timeout = -1;
      client.RetryLastConnect();
      ASSERT_TRUE(w.host.RunUntil([&] { return w.probe->commands.size() == 2; }, 100000));
      EXPECT_EQ(w.probe->commands[1], int(C::ConnectFinished));
      EXPECT_FALSE(cSystem::ConnectMgr->PauseNetwork);
    }
  }
}

TEST(ServerMisbehaviour, AValueAppendedToTheUrlStaysInItsOwnSegment) {
  // A user id given as text reaches the user-information resource whole: its slashes, dot segments
  // and question mark cannot lead the request to another path or add a query.
  World w(Act::Ok);
  auto& client = *cSystem::ServerMgr;
  client.m_TimeoutTime = -1;
  client.SetDomain(S::eUrlType::Domain, w.Url());
  client.SetDomain(S::eUrlType::Resource, w.Url());
  client.Connect_GetUserInfo(w.probe, "7/../../admin?x=1");
  auto seen = [&] {
    std::lock_guard lock(w.pathsMutex);
    return w.paths;
  };
  ASSERT_TRUE(w.host.RunUntil([&] { return !seen().empty() || !w.probe->commands.empty(); }, 100000));
  ASSERT_EQ(seen(), std::vector<std::string>{"/api/GetUserInfo/7/../../admin?x=1"});
  ASSERT_TRUE(w.host.RunUntil([&] { return !w.probe->commands.empty(); }, 100000));
  EXPECT_EQ(w.probe->commands[0], int(qbzDefine::eSendType::ConnectFinished));
}

// A call's time-out counts its whole attempt: a reply that keeps coming, a slice at a time, is cut
// off all the same once the time-out has passed, and the silent retry (which finds the whole reply
// ready) answers. Virtual time moves only between the slices here.
TEST(ServerMisbehaviour, ACallWhoseReplyTricklesEndsAtItsTimeOut) {
  World w(Act::Trickle);
  auto& client = *cSystem::ServerMgr;
  client.m_TimeoutTime = 1;
  int retries = 0;
  const int listener = engine::Log::AddListener([&](engine::LogLevel, std::string_view text) {
    if (text.find("[NETWORK] 再通信") != std::string_view::npos) ++retries;
  });
  client.Connect_GetInfo(w.probe, "uuid");
  w.host.Frame();
  client.SetDomain(S::eUrlType::Domain, w.Url());
  client.SetDomain(S::eUrlType::Resource, w.Url());
  auto request = []() -> engine::WebRequest* {
    for (engine::Transform* child : cSystem::ConnectMgr->transform().Children())
      if (auto item = child->sceneObject().GetComponent<cConnectionItem>(); item && item->pWebRequest())
        return item->pWebRequest();
    return nullptr;
  };
  auto received = [&] { return request() ? request()->DownloadedBytes() : 0; };
  // Real time only, no frames, while the network works: the virtual clock stands still meanwhile.
  auto await = [](const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return condition();
  };
  ASSERT_TRUE(w.host.RunUntil([&] { return request() != nullptr; }, 1000));
  ASSERT_TRUE(await([&] { return w.hits == 1; }));
  // Two slices, each followed by two thirds of the time-out: bytes keep coming, and the time is up.
  std::uint64_t before = 0;
  for (int i = 0; i < 2; ++i) {
    w.slices[i].Open();
    ASSERT_TRUE(await([&] { return received() > before; })) << "slice " << i << " never came";
    before = received();
    w.host.Frame(20);
  }
  EXPECT_EQ(retries, 1);
  EXPECT_TRUE(w.probe->commands.empty());
  for (int i = 2; i < kSlices; ++i) w.slices[i].Open();
  // Frames of no game time: the retry's whole reply is there, and nothing else times out.
  ASSERT_TRUE(w.host.RunUntilInRealTime([&] { return !w.probe->commands.empty(); }));
  EXPECT_EQ(w.probe->commands, std::vector<int>{int(qbzDefine::eSendType::ConnectFinished)});
  EXPECT_EQ(w.hits, 2);
  engine::Log::RemoveListener(listener);
}

// A call cleared before its transfer's turn came (the OK of a server-error popup clears every call)
// leaves a transfer that nobody will make a request for: it must not hold the queue, so the next
// call still goes out and is answered.
TEST(ServerMisbehaviour, ACallClearedBeforeItsTurnDoesNotHoldTheQueue) {
  World w(Act::Ok);
  auto& client = *cSystem::ServerMgr;
  client.m_TimeoutTime = -1;
  client.SetDomain(S::eUrlType::Domain, w.Url());
  client.SetDomain(S::eUrlType::Resource, w.Url());
  cSystem::ConnectMgr->PauseNetwork = true;
  client.Connect_GetInfo(w.probe, "cleared");
  w.host.Frame();
  client.ClearRequest();
  cSystem::ConnectMgr->PauseNetwork = false;
  w.host.Frame(3);
  client.Connect_GetInfo(w.probe, "next");
  ASSERT_TRUE(w.host.RunUntil([&] { return !w.probe->commands.empty(); }, 100000));
  EXPECT_EQ(w.probe->commands, std::vector<int>{int(qbzDefine::eSendType::ConnectFinished)});
  EXPECT_EQ(w.hits, 1);
  ASSERT_EQ(w.bodies.size(), 1u);
  EXPECT_NE(w.bodies[0].find("next"), std::string::npos);
  EXPECT_EQ(cSystem::ConnectMgr->RequestCount(), 0);
}
