// Integration test: the game mod and the server agree on the state file.
// The game-side mod and the server agree on the state file: the mod, run
// under Lua 5.1 against the stubbed game, writes it; the real server binary
// reads it and serves the stub's players, deaths, safehouses and factions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <ctime>
#include <fmt/format.h>
#include <string>
#include <iostream>
#include <thread>

#include "tests/integration/rest/rest_fixture.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/support/metrics_page.hpp"
#include "tests/support/process.hpp"

namespace wardmere {
namespace {

namespace js = boost::json;
using namespace std::chrono_literals;
using testing::Process;
using testing::TempDir;

// SetUp gives this to the server and adminCookie logs in with it, so both must read the same
// constant.
constexpr std::string_view adminPassword = "contract-admin-password";

// The stub's world. Display names are shown; "ghostly" is a hidden administrator.
constexpr std::string_view world = R"({
  "sandbox": {"UseDisplayNames": true},
  "players": [
    {"username": "ranger", "display": "Řeka <b>&\"🦊", "x": 10600.25, "y": 9800.5, "z": 1, "health": 87.5,
     "vehicle": true},
    {"username": "medic", "display": "Medic", "x": 10620.75, "y": 9810, "z": 0, "health": 40, "dies": "event"},
    {"username": "scout", "display": "Scout", "x": -120.5, "y": 300.125, "z": -1, "health": 100, "dies": "isDead"},
    {"username": "ghostly", "display": "Ghost", "x": 5, "y": 5, "z": 0, "health": 100, "ghost": true}
  ],
  "factions": [{"name": "Nomads", "owner": "ranger", "players": ["medic"]}],
  "safehouses": [{"id": "10590,9790", "title": "River <house>", "owner": "ranger", "x": 10590, "y": 9790, "w": 20,
                  "h": 15, "players": ["scout", "ranger"]}]
})";

// Whole seconds, so the server's text of each time has no fraction.
std::int64_t wholeSecondsNowMs() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // The cast cuts toward zero, so 5987 ms becomes 5 s and then 5000 ms.
  return std::chrono::duration_cast<std::chrono::seconds>(now).count() * 1000;
}

