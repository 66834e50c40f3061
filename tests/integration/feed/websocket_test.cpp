// Integration test: the live feed over real sockets with a real WebSocket client.
// The live feed over real sockets with a real WebSocket client: the origin
// check, filtering per viewer, sign-out, client limits, dead and stuck clients.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <boost/asio/awaitable.hpp>
#include <boost/json.hpp>
#include <cmath>
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "internal/api/privacy/fuzzy_grid.hpp"
#include "tests/integration/feed/feed_fixture.hpp"
#include "tests/support/metrics_page.hpp"

namespace wardmere::feed_testing {
namespace {


TEST_F(FeedTest, UpgradesOnlyFromTheConfiguredOriginAndWellFormedHandshakes) {
  serve({});
  struct Case {
    std::string name;
    std::optional<std::string> origin;
  };
  for (const Case& refused : std::vector<Case>{{"missing", std::nullopt},
                                               {"other", "http://evil.example"},
                                               {"trailing slash", std::string(origin) + "/"},
                                               {"other letter case", "http://LOCALHOST:3000"}}) {
    SCOPED_TRACE(refused.name);
    FeedClient client(served->address(), {refused.origin, ""});
    EXPECT_EQ(client.status(), 403u);
    EXPECT_EQ(client.refusalBody(), "Forbidden\n");
    EXPECT_EQ(subscribers(served->service()), 1u);
  }

  // Not a WebSocket handshake at all: no key, or a version other than 13.
  for (const std::string version : {"", "12"}) {
    std::vector<std::pair<std::string, std::string>> headers{
        {"Origin", origin}, {"Connection", "Upgrade"}, {"Upgrade", "websocket"}};
    if (!version.empty()) {
      headers.emplace_back("Sec-WebSocket-Version", version);
      headers.emplace_back("Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ==");
    }
    const auto reply = testing::fetch(served->address(), "GET", "/ws", headers);
    EXPECT_EQ(reply.status, 400u) << version;
    EXPECT_EQ(reply.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reply.body, "Bad Request\n");
  }
  EXPECT_EQ(subscribers(served->service()), 1u);

  FeedClient accepted(served->address(), {std::string(origin), ""});
  EXPECT_EQ(accepted.status(), 101u);
  waitForSubscribers(served->service(), 2);
  publish(served->service(), {});
  const auto message = accepted.next();
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->starts_with(R"({"type":"server.state","data":{"build":42,)")) << *message;
}

// Readers never hold up the live world: while clients loop the slowest public
// request (a search that matches nothing, over a large catalog), every
// snapshot still reaches the feed.
TEST_F(FeedTest, SnapshotsKeepReachingTheFeedWhileReadersLoopTheSlowestRequest) {
  serve({});
  auto loot = std::make_shared<const api::LootList>(api::LootList{
      std::make_shared<const api::Loot>(api::Loot{.Item = "Base.Axe", .Category = "Tools"}),
      std::make_shared<const api::Loot>(api::Loot{.Item = "Base.Pills", .Category = "Medical"})});
  std::vector<api::ServedPOI> pois;
  for (int i = 0; i < 40000; ++i) {
    pois.push_back({.ID = "p" + std::to_string(i), .Name = "Building " + std::to_string(i), .Category = "Other",
                    .Subtype = "Residence", .Loot = loot});
  }
  auto catalog = std::make_shared<const api::ServedCatalog>(pois, pois, api::LootTables{}, api::LootList{}, std::nullopt);
  served->service().update([&](api::LiveWorld& world) { world.catalog = catalog; });
  auto client = connect();

  std::atomic<bool> reading = true;
  std::atomic<int> searches = 0;
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      // Bounded, so that a starved writer fails the test instead of hanging it.
      const auto until = std::chrono::steady_clock::now() + 30s;
      while (reading && std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(testing::fetch(served->address(), "GET", "/api/v1/loot/search?q=zzzz").status, 200u);
        ++searches;
      }
    });
  }
  while (searches < 3) std::this_thread::sleep_for(10ms);

  for (int i = 0; i < 5; ++i) {
    std::thread writer([&] { publish(served->service(), {player("runner", i)}); });
    const auto frame = client->next(5s);
    writer.join();
    ASSERT_TRUE(frame) << "snapshot " << i << " did not reach the feed";
    EXPECT_TRUE(frame->starts_with(R"({"type":"server.state")")) << *frame;
  }
  reading = false;
  for (auto& reader : readers) reader.join();
}

