// Integration test: catalogs written by the real indexer, loaded, served and reloaded by the real server.
// The real server and indexer binaries: a catalog the indexer wrote is loaded,
// served and reloaded when replaced; demo mode with the committed demo catalog
// until the first live snapshot; the bridge feeding the server from a state
// file; the demo script's loot step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json.hpp>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "internal/common/timefmt.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/integration/serving/server_process.hpp"
#include "tests/support/process.hpp"

namespace wardmere {
namespace {

using namespace std::chrono_literals;
namespace js = boost::json;
namespace stdfs = std::filesystem;
using testing::TempDir;

using Server = testing::ServerProcess;

// Finds the program by its bare name through programPath, and hands back its exit status and error
// output for the caller to check.
testing::ProcessResult run(const std::string& program, std::vector<std::string> arguments) {
  return testing::runProcess(testing::programPath(program), {std::move(arguments), {}, ""});
}

// The demo town's headers indexed into `catalog` by the real indexer; the POI
// with id `challengeId` is then moved into a challenge-map source.
void indexDemoTown(const std::string& maps, const std::string& catalog, const std::string& challengeId) {
  // The source name given here comes back twice: as the prefix of each id the tests look up, and
  // as the text replaced below.
  const auto indexed = run("indexer", {"-input", maps, "-source", "demo", "-output", catalog});
  // A fatal assertion leaves only this helper, not the calling test, and requires it to return
  // void.
  ASSERT_EQ(indexed.status, 0) << indexed.err;
  std::string text = testing::readTextFile(catalog);
  // The closing quote belongs to the search, so an id that merely begins with these characters
  // does not match. The text has to be compact JSON, without a space after the colon.
  const auto at = text.find(R"("id":")" + challengeId + "\"");
  ASSERT_NE(at, std::string::npos);
  // Searching on from the id finds this POI's own source, given that the indexer writes id ahead
  // of source.
  const auto source = text.find(R"("source":"demo")", at);
  // 15 is the length of the replaced text: 8 characters for the quoted key, 1 for the colon and 6
  // for the quoted value.
  text.replace(source, 15, R"("source":"demo/ChallengeMaps/Kingsmouth")");
  // Written beside the catalog and then renamed over it, because on the second call a server is
  // running and must not load a half-written file.
  testing::writeTextFile(catalog + ".tmp", text);
  stdfs::rename(catalog + ".tmp", catalog);
}

// A set, so that the checks do not depend on the order in which POIs are served.
std::set<std::string> ids(const js::value& pois) {
  std::set<std::string> out;
  for (const auto& poi : pois.as_array()) out.emplace(poi.at("id").as_string());
  return out;
}

// Gives the first column of every row as text, so a count arrives as "37". A database that does
// not open or a query that does not compile gives an empty list, the same as no rows.
std::vector<std::string> column(const std::string& database, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        // SQLite's text pointer holds only until the next step, so it is copied into a string at
        // once.
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
      }
    }
    // Also reached when preparing failed; finalizing a null statement does nothing.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return out;
}

