// Tests of the background loop stepped tick by tick.
// The background loop stepped tick by tick over a real database: demo frames,
// players taken offline when live data stops, the catalog check and the purge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "tests/unit/api/service_fixture.hpp"
#include "tests/support/worker_support.hpp"

namespace wardmere::api {
namespace {

using namespace std::chrono_literals;
using testing::player;
using testing::ServiceFixture;
using testing::snapshot;
using worker_testing::LogCapture;
using worker_testing::ShiftedClock;
using worker_testing::StepTicks;
using Rows = std::vector<std::string>;

// A service with its loop on a thread of its own, moved on by `ticks`.
struct LoopFixture {
  // The thread starts in the body, after every member is built, because Run uses f, ticks and
  // clockSource from its first moment. Moving the start into an initializer would tie it to the
  // member order.
  explicit LoopFixture(config::Config config = {}) : f(std::move(config)) {
    loop = std::jthread([this](std::stop_token stop) { f.service->Run(stop, ticks, clockSource); });
  }

  Rows events() { return f.events(); }

  // Member order matters here. Destruction runs backwards, so loop, declared last, is stopped and
  // joined while the service, ticks and clock it uses still exist.
  ServiceFixture f;
  StepTicks ticks;
  ShiftedClock clock;
  // Made from clock, so it must stay declared below it. Advancing clock is what lets a test age
  // the live data without waiting.
  Clock clockSource = clock.clock();
  std::jthread loop;
};

config::Config demoConfig() {
  config::Config config;
  config.Demo = true;
  config.Catalog = "absent/catalog.json";
  return config;
}

// The order in which players are announced is not part of the contract, so tests take off the
// closing server.state first and compare the rest sorted.
Rows sorted(Rows rows) {
  std::ranges::sort(rows);
  return rows;
}

TEST(LoopTest, DemoFramesAnnounceSixPlayersThenMoveThemAlongTheirEllipses) {
  LoopFixture loop(demoConfig());
  // The two times bracket the tick. The session start has whole seconds only, so a tick that
  // crosses a second boundary may match either end.
  const auto before = timefmt::now();
  loop.ticks.run();
  const auto after = timefmt::now();

  auto events = loop.events();
  // Six joins and one closing server.state.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events.back(), "server.state");
  events.pop_back();
  EXPECT_EQ(sorted(events), (Rows{"player.joined demo-Ash", "player.joined demo-Ellis", "player.joined demo-Joran",
                                  "player.joined demo-Marlow", "player.joined demo-Raven", "player.joined demo-Scout"}));
  {
    // The pointer stays in a local for as long as s refers into the world behind it.
    const auto world = loop.f.service->world();
    const LiveWorld& s = *world;
    const std::vector<std::string> roster{"Joran", "Raven", "Ash", "Marlow", "Scout", "Ellis"};
    for (std::size_t i = 0; i < roster.size(); ++i) {
      const Player& p = s.players.at("demo-" + roster[i]);
      EXPECT_EQ(p.Username, roster[i]);
      // Health falls by one along the roster: Joran at index 0 has 94, Ellis at index 5 has 89.
      EXPECT_EQ(p.Health, 94.0 - static_cast<double>(i)) << roster[i];
      EXPECT_EQ(p.Vehicle, roster[i] == "Ash") << roster[i];
      EXPECT_EQ(p.Faction, "Tavrin");
      EXPECT_TRUE(p.Alive);
      EXPECT_EQ(p.Z, 0);
      EXPECT_TRUE(p.SteamID.empty() && p.VehicleType.empty());
      EXPECT_TRUE(p.SessionStart == timefmt::formatSeconds(before - 2h) ||
                  p.SessionStart == timefmt::formatSeconds(after - 2h))
          << p.SessionStart;
    }
  }

  // Up to tick 35, taking the events as they come (a live feed queue holds 128).
  events.clear();
  // Draining after each tick is required: 34 frames of six moves and one status, plus three
  // catalog statuses, make 241 events, more than the queue holds.
  for (int tick = 2; tick <= 35; ++tick) {
    loop.ticks.run();
    std::ranges::copy(loop.events(), std::back_inserter(events));
  }
  // Every frame moves all six; the catalog checks at ticks 10, 20 and 30 add a status each.
  EXPECT_EQ(std::ranges::count(events, std::string("server.state")), 34 + 3);
  EXPECT_EQ(std::ranges::count_if(events, [](const std::string& e) { return e.starts_with("player.position "); }),
            34 * 6);
  const auto world = loop.f.service->world();
  const LiveWorld& s = *world;
  const Player& joran = s.players.at("demo-Joran");
  // Worked by hand for tick 35, where Joran's phase is 1.0: 12000 + 110 * sin(1) is 12092.56, and
  // 6800 + 90 * cos(1) is 6848.63. The line on X below repeats this from the formula at full
  // precision.
  EXPECT_NEAR(joran.X, 12092.56, 0.005);
  EXPECT_NEAR(joran.Y, 6848.63, 0.005);
  EXPECT_DOUBLE_EQ(joran.X, 12000 + 110 * std::sin(1.0));
  // The last of the roster is at phase 6.0 on a wider ellipse, 410 by 290, which shows that phase
  // and size differ between players.
  const Player& ellis = s.players.at("demo-Ellis");
  EXPECT_DOUBLE_EQ(ellis.X, 12000 + 410 * std::sin(6.0));
  EXPECT_DOUBLE_EQ(ellis.Y, 6800 + 290 * std::cos(6.0));
}

TEST(LoopTest, NoFrameIsBuiltOnceLiveDataArrived) {
  LoopFixture loop(demoConfig());
  loop.ticks.run();
  ASSERT_TRUE(loop.f.service->apply(snapshot({player("p1")}), true));
  // Drops what the snapshot itself announced, so that the emptiness checked below speaks for the
  // three ticks alone.
  loop.events();
  loop.ticks.run(3);
  EXPECT_TRUE(loop.events().empty());
  EXPECT_EQ(loop.f.service->world()->players.size(), 1u);
}

TEST(LoopTest, LiveDataStoppingTakesEveryPlayerOfflineOnce) {
  LoopFixture loop;
  ASSERT_TRUE(loop.f.service->apply(snapshot({player("a"), player("b")}), true));
  // Read before the outage, since the sessions must later end at this time.
  const std::int64_t lastSnapshot = timefmt::unixSeconds(*loop.f.service->world()->lastIngest);
  loop.events();

  // 14 seconds without data is still within the limit: nobody leaves and both sessions stay open.
  loop.clock.advance(14s);
  loop.ticks.run();
  EXPECT_TRUE(loop.events().empty());
  EXPECT_EQ(loop.f.rows("SELECT count(*) FROM player_sessions WHERE ended_at IS NULL"), Rows{"2"});

  // Now 16 seconds in all, which is past the limit.
  loop.clock.advance(2s);
  loop.ticks.run();
  auto events = loop.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events.back(), "server.state");
  events.pop_back();
  EXPECT_EQ(sorted(events), (Rows{"player.left a", "player.left b"}));
  // Sessions end at the last snapshot, not at the tick that noticed the silence some 16 seconds
  // later, so the outage does not count as time played.
  EXPECT_EQ(loop.f.rows("SELECT player_id || ' ' || ended_at FROM player_sessions ORDER BY player_id"),
            (Rows{"a " + std::to_string(lastSnapshot), "b " + std::to_string(lastSnapshot)}));
  const auto world = loop.f.service->world();
  EXPECT_TRUE(world->players.empty());
  EXPECT_EQ(loop.f.service->server(*world).playerCount, 0);

