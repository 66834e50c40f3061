// Applying snapshots: database rows, memory and the published events.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "internal/common/log.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::api {
namespace {

using testing::player;
using testing::ServiceFixture;
using testing::snapshot;
using Rows = std::vector<std::string>;
using Events = std::vector<std::string>;

// Everything but the sample interval keeps its default. A test picks 3600 to keep a second apply
// inside the interval, or 1 so that a short sleep gets past it.
config::Config withSampleSeconds(std::int64_t seconds) {
  config::Config config;
  config.Database.SampleSeconds = seconds;
  return config;
}

// Two calls with the same id give equal records, so a test can send a death again as a duplicate
// or compare it with the stored JSON.
Death death(std::string id) {
  return Death{.ID = id, .PlayerID = "p1", .Username = "Ann", .X = 1, .Y = 2, .Z = 0,
               .Timestamp = "2024-05-01T12:00:00Z"};
}

Safehouse safehouse(std::string id) {
  return Safehouse{.ID = id, .Name = "Base", .Owner = "Ann", .X = 1, .Y = 2, .Z = 0, .Width = 5, .Height = 5};
}

// Sends one snapshot twice. The first must write and announce everything, the second must publish
// only server.state and leave the stored rows alone.
TEST(ApplyTest, IdenticalSnapshotsPublishOnlyServerState) {
  ServiceFixture f(withSampleSeconds(3600));
  auto state = snapshot({player("p1"), player("p2")});
  state.Deaths = std::vector<Death>{death("d1")};
  state.Safehouses = std::vector<Safehouse>{safehouse("s1")};
  state.Factions = std::vector<Faction>{Faction{.ID = "f1", .Name = "Crew"}};
  ASSERT_TRUE(f.service->apply(state, true));
  // Each call to events() hands over what was published since the call before, so this also clears
  // the list for the check after the second apply. The order counts too: players first, then the
  // world lists, and server.state last.
  EXPECT_EQ(f.events(), (Events{"player.joined p1", "player.joined p2", R"(world.updated {"safehouses":true})",
                                R"(world.updated {"factions":true})", R"(world.updated {"deaths":true})",
                                "server.state"}));
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_positions"), Rows{"2"});

  // Marks in the stored rows that any rewrite would undo: a stale sighting,
  // closed sessions (a session statement would open new ones) and a stored
  // world record that differs from the snapshot's.
  f.exec("UPDATE players SET last_seen=1; UPDATE player_sessions SET ended_at=1; "
         "UPDATE world_records SET payload='kept'");
  // With 3600 seconds between samples no position or player row is due here, so a write could only
  // come from a change wrongly seen in the snapshot.
  ASSERT_TRUE(f.service->apply(state, true));
  EXPECT_EQ(f.events(), Events{"server.state"});
  EXPECT_EQ(f.rows("SELECT last_seen FROM players ORDER BY id"), (Rows{"1", "1"}));
  // The update above closed both sessions. A session opened for a player who is already present
  // would show up as a row without an end.
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_sessions WHERE ended_at IS NULL"), Rows{"0"});
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_positions"), Rows{"2"});
  // There are two records, one for safehouses and one for factions. Deaths have a table of their
  // own, counted below.
  EXPECT_EQ(f.rows("SELECT payload FROM world_records ORDER BY kind"), (Rows{"kept", "kept"}));
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_deaths"), Rows{"1"});
}

// The first two applies must fall within one second of each other and share a sample; the third
// comes after the interval and adds the second row.
TEST(ApplyTest, PositionsAndPlayerRowsAreWrittenOncePerSampleInterval) {
  ServiceFixture f(withSampleSeconds(1));
  const auto state = snapshot({player("p1")});
  ASSERT_TRUE(f.service->apply(state, true));
  ASSERT_TRUE(f.service->apply(state, true));
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_positions"), Rows{"1"});

  // An old mark makes the rewrite visible: if the next apply skipped the player row, last_seen
  // would still be 1.
  f.exec("UPDATE players SET last_seen=1");
  // 100 ms more than the interval of one second, so that the next sample is surely due.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(f.service->apply(state, true));
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_positions"), Rows{"2"});
  EXPECT_NE(f.rows("SELECT last_seen FROM players"), Rows{"1"});
  // A new sample is not a new stay: the player never left, so the one session goes on.
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_sessions"), Rows{"1"});
}

// Each case starts from the same player, changes some fields and lists the player events that must
// follow. An empty list means the change is not announced.
TEST(ApplyTest, AtMostOneEventPerPlayerAndOnlyForVisibleChanges) {
  // Starts from the same player("p1") that the first snapshot holds, so the edited fields are the
  // only ones the service can find changed.
  auto changed = [](auto edit) {
    Player p = player("p1");
    edit(p);
    return p;
  };
  const struct {
    const char* name;
    Player next;
    Events want;
  } cases[] = {
      {"moves", changed([](Player& p) { p.X += 1; }), {"player.position p1"}},
      {"changes floor", changed([](Player& p) { p.Z = 1; }), {"player.position p1"}},
      {"health from absent to 50", changed([](Player& p) { p.Health = 50; }), {"player.state p1"}},
      {"moves and changes health", changed([](Player& p) {
         // Both a position and a state change happen here, but only player.position is expected.
         // The event carries the whole record, so the new health travels with it.
         p.Y -= 1;
         p.Health = 50;
       }),
       {"player.position p1"}},
      {"dies", changed([](Player& p) { p.Alive = false; }), {"player.state p1"}},
      {"enters a vehicle", changed([](Player& p) { p.Vehicle = true; }), {"player.state p1"}},
      {"joins a faction", changed([](Player& p) { p.Faction = "Crew"; }), {"player.state p1"}},
      {"renamed", changed([](Player& p) {
         // Name, Steam ID and vehicle type differ, yet no player event is due. Vehicle itself
         // stays as it was; changing that flag is the separate case above.
         p.Username = "other";
         p.SteamID = "1";
         p.VehicleType = "Van";
       }),
       {}},
  };
  // A new fixture for each case keeps the player held from one case out of the comparison in the
  // next.
  for (const auto& c : cases) {
    ServiceFixture f;
    ASSERT_TRUE(f.service->apply(snapshot({player("p1")}), true));
    (void)f.events();
    ASSERT_TRUE(f.service->apply(snapshot({c.next}), true));
    // The cases are const, so the list is copied before server.state, which ends every apply here,
    // is added to it.
    auto want = c.want;
    want.push_back("server.state");
    EXPECT_EQ(f.events(), want) << c.name;
  }
}

// Compares three copies of one player: the one in the event, the one in memory and the one in the
// database. All must agree, including the fields the service fills in itself.
TEST(ApplyTest, PlayerEventsCarryTheFullHeldRecord) {
  ServiceFixture f;
  auto p = player("p1");
  // The sender's two times are treated differently: the session start is kept, while UpdatedAt is
  // replaced by the service's own time. A text that is no time makes the replacement easy to see.
  p.SessionStart = "2024-01-01T00:00:00Z";
  p.UpdatedAt = "from the sender";
  ASSERT_TRUE(f.service->apply(snapshot({p}), true));
  // Takes the raw event from the subscriber, because events() gives only short texts and would
  // lose the record. The first one published is player.joined.
  auto first = f.subscriber->take().event;
  ASSERT_TRUE(first);
  const auto held = f.service->world()->players.at("p1");
  EXPECT_EQ(std::get<Player>(first->Data), held);
  EXPECT_EQ(held.SessionStart, "2024-01-01T00:00:00Z");
  EXPECT_NE(held.UpdatedAt, "from the sender");
  EXPECT_TRUE(timefmt::parse(held.UpdatedAt));
  // The payload must be the JSON of the held record, with the replaced UpdatedAt, and not that of
  // the record as it was sent.
  EXPECT_EQ(f.rows("SELECT payload FROM players"), Rows{encode(held)});
}

// A list that is absent means "nothing said" and one that is empty means "there are none". Mixing
// the two up would wipe the safehouses whenever a sender leaves them out.
TEST(ApplyTest, SafehousesAbsentKeepTheListAndEmptyClearsIt) {
  ServiceFixture f;
  auto state = snapshot({});
  state.Safehouses = std::vector<Safehouse>{safehouse("s1"), safehouse("s2")};
  ASSERT_TRUE(f.service->apply(state, true));
  const auto stored = f.rows("SELECT payload FROM world_records WHERE kind='safehouses'");
  ASSERT_EQ(stored.size(), 1u);
  (void)f.events();

  ASSERT_TRUE(f.service->apply(snapshot({}), true));
  EXPECT_EQ(f.service->world()->houses.size(), 2u);
  EXPECT_EQ(f.rows("SELECT payload FROM world_records WHERE kind='safehouses'"), stored);
  EXPECT_EQ(f.events(), Events{"server.state"});

  auto cleared = snapshot({});
  // Assigning an empty vector makes the optional present but empty, unlike the untouched one in
  // the apply before it.
  cleared.Safehouses = std::vector<Safehouse>{};
  ASSERT_TRUE(f.service->apply(cleared, true));
  EXPECT_TRUE(f.service->world()->houses.empty());
  // Clearing keeps the row and stores an empty array in it; the row is not deleted.
  EXPECT_EQ(f.rows("SELECT payload FROM world_records WHERE kind='safehouses'"), Rows{"[]"});
  EXPECT_EQ(f.events(), (Events{R"(world.updated {"safehouses":true})", "server.state"}));

  // A changed member list alone is a change.
  auto members = snapshot({});
  // The list was just cleared, so the first apply announces s1 as new. The second differs only in
  // its members and must be announced again, which gives four events in all.
  members.Safehouses = std::vector<Safehouse>{safehouse("s1")};
  ASSERT_TRUE(f.service->apply(members, true));
  (*members.Safehouses)[0].Members = std::vector<std::string>{"Bo"};
  ASSERT_TRUE(f.service->apply(members, true));
  EXPECT_EQ(f.events(), (Events{R"(world.updated {"safehouses":true})", "server.state",
                                R"(world.updated {"safehouses":true})", "server.state"}));
}

// The same death comes in three snapshots. Only the first may announce it; the other two publish
// server.state alone, and the table and memory hold one copy.
TEST(ApplyTest, RepeatedDeathIsStoredAnnouncedAndHeldOnce) {
  ServiceFixture f;
  auto state = snapshot({});
  state.Deaths = std::vector<Death>{death("d1")};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.service->apply(state, true));
  EXPECT_EQ(f.events(), (Events{R"(world.updated {"deaths":true})", "server.state", "server.state", "server.state"}));
  EXPECT_EQ(f.rows("SELECT payload FROM player_deaths"), Rows{encode(death("d1"))});
  EXPECT_EQ(f.service->world()->deaths, std::vector<Death>{death("d1")});
}