// Formats in UTC, as the trailing Z states. The integer division drops anything below a second, so
// 1999 ms gives a text ending in 00:00:01Z. The result is 20 characters long, which fits the
// buffer with its terminator.
std::string rfc3339(std::int64_t milliseconds) {
  const std::time_t seconds = milliseconds / 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A loopback address that was free a moment ago.
std::string freeAddress() {
  boost::asio::io_context io;
  // Port 0 asks the system to pick a free port. The acceptor closes when the function returns,
  // which frees the port for the server to bind.
  boost::asio::ip::tcp::acceptor acceptor{io, {boost::asio::ip::make_address("127.0.0.1"), 0}};
  return "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
}

// Works on a copy. JSON arrays compare equal only in the same order, so sorting by id frees the
// expectations from the order in which the server lists its records. A record without a string id
// makes this throw.
js::array sortedById(const js::value& list) {
  js::array sorted = list.as_array();
  std::sort(sorted.begin(), sorted.end(),
            [](const js::value& a, const js::value& b) { return a.at("id").as_string() < b.at("id").as_string(); });
  return sorted;
}

// The list with `updatedAt` taken out of each record (the server sets it to
// the time it applied the snapshot); checks that it was there.
js::array withoutUpdatedAt(js::array list) {
  // The parameter is a copy, so erasing leaves the caller's document whole. A record without the
  // key is reported and the loop goes on, since erasing an absent key does nothing.
  for (auto& record : list) {
    EXPECT_TRUE(record.as_object().contains("updatedAt")) << js::serialize(record);
    record.as_object().erase("updatedAt");
  }
  return list;
}

// Starts one server for each test, with its own folder, database and ports. The server is already
// running when a test has the Lua side write, so both tests also cover a state file that appears
// after startup.
class GameModContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must exist before the Lua scripts write into it. The state file itself is not
    // made here.
    ASSERT_EQ(::mkdir(luaFolder.c_str(), 0700), 0);
    // The path lies in luaFolder, the same folder the tests pass to the Lua scripts; the two must
    // stay in step. The exact setting is what lets the anonymous expectations below use unrounded
    // positions.
    testing::writeTextFile(folder.file("config.yaml"), "pz:\n  state_file: " + luaFolder +
                                                           "/wardmere_state.txt\n"
                                                           "privacy:\n  public_players: exact\n");
    server.emplace(testing::programPath("server"),
                   testing::ProcessOptions{{"-config", folder.file("config.yaml")},
                                           {{"PZ_DATABASE_PATH", folder.file("wardmere.db")},
                                            {"PZ_HTTP_LISTEN", http},
                                            {"PZ_INGEST_LISTEN", ingest},
                                            {"PZ_INGEST_KEY", "0123456789abcdef0123456789abcdef"},
                                            {"PZ_ADMIN_USERNAME", "admin"},
                                            {"PZ_ADMIN_PASSWORD", std::string(adminPassword)}},
                                           folder.path()});
    // Requests sent before the server listens would fail, so wait for its log line. A fatal
    // failure here keeps the test body from running.
    ASSERT_TRUE(server->waitForOutput("\"msg\":\"server listening\"", 30s)) << server->out() << server->err();
  }

  // Runs the mod against the stub's world from `startMs` on.
  void writeStateFile(std::int64_t startMs) {
    // The constant has no start time; it is added here so that the caller can work out the
    // expected session and death times from the same number.
    js::object description = js::parse(world).as_object();
    description["startMs"] = startMs;
    testing::writeTextFile(folder.file("world.json"), js::serialize(description));
    const auto run = testing::runProcess(
        WARDMERE_LUA51,
        {{std::string(WARDMERE_SOURCE_DIR) + "/tests/integration/game_mod/write_state.lua",
          std::string(WARDMERE_SOURCE_DIR) + "/game", folder.file("world.json"), luaFolder},
         {},
         {}},
        30s);
    // The ASSERT macros need a function that returns void, which is why this helper returns
    // nothing and not the run's result.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The comparison is exact, so a change in how many writes the script reports must be matched
    // here.
    EXPECT_EQ(run.out, "11 writes\n") << run.err;
  }

  // Without a cookie the request is anonymous; with the one from adminCookie it is the
  // administrator's. A wrong status is only recorded, and the body is parsed regardless, which
  // throws if it is not JSON.
  js::value bootstrap(const std::string& cookie = {}) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
    const auto reply = testing::fetch(http, "GET", "/api/v1/bootstrap", headers);
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return js::parse(reply.body);
  }

  // The bootstrap once the server has applied a live snapshot.
  js::value appliedBootstrap() {
    // An empty lastIngest means nothing has been applied yet. Polls every 100 ms for up to 10 s,
    // on the steady clock so that a change of the system time cannot stretch or cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      js::value snapshot = bootstrap();
      if (!snapshot.at("server").at("lastIngest").as_string().empty()) return snapshot;
      if (std::chrono::steady_clock::now() > deadline) {
        // ADD_FAILURE records the failure without returning, as a function with a result must. The
        // last answer is returned, so the caller's comparisons still run.
        ADD_FAILURE() << "no snapshot applied\n" << server->out();
        return snapshot;
      }
      std::this_thread::sleep_for(100ms);
    }
  }

  std::string adminCookie() {
    const auto reply = testing::fetch(http, "POST", "/api/v1/auth/login", {{"Origin", "http://localhost:3000"}},
                                      R"({"username":"admin","password":")" + std::string(adminPassword) + R"("})");
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return rest_testing::cookieOf(reply);
  }

  // Order matters: luaFolder is built from folder, so folder comes first. Members are destroyed in
  // reverse, so the server object goes before the folder that holds its database.
  TempDir folder;
  std::string luaFolder = folder.file("Lua");
  std::string http = freeAddress();
  std::string ingest = freeAddress();
  std::optional<Process> server;
};

