// Crash reports end to end: a run that crashes (a hook's exception, a fatal signal, an uncaught
// exception) leaves reports that the next run's debug manager posts to a chat stand-in on loopback
// HTTPS, one post at a time, with the exact headers and form body; and how failed posts are retried.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/debug/cDebugManager.h"
#include "app/frame/cRealTime.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Application.h"
#include "engine/core/CrashReports.h"
#include "engine/core/DataStores.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"
#include "support/TestTls.h"

namespace {

constexpr const char* kUuid = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
constexpr const char* kToken = "tok-3f9a";

// Throws from its first frame: the engine catches it and stores a report.
class cCrashingProbe : public engine::Behaviour {
  ZEFRA_OBJECT(cCrashingProbe)
 protected:
  void OnFirstFrame() override { throw std::runtime_error(std::string("save of ") + kUuid + " failed & gave up = +1"); }
};

struct Answer {
  int status = 200;
  std::string resetHeader;  // X-RateLimit-Reset, when not empty
};

std::string FormDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The chat service on loopback, answering each post with the next of `answers` (the last repeats).
struct ChatStandIn {
  explicit ChatStandIn(std::vector<Answer> list) : answers(std::move(list)) {
    std::ofstream(folder + "/c.pem") << certificate.certificatePem;
    std::ofstream(folder + "/k.pem") << certificate.keyPem;
    authority.WritePem(folder + "/ca.pem");
    host.runtime().platform().device.extraCaFile = folder + "/ca.pem";
    host.runtime().platform().device.developmentBuild = true;  // with the screen and its labels
    server = std::make_unique<httplib::SSLServer>((folder + "/c.pem").c_str(), (folder + "/k.pem").c_str());
    server->Post("/v2/rooms/42/messages", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      posts.push_back(request);
      const Answer& a = answers[std::min(posts.size(), answers.size()) - 1];
      response.status = a.status;
      if (!a.resetHeader.empty()) response.set_header("X-RateLimit-Reset", a.resetHeader);
      if (!redirectTo.empty()) response.set_redirect(redirectTo, 307);
      response.set_content("{}", "application/json");
    });
    port = server->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::yield();
    host.Start();
    std::ofstream(folder + "/" + std::string(cDebugManager::cCrashReport::CHAT_SETTINGS_FILE))
        << "# chat room of the crash reports\nCHAT_API_BASE: https://localhost:" << port
        << "/\nCHAT_ROOM_ID: 42\nCHAT_API_VERSION: 2\nCHAT_TOKEN: \"" << kToken << "\"\n";
  }
  ~ChatStandIn() {
    server->stop();
    thread.join();
  }

  // The managers the debug manager uses, then the manager itself, active as if its screen opened.
  void StartNextRun() {
    cSystem::LoadGlobalSetting();
    cSystem::ThreadMgr = cThreadManager::Instance();
    cSystem::RealTime = cRealTime::Instance();
    cSystem::ConnectMgr = cConnectionManager::Instance();
    cSystem::PrefMgr = cPreferenceManager::Instance();
    cSystem::PrefMgr->SaveData->UUID = kUuid;
    cSystem::PrefMgr->IsLoadedSaveData = true;
    cSystem::DebugMgr = cDebugManager::Instance();
  }
  std::size_t PostCount() {
    std::lock_guard lock(mutex);
    return posts.size();
  }
  httplib::Request Post(std::size_t i) {
    std::lock_guard lock(mutex);
    return posts.at(i);
  }

  test::TestHost host{ZEFRA_GENERATED_ASSETS};  // the screen's pictures are built from their sources
  test::TestAuthority authority;
  test::TestCertificate certificate = authority.Issue({"localhost", "127.0.0.1"});
  std::string folder = host.dataDirectory();
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  std::vector<Answer> answers;
  std::string redirectTo;  // when set, every post is sent there with a 307
  std::mutex mutex;
  std::vector<httplib::Request> posts;
};

}  // namespace

ZEFRA_TYPE(cCrashingProbe, engine::Behaviour) {}