  // Once per outage: with nobody online a stale feed says nothing.
  loop.clock.advance(30s);
  loop.ticks.run(3);
  EXPECT_TRUE(loop.events().empty());

  // The next live snapshot announces everybody again.
  ASSERT_TRUE(loop.f.service->apply(snapshot({player("a")}), true));
  EXPECT_EQ(loop.events(), (Rows{"player.joined a", "server.state"}));
}

TEST(LoopTest, TheCatalogIsCheckedEveryTenthTick) {
  wardmere::testing::TempDir folder;
  config::Config config;
  config.Catalog = folder.file("catalog.json");
  wardmere::testing::writeTextFile(config.Catalog, R"({"pois":[{"id":"a","name":"Shed","rooms":["shed"]}]})");
  // Loaded before the loop's first tick (as the loop does first of all); the
  // loop's own first check finds it current.
  LoopFixture loop(config);
  loop.ticks.run();
  EXPECT_TRUE(loop.events().empty());
  EXPECT_EQ(loop.f.service->world()->catalog->pois.size(), 1u);

  wardmere::testing::writeTextFile(config.Catalog, R"({"pois":[{"id":"a","name":"Shed","rooms":["shed"]},)"
                                                   R"({"id":"b","name":"Barn","rooms":["barn"]}]})");
  // A second write may land on the same modification time as the first, and the file would then
  // pass as unchanged.
  std::filesystem::last_write_time(config.Catalog,
                                   std::filesystem::last_write_time(config.Catalog) + std::chrono::seconds(1));
  // Ticks 2 to 9 leave the changed file unnoticed; the single tick after them is the tenth.
  loop.ticks.run(8);
  EXPECT_TRUE(loop.events().empty());
  loop.ticks.run();
  EXPECT_EQ(loop.events(), (Rows{R"(world.updated {"catalog":true})", "server.state"}));
  EXPECT_EQ(loop.f.service->world()->catalog->pois.size(), 2u);
}

void insertHistory(ServiceFixture& f, std::int64_t now) {
  // Ages in seconds around a one-hour window of 3600: two rows beyond it, two within. The 3590 row
  // leaves ten seconds for the test to run before the purge would take it too.
  for (const std::int64_t age : {7200, 3601, 3590, 0}) {
    f.exec("INSERT INTO player_positions(player_id,x,y,z,timestamp) VALUES('p1',1,2,0," + std::to_string(now - age) +
           ")");
  }
  f.exec("INSERT INTO users(id,username,password_hash,role) VALUES('u1','ann','x','player')");
  f.exec("INSERT INTO sessions(token_hash,user_id,expires_at) VALUES('old','u1'," + std::to_string(now - 10) + ")");
  f.exec("INSERT INTO sessions(token_hash,user_id,expires_at) VALUES('new','u1'," + std::to_string(now + 3600) + ")");
}

TEST(LoopTest, TheMinutePurgeDeletesOnlyRowsOlderThanTheWindow) {
  config::Config config;
  config.Database.RetentionHours = 1;
  LoopFixture loop(config);
  const std::int64_t now = timefmt::unixSeconds(timefmt::now());
  insertHistory(loop.f, now);

  // One tick short of the purge, so even the expired session is still there.
  loop.ticks.run(59);
  EXPECT_EQ(loop.f.rows("SELECT count(*) FROM player_positions"), Rows{"4"});
  EXPECT_EQ(loop.f.rows("SELECT count(*) FROM sessions"), Rows{"2"});
  loop.ticks.run();
  EXPECT_EQ(loop.f.rows("SELECT timestamp FROM player_positions ORDER BY timestamp"),
            (Rows{std::to_string(now - 3590), std::to_string(now)}));
  EXPECT_EQ(loop.f.rows("SELECT token_hash FROM sessions"), Rows{"new"});
}

TEST(LoopTest, AFailedHistoryPurgeIsLoggedAndSessionsArePurgedAnyway) {
  // Declared before the loop so that it is also destroyed after it, and captures for the whole
  // life of the loop's thread.
  LogCapture log;
  LoopFixture loop;
  const std::int64_t now = timefmt::unixSeconds(timefmt::now());
  insertHistory(loop.f, now);
  // With its table gone the history delete must fail, while the sessions table stays usable.
  loop.f.exec("DROP TABLE player_positions");
  loop.ticks.run(60);
  const auto lines = log.with(R"("msg":"history retention")");
  // Sixty ticks hold exactly one purge, hence one line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("level":"ERROR","msg":"history retention","error":")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("player_positions"), std::string::npos) << lines[0];
  EXPECT_EQ(loop.f.rows("SELECT token_hash FROM sessions"), Rows{"new"});
}

}  // namespace
}  // namespace wardmere::api