TEST_F(FeedTest, AnonymousViewerInHiddenModeGetsOnlyTheUnfilteredEvents) {
  serve({});
  auto client = connect();
  publish(served->service(), {player("p-carl", 10), player("p-dana", 20)});
  EXPECT_EQ(untilServerState(*client), std::vector<std::string>{});
  api::State next;
  next.Players = {player("p-carl", 11)};
  next.Safehouses = std::vector<api::Safehouse>{{.ID = "s1", .Name = "Barn", .Owner = "p-carl"}};
  ASSERT_TRUE(served->service().apply(std::move(next), true));
  EXPECT_EQ(untilServerState(*client), std::vector<std::string>{R"({"type":"world.updated","data":{"safehouses":true}})"});
}

// Only frames a viewer was sent count: the hidden players' events are not.
TEST_F(FeedTest, FramesSentAreCountedOncePerViewer) {
  serve({});
  auto first = connect();
  auto second = connect();
  publish(served->service(), {player("p-carl", 10)});
  EXPECT_EQ(untilServerState(*first), std::vector<std::string>{});
  EXPECT_EQ(untilServerState(*second), std::vector<std::string>{});
  // Counted once the write has finished, which may be just after the client read it.
  std::optional<double> sent;
  for (int i = 0; i < 400 && sent != 2; ++i) {
    if (i > 0) std::this_thread::sleep_for(5ms);
    sent = wardmere::testing::sampleOf(served->metrics().expose({}), "wardmere_feed_frames_sent_total");
  }
  EXPECT_EQ(sent, 2);
}

