// Integration test: the server binary's serving stage, its caps and its stop.
// The server binary's serving stage: the stop on an interrupt while slow
// clients or live feed viewers hold connections, the connection and viewer
// caps, and a listener that cannot bind.
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/integration/serving/client.hpp"
#include "internal/version/version.hpp"
#include "tests/support/process.hpp"

namespace wardmere {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::Process;
using testing::TempDir;

// A listening socket on an ephemeral loopback port, held while it lives.
struct HeldPort {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor{io, {boost::asio::ip::make_address("127.0.0.1"), 0}};
  std::string address() const { return "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()); }
};

// A loopback address that was free a moment ago.
std::string freeAddress() { return HeldPort().address(); }

std::map<std::string, std::string> environment(const TempDir& folder, const std::string& http, const std::string& ingest) {
  return {{"PZ_DEMO", "true"},
          {"PZ_DATABASE_PATH", folder.file("wardmere.db")},
          {"PZ_HTTP_LISTEN", http},
          {"PZ_INGEST_LISTEN", ingest},
          {"PZ_INGEST_KEY", "0123456789abcdef0123456789abcdef"}};
}

TEST(ServingBinaryTest, InterruptStopsWithinTheBudgetDespiteASlowClient) {
  TempDir folder;
  const std::string http = freeAddress();
  const std::string ingest = freeAddress();
  Process server(testing::programPath("server"), {{}, environment(folder, http, ingest), folder.path()});
  ASSERT_TRUE(server.waitForOutput("\"msg\":\"server listening\"", 20s)) << server.out() << server.err();
  // The start line names what an operator checks after an upgrade.
  EXPECT_NE(server.out().find(R"("msg":"server listening","http":")" + http + R"(","ingest":")" + ingest +
                              R"(","demo":true,"version":")" + std::string(version::Number()) + R"(","commit":")" +
                              std::string(version::Commit()) +
                              R"(","build":42,"catalog":"data/catalog.json","trusted_proxies":0})"),
            std::string::npos)
      << server.out();
  EXPECT_EQ(testing::fetch(http, "GET", "/healthz").status, 200u);

  // One client never finishes its header; another never sends its body.
  Client slowHeader(http);
  slowHeader.send("GET /healthz HTTP/1.1\r\nHost: t\r\nX-Slow:");
  Client slowBody(ingest);
  slowBody.send("POST /internal/pz/state HTTP/1.1\r\nHost: t\r\nX-PZ-Server-Key: 0123456789abcdef0123456789abcdef\r\n"
                "Content-Length: 100\r\n\r\n{\"players\":");
  std::this_thread::sleep_for(200ms);

  const auto before = std::chrono::steady_clock::now();
  server.signal(SIGINT);
  const auto status = server.wait(10s);
  const auto took = std::chrono::steady_clock::now() - before;
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 0) << server.out() << server.err();
  // The slow clients would hold it until the 10 s wait; the 5 s budget plus time to exit must do.
  EXPECT_LT(took, 8s);
  EXPECT_EQ(server.out().find("\"level\":\"ERROR\""), std::string::npos) << server.out();
}

// A configuration file with the given caps; everything else as `environment`.
std::string limitsFile(const TempDir& folder, int connections, int connectionsPerAddress, int viewers,
                       int viewersPerAddress) {
  const std::string path = folder.file("limits.yaml");
  testing::writeTextFile(path, "limits:\n  connections: " + std::to_string(connections) +
                                   "\n  connections_per_address: " + std::to_string(connectionsPerAddress) +
                                   "\n  viewers: " + std::to_string(viewers) +
                                   "\n  viewers_per_address: " + std::to_string(viewersPerAddress) + "\n");
  return path;
}

constexpr std::string_view feedUpgrade =
    "GET /ws HTTP/1.1\r\nHost: t\r\nOrigin: http://localhost:3000\r\nUpgrade: websocket\r\n"
    "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

