// --server at the app's start: every environment's endpoints, the web-view base and, through the
// API client's domain set-up, the domains that each call is sent to.
#include <gtest/gtest.h>

#include "app/AppMain.h"
#include "app/frame/CVal.h"
#include "app/server/cServerConnectManager.h"
#include "support/TestHost.h"

namespace {

using S = cServerConnectManager;

TEST(AppStart, TheServerOptionReachesEveryEnvironmentAndTheApiClientsDomains) {
  test::TestHost host;
  host.Start();
  const std::string compiledIn = CVal::URL_REL;
  const std::string server = "https://127.0.0.1:4567";
  zefra_app_start(host.runtime(), AppOptions{server});
  EXPECT_EQ(CVal::URL, server);
  EXPECT_EQ(CVal::URL_RESOURCE, server);
  EXPECT_EQ(CVal::WV_BASE_URL, server + "/webview/");

  auto api = S::Instance();
  api->Connect_GlobalDomain();
  EXPECT_TRUE(api->IsInitDomain);
  EXPECT_EQ(api->GetDomain(S::eUrlType::Domain), server);
  EXPECT_EQ(api->GetDomain(S::eUrlType::Resource), server);
  EXPECT_EQ(api->GetConnectURL(S::eConnectType::getInfo), server + "/api/getInfo");

  // The logo's environment buttons all lead to it too.
  for (auto environment : {CVal::eEnvironment::Development, CVal::eEnvironment::Staging,
                           CVal::eEnvironment::Examination, CVal::eEnvironment::Release}) {
    CVal::SwitchEnvironment(environment);
    EXPECT_EQ(CVal::URL, server) << static_cast<int>(environment);
    EXPECT_EQ(CVal::URL_RESOURCE, server) << static_cast<int>(environment);
    EXPECT_EQ(CVal::WV_BASE_URL, server + "/webview/");
  }
  EXPECT_EQ(CVal::URL_RVW, server);

  // Without the option the compiled-in server stays.
  zefra_app_start(host.runtime(), AppOptions{});
  EXPECT_EQ(CVal::URL_REL, compiledIn);
  zefra_app_start(host.runtime(), AppOptions{compiledIn});
}

}  // namespace
