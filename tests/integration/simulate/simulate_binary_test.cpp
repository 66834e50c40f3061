// Integration test: the simulate binary against the real server.
// The simulate binary against the real server: its players show on the API,
// whether posted to the ingest listener or written, torn, to the state file;
// a target off this machine and an oversized run are refused.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>
#include <thread>

#include "tests/integration/serving/server_process.hpp"

namespace wardmere {
namespace {

using namespace std::chrono_literals;
namespace js = boost::json;
using testing::ServerProcess;
using testing::TempDir;

// Players shown exactly, so the API can be compared with what was sent.
std::string exactPlayers(const TempDir& folder) {
  // The file must exist before the server starts; calling this inside the server's argument list
  // ensures that, because arguments are evaluated before the constructor body runs.
  testing::writeTextFile(folder.file("config.yaml"), "privacy:\n  public_players: exact\n");
  return folder.file("config.yaml");
}

// A run that outlasts the 60 s limit comes back with status -1, so it fails the callers' status
// checks instead of hanging the suite.
testing::ProcessResult simulate(std::vector<std::string> arguments) {
  return testing::runProcess(testing::programPath("simulate"), {std::move(arguments), {}, ""}, 60s);
}

// A set makes the comparison independent of list order, but it also folds repeated IDs into one.
std::set<std::string> playerIDs(const js::value& players) {
  std::set<std::string> out;
  for (const auto& player : players.as_array()) out.emplace(player.at("id").as_string());
  return out;
}

TEST(SimulateBinaryTest, PostedPlayersAreWhatTheAPIShows) {
  TempDir folder;
  ServerProcess server(folder, {{"PZ_ADMIN_USERNAME", "admin"}, {"PZ_ADMIN_PASSWORD", "a long enough password"}},
                       {"-config", exactPlayers(folder)});
  const auto run = simulate({"-ingest", "http://" + server.ingest(), "-key", testing::ingestKey, "-players", "25",
                             "-rate", "5", "-duration", "2", "-seed", "4", "-churn", "0", "-last-accepted",
                             folder.file("last.json")});
  // Stops the test here on a failed run, since the JSON file read below may then not exist.
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with("simulate: snapshots sent ")) << run.out;
  // Both counts must be zero, so a single refused snapshot fails the test even when the program
  // exits with 0.
  EXPECT_NE(run.out.find(", refused 0, failed 0, latency p50 "), std::string::npos) << run.out;

  const js::value last = js::parse(testing::readTextFile(folder.file("last.json")));
  const js::value players = server.get("/api/v1/players");
  // The count catches what the set comparison would hide: 26 entries with one ID repeated still
  // make a set of 25.
  EXPECT_EQ(players.as_array().size(), 25u);
  EXPECT_EQ(playerIDs(players), playerIDs(last.at("players")));
  // Safehouses and factions are for signed-in viewers only.
  const std::string admin = server.signIn("admin", "a long enough password");
  // Parsed values are compared, so whitespace and key order do not matter, while the order of
  // array elements does.
  EXPECT_EQ(server.get("/api/v1/factions", admin), last.at("factions"));
  EXPECT_EQ(server.get("/api/v1/safehouses", admin), last.at("safehouses"));
}

TEST(SimulateBinaryTest, ATornStateFileStillFeedsTheServer) {
  TempDir folder;
  const std::string stateFile = folder.file("wardmere_state.txt");
  // The server and simulate get the same path, which is the only link between them in this test.
  ServerProcess server(folder, {{"PZ_STATE_FILE", stateFile}}, {"-config", exactPlayers(folder)});
  const auto run = simulate({"-state-file", stateFile, "-torn", "-players", "300", "-rate", "10", "-duration", "3",
                             "-churn", "0"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(", refused 0, failed 0,"), std::string::npos) << run.out;
  // The bridge reads every half second; the file stays in place after the run.
  std::size_t shown = 0;
  // Polls for at most 40 x 100 ms = 4 s of sleep, several read periods, and stops early once all
  // 300 show. On failure the last count seen is reported.
  for (int attempt = 0; attempt < 40 && shown != 300; ++attempt) {
    std::this_thread::sleep_for(100ms);
    shown = server.get("/api/v1/players").as_array().size();
  }
  EXPECT_EQ(shown, 300u);
}

TEST(SimulateBinaryTest, RefusesTargetsOffThisMachineAndRunsOutOfBounds) {
  // Status 1 goes with a refused target and 2 with a bad flag or value.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  // 1001 and 0 lie just outside their ranges, so a limit that is off by one is caught.
  const std::vector<Case> cases = {
      {{"-ingest", "http://10.0.0.7:8765", "-key", testing::ingestKey}, 1,
       "simulate: refusing target \"http://10.0.0.7:8765\": simulate only feeds a server on this machine "
       "(127.0.0.1, ::1 or localhost)\n"},
      {{"-players", "1001", "-key", testing::ingestKey}, 2, "simulate: -players must be from 0 to 1000, not 1001\n"},
      {{"-duration", "0", "-key", testing::ingestKey}, 2, "simulate: -duration must be from 1 to 86400, not 0\n"},
      {{"-nonsense"}, 2, "flag provided but not defined: -nonsense\n"},
  };
  for (const auto& [arguments, status, error] : cases) {
    const auto run = simulate(arguments);
    EXPECT_EQ(run.status, status) << error;
    // Only the start is compared, which leaves room for further text after the message.
    EXPECT_TRUE(run.err.starts_with(error)) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace wardmere