TEST(CrashReportPost, ACrashOfOneRunIsPostedByTheNextWithTheExactHeadersAndBody) {
  ChatStandIn chat({{200, ""}});
  // The crashing run: a hook's exception (caught by the engine), a fatal signal and an uncaught
  // exception (each in a child process that dies of it), and a line damaged by a torn write.
  chat.host.ExpectErrors(1);
  engine::SceneObject::Create("crashes")->AddComponent<cCrashingProbe>();
  chat.host.Frame();
  ASSERT_EQ(engine::CrashReports::List().size(), 1u);
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        engine::CrashReports::InstallFatalHandlers();
        raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EXIT(
      {
        engine::CrashReports::InstallFatalHandlers();
        std::thread([] { throw std::runtime_error("worker gave up"); }).join();
      },
      testing::KilledBySignal(SIGABRT), "");
  std::ofstream(chat.folder + "/crash_reports", std::ios::app) << "not a time\tdamaged\n2026/13/45 99:00\n";

  // The next run.
  engine::internal::ReopenCrashReports();
  const auto stored = engine::CrashReports::List();
  ASSERT_EQ(stored.size(), 4u);  // the line without a tab is dropped by the store
  EXPECT_NE(stored[1].text.find("SIGSEGV"), std::string::npos);
  EXPECT_NE(stored[2].text.find("worker gave up"), std::string::npos);
  chat.StartNextRun();
  ASSERT_TRUE(
      chat.host.RunUntil([&] { return chat.PostCount() == 3 && cSystem::DebugMgr->m_ConnectInfo.empty(); }, 100000));
  EXPECT_FALSE(engine::CrashReports::Exists());

  // Each post carries the system lines, then every report so far: the third holds all three.
  std::string expected = "世代 : \nOS : " + engine::DeviceInfo::OperatingSystem() + "\nVer : 1.0.0";
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& report = stored[i];
    const std::string& text = report.text;
    EXPECT_EQ(text.find(kUuid), std::string::npos);  // masked when it was stored
    expected += "\nデバイス名 : " + engine::DeviceInfo::Model() + "\n" + report.time + "\n" + text + "\n";
    const httplib::Request post = chat.Post(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(post.get_header_value("X-ChatWorkToken"), kToken);
    EXPECT_EQ(post.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    ASSERT_TRUE(post.body.starts_with("body="));
    EXPECT_EQ(post.body, "body=" + FormEncode(expected));
    EXPECT_EQ(FormDecode(post.body.substr(5)), expected);
    EXPECT_EQ(post.body.find(kUuid), std::string::npos);
    EXPECT_EQ(post.body.find(' '), std::string::npos);
  }
  // The pages show the masked reports; the damaged one is skipped.
  auto& crash = cSystem::DebugMgr->m_CrashReportSetting;
  ASSERT_EQ(crash.m_Reports.size(), 3u);
  EXPECT_EQ(crash.m_CrashReportPage->text, "1 / 3");
  EXPECT_EQ(crash.m_CrashReportBody->text.find(kUuid), std::string::npos);
  cSystem::DebugMgr->OnCrashReportPage_Click(-1);
  EXPECT_EQ(crash.m_CrashReportPage->text, "3 / 3");
  cSystem::DebugMgr->OnCrashReportPage_Click(1);
  EXPECT_EQ(crash.m_CrashReportPage->text, "1 / 3");
  EXPECT_EQ(crash.m_CrashReportTime->text, stored[0].time);
}

TEST(CrashReportPost, FailedPostsAreRetriedBoundedlyWithoutHoldingUpTheOthers) {
  struct Row {
    const char* name;
    std::vector<Answer> answers;
    int reports;
    std::size_t posts;  // the posts the service sees
    std::size_t left;   // entries still queued afterwards
  };
  const std::string reset = "4102444800";  // 2100-01-01 00:00:00 UTC, in Unix seconds
  const Row rows[] = {
      {"401 drops the post", {{401, ""}, {200, ""}}, 1, 1, 0},
      {"429 waits for the reset; the next post goes first", {{429, reset}, {200, ""}}, 2, 2, 1},
      {"500 is tried five times, then given up", {{500, ""}}, 1, 5, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ChatStandIn chat(row.answers);
    for (int i = 0; i < row.reports; ++i) engine::CrashReports::Add("report " + std::to_string(i));
    chat.StartNextRun();
    auto& queue = cSystem::DebugMgr->m_ConnectInfo;
    ASSERT_TRUE(chat.host.RunUntil(
        [&] {
          // Retries are due a minute later; bring them forward so the test need not wait.
          if (std::string(row.name).starts_with("500"))
            for (auto& entry : queue) entry->StartTime = base::DateTime::FromUnixMilliseconds(0).ToLocal();
          return chat.PostCount() == row.posts && queue.size() == row.left && cSystem::DebugMgr->m_MoveNext;
        },
        100000));
    chat.host.Frame(30);
    EXPECT_EQ(chat.PostCount(), row.posts);
    if (row.left == 1) {
      // The limited post waits at the end of the queue until the service's reset time.
      EXPECT_EQ(queue.front()->StartTime.UnixMilliseconds(), 4102444800000LL);
      EXPECT_NE(FormDecode(chat.Post(1).body).find("report 1"), std::string::npos);
    }
  }
}

// A post carries the chat's token: a redirect to another server is refused, so the token reaches
// no one else, and the post counts as failed.
TEST(CrashReportPost, ARedirectElsewhereTakesTheTokenNowhere) {
  ChatStandIn chat({{200, ""}});
  test::TestTlsServer elsewhere(chat.authority.Issue({"localhost", "127.0.0.1"}));
  elsewhere.Route("/v2/rooms/42/messages",
                  [](const test::TestRequest&) { return test::TestReply{200, "application/json", "{}"}; });
  ASSERT_TRUE(elsewhere.Start());
  {
    std::lock_guard lock(chat.mutex);
    chat.redirectTo = elsewhere.Url("/v2/rooms/42/messages");
  }
  engine::CrashReports::Add("report");
  chat.StartNextRun();
  ASSERT_TRUE(chat.host.RunUntil([&] { return chat.PostCount() == 1 && cSystem::DebugMgr->m_MoveNext; }, 100000));
  chat.host.Frame(30);
  EXPECT_TRUE(elsewhere.Requests().empty());
  EXPECT_EQ(cSystem::DebugMgr->m_ConnectInfo.size(), 1u);  // kept for a later try
}