TEST_F(FeedTest, PlayerLeavingTheViewersFactionIsToldGoneOnceAndHiddenUntilVisibleAgain) {
  serve({});
  publish(served->service(), {player("p-carl", 10)});
  auto client = connect(shared->sessionCookie("alice"));
  const auto steps = std::vector<std::pair<std::vector<api::Player>, std::vector<std::string>>>{
      // Moves while shown: the record without its steam id.
      {{player("p-carl", 11), player("p-erin", 5, "Blue")},
       {R"({"type":"player.position","data":{"id":"p-carl","username":"p-carl","x":11,"y":100,"z":0,"alive":true,"vehicle":false,"faction":"Red","sessionStart":")"}},
      // Leaves the faction: told gone once.
      {{player("p-carl", 11, "Blue"), player("p-erin", 5, "Blue")}, {R"({"type":"player.left","data":{"id":"p-carl"}})"}},
      // Moves while hidden, and a player never shown goes away: nothing.
      {{player("p-carl", 12, "Blue")}, {}},
      // Back in the faction: the event that reports it, in full.
      {{player("p-carl", 12, "Red")},
       {R"({"type":"player.state","data":{"id":"p-carl","username":"p-carl","x":12,"y":100,"z":0,"alive":true,"vehicle":false,"faction":"Red","sessionStart":")"}},
      // Gone from the game while shown.
      {{}, {R"({"type":"player.left","data":{"id":"p-carl"}})"}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    publish(served->service(), steps[i].first);
    const auto got = untilServerState(*client);
    ASSERT_EQ(got.size(), steps[i].second.size());
    for (std::size_t j = 0; j < got.size(); ++j) EXPECT_TRUE(got[j].starts_with(steps[i].second[j])) << got[j];
  }
}

// The frames' timing must tell an anonymous viewer no more than their data:
// a change of what it is not shown sends nothing. Approximate positions are
// replayed against the probe below.
TEST_F(FeedTest, AnonymousViewerHearsOfAChangeOnlyWhenWhatItIsShownChanges) {
  const auto carl = [](double x, double health, bool alive = true) {
    auto moved = player("p-carl", x);
    moved.Health = health;
    moved.Alive = alive;
    return moved;
  };
  struct Step {
    api::Player player;
    std::vector<std::string> frames;  // type and shown x of each player frame
  };
  const std::vector<Step> steps{{carl(10, 90), {"player.joined 10.00"}},
                                {carl(10, 50), {}},
                                {carl(11, 50), {"player.position 11.00"}},
                                {carl(11, 50, false), {"player.state 11.00"}}};
  config::Config config;
  config.Privacy.PublicPlayers = "exact";
  serve(config);
  auto client = connect();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    publish(served->service(), {steps[i].player});
    std::vector<std::string> got;
    for (const std::string& frame : untilServerState(*client)) {
      const js::value event = js::parse(frame);
      got.push_back(std::string(event.at("type").as_string()) + " " +
                    fmt::format("{:.2f}", event.at("data").at("x").to_number<double>()));
    }
    EXPECT_EQ(got, steps[i].frames);
  }
}

// The probe that found the fixed public grid wanting, replayed against an
// anonymous viewer given approximate positions: one player dances 0.6 tiles
// either side of an edge of its square for 100 snapshots, another walks
// across several squares. Whatever the viewer gathers, from the frames, their
// timing and the players list asked for after every snapshot, must not place
// either closer than the radius allows.
TEST_F(FeedTest, ApproximatePositionsTellAWatchingViewerNoMoreThanTheRadius) {
  config::Config config;
  config.Privacy.PublicPlayers = "fuzzy";
  serve(config);
  auto client = connect();
  const api::privacy::FuzzyGrid grid(config.Privacy.FuzzyRadius, {});

  struct Seen {
    std::string type;
    double x = 0, y = 0;
    bool operator<(const Seen& other) const { return std::tie(x, y) < std::tie(other.x, other.y); }
  };
  // Publishes one snapshot; what the viewer is sent of `id`, and where the
  // players list then shows it.
  const auto watch = [&](const std::vector<api::Player>& players, const std::string& id) {
    publish(served->service(), players);
    std::vector<Seen> frames;
    for (const std::string& frame : untilServerState(*client)) {
      const js::value event = js::parse(frame);
      const auto& data = event.at("data");
      EXPECT_TRUE(data.at("updatedAt").as_string().ends_with(":00Z")) << frame;
      if (data.at("id").as_string() != id) continue;
      frames.push_back({std::string(event.at("type").as_string()), data.at("x").to_number<double>(),
                        data.at("y").to_number<double>()});
    }
    std::optional<Seen> listed;
    const js::value list = js::parse(served->get("/api/v1/players").body);
    for (const auto& shown : list.as_array()) {
      EXPECT_TRUE(shown.at("updatedAt").as_string().ends_with(":00Z")) << shown;
      if (shown.at("id").as_string() == id) listed = Seen{"", shown.at("x").to_number<double>(), shown.at("y").to_number<double>()};
    }
    EXPECT_TRUE(listed);
    return std::pair{frames, listed.value_or(Seen{})};
  };
  const auto within = [&](const Seen& seen, const api::Player& truth) {
    return std::hypot(seen.x - truth.X, seen.y - truth.Y) <= config.Privacy.FuzzyRadius;
  };

  auto dancer = player("p-dancer", 12000);
  auto walker = player("p-walker", 6000);
  publish(served->service(), {dancer, walker});
  EXPECT_EQ(untilServerState(*client).size(), 2u);  // both joined
  const auto placed = [&](const std::string& id) { return *served->service().world()->players.at(id).Fuzzy; };

  // The dance: one point, shown once, however long it goes on; health, which
  // the viewer is not shown, changing all the while.
  const api::FuzzyPlace start = placed("p-dancer");
  const double edge = start.OffsetX + (start.Column + 1) * grid.step();
  std::set<Seen> dancePoints;
  for (int i = 0; i < 100; ++i) {
    dancer.X = edge + (i % 2 == 0 ? -0.6 : 0.6);
    dancer.Health = i % 2 == 0 ? 40 : 90;
    const auto [frames, listed] = watch({dancer, walker}, "p-dancer");
    EXPECT_EQ(frames.size(), 0u) << i;
    EXPECT_TRUE(within(listed, dancer)) << i;
    dancePoints.insert(listed);
  }
  EXPECT_EQ(dancePoints.size(), 1u);
  // (The JSON reader here rounds the last digit its own way.)
  EXPECT_NEAR(dancePoints.begin()->x, start.X, 1e-6);
  // What the viewer is shown does change, and is sent, where it stands.
  dancer.Alive = false;
  const auto [died, listedDead] = watch({dancer, walker}, "p-dancer");
  ASSERT_EQ(died.size(), 1u);
  EXPECT_NEAR(died[0].x, start.X, 1e-6);

  // The walk: four tiles a snapshot across four squares. The viewer hears
  // of each new square once, only after the walker is the margin into it,
  // and the players list never shows another point than the last frame.
  const api::FuzzyPlace from = placed("p-walker");
  std::optional<Seen> last;
  int squares = 0;
  for (double walked = 0; walked < 4 * grid.step(); walked += 4) {
    walker.X = 6000 + walked;
    const auto [frames, listed] = watch({dancer, walker}, "p-walker");
    EXPECT_TRUE(within(listed, walker)) << walked;
    ASSERT_LE(frames.size(), 1u) << walked;
    if (!frames.empty()) {
      ++squares;
      EXPECT_EQ(frames[0].type, "player.position");
      const double intoSquare = std::fmod(walker.X - from.OffsetX, grid.step());
      EXPECT_GT(intoSquare, grid.margin()) << walked;
      EXPECT_LE(intoSquare, grid.margin() + 4) << walked;
      last = frames[0];
    }
    if (last) {
      EXPECT_EQ(listed.x, last->x) << walked;
      EXPECT_EQ(listed.y, last->y) << walked;
    } else {
      EXPECT_NEAR(listed.x, from.X, 1e-6) << walked;
    }
  }
  EXPECT_GE(squares, 3);
  EXPECT_LE(squares, 4);
}

TEST_F(FeedTest, EndOfTheSessionEndsTheFeedWithAuthChanged) {
  // The viewer is looked up again at every event and tick, from a cache that
  // must notice each of these ends.
  struct Case {
    std::string name;
    bool ticking;
    std::int64_t lifetime;
    std::function<void(const std::string& cookie)> end;
  };
  const std::vector<Case> cases{
      {"sign-out in another tab, at the next event", false, 3600,
       [this](const std::string& cookie) {
         ASSERT_EQ(served->send("POST", "/api/v1/auth/logout", "", cookie).status, 200u);
         publish(served->service(), {player("p-carl", 10)});
       }},
      {"sign-out in another tab, at the next tick", true, 3600,
       [this](const std::string& cookie) {
         ASSERT_EQ(served->send("POST", "/api/v1/auth/logout", "", cookie).status, 200u);
       }},
      {"sessions table emptied, at the next event", false, 3600,
       [this](const std::string&) {
         shared->exec("DELETE FROM sessions");
         publish(served->service(), {});
       }},
      {"expiry while idle, at a tick", true, 2, [](const std::string&) {}},
      // As -set-password does it: the account's sessions end with the change.
      {"password changed, at the next tick", true, 3600,
       [this](const std::string&) {
         ASSERT_TRUE(served->accounts().SetPassword("alice", rest_testing::password));
       }},
  };
  for (const Case& current : cases) {
    SCOPED_TRACE(current.name);
    serve({}, current.ticking ? api::feed::Timings{100ms, 60s, 2s} : api::feed::Timings{60s, 60s, 2s});
    expectedSubscribers = 1;
    const std::string cookie = shared->sessionCookie("alice", current.lifetime);
    auto client = connect(cookie);
    // Still signed in: events flow (and fill the viewer cache).
    publish(served->service(), {});
    EXPECT_EQ(untilServerState(*client), std::vector<std::string>{});
    current.end(cookie);
    EXPECT_EQ(client->next(4s), R"({"type":"auth.changed","data":null})" "\n");
    EXPECT_TRUE(client->closedWithin(2s));
    waitForSubscribers(served->service(), 1);
  }
}

TEST_F(FeedTest, ClientMessagesAreDiscardedUpTo1024Bytes) {
  serve({});
  auto small = connect({}, false);
  auto large = connect({}, false);
  small->send(std::string(1024, 'a'));
  large->send(std::string(2000, 'a'));
  small->startReading();
  large->startReading();
  EXPECT_TRUE(large->closedWithin(2s));
  publish(served->service(), {});
  const auto message = small->next();
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->starts_with(R"({"type":"server.state")")) << *message;
}

TEST_F(FeedTest, ClientThatStopsAnsweringPingsIsClosedAfterTheReadDeadline) {
  serve({});
  auto answering = connect();
  auto silent = connect({}, false);
  // Several ping periods and more than the read deadline pass.
  std::this_thread::sleep_for(1000ms);
  silent->startReading();
  EXPECT_TRUE(silent->closedWithin(2s));
  publish(served->service(), {});
  const auto message = answering->next();
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->starts_with(R"({"type":"server.state")")) << *message;
}