TEST(ApplyTest, NewDeathsComeFirstAndTheListStopsAtOneThousand) {
  ServiceFixture f;
  auto first = snapshot({});
  // Turns the absent list into an empty one, so that deaths can be pushed into it.
  first.Deaths.emplace();
  for (int i = 0; i < 1000; ++i) first.Deaths->push_back(death("old" + std::to_string(i)));
  ASSERT_TRUE(f.service->apply(first, true));
  auto second = snapshot({});
  // old5 is already held and must be dropped as a duplicate, not moved to the front; only new1 and
  // new2 count as new.
  second.Deaths = std::vector<Death>{death("old5"), death("new1"), death("new2")};
  ASSERT_TRUE(f.service->apply(second, true));

  const auto held = f.service->world()->deaths;
  ASSERT_EQ(held.size(), 1000u);
  EXPECT_EQ(held[0].ID, "new1");
  EXPECT_EQ(held[1].ID, "new2");
  EXPECT_EQ(held[2].ID, "old0");
  // Two new deaths go in front, so old death i sits at index i + 2. Index 999 is then old997, and
  // old998 and old999 fall off the end.
  EXPECT_EQ(held[999].ID, "old997");
  // The limit applies to memory alone: the table keeps the 1000 first deaths and the two new ones.
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_deaths"), Rows{"1002"});
}

