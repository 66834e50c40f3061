// Tests of the database: migrations, statements and transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "internal/database/database.hpp"
#include "tests/support/temp_files.hpp"

namespace wardmere::database {
namespace {

// Opens real SQLite files in temporary folders and checks the schema, upgrades from older
// versions, refusal of newer ones, constraints, transactions and error texts. The helpers that
// open a database and read a column throw on failure, which ends the test, while exec returns its
// Status so that tests can also expect a refusal. Tests that open a file twice keep the first
// handle in an inner block, so it is closed before the second opening.
std::unique_ptr<Database> openOrDie(const std::string& path) {
  auto database = Database::Open(path);
  if (!database) throw std::runtime_error(database.error().text());
  return std::move(*database);
}

// Returns the first column of each row as text, which is why numbers are compared as strings
// below. The statement is declared after the connection it was prepared on and is therefore
// destroyed before it.
std::vector<std::string> column(Database& database, const std::string& sql) {
  auto connection = database.write();
  auto statement = connection.prepare(sql);
  if (!statement) throw std::runtime_error(statement.error().text());
  std::vector<std::string> values;
  // The loop condition tells whether the step worked; the value inside it tells whether there is
  // another row.
  while (auto row = statement->step()) {
    if (!*row) break;
    values.push_back(statement->text(0));
  }
  return values;
}

// The text may hold several statements separated by semicolons, which many tests below rely on.
Status exec(Database& database, const std::string& sql) { return database.write().exec(sql); }

TEST(DatabaseTest, OpenCreatesOwnerOnlyFoldersAndTheWholeSchema) {
  testing::TempDir folder;
  // Neither a nor b exists yet, so Open has to create both levels.
  const std::string path = folder.path() + "/a/b/wardmere.db";
  auto database = openOrDie(path);

#ifndef _WIN32  // Windows folders carry no owner-only mode: their access list rules.
  for (const char* sub : {"/a", "/a/b"}) {
    struct stat info {};
    ASSERT_EQ(stat((folder.path() + sub).c_str(), &info), 0);
    // The mask leaves only the permission bits; 0700 gives access to the owner and nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << sub;
  }
#endif
  // In a fresh database the rowid order is the order of creation, so a table added by a later
  // migration belongs at the end of this list. An AUTOINCREMENT column would make SQLite add a
  // table of its own here.
  EXPECT_EQ(column(*database, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"),
            (std::vector<std::string>{"schema_migrations", "users", "sessions", "players", "player_sessions",
                                      "player_positions", "player_deaths", "markers", "world_records", "pois",
                                      "world_index_metadata", "server_secrets", "user_logins"}));
  // SQLite names the indexes it builds for PRIMARY KEY and UNIQUE itself, starting with sqlite_;
  // the filter leaves only those the schema declares.
  EXPECT_EQ(column(*database, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' "
                              "ORDER BY name"),
            (std::vector<std::string>{"player_sessions_active", "player_sessions_player_time", "pois_category",
                                      "pois_coords", "positions_player_time", "positions_time"}));
  EXPECT_EQ(column(*database, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // Foreign key enforcement and the busy timeout, in milliseconds, belong to a connection and are
  // not stored in the file, so they must be set at each opening. The WAL mode and user_version are
  // kept in the file.
  EXPECT_EQ(column(*database, "PRAGMA foreign_keys"), std::vector<std::string>{"1"});
  EXPECT_EQ(column(*database, "PRAGMA busy_timeout"), std::vector<std::string>{"5000"});
  EXPECT_EQ(column(*database, "PRAGMA user_version"), std::vector<std::string>{"3"});
}

TEST(DatabaseTest, OpeningAgainChangesNothing) {
  testing::TempDir folder;
  const std::string path = folder.file("w.db");
  // Declared outside the block so that it outlives the first handle.
  std::string schemaBefore;
  {
    auto database = openOrDie(path);
    ASSERT_TRUE(exec(*database, "INSERT INTO users(id,username,password_hash,role) VALUES('u1','ann','h','admin')"));
    // Joining the definitions in name order gives one string that changes when a table or index is
    // added, dropped or altered.
    for (const auto& sql : column(*database, "SELECT sql FROM sqlite_master ORDER BY name")) schemaBefore += sql;
  }
  auto database = openOrDie(path);
  std::string schemaAfter;
  for (const auto& sql : column(*database, "SELECT sql FROM sqlite_master ORDER BY name")) schemaAfter += sql;
  EXPECT_EQ(schemaAfter, schemaBefore);
  // A migration applied a second time would either fail or leave another trace here; each version
  // is recorded once.
  EXPECT_EQ(column(*database, "SELECT version FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(column(*database, "SELECT username FROM users"), std::vector<std::string>{"ann"});
}

// A database as the previous release left it: the version-2 tables, no
// stored schema version. Opening brings it to the current version.
TEST(DatabaseTest, AnOlderDatabaseIsBroughtUpToDate) {
  testing::TempDir folder;
  const std::string path = folder.file("w.db");
  {
    // The old state is made by building the current schema and taking back what version 3 brought:
    // its table, its row in schema_migrations and the stored version number. The user row shows
    // that the upgrade keeps data.
    auto database = openOrDie(path);
    ASSERT_TRUE(exec(*database, "INSERT INTO users(id,username,password_hash,role) VALUES('u1','ann','h','admin');"
                                "DROP TABLE user_logins; DELETE FROM schema_migrations WHERE version=3;"
                                "PRAGMA user_version=0"));
  }
  auto database = openOrDie(path);
  EXPECT_EQ(column(*database, "PRAGMA user_version"), std::vector<std::string>{"3"});
  EXPECT_EQ(column(*database, "SELECT version FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{"1", "2", "3"}));
  // This also proves that the table is back: on a missing table the prepare would fail and column
  // would throw.
  EXPECT_EQ(column(*database, "SELECT count(*) FROM user_logins"), std::vector<std::string>{"0"});
  EXPECT_EQ(column(*database, "SELECT username FROM users"), std::vector<std::string>{"ann"});
}

// A newer program's database is refused before the schema script could add
// or change anything in it.
TEST(DatabaseTest, ANewerDatabaseIsRefusedAndLeftAsItWas) {
  testing::TempDir folder;
  const std::string path = folder.file("w.db");
  std::string schemaBefore;
  {
    auto database = openOrDie(path);
    // Version 4 is one above the newest known. The dropped table is the probe: if the schema
    // script ran before the version check, it would create user_logins again and the comparison at
    // the end would differ.
    ASSERT_TRUE(exec(*database, "DROP TABLE user_logins; CREATE TABLE later_feature(x); PRAGMA user_version=4"));
    for (const auto& sql : column(*database, "SELECT sql FROM sqlite_master ORDER BY name")) schemaBefore += sql;
  }
  auto refused = Database::Open(path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), path + ": schema version 4 is newer than this program knows (3); install the "
                                           "newer version again, or restore the backup taken before the upgrade");

  // Database::Open refuses this file, so it is inspected through SQLite directly, read-only so
  // that looking cannot change it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::string schemaAfter;
  // Indexes that SQLite makes by itself have a NULL definition; the callback adds nothing for
  // those, because appending a null pointer to a string is undefined.
  sqlite3_exec(
      raw, "SELECT sql FROM sqlite_master ORDER BY name",
      [](void* into, int, char** values, char**) {
        *static_cast<std::string*>(into) += values[0] != nullptr ? values[0] : "";
        // Any other value would make sqlite3_exec stop early.
        return 0;
      },
      &schemaAfter, nullptr);
  sqlite3_close(raw);
  EXPECT_EQ(schemaAfter, schemaBefore);
}

TEST(DatabaseTest, ConstraintsHoldAsDesigned) {
  testing::TempDir folder;
  auto database = openOrDie(folder.file("w.db"));
  // Parents come before children, since foreign keys are enforced: the user before its session,
  // the player before its play session.
  ASSERT_TRUE(exec(*database,
                   "INSERT INTO users(id,username,password_hash,role) VALUES('u1','ann','h','admin');"
                   "INSERT INTO sessions VALUES('t1','u1',100);"
                   "INSERT INTO players VALUES('p1','ann','{}',5);"
                   "INSERT INTO player_sessions(player_id,started_at) VALUES('p1',1);"));

  // At most one open play session per player; closing it allows a new one.
  ASSERT_TRUE(exec(*database, "INSERT OR IGNORE INTO player_sessions(player_id,started_at) VALUES('p1',2)"));
  // OR IGNORE lets the statement succeed while skipping the row, so only the count shows that the
  // second open session was turned away.
  EXPECT_EQ(column(*database, "SELECT count(*) FROM player_sessions"), std::vector<std::string>{"1"});
  ASSERT_TRUE(exec(*database, "UPDATE player_sessions SET ended_at=3 WHERE ended_at IS NULL;"
                              "INSERT OR IGNORE INTO player_sessions(player_id,started_at) VALUES('p1',4)"));
  EXPECT_EQ(column(*database, "SELECT count(*) FROM player_sessions"), std::vector<std::string>{"2"});

  // Three separate rules: a role outside the permitted ones, a second key in a table meant for a
  // single row, and a play session for an unknown player.
  EXPECT_FALSE(exec(*database, "INSERT INTO users(id,username,password_hash,role) VALUES('u2','bob','h','root')"));
  EXPECT_FALSE(exec(*database, "INSERT INTO world_index_metadata VALUES(2,'{}')"));
  EXPECT_FALSE(exec(*database, "INSERT INTO player_sessions(player_id,started_at) VALUES('nobody',1)"));

  // A marker owner cannot be deleted; without markers the sessions go with the user.
  ASSERT_TRUE(exec(*database, "INSERT INTO markers(id,owner_id,visibility,payload) VALUES('m1','u1','public','{}')"));
  // The marker m1 still points to u1, which blocks the deletion. Once the markers are gone the
  // same deletion works and takes session t1 along.
  EXPECT_FALSE(exec(*database, "DELETE FROM users WHERE id='u1'"));
  ASSERT_TRUE(exec(*database, "DELETE FROM markers; DELETE FROM users WHERE id='u1'"));
  EXPECT_EQ(column(*database, "SELECT count(*) FROM sessions"), std::vector<std::string>{"0"});
}

// The first block ends without commit, so destroying the transaction undoes its insert; the second
// commits before its end.
TEST(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  testing::TempDir folder;
  auto database = openOrDie(folder.file("w.db"));
  {
    auto transaction = database->begin();
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(transaction->exec("INSERT INTO players VALUES('p1','ann','{}',5)"));
  }
  EXPECT_EQ(column(*database, "SELECT count(*) FROM players"), std::vector<std::string>{"0"});
  {
    auto transaction = database->begin();
    ASSERT_TRUE(transaction);
    auto insert = transaction->prepare("INSERT INTO players VALUES(?,?,?,?)");
    ASSERT_TRUE(insert);
    // Values are bound to the question marks in order, so the quotes inside the JSON need no
    // escaping in SQL.
    ASSERT_TRUE(insert->bindAll("p2", "bo", "{\"a\":1}", std::int64_t{7}).run());
    ASSERT_TRUE(transaction->commit());
  }
  // The joined columns of the one row, p2, {"a":1} and 7, also show that the rolled-back p1 did
  // not return.
  EXPECT_EQ(column(*database, "SELECT id || payload || last_seen FROM players"),
            std::vector<std::string>{"p2{\"a\":1}7"});
}

TEST(DatabaseTest, FailuresAreReportedAsErrors) {
  testing::TempDir folder;
  // Long enough to hold a full SQLite header, but with the wrong content.
  testing::writeTextFile(folder.file("not-a-db"), std::string(4096, 'x'));
  auto garbage = Database::Open(folder.file("not-a-db"));
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().text(), "file is not a database");

  // Here the file only serves as an obstacle: a folder cannot be created beneath a regular file.
  testing::writeTextFile(folder.file("file"), "");
  auto underFile = Database::Open(folder.file("file") + "/sub/w.db");
  ASSERT_FALSE(underFile);
  // Windows reports a file on the way as a missing path.
#ifdef _WIN32
  EXPECT_EQ(underFile.error().text(), "mkdir " + folder.file("file") + "/sub: no such file or directory");
#else
  EXPECT_NE(underFile.error().text().find("not a directory"), std::string::npos) << underFile.error().text();
#endif

  auto database = openOrDie(folder.file("w.db"));
  // The object stays usable after close: asking for a connection and preparing a statement gives
  // an error instead of a crash.
  database->close();
  auto closed = database->write().prepare("SELECT 1");
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().text(), "sql: database is closed");
}

}  // namespace
}  // namespace wardmere::database