TEST_F(FeedTest, ViewerWhoseWorkThrowsLeavesTheSubscribersAndItsPlace) {
  config::Config config;
  config.Limits.Viewers = 1;
  serve(config, {100ms, 400ms, 2000ms}, true);
  auto failed = connect();
  publish(served->service(), {player("p-carl", 1)});
  EXPECT_TRUE(failed->closedWithin(2s));
  waitForSubscribers(served->service(), 1);
  // The one viewer's place is free again.
  --expectedSubscribers;
  auto next = connect();
  EXPECT_EQ(subscribers(served->service()), 2u);
}

TEST_F(FeedTest, StuckClientIsDroppedWithoutHoldingUpOthers) {
  // A write deadline longer than the test: the stuck client is dropped for its full queue.
  config::Config config;
  config.Privacy.PublicPlayers = "exact";
  serve(config, {60s, 60s, 30s});
  auto reading = connect();
  auto stuck = connect({}, false);
  ASSERT_EQ(subscribers(served->service()), 3u);
  // Large frames fill the socket buffers, so the stuck connection's writes stop.
  const std::string padding(60000, 'x');
  constexpr int snapshots = 200;
  // The reader takes each snapshot's events before the next is published;
  // the stuck client takes none.
  for (int i = 0; i < snapshots; ++i) {
    SCOPED_TRACE("snapshot " + std::to_string(i));
    auto moving = player("p-carl", i);
    moving.Username = padding;
    publish(served->service(), {moving});
    const auto position = reading->next();
    ASSERT_TRUE(position);
    const js::value event = js::parse(*position);
    EXPECT_EQ(event.at("type").as_string(), i == 0 ? "player.joined" : "player.position");
    EXPECT_EQ(event.at("data").at("x").to_number<int>(), i);
    const auto status = reading->next();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->starts_with(R"({"type":"server.state")"));
  }
  // The recorder and the stuck client were dropped when their queues were full.
  EXPECT_EQ(subscribers(served->service()), 1u);
}