// p1 leaves and comes back while p2 stays throughout, so the two show side by side when a session
// is closed, opened or left alone.
TEST(ApplyTest, LeavingClosesTheSessionAndReturningOpensANewOne) {
  ServiceFixture f;
  auto p = player("p1");
  p.SessionStart = "2024-01-01T00:00:00Z";
  auto stays = player("p2");
  stays.SessionStart = "2024-02-02T00:00:00Z";
  ASSERT_TRUE(f.service->apply(snapshot({p, stays}), true));
  // Leaving p1 out of the snapshot is what makes it leave. This p2 is sent without a session
  // start, which the last check relies on.
  ASSERT_TRUE(f.service->apply(snapshot({player("p2")}), true));
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_sessions WHERE player_id='p1' AND ended_at IS NOT NULL"), Rows{"1"});
  ASSERT_TRUE(f.service->apply(snapshot({player("p1"), player("p2")}), true));

  EXPECT_EQ(f.events(), (Events{"player.joined p1", "player.joined p2", "server.state", "player.left p1",
                                "server.state", "player.joined p1", "server.state"}));
  // In order of id, the first session has ended (0) and the second is still open (1).
  EXPECT_EQ(f.rows("SELECT ended_at IS NULL FROM player_sessions WHERE player_id='p1' ORDER BY id"),
            (Rows{"0", "1"}));
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_sessions WHERE player_id='p2'"), Rows{"1"});
  // The return starts a new stay, so the start sent for the first one must not come back.
  EXPECT_NE(f.service->world()->players.at("p1").SessionStart, "2024-01-01T00:00:00Z");
  // A player who stays keeps the start of its stay when the sender sends none.
  EXPECT_EQ(f.service->world()->players.at("p2").SessionStart, "2024-02-02T00:00:00Z");
}

