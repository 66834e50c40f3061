// What New restores from the database, and what it refuses to start with.
#include <gtest/gtest.h>

#include "internal/auth/auth.hpp"
#include "internal/database/database.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::api {
namespace {

using testing::player;
using testing::snapshot;
using Rows = std::vector<std::string>;

// Checks what StateService::New makes of rows that are already in the database, and which
// administrator accounts are refused. SetUp opens a database in a temporary folder; a test then
// writes rows with exec, builds the service over the same database, and looks at its world, its
// events or the tables. The rows have to be written before New is called, because the tests
// examine what it restores while starting.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = database::Database::Open(path);
    ASSERT_TRUE(opened);
    db = std::move(*opened);
  }

  // A failed ASSERT here ends only this helper: the test is marked as failed but carries on with
  // its next line.
  void exec(const std::string& sql) {
    auto connection = db->write();
    auto done = connection.exec(sql);
    ASSERT_TRUE(done) << done.error().text();
  }

  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    auto connection = db->write();
    auto statement = connection.prepare(sql);
    // A step that fails ends the loop just as the last row does, so callers compare the whole list
    // or check its size.
    while (statement && statement->step().value_or(false)) {
      out.push_back(statement->isNull(0) ? "NULL" : statement->text(0));
    }
    return out;
  }

  // The order of these members matters: path is built from folder, and db, declared later, is
  // destroyed first, which closes the database before the folder goes.
  wardmere::testing::TempDir folder;
  std::string path = folder.file("wardmere.db");
  std::unique_ptr<database::Database> db;
  metrics::Metrics metrics;
};

TEST_F(RestoreTest, DeathsComeBackNewestFirstUpToOneThousand) {
  // Writes d1 to d1001 with the number as timestamp. The newest thousand are d1001 down to d2, and
  // the two rows broken below still take up places among them: 1000 - 2 = 998 remain, and d1 does
  // not move up to fill a gap.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1001) "
       "INSERT INTO player_deaths(id,payload,timestamp) SELECT 'd'||i, "
       "'{\"id\":\"d'||i||'\",\"playerId\":\"p\",\"timestamp\":\"t\"}', i FROM n");
  // Rows that cannot be decoded are skipped, not fatal.
  exec("UPDATE player_deaths SET payload='not json' WHERE id='d1000'");
  exec("UPDATE player_deaths SET payload='{\"id\":7}' WHERE id='d999'");
  auto service = StateService::New(*db, {}, metrics);
  ASSERT_TRUE(service) << service.error().text();
  const auto deaths = (*service)->world()->deaths;
  ASSERT_EQ(deaths.size(), 998u);
  EXPECT_EQ(deaths.front().ID, "d1001");
  EXPECT_EQ(deaths[1].ID, "d998");
  EXPECT_EQ(deaths.back().ID, "d2");
}

TEST_F(RestoreTest, SafehousesAndFactionsComeBackAndBrokenRecordsLeaveListsEmpty) {
  // The factions record has a string where a list of members belongs, so the whole list is dropped
  // and New still succeeds. The good record under the id "other" must not be used in its place.
  exec(R"(INSERT INTO world_records(kind,id,payload) VALUES('safehouses','state',)"
       R"('[{"id":"s1","name":"Base","owner":"Ann","x":1,"y":2,"z":0,"width":5,"height":5,"members":["Ann"]}]'),)"
       R"(('factions','state','[{"id":"f1","members":"broken"}]'),)"
       R"(('factions','other','[{"id":"f2"}]'))");
  auto service = StateService::New(*db, {}, metrics);
  ASSERT_TRUE(service) << service.error().text();
  const auto world = (*service)->world();
  ASSERT_EQ(world->houses.size(), 1u);
  EXPECT_EQ(world->houses[0].Members, std::vector<std::string>{"Ann"});
  EXPECT_TRUE(world->factions.empty());
  // Restored lists count as held: the same list again is no change.
  auto same = snapshot({});
  same.Safehouses = world->houses;
  auto subscriber = (*service)->subscribe({});
  ASSERT_TRUE((*service)->apply(same, true));
  EXPECT_EQ(subscriber->take().event->Type, "server.state");
}

TEST_F(RestoreTest, OpenSessionsEndAtTheLastSightingAndNobodyIsOnline) {
  // p1's open session gets that player's last_seen, 1000, as its end, and p2's second one gets
  // 2000. The session p2 already ended at 700 must keep that time.
  exec("INSERT INTO players(id,username,payload,last_seen) VALUES('p1','Ann','{}',1000),('p2','Bo','{}',2000);"
       "INSERT INTO player_sessions(player_id,started_at,ended_at) VALUES('p1',500,NULL),('p2',600,700),"
       "('p2',1500,NULL)");
  // A session whose player row is gone ends now.
  exec("PRAGMA foreign_keys=OFF; INSERT INTO player_sessions(player_id,started_at) VALUES('ghost',10); "
       "PRAGMA foreign_keys=ON");
  // Read before New runs, so the end it gives the ghost session cannot be earlier than this.
  const auto before = timefmt::unixSeconds(timefmt::now());
  auto service = StateService::New(*db, {}, metrics);
  ASSERT_TRUE(service) << service.error().text();
  EXPECT_EQ(rows("SELECT ended_at FROM player_sessions WHERE player_id<>'ghost' ORDER BY id"),
            (Rows{"1000", "700", "2000"}));
  const auto ghost = rows("SELECT ended_at FROM player_sessions WHERE player_id='ghost'");
  ASSERT_EQ(ghost.size(), 1u);
  // Checked before std::stoll, which would throw on the text "NULL".
  ASSERT_NE(ghost[0], "NULL");
  EXPECT_GE(std::stoll(ghost[0]), before);
  EXPECT_TRUE((*service)->world()->players.empty());

  // The first snapshot after a restart announces everyone and opens sessions.
  auto subscriber = (*service)->subscribe({});
  ASSERT_TRUE((*service)->apply(snapshot({player("p1"), player("p2")}), true));
  EXPECT_EQ(subscriber->take().event->Type, "player.joined");
  EXPECT_EQ(subscriber->take().event->Type, "player.joined");
  EXPECT_EQ(rows("SELECT player_id FROM player_sessions WHERE ended_at IS NULL ORDER BY player_id"),
            (Rows{"p1", "p2"}));
}

TEST_F(RestoreTest, AdministratorIsEnsuredOrTheStartFails) {
  auth::Accounts accounts(*db, false);
  // The password is long enough, so it is the name alone that causes this refusal.
  auto refused = accounts.EnsureAdmin("__team_access", "long enough");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "team account cannot be an administrator");

  // "short" has 5 characters, below the minimum of 8; the same name is accepted below with a
  // longer password.
  refused = accounts.EnsureAdmin("root", "short");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "admin username and password of at least 8 characters (maximum 72 UTF-8 bytes) required");

  ASSERT_TRUE(accounts.EnsureAdmin("root", "long enough"));
  EXPECT_EQ(rows("SELECT role FROM users WHERE username='root'"), Rows{"admin"});
}

}  // namespace
}  // namespace wardmere::api
