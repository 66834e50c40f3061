// The server binary's serving stage: the stop on an interrupt while a slow
// client holds a request open, and a listener that cannot bind.
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <map>
#include <string>

#include "tests/integration/serving/client.hpp"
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
  EXPECT_NE(server.out().find(R"("msg":"server listening","http":")" + http + R"(","ingest":")" + ingest +
                              R"(","demo":true})"),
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