// The close frame a client's close with `code` is answered with, read from
// the raw connection (pings skipped); its code, or -1 when none came.
int closeAnswerTo(const std::string& address, unsigned code) {
  testing::Client raw(address);
  raw.send("GET /ws HTTP/1.1\r\nHost: t\r\nOrigin: " + std::string(origin) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
  const std::string upgraded = "HTTP/1.1 101";
  std::string head;
  while (!head.ends_with("\r\n\r\n")) {
    const std::string byte = raw.receive(1, 3s);
    if (byte.empty()) return -1;
    head += byte;
  }
  if (!head.starts_with(upgraded)) return -1;
  // Masked with a zero key, so the payload goes as it is.
  const std::string frame{'\x88', '\x82', 0, 0, 0, 0, static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
  raw.send(frame);
  while (true) {
    const std::string header = raw.receive(2, 3s);
    if (header.size() < 2) return -1;
    const std::string payload = raw.receive(static_cast<unsigned char>(header[1]) & 0x7f, 3s);
    if (static_cast<unsigned char>(header[0]) != 0x88) continue;
    if (payload.size() < 2) return -1;
    return static_cast<unsigned char>(payload[0]) << 8 | static_cast<unsigned char>(payload[1]);
  }
}

TEST_F(FeedTest, InvalidCloseCodesAreAnsweredAsAProtocolError) {
  serve({});
  struct Case {
    unsigned sent;
    int answered;
  };
  const std::vector<Case> cases{{1000, 1000}, {1001, 1001}, {1011, 1011}, {3000, 3000}, {4999, 4999},
                                {5000, 1002}, {65535, 1002}, {999, 1002}, {1005, 1002}, {1006, 1002},
                                {1015, 1002}, {2999, 1002}};
  for (const Case& c : cases) EXPECT_EQ(closeAnswerTo(fast->address(), c.sent), c.answered) << c.sent;
}

TEST_F(FeedTest, ViewerCutByTheWriteDeadlineIsCountedAsDropped) {
  config::Config config;
  config.Privacy.PublicPlayers = "exact";
  // Pings and reads far off: only the write deadline can end the viewer.
  serve(config, {60s, 60s, 300ms});
  auto stuck = connect({}, false);
  // Fewer publications than a queue holds, but more bytes than the sockets take.
  const std::string padding(400000, 'x');
  for (int i = 0; i < 40; ++i) {
    auto moving = player("p-carl", i);
    moving.Username = padding;
    publish(served->service(), {moving});
  }
  waitForSubscribers(served->service(), 1);
  EXPECT_EQ(wardmere::testing::sampleOf(served->metrics().expose({}), "wardmere_feed_viewers_dropped_total"), 1);
}

}  // namespace
}  // namespace wardmere::feed_testing
