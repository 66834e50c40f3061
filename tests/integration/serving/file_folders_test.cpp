// Integration test: only regular files inside a folder are served, whatever else it holds.
// Tiles and the web client's files from folders holding links out, FIFOs,
// sockets and devices: only regular files inside are served, everything else
// is 404, and no request for a FIFO ever holds a handler thread, in the
// process or in the server binary, whose stop stays prompt.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "internal/api/site/sites.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/integration/serving/server_process.hpp"
#include "tests/support/hostile_folder.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::http {
namespace {

using namespace std::chrono_literals;
using wardmere::testing::Client;
using wardmere::testing::fetch;
using wardmere::testing::HostileFolder;
using wardmere::testing::Served;

const std::string notFound = "404 page not found\n";

// Many more requests for the FIFO than there are handler threads, sixteen
// connections pipelining them; each must be answered 404.
void askForTheFifoManyTimes(const std::string& address, const std::string& target) {
  constexpr int connections = 16;
  constexpr int requestsEach = 20;
  std::string requests;
  for (int i = 0; i < requestsEach; ++i) requests += "GET " + target + " HTTP/1.1\r\nHost: t\r\n\r\n";
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < connections; ++i) {
    clients.push_back(std::make_unique<Client>(address));
    clients.back()->send(requests);
  }
  for (auto& client : clients) {
    for (int i = 0; i < requestsEach; ++i) {
      const auto reply = client->read();
      ASSERT_TRUE(reply) << "request " << i << " for " << target << " never answered";
      ASSERT_EQ(reply->status, 404u) << target;
    }
  }
}

class FileFoldersTest : public ::testing::Test {
 protected:
  FileFoldersTest() : fixture(makeConfig()), running(api::site::publicSite(fixture.deps())) {}

  config::Config makeConfig() {
    config::Config config;
    config.Demo = true;
    config.Map.Tiles = tiles.root();
    config.HTTP.Static = web.root();
    return config;
  }

  HostileFolder tiles;
  HostileFolder web;
  api::testing::ServiceFixture fixture;
  wardmere::testing::RunningServer running;
};

TEST_F(FileFoldersTest, ServesRegularFilesInsideTheFoldersAndNothingElse) {
  for (const std::string prefix : {"/tiles/", "/"}) {
    for (const auto& entry : tiles.entries()) {
      const std::string target = prefix + entry.name;
      const auto reply = fetch(running.address(), "GET", target);
      if (entry.served == Served::file) {
        EXPECT_EQ(reply.status, 200u) << target;
        EXPECT_EQ(reply.body, HostileFolder::contents) << target;
      } else {
        EXPECT_EQ(reply.status, 404u) << target;
        EXPECT_EQ(reply.body, notFound) << target;
        EXPECT_EQ(reply.header("Cache-Control"), "") << target;
      }
    }
  }
}

TEST_F(FileFoldersTest, NamesThatAreNotPlainAnswer404) {
  for (const std::string target :
       {"/tiles/a%5cb.png", "/tiles/a\\b.png", "/tiles/a/b.png%00.png", "/tiles/a%00/b.png", "/tiles/c:%2fb.png",
        "/tiles/a%01b.png", "/tiles/%2fetc/passwd.png", "/a%5cb.png", "/a/b.png%00.png"}) {
    const auto reply = fetch(running.address(), "GET", target);
    EXPECT_EQ(reply.status, 404u) << target;
    EXPECT_EQ(reply.body, notFound) << target;
  }
}

TEST_F(FileFoldersTest, AFifoNeverHoldsAHandler) {
  askForTheFifoManyTimes(running.address(), "/tiles/" + tiles.fifo());
  askForTheFifoManyTimes(running.address(), "/" + web.fifo());
  const auto reply = fetch(running.address(), "GET", "/tiles/a/b.png");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, HostileFolder::contents);
}

// The binary with a FIFO in its tile folder: after the requests it still
// answers, and an interrupt ends it cleanly within the wait.
TEST(FileFoldersBinaryTest, AFifoInTheTileFolderNeitherHoldsHandlersNorTheStop) {
  const HostileFolder tiles;
  const wardmere::testing::TempDir folder;
  wardmere::testing::writeTextFile(folder.file("config.yaml"), "map:\n  tiles: " + tiles.root() + "\n");
  wardmere::testing::ServerProcess server(folder, {{"PZ_DEMO", "true"}}, {"-config", folder.file("config.yaml")});
  askForTheFifoManyTimes(server.http(), "/tiles/" + tiles.fifo());
  const auto reply = fetch(server.http(), "GET", "/tiles/inside.png");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, HostileFolder::contents);
  // -1 when it is still running after ten seconds.
  EXPECT_EQ(server.stop(), 0) << server.out();
}

}  // namespace
}  // namespace wardmere::http