// Follows one catalog through its life: indexed, loaded at start, replaced under the running
// server, and finally read back from the database once the server has stopped.
TEST(ServedCatalogTest, AnIndexerCatalogIsServedAndAReplacedOneReloaded) {
  TempDir folder;
  const std::string maps = folder.file("maps");
  const std::string catalog = folder.file("catalog.json");
  ASSERT_EQ(run("demo_world", {"headers", maps}).status, 0);
  // The gun store's shed at (12350, 7000) is the only building in cell (48, 27), so this id is its
  // POI.
  indexDemoTown(maps, catalog, "demo:48:27:0:0");

  Server server(folder, {{"PZ_CATALOG", catalog}});
  // The catalog loads behind the first requests.
  auto pois = server.get("/api/v1/pois");
  for (const auto started = std::chrono::steady_clock::now();
       pois.as_array().empty() && std::chrono::steady_clock::now() - started < 10s;) {
    std::this_thread::sleep_for(100ms);
    pois = server.get("/api/v1/pois");
  }
  EXPECT_EQ(pois.as_array().size(), 41u);  // 42 indexed, one in a challenge map
  EXPECT_FALSE(ids(pois).contains("demo:48:27:0:0"));
  // Cell (46, 26) and building 2, the third town entry in that cell: the pharmacy.
  const auto pharmacy = server.get("/api/v1/pois/demo:46:26:2:0");
  EXPECT_EQ(pharmacy.at("name"), "Medical Facility");
  EXPECT_EQ(pharmacy.at("rooms"), (js::array{"pharmacy", "pharmacystorage"}));
  EXPECT_NE(server.get("/api/v1/server").at("lastIndex"), "0001-01-01T00:00:00Z");

  // The indexer replaces the catalog: the east cell (four POIs) is gone.
  stdfs::remove(stdfs::path(maps) / "48_26.lotheader");
  // The indexer writes a fresh catalog, in which the shed is an ordinary POI again, so it has to
  // be moved once more.
  indexDemoTown(maps, catalog, "demo:48:27:0:0");
  // Taken after the rename, so the measured time is the server's delay alone and not the indexer's
  // run.
  const auto replacedAt = std::chrono::steady_clock::now();
  // The army checkpoint is the first building of the removed cell; its absence shows that the new
  // catalog is in use.
  while (ids(server.get("/api/v1/pois")).contains("demo:48:26:0:0") &&
         std::chrono::steady_clock::now() - replacedAt < 15s) {
    std::this_thread::sleep_for(200ms);
  }
  pois = server.get("/api/v1/pois");
  // The 42 indexed before, less the four of the east cell and the one in the challenge map.
  EXPECT_EQ(pois.as_array().size(), 37u);
  // The wait above allows 15 seconds, more than this limit, so a reload that is merely late fails
  // here while the count still passes.
  EXPECT_LE(std::chrono::steady_clock::now() - replacedAt, 12s);  // checked every 10 seconds

  EXPECT_EQ(server.stop(), 0) << server.out();
  // Had the reload only added rows, the four removed POIs would still be counted and this would
  // read 41.
  EXPECT_EQ(column(folder.file("wardmere.db"), "SELECT count(*) FROM pois"), std::vector<std::string>{"37"});
  EXPECT_TRUE(column(folder.file("wardmere.db"), "SELECT id FROM pois WHERE source LIKE '%Challenge%'").empty());
}

// Maps each player's id to x alone, which is enough to see that somebody moved. The conversion
// takes whole numbers too, so a JSON 5 compares equal to 5.0.
std::map<std::string, double> positions(const js::value& bootstrap) {
  std::map<std::string, double> out;
  for (const auto& player : bootstrap.at("players").as_array()) {
    out[std::string(player.at("id").as_string())] = player.at("x").to_number<double>();
  }
  return out;
}

// Goes from demo to live: six players who move, then one posted snapshot that must clear players
// and town for good.
TEST(ServedCatalogTest, DemoModeShowsSixMovingPlayersAndTheDemoTownUntilLiveData) {
  TempDir folder;
  stdfs::create_directory(folder.file("data"));
  const std::string demoCatalog = std::string(WARDMERE_SOURCE_DIR) + "/data/demo-catalog.json";
  stdfs::copy_file(demoCatalog, folder.file("data/demo-catalog.json"));
  // Counted from the committed file, so a regenerated demo catalog does not break the test as long
  // as it keeps at least 24 POIs.
  const auto demoPOIs = js::parse(testing::readTextFile(demoCatalog)).at("pois").as_array().size();
  ASSERT_GE(demoPOIs, 24u);
  // Public positions have to be exact for the comparison with x 5 further down.
  testing::writeTextFile(folder.file("config.yaml"), "privacy:\n  public_players: exact\n");

  Server server(folder, {{"PZ_DEMO", "true"}}, {"-config", folder.file("config.yaml")});
  // The first frame comes with the loop's first tick.
  auto before = server.get("/api/v1/bootstrap");
  for (int attempt = 0; attempt < 30 && before.at("players").as_array().empty(); ++attempt) {
    std::this_thread::sleep_for(100ms);
    before = server.get("/api/v1/bootstrap");
  }
  const auto first = positions(before);
  EXPECT_EQ(first.size(), 6u);
  for (const auto* id : {"demo-Joran", "demo-Raven", "demo-Ash", "demo-Marlow", "demo-Scout", "demo-Ellis"}) {
    EXPECT_TRUE(first.contains(id)) << id;
  }
  EXPECT_EQ(before.at("server").at("demo"), true);
  EXPECT_EQ(before.at("pois").as_array().size(), demoPOIs);

  std::this_thread::sleep_for(1200ms);
  // Compares the whole maps, so one player with a changed x is enough.
  EXPECT_NE(positions(server.get("/api/v1/bootstrap")), first);

  ASSERT_EQ(server.postSnapshot(R"({"players":[{"id":"p1","username":"Ann","x":5,"y":6,"z":0,"alive":true}]})"), 200u);
  const auto live = server.get("/api/v1/bootstrap");
  EXPECT_EQ(positions(live), (std::map<std::string, double>{{"p1", 5}}));
  EXPECT_EQ(live.at("server").at("demo"), false);
  EXPECT_TRUE(live.at("pois").as_array().empty());  // the demo town went with the demo
  // As long a pause as the one in which the demo players moved; a demo loop still running would
  // show up now.
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(positions(server.get("/api/v1/bootstrap")), (std::map<std::string, double>{{"p1", 5}}));
}