// Demo players are announced and shown but never stored. The first live snapshot then removes them
// together with the demo catalog, and demo frames that come later are ignored.
TEST(ApplyTest, FirstLiveSnapshotReplacesTheDemo) {
  config::Config config;
  config.Demo = true;
  ServiceFixture f(config);
  f.service->update([](LiveWorld& world) {
    world.catalog = std::make_shared<const ServedCatalog>(std::vector<ServedPOI>{ServedPOI{.ID = "demo-poi"}}, std::vector<ServedPOI>{},
                                                    LootTables{}, LootList{}, std::nullopt);
  });
  // The second argument tells live data (true) from demo data (false). Demo data still publishes
  // events and counts as online, but the tables stay empty.
  ASSERT_TRUE(f.service->apply(snapshot({player("demo-Joran"), player("demo-Raven")}), false));
  EXPECT_EQ(f.events(), (Events{"player.joined demo-Joran", "player.joined demo-Raven", "server.state"}));
  EXPECT_EQ(f.rows("SELECT count(*) FROM players"), Rows{"0"});
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_positions"), Rows{"0"});
  EXPECT_TRUE(f.service->server(*f.service->world()).online);

  wardmere::testing::LogCapture log;
  ASSERT_TRUE(f.service->apply(snapshot({player("real")}), true));
  EXPECT_FALSE(log.with(R"("msg":"game telemetry connected"})").empty()) << ::testing::PrintToString(log.lines());
  // The notice that the demo is over comes first, then the demo players leave, and only then does
  // the real one join.
  EXPECT_EQ(f.events(), (Events{R"(world.updated {"demoReplaced":true})", "player.left demo-Joran",
                                "player.left demo-Raven", "player.joined real", "server.state"}));
  EXPECT_FALSE(f.service->world()->demo);
  EXPECT_TRUE(f.service->world()->catalog->pois.empty());
  EXPECT_EQ(f.rows("SELECT id FROM players"), Rows{"real"});

  // A demo frame that arrives afterwards changes nothing; the log line is not repeated.
  ASSERT_TRUE(f.service->apply(snapshot({player("demo-Joran")}), false));
  ASSERT_TRUE(f.service->apply(snapshot({player("real")}), true));
  // Two applies ran but only one server.state came, so the demo frame published nothing at all,
  // though its apply reported success.
  EXPECT_EQ(f.events(), Events{"server.state"});
  EXPECT_EQ(log.with("game telemetry connected").size(), 1u);
}

// The counterpart of the demo catalog above: this one is given a time as its last argument instead
// of std::nullopt, and it must stay when live data arrives.
TEST(ApplyTest, LoadedCatalogSurvivesTheSwitchToLiveData) {
  config::Config config;
  config.Demo = true;
  ServiceFixture f(config);
  f.service->update([](LiveWorld& world) {
    world.catalog = std::make_shared<const ServedCatalog>(std::vector<ServedPOI>{ServedPOI{.ID = "catalog-poi"}}, std::vector<ServedPOI>{},
                                                    LootTables{}, LootList{}, timefmt::now());
  });
  ASSERT_TRUE(f.service->apply(snapshot({}), true));
  EXPECT_EQ(f.service->world()->catalog->pois.size(), 1u);
}