// Live feed viewers that never read, in demo mode where frames go out every
// second: the stop must wind every one of them down and exit cleanly, each time.
TEST(ServingBinaryTest, InterruptWithLiveFeedViewersExitsCleanlyEveryTime) {
  for (int round = 0; round < 3; ++round) {
    TempDir folder;
    const std::string http = freeAddress();
    Process server(testing::programPath("server"),
                   {{"-config", limitsFile(folder, 1000, 1000, 1000, 1000)}, environment(folder, http, freeAddress()),
                    folder.path()});
    ASSERT_TRUE(server.waitForOutput("\"msg\":\"server listening\"", 20s)) << server.out() << server.err();
    std::vector<std::unique_ptr<Client>> viewers;
    for (int i = 0; i < 300; ++i) {
      viewers.push_back(std::make_unique<Client>(http));
      viewers.back()->send(feedUpgrade);
    }
    auto upgraded = viewers.back()->read(10s);
    ASSERT_TRUE(upgraded);
    ASSERT_EQ(upgraded->status, 101u);
    std::this_thread::sleep_for(1500ms);  // frames queue up for every viewer

    const auto before = std::chrono::steady_clock::now();
    server.signal(SIGINT);
    const auto status = server.wait(10s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 0) << server.out() << server.err();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 8s);
    EXPECT_EQ(server.out().find("\"level\":\"ERROR\""), std::string::npos) << server.out();
  }
}

TEST(ServingBinaryTest, ConnectionsAndViewersOverTheirCapsAreRefused) {
  TempDir folder;
  const std::string http = freeAddress();
  Process server(testing::programPath("server"),
                 {{"-config", limitsFile(folder, 4, 2, 100, 1)}, environment(folder, http, freeAddress()), folder.path()});
  ASSERT_TRUE(server.waitForOutput("\"msg\":\"server listening\"", 20s)) << server.out() << server.err();

  // One viewer per address: the second is refused before its handshake.
  Client viewer(http);
  viewer.send(feedUpgrade);
  auto accepted = viewer.read(5s);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 101u);
  Client second(http);
  second.send(feedUpgrade);
  auto refused = second.read(5s);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503u);
  EXPECT_TRUE(second.closedWithin(2s));

  // Two connections per address: the viewer and an idle one; a third is told so.
  std::this_thread::sleep_for(200ms);  // the refused viewer's connection is wound down
  auto idle = std::make_unique<Client>(http);
  ASSERT_TRUE(idle->request("GET", "/healthz"));
  auto over = std::make_unique<Client>(http);
  auto reply = over->read(5s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503u);
  EXPECT_EQ(reply->body, "too many connections\n");
  EXPECT_TRUE(over->closedWithin(2s));

  // Connections refused over one address's cap take no one else's place:
  // with that address at its cap and more of its connections being refused,
  // another address is still served.
  std::vector<std::unique_ptr<Client>> refusedOnes;
  for (int i = 0; i < 4; ++i) refusedOnes.push_back(std::make_unique<Client>(http));
  auto fromElsewhere = std::make_unique<Client>(http, "127.0.0.2");
  auto served = fromElsewhere->request("GET", "/healthz");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200u);
  for (auto& one : refusedOnes) {
    auto told = one->read(5s);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->status, 503u);
  }

  // Once they go, a new connection is served again.
  refusedOnes.clear();
  fromElsewhere.reset();
  over.reset();
  idle.reset();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(testing::fetch(http, "GET", "/healthz").status, 200u);
}

TEST(ServingBinaryTest, APublicAddressInUseEndsTheRunWithStatus1) {
  TempDir folder;
  HeldPort taken;
  const auto result = testing::runProcess(testing::programPath("server"),
                                          {{}, environment(folder, taken.address(), freeAddress()), folder.path()}, 20s);
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const std::string stopped = R"("level":"ERROR","msg":"listener stopped","error":"listen tcp )" + taken.address() +
                              R"(: bind: address already in use"})";
  const std::string failed = R"("level":"ERROR","msg":"server failed","error":"HTTP listener stopped"})";
  const auto stoppedAt = result.out.find(stopped);
  const auto failedAt = result.out.find(failed);
  ASSERT_NE(stoppedAt, std::string::npos) << result.out;
  ASSERT_NE(failedAt, std::string::npos) << result.out;
  EXPECT_LT(stoppedAt, failedAt);
}

}  // namespace
}  // namespace wardmere
