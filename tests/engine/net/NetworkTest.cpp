// Reachability: loopback servers, and the machine's interface and route tables.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/net/Network.h"
#include "support/TestHost.h"

using namespace engine;

namespace {

// Pins down how the engine judges reachability without depending on the network of the machine.
// Host parsing, table parsing and the loopback rule are exercised as plain static calls on literal
// input. The last test then sets a server URL on a started host and reads the combined answer
// through Application.
TEST(Network, LoopbackHosts) {
  for (const char* yes : {"https://localhost:8443", "https://LOCALHOST./api/", "api.localhost", "https://127.0.0.1",
                          "https://127.8.9.10:443/x", "https://[::1]:8443/", "::1", "https://user@localhost/",
                          "https://[::ffff:127.0.0.1]/"})
    EXPECT_TRUE(Network::IsLoopbackHost(yes)) << yes;
  // The word localhost appears here as a leading label, as user info and in a query, so a plain
  // text search would wrongly accept these. An empty string counts as not loopback.
  for (const char* no : {"https://example.com", "https://localhost.example.com/", "https://128.0.0.1", "https://[::2]/",
                         "https://localhost@example.com/", "https://10.0.0.1/?localhost", ""})
    EXPECT_FALSE(Network::IsLoopbackHost(no)) << no;
}

TEST(Network, StateFromTables) {
  const std::string v4Header = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
  const std::string v4Default = v4Header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string v4Modem = v4Header + "wwan0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  // Only what every link that is up has: link-local, multicast and the host's own address.
  const std::string v6LinkOnly =
      "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000100 00000002 00000000 00000001     eth0\n"
      "ff000000000000000000000000000000 08 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000100 00000003 00000000 00000001     eth0\n"
      "fd000000000000000000000000000002 80 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000000 00000003 00000000 80200001     eth0\n";
  // The prefix length column is hexadecimal: 40 means 64 bits. Unlike the IPv4 table, this one has
  // no header line.
  const std::string v6Global =
      "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000100 00000001 00000000 00000001     eth0\n";
  struct Case {
    std::vector<std::string> up;
    std::string v4, v6;
    Reachability expected;
  };
  // With both interfaces up, eth0 wins over the modem although it has just an on-link route and no
  // default one. The last case has flags 0002, which lacks the up bit (1) that 0003 contains, so
  // its default route doesn't count.
  const Case cases[] = {
      {{"eth0"}, v4Default, "", Reachability::LocalArea},
      {{}, v4Default, "", Reachability::None},  // the interface is down
      {{"eth0"}, v4Header, v6LinkOnly, Reachability::None},
      {{"eth0"}, v4Header, v6LinkOnly + v6Global, Reachability::LocalArea},
      {{"wwan0"}, v4Modem, "", Reachability::CarrierData},
      {{"wwan0", "eth0"},
       v4Modem + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       "",
       Reachability::LocalArea},
      {{"eth0"}, v4Header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "", Reachability::None},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Network::FromTables(cases[i].up, cases[i].v4, cases[i].v6), cases[i].expected) << "case " << i;
}

TEST(Network, ALoopbackServerIsAlwaysReachable) {
  // A loopback server lifts None to LocalArea but leaves a better answer such as CarrierData as it
  // is.
  EXPECT_EQ(Network::ForServer(Reachability::None, "https://localhost:8443"), Reachability::LocalArea);
  EXPECT_EQ(Network::ForServer(Reachability::None, "https://example.com"), Reachability::None);
  EXPECT_EQ(Network::ForServer(Reachability::CarrierData, "https://[::1]/"), Reachability::CarrierData);

  test::TestHost host;
  host.Start();
  Network::SetServerUrl("https://localhost:8443");
  EXPECT_EQ(Network::ServerUrl(), "https://localhost:8443");
  // The exact value depends on the machine running the test, so just None is ruled out.
  EXPECT_NE(Application::InternetReachability(), Reachability::None);
}

}  // namespace