TEST_F(GameModContractTest, TheServerServesWhatTheStubbedGameHolds) {
  const std::int64_t start = wholeSecondsNowMs();
  writeStateFile(start);
  // The stubbed players are expected to join at the start time and the two deaths to fall one
  // second later: a start of 5000 ms gives second 5 for joining and second 6 for dying.
  const std::string joined = rfc3339(start);
  const std::string died = rfc3339(start + 1000);

  // Anonymous viewers in exact mode: true positions, no health or faction.
  const js::value anonymous = appliedBootstrap();
  // Display names replace usernames while ids stay usernames, and ghostly is absent. Medic and
  // scout die in two different ways in the stub, yet both must come out as not alive. Doubled
  // braces are literal ones for fmt, and {0} is the session start. The order of keys in an object
  // does not matter to the comparison.
  EXPECT_EQ(withoutUpdatedAt(sortedById(anonymous.at("players"))), js::parse(fmt::format(R"([
    {{"id": "medic", "username": "Medic", "x": 10620.75, "y": 9810, "z": 0, "alive": false, "vehicle": false,
     "sessionStart": "{0}"}},
    {{"id": "ranger", "username": "Řeka <b>&\"🦊", "x": 10600.25, "y": 9800.5, "z": 1, "alive": true,
     "vehicle": true, "sessionStart": "{0}"}},
    {{"id": "scout", "username": "Scout", "x": -120.5, "y": 300.125, "z": -1, "alive": false, "vehicle": false,
     "sessionStart": "{0}"}}
  ])", joined)));
  // Four players in the stub less the hidden one.
  EXPECT_EQ(anonymous.at("server").at("playerCount"), 3);

  // The administrator sees everything the stub holds.
  const js::value full = bootstrap(adminCookie());
  // Adds health and faction to the anonymous view. Ranger counts as a Nomad by owning the faction,
  // medic by being listed in it, and scout has no faction key at all. Ghostly stays hidden here
  // too.
  EXPECT_EQ(withoutUpdatedAt(sortedById(full.at("players"))), js::parse(fmt::format(R"([
    {{"id": "medic", "username": "Medic", "x": 10620.75, "y": 9810, "z": 0, "alive": false, "health": 40,
     "vehicle": false, "faction": "Nomads", "sessionStart": "{0}"}},
    {{"id": "ranger", "username": "Řeka <b>&\"🦊", "x": 10600.25, "y": 9800.5, "z": 1, "alive": true,
     "health": 87.5, "vehicle": true, "faction": "Nomads", "sessionStart": "{0}"}},
    {{"id": "scout", "username": "Scout", "x": -120.5, "y": 300.125, "z": -1, "alive": false, "health": 100,
     "vehicle": false, "sessionStart": "{0}"}}
  ])", joined)));

  js::array deaths = sortedById(full.at("deaths"));
  // Must be fatal, because the next line reads both elements.
  ASSERT_EQ(deaths.size(), 2u) << js::serialize(full.at("deaths"));
  EXPECT_NE(deaths[0].at("id"), deaths[1].at("id"));
  // The ids are only required to differ, so they are dropped before comparing. The list was sorted
  // by them first, so the expected order also needs medic's id to sort before scout's.
  for (auto& death : deaths) death.as_object().erase("id");
  EXPECT_EQ(deaths, js::parse(fmt::format(R"([
    {{"playerId": "medic", "username": "Medic", "x": 10620.75, "y": 9810, "z": 0, "timestamp": "{0}"}},
    {{"playerId": "scout", "username": "Scout", "x": -120.5, "y": 300.125, "z": -1, "timestamp": "{0}"}}
  ])", died)));

  // The stub's safehouse names no faction; Nomads is the one its owner belongs to. The members
  // come out as ranger, scout although the stub lists scout first.
  EXPECT_EQ(full.at("safehouses"), js::parse(R"([
    {"id": "10590,9790", "name": "River <house>", "owner": "ranger", "faction": "Nomads", "x": 10590, "y": 9790,
     "z": 0, "width": 20, "height": 15, "members": ["ranger", "scout"]}
  ])"));
  // The stub lists only medic as a player, and the owner is expected in front of him.
  EXPECT_EQ(full.at("factions"), js::parse(R"([{"id": "Nomads", "name": "Nomads", "members": ["ranger", "medic"]}])"));
  EXPECT_NE(server->out().find("\"msg\":\"game telemetry connected\""), std::string::npos) << server->out();
  // The first and last occurrence coincide when the message was logged once, and both are npos
  // when it was not logged, so this allows at most one.
  EXPECT_EQ(server->out().find("game bridge waiting"), server->out().rfind("game bridge waiting"))
      << "the bridge complained after the file was written\n" << server->out();
}

// The mod as the operator installs it, in both layouts (build 41 reads
// media/, build 42 common/media/), rewriting the file in place five times a
// second while the real server polls it: the bridge reads a copy caught empty
// again, so no snapshot is refused and nothing is logged.
TEST_F(GameModContractTest, TheAssembledModRewritingInPlaceIsNeverRefused) {
  const std::string modFolder = folder.file("mod");
  // CMake takes definitions into account in script mode only when they come before -P, so the
  // order of these arguments matters.
  const auto assembled = testing::runProcess(
      WARDMERE_CMAKE, {{"-DSOURCE=" + std::string(WARDMERE_SOURCE_DIR) + "/game", "-DDEST=" + modFolder, "-P",
                        std::string(WARDMERE_SOURCE_DIR) + "/scripts/assemble-mod.cmake"},
                       {},
                       {}},
      60s);
  ASSERT_EQ(assembled.status, 0) << assembled.out << assembled.err;
  // A series missing from the page reads as -1, so the checks for 0 below fail on an absent
  // counter instead of passing.
  const auto metric = [this](std::string_view series) {
    const auto page = testing::fetch(ingest, "GET", "/metrics", {});
    return testing::sampleOf(page.body, series).value_or(-1);
  };
  // The counter keeps growing across both layouts, so each run is judged by its increase: 10 after
  // the first and 19 after the second would count as 9 for the second.
  double applied = 0;
  for (const auto& [layout, build] : {std::pair{"media/lua", "41"}, std::pair{"common/media/lua", "42"}}) {
    SCOPED_TRACE(layout);
    const auto run = testing::runProcess(
        WARDMERE_LUA51,
        {{std::string(WARDMERE_SOURCE_DIR) + "/tests/integration/game_mod/rewrite_state.lua",
          std::string(WARDMERE_SOURCE_DIR) + "/game", modFolder + "/WardmereBridge/" + layout, luaFolder, build, "6"},
         {},
         {}},
        60s);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The script prints its number of rewrites. Both this and the next bound are minimums, since
    // timing varies, and the second is lower because several rewrites can fall between two polls.
    EXPECT_GE(std::stoi(run.out), 25) << run.out;
    const double now = metric(R"(wardmere_snapshots_accepted_total{road="bridge"})");
    EXPECT_GE(now - applied, 8) << "applied during the run";
    applied = now;
  }
  for (const char* reason : {"invalid_json", "validation", "persistence"}) {
    EXPECT_EQ(metric(fmt::format(R"(wardmere_snapshots_refused_total{{reason="{}",road="bridge"}})", reason)), 0)
        << reason;
  }
  // Printed and not checked: how many reads meet a half-done rewrite depends on timing.
  std::cout << "torn reads read again: " << metric("wardmere_bridge_torn_reads_total") << "\n";
  EXPECT_EQ(server->out().find("\"level\":\"WARN\""), std::string::npos) << server->out();
}

}  // namespace
}  // namespace wardmere