TEST(ApplyTest, StatusObject) {
  config::Config config;
  config.Server.Name = "Test <Server>";
  config.Server.MaxPlayers = 32;
  config.Server.Build = 41;
  config.Server.WorldName = "Muldraugh";
  ServiceFixture f(config);
  EXPECT_EQ(encode(f.service->server(*f.service->world())),
            R"({"build":41,"demo":false,"lastIndex":"0001-01-01T00:00:00Z","lastIngest":"","maxPlayers":32,)"
            R"("name":"Test \u003cServer\u003e","online":false,"playerCount":0,"worldName":"Muldraugh"})");

  ASSERT_TRUE(f.service->apply(snapshot({player("a"), player("b")}), true));
  const auto status = f.service->server(*f.service->world());
  EXPECT_TRUE(status.online);
  EXPECT_EQ(status.playerCount, 2);
  EXPECT_EQ(status.lastIngest, timefmt::formatNano(*f.service->world()->lastIngest));

  // Live data older than 15 seconds is offline.
  f.service->update([&](LiveWorld& world) { world.lastIngest = timefmt::now() - std::chrono::seconds(15); });
  // A little time passes between setting the value and reading it, so the age is just over 15
  // seconds here. The 14 below leaves about a second to spare.
  EXPECT_FALSE(f.service->server(*f.service->world()).online);
  f.service->update([&](LiveWorld& world) { world.lastIngest = timefmt::now() - std::chrono::seconds(14); });
  EXPECT_TRUE(f.service->server(*f.service->world()).online);

  f.service->update([&](LiveWorld& world) { world.lastIngest = timefmt::fromUnixMillis(1714564800120); });
  // The milliseconds end in 120, and the trailing zero is dropped: .12, not .120.
  EXPECT_EQ(f.service->server(*f.service->world()).lastIngest, "2024-05-01T12:00:00.12Z");
}

