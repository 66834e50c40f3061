// The live feed served with short periods over real sockets, and the players, publications and viewers its tests are made of.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>
#include <boost/json.hpp>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "internal/api/feed/websocket.hpp"
#include "internal/api/site/sites.hpp"
#include "internal/http/upgrade.hpp"
#include "tests/integration/feed/feed_client.hpp"
#include "tests/integration/rest/rest_fixture.hpp"
#include "tests/integration/serving/client.hpp"

namespace wardmere::feed_testing {

namespace js = boost::json;
using namespace std::chrono_literals;
using rest_testing::Account;
using rest_testing::origin;
using rest_testing::ServedService;
using rest_testing::SharedDatabase;

inline const std::vector<Account> accounts{{"alice", "player", "p-alice", "Red"}, {"root", "admin", "", ""}};

inline api::Player player(std::string id, double x, std::string faction = "Red") {
  return {.ID = id, .Username = id, .SteamID = "7656", .X = x, .Y = 100, .Alive = true, .Faction = faction};
}

inline void publish(api::StateService& service, std::vector<api::Player> players) {
  api::State state;
  state.Players = std::move(players);
  ASSERT_TRUE(service.apply(std::move(state), true));
}

inline std::size_t subscribers(api::StateService& service) { return service.subscriberCount(); }

inline void waitForSubscribers(api::StateService& service, std::size_t count) {
  for (int i = 0; i < 400 && subscribers(service) != count; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(subscribers(service), count);
}

// The messages of one published snapshot, up to its closing "server.state",
// each without its line feed; fails the test when one does not end in a line feed.
inline std::vector<std::string> untilServerState(FeedClient& client) {
  std::vector<std::string> out;
  while (auto message = client.next()) {
    EXPECT_TRUE(message->ends_with('\n')) << *message;
    message->pop_back();
    const std::string type(js::parse(*message).at("type").as_string());
    if (type == "server.state") return out;
    out.push_back(std::move(*message));
  }
  ADD_FAILURE() << "no server.state";
  return out;
}

// A viewer's blocking work that runs and then throws, from its second use on
// (the first is the look at the players before the first frame).
inline boost::asio::awaitable<void> failingAfterFirst(std::function<boost::asio::awaitable<void>(const std::function<void()>&)> run,
                                               std::shared_ptr<std::atomic<int>> uses, const std::function<void()>& work) {
  const bool fail = uses->fetch_add(1) >= 1;
  co_await run([&work, fail] {
    work();
    if (fail) throw std::runtime_error("filter failed");
  });
}

class FeedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared = new SharedDatabase(accounts); }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }

  // The service served with the public handler (its own /ws keeps the real
  // periods) and a second listener whose feed runs on short ones.
  // With `failing`, each viewer's blocking work throws after its first use.
  void serve(config::Config config, api::feed::Timings timings = {100ms, 400ms, 2000ms}, bool failing = false) {
    served = std::make_unique<ServedService>(shared->db(), std::move(config));
    http::Router router;
    auto feed = api::feed::websocket(served->deps(), timings);
    if (failing) {
      feed = std::make_shared<const http::UpgradeHandler>(http::UpgradeHandler{
          [feed](http::UpgradeRequest& upgrade) -> boost::asio::awaitable<void> {
            upgrade.blocking = [run = upgrade.blocking, uses = std::make_shared<std::atomic<int>>(0)](
                                   const std::function<void()>& work) { return failingAfterFirst(run, uses, work); };
            co_await feed->run(upgrade);
          }});
    }
    router.upgrade("/ws", feed);
    fast = std::make_unique<testing::RunningServer>(
        api::site::publicPipeline(origin, std::move(router), served->metrics()));
  }

  std::unique_ptr<FeedClient> connect(const std::string& cookie = {}, bool reading = true, std::string protocols = {},
                                      bool deflate = false) {
    auto client = std::make_unique<FeedClient>(fast->address(), Handshake{origin, cookie, std::move(protocols), deflate},
                                               reading);
    EXPECT_EQ(client->status(), 101u);
    // The queue is added just after the upgrade is answered.
    waitForSubscribers(served->service(), ++expectedSubscribers);
    return client;
  }

  static inline SharedDatabase* shared = nullptr;
  std::unique_ptr<ServedService> served;
  std::unique_ptr<testing::RunningServer> fast;
  std::size_t expectedSubscribers = 1;  // the fixture's own recorder
};

}  // namespace wardmere::feed_testing