TEST(ServedCatalogTest, TheBridgeFeedsTheServerFromTheStateFile) {
  TempDir folder;
  const std::string stateFile = folder.file("state.json");
  testing::writeTextFile(folder.file("config.yaml"), "privacy:\n  public_players: exact\n");
  // The state file does not exist yet. The server must start all the same, warn, and pick the file
  // up once it appears.
  Server server(folder, {{"PZ_STATE_FILE", stateFile}}, {"-config", folder.file("config.yaml")});

  // In a format string a doubled brace stands for a single one, so the expected log line ends in
  // one closing brace.
  const std::string warning = fmt::format(
      R"("level":"WARN","msg":"game bridge waiting for a valid snapshot; retrying","path":"{0}","error":"open {0}: no such file or directory"}})",
      stateFile);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (server.out().find(warning) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(server.out().find(warning), std::string::npos) << server.out();

  // Generation and update time are the present, so the snapshot is current; only the session start
  // is fixed, to have a known text to compare.
  const std::int64_t now = timefmt::unixMillis(timefmt::now());
  testing::writeTextFile(stateFile, fmt::format(
      R"({{"generatedAtMs":{},"players":[{{"id":"p1","username":"Ann","x":5,"y":6,"z":0,"alive":true,"sessionStartMs":1714564800500,"updatedAtMs":{}}}]}})",
      now, now));
  js::value players;
  for (int attempt = 0; attempt < 40; ++attempt) {
    players = server.get("/api/v1/players");
    if (!players.as_array().empty()) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(players.as_array().size(), 1u);
  // 1714564800500 ms is 1714564800 s, noon UTC on 1 May 2024, plus 500 ms, written as .5 without
  // trailing zeros.
  EXPECT_EQ(players.at(0).at("sessionStart"), "2024-05-01T12:00:00.5Z");
  EXPECT_NE(server.get("/api/v1/server").at("lastIngest"), "");
}

TEST(DemoWorldToolTest, InlineLootWritesEachTableIntoItsPOIs) {
  TempDir folder;
  testing::writeTextFile(folder.file("in.json"),
                         R"({"pois":[{"id":"a","rooms":["x"],"lootKey":"k","bounds":[0,0,1,1]},{"id":"b","rooms":["y"]}],)"
                         R"("metadata":{"poisWithLoot":1},"lootTables":{"k":[1,0]},)"
                         R"("lootEntries":[{"item":"Base.Axe","score":2.5},{"item":"Base.Saw \u0026 <x>","score":100}]})");
  ASSERT_EQ(run("demo_world", {"inline-loot", folder.file("in.json"), folder.file("out.json")}).status, 0);
  // Table k is [1, 0], so the saw comes before the axe, in the place where lootKey stood. POI b
  // has no lootKey and stays as it was. The plain angle brackets of the input come out escaped.
  EXPECT_EQ(testing::readTextFile(folder.file("out.json")),
            R"({"pois":[{"id":"a","rooms":["x"],"loot":[{"item":"Base.Saw \u0026 \u003cx\u003e","score":100},)"
            R"({"item":"Base.Axe","score":2.5}],"bounds":[0,0,1,1]},{"id":"b","rooms":["y"]}],)"
            R"("metadata":{"poisWithLoot":1}})"
            "\n");
}

}  // namespace
}  // namespace wardmere