// Holds the database's write lock from a second connection.
class WriteLock {
 public:
  // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
  // block nobody. Check ok() before relying on the lock.
  explicit WriteLock(const std::string& path) {
    sqlite3_open(path.c_str(), &handle_);
    ok_ = sqlite3_exec(handle_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteLock() { release(); }
  bool ok() const { return ok_; }
  // May be called twice: the test lets go early and the destructor calls it again, when the null
  // handle makes it do nothing.
  void release() {
    if (handle_ == nullptr) return;
    sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(handle_);
    handle_ = nullptr;
  }

 private:
  sqlite3* handle_ = nullptr;
  bool ok_ = false;
};

// An apply that cannot get the write lock must fail as a whole, without changing memory or
// publishing, so that the same snapshot can be sent again.
TEST(ApplyTest, LockedDatabaseLeavesMemoryAndEventsAsTheyWere) {
  ServiceFixture f;
  ASSERT_TRUE(f.service->apply(snapshot({player("p1"), player("p2")}), true));
  (void)f.events();
  // Kept from before the attempt, to compare with what the service holds after it.
  const auto players = f.service->world()->players;
  const auto lastIngest = f.service->world()->lastIngest;

  // Has something of each kind to lose: p1 moves, p2 leaves, p3 joins, and a death and a safehouse
  // are new.
  auto next = snapshot({player("p1", 5, 5), player("p3")});
  next.Deaths = std::vector<Death>{death("d1")};
  next.Safehouses = std::vector<Safehouse>{safehouse("s1")};
  WriteLock lock(f.path);
  ASSERT_TRUE(lock.ok());
  auto applied = f.service->apply(next, true);  // waits out the 5-second busy time-out
  ASSERT_FALSE(applied);
  EXPECT_NE(applied.error().text().find("locked"), std::string::npos) << applied.error().text();
  EXPECT_EQ(f.service->world()->players, players);
  // A refused snapshot must not count as fresh data, or the server would look online on the
  // strength of it.
  EXPECT_EQ(f.service->world()->lastIngest, lastIngest);
  EXPECT_TRUE(f.service->world()->houses.empty());
  EXPECT_TRUE(f.service->world()->deaths.empty());
  EXPECT_EQ(f.events(), Events{});

  // Once the lock is gone the same snapshot is applied in full.
  lock.release();
  ASSERT_TRUE(f.service->apply(next, true));
  // p2 still leaves and p1 still moves, which shows that the failed attempt did not become the
  // state that changes are measured against.
  EXPECT_EQ(f.events(), (Events{"player.left p2", "player.position p1", "player.joined p3",
                                R"(world.updated {"safehouses":true})", R"(world.updated {"deaths":true})",
                                "server.state"}));
  EXPECT_EQ(f.rows("SELECT count(*) FROM player_deaths"), Rows{"1"});
}

// Makes the transaction fail at two points, in a late statement and at COMMIT, and expects the
// same result: no rows, no change in memory, no events.
TEST(ApplyTest, FailureLateInTheTransactionOrAtCommitChangesNothing) {
  const struct {
    const char* name;
    std::string arm;
    std::string disarm;
    std::string error;
  } cases[] = {
      // Deaths are written after the player rows.
      {"statement", "CREATE TRIGGER refuse BEFORE INSERT ON player_deaths BEGIN SELECT RAISE(ABORT, 'refused'); END",
       "DROP TRIGGER refuse", "refused"},
      // A deferred foreign key is only checked by COMMIT, so the commit itself fails.
      {"commit",
       "CREATE TABLE parent(id INTEGER PRIMARY KEY); "
       "CREATE TABLE orphan(parent INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED); "
       "CREATE TRIGGER dangle AFTER INSERT ON world_records BEGIN INSERT INTO orphan VALUES(1); END",
       "DROP TRIGGER dangle", "FOREIGN KEY constraint failed"},
  };
  // Each case begins in demo mode, so that the switch to live data is also among the things a
  // failure must undo.
  for (const auto& c : cases) {
    config::Config config;
    config.Demo = true;
    ServiceFixture f(config);
    f.exec(c.arm);
    auto state = snapshot({player("p1")});
    // Each fault needs its own bait: the first trigger fires on a death, the second on the world
    // record that the safehouses write.
    state.Deaths = std::vector<Death>{death("d1")};
    state.Safehouses = std::vector<Safehouse>{safehouse("s1")};
    auto applied = f.service->apply(state, true);
    ASSERT_FALSE(applied) << c.name;
    EXPECT_EQ(applied.error().text(), c.error) << c.name;
    EXPECT_TRUE(f.service->world()->players.empty()) << c.name;
    EXPECT_TRUE(f.service->world()->deaths.empty()) << c.name;
    EXPECT_TRUE(f.service->world()->houses.empty()) << c.name;
    EXPECT_TRUE(f.service->world()->demo) << c.name;
    EXPECT_FALSE(f.service->world()->lastIngest) << c.name;
    EXPECT_EQ(f.events(), Events{}) << c.name;
    // Player rows written before the failing statement must be rolled back too, not just the ones
    // that were refused.
    for (const char* table : {"players", "player_sessions", "player_positions", "player_deaths", "world_records"}) {
      EXPECT_EQ(f.rows(std::string("SELECT count(*) FROM ") + table), Rows{"0"}) << c.name << " " << table;
    }

    // The same snapshot goes through in full once the fault is gone.
    f.exec(c.disarm);
    ASSERT_TRUE(f.service->apply(state, true)) << c.name;
    EXPECT_EQ(f.rows("SELECT count(*) FROM player_positions"), Rows{"1"}) << c.name;
    // The five are the end of the demo, the join of p1, the safehouses, the deaths and
    // server.state.
    EXPECT_EQ(f.events().size(), 5u) << c.name;
  }
}

// The empty player ID is refused before anything is published, not even server.state. A valid
// snapshot sent afterwards is applied as usual.
TEST(ApplyTest, AcceptStateRefusesAnInvalidSnapshot) {
  ServiceFixture f;
  auto state = snapshot({player("")});
  auto accepted = f.service->AcceptState(state);
  ASSERT_FALSE(accepted);
  EXPECT_EQ(accepted.error().text(), "invalid player");
  EXPECT_EQ(f.events(), Events{});
  ASSERT_TRUE(f.service->AcceptState(snapshot({player("p1")})));
  EXPECT_EQ(f.events(), (Events{"player.joined p1", "server.state"}));
}

}  // namespace
}  // namespace wardmere::api
