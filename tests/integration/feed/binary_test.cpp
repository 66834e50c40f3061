// The live feed of the real server binary at the largest snapshots the game may send: a thousand players, every one of them moving.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <string>

#include "tests/integration/feed/feed_client.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/support/process.hpp"

namespace wardmere::feed_testing {
namespace {

namespace js = boost::json;
using namespace std::chrono_literals;

constexpr int players = 1000;
constexpr std::string_view ingestKey = "0123456789abcdef0123456789abcdef";

// Binding to port 0 lets the system pick a free port. The probe closes on return, which leaves the
// port for the server to bind.
std::string freeAddress() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return "127.0.0.1:" + std::to_string(probe.local_endpoint().port());
}

// Puts the step into the thousands of x: player 999 in step 2 stands at 2999, and 2999 / 1000 is 2
// again. This holds only while there are at most 1000 players.
std::string snapshot(int step) {
  std::string body = R"({"players":[)";
  for (int p = 0; p < players; ++p) {
    if (p > 0) body += ',';
    body += fmt::format(R"({{"id":"p{0}","username":"Survivor{0}","x":{1},"y":{2},"z":0,"alive":true}})", p,
                        1000 * step + p, 500 * p);
  }
  return body + "]}";
}

// Runs a fresh server for each privacy setting. With exact positions the viewer must get one frame
// per player and snapshot; with hidden ones, none, yet the closing state message still has to
// come.
TEST(FeedBinaryTest, ViewersStayThroughSnapshotsOfAThousandMovingPlayers) {
  struct Case {
    std::string publicPlayers;
    std::size_t playerFrames;  // per snapshot
  };
  for (const Case& c : {Case{"exact", players}, Case{"hidden", 0}}) {
    SCOPED_TRACE(c.publicPlayers);
    testing::TempDir folder;
    const std::string http = freeAddress();
    const std::string ingest = freeAddress();
    const std::string origin = "http://" + http;
    testing::writeTextFile(folder.file("config.yaml"),
                           fmt::format("http:\n  listen: \"{}\"\n  origin: \"{}\"\n"
                                       "ingest:\n  listen: \"{}\"\n  key: \"{}\"\n"
                                       "database:\n  path: \"{}\"\n"
                                       "privacy:\n  public_players: \"{}\"\n",
                                       http, origin, ingest, ingestKey, folder.file("wardmere.db"), c.publicPlayers));
    testing::Process server(testing::programPath("server"),
                            {{"-config", folder.file("config.yaml")}, {}, folder.path()});
    ASSERT_TRUE(server.waitForOutput("\"msg\":\"server listening\"", 20s)) << server.out() << server.err();

    const auto post = [&](const std::string& body) {
      const auto reply = testing::fetch(ingest, "POST", "/internal/pz/state",
                                        {{"X-PZ-Server-Key", std::string(ingestKey)}}, body);
      ASSERT_EQ(reply.status, 200u) << reply.body;
    };
    // Sends the very origin the configuration names, and no cookie.
    FeedClient viewer(http, {origin, ""});
    ASSERT_EQ(viewer.status(), 101u);
    // Subscribed once a published change reaches it.
    std::optional<std::string> first;
    // An accepted upgrade does not yet mean that the viewer is subscribed, so empty snapshots are
    // posted until one of them shows up in the feed.
    for (int attempt = 0; attempt < 50 && !first; ++attempt) {
      post(R"({"players":[]})");
      first = viewer.next(200ms);
    }
    ASSERT_TRUE(first);
    // Drains what those empty snapshots left behind, until 200 ms pass in silence. A leftover
    // server.state would end the first step's count too early.
    while (viewer.next(200ms)) {
    }

    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE("snapshot " + std::to_string(step));
      post(snapshot(step));
      std::size_t playerFrames = 0;
      std::size_t atStep = 0;
      bool ended = false;
      // Reads up to the server.state that closes a snapshot. A closed connection or 10 silent
      // seconds also leave the loop, but with ended still false.
      while (auto message = viewer.next(10s)) {
        const js::value event = js::parse(*message);
        const std::string type(event.at("type").as_string());
        if (type == "server.state") {
          ended = true;
          break;
        }
        // After the empty snapshots all the players are new, so step 0 brings joins; from step 1
        // on they are known and only move.
        ASSERT_EQ(type, step == 0 ? "player.joined" : "player.position");
        ++playerFrames;
        if (event.at("data").at("x").to_number<int>() / 1000 == step) ++atStep;
      }
      ASSERT_TRUE(ended) << "the feed ended after " << playerFrames << " player frames";
      EXPECT_EQ(playerFrames, c.playerFrames);
      // The total alone could hide frames with old positions; this one counts only those whose x
      // belongs to the current step.
      EXPECT_EQ(atStep, c.playerFrames);
    }
  }
}

}  // namespace
}  // namespace wardmere::feed_testing
