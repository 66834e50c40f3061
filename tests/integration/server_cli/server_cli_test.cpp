// The server binary's command line, configuration failures and the migrate road.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace wardmere {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::TempDir;

// Runs the built server as a child process and judges it from outside, by its exit status, its two
// output streams and what it leaves on disk. Each test makes its own temporary folder and uses it
// as the working directory, so a stray file shows up there. Failures in configuration or in a
// service action end with status 1 and a JSON log line on standard output, while a bad flag ends
// with status 2 and a message on standard error. Database content is read back over a separate
// SQLite connection once the process has ended.
ProcessResult runServer(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment,
                        const std::string& workingDirectory) {
  return testing::runProcess(testing::programPath("server"), {arguments, std::move(environment), workingDirectory});
}

// Collects the first column of each row, in result order. A failing statement adds no more rows,
// so it shows up as a mismatch in the caller's comparison.
std::vector<std::string> query(const std::string& path, const std::string& sql) {
  sqlite3* handle = nullptr;
  // Without the create flag a missing file is an error, so looking at the database can't bring it
  // into being. EXPECT is used because the ASSERT macros can't return from a function with a
  // result.
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> rows;
  sqlite3_exec(
      handle, sql.c_str(),
      [](void* into, int, char** values, char**) {
        // SQLite takes a plain C callback, so the lambda captures nothing and the vector arrives
        // through the void pointer. SQL NULL comes as a null pointer, which std::string can't be
        // built from.
        static_cast<std::vector<std::string>*>(into)->push_back(values[0] ? values[0] : "NULL");
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(handle);
  return rows;
}

// The last line of standard output, which is where a failed run logs.
std::string lastLine(const std::string& out) {
  // Trailing newlines go first; otherwise the search below would find the final one and return an
  // empty line.
  std::string trimmed = out;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  // "a\nb\n" is by now "a\nb": the newline is at 1, so the text from 2, "b", is returned. Output
  // without a newline is returned whole.
  return trimmed.substr(trimmed.rfind('\n') == std::string::npos ? 0 : trimmed.rfind('\n') + 1);
}

TEST(ServerCliTest, MigrateCreatesTheFolderAndSchemaOnce) {
  TempDir folder;
  // Neither "fresh" nor "sub" exists yet, so the run has to create more than one level of folders.
  const std::string path = folder.path() + "/fresh/sub/wardmere.db";
  const std::map<std::string, std::string> environment{{"PZ_DEMO", "true"}, {"PZ_DATABASE_PATH", path}};

  auto first = runServer({"-migrate"}, environment, folder.path());
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  // The closing brace belongs to the match: the message must be the last field of its log line.
  EXPECT_NE(first.out.find(R"("level":"INFO","msg":"database migrations applied"})"), std::string::npos)
      << first.out;
  struct stat info {};
  ASSERT_EQ(stat((folder.path() + "/fresh").c_str(), &info), 0);
  // The mask drops the file type bits. Under a common umask of 022 a folder made with default
  // permissions would be 0755, so equality with 0700 shows that access is kept to the owner.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Tables and indexes are compared as one sorted list, leaving out SQLite's internal names. The
  // match is exact, so a migration that adds or drops either one must change this list too.
  EXPECT_EQ(query(path, "SELECT name FROM sqlite_master WHERE type IN ('table','index') AND name NOT LIKE "
                        "'sqlite_%' ORDER BY name"),
            (std::vector<std::string>{"markers", "player_deaths", "player_positions", "player_sessions",
                                      "player_sessions_active", "player_sessions_player_time", "players", "pois",
                                      "pois_category", "pois_coords", "positions_player_time", "positions_time",
                                      "schema_migrations", "server_secrets", "sessions", "users",
                                      "world_index_metadata", "world_records"}));

  // The second run meets a finished schema and must still succeed, this time with the flag spelled
  // with two dashes.
  auto second = runServer({"--migrate"}, environment, folder.path());
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  // One row for each version shows that the second run recorded nothing twice.
  EXPECT_EQ(query(path, "SELECT version FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{"1", "2"}));
}

struct BrokenRule {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string yaml;                               // written to a file passed with -config, when not empty
  std::map<std::string, std::string> environment;  // on top of PZ_DEMO=true unless it sets PZ_DEMO
  std::string message;
};

class ConfigurationFailureTest : public ::testing::TestWithParam<BrokenRule> {};

TEST_P(ConfigurationFailureTest, EndsWithServerFailedAndNoDatabase) {
  const BrokenRule& rule = GetParam();
  TempDir folder;
  // The database goes in a folder that doesn't exist yet, so that its absence can be checked at
  // the end.
  std::map<std::string, std::string> environment{{"PZ_DEMO", "true"}, {"PZ_DATABASE_PATH", folder.file("db/w.db")}};
  // Assigning by key lets a rule replace a default as well as add to it: the "key" case turns
  // PZ_DEMO to false this way.
  for (const auto& [name, value] : rule.environment) environment[name] = value;
  std::vector<std::string> arguments{"-migrate"};
  if (!rule.yaml.empty()) {
    testing::writeTextFile(folder.file("config.yaml"), rule.yaml);
    arguments.insert(arguments.end(), {"-config", folder.file("config.yaml")});
  }

  auto result = runServer(arguments, environment, folder.path());
  EXPECT_EQ(result.status, 1);
  // Searching only the last line proves that nothing is logged after the failure. The closing
  // quote and brace pin the end of the message, so extra text after it fails the test.
  EXPECT_NE(lastLine(result.out).find(R"("level":"ERROR","msg":"server failed","error":"configuration: )" +
                                      rule.message + "\"}"),
            std::string::npos)
      << result.out;
  // The parent folder is checked rather than the database file: a rejected configuration must stop
  // the run before even the folder is made.
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/db"));
}

// Each case changes just what its rule needs, so that no other rule answers first. "localhost" is
// refused because it is a name rather than an IP, and "short" has 5 characters where 32 are
// needed. The .nan case matters because comparisons with NaN are false, so a plain range check
// could let it through. Sampling of 0 and retention of 87601 reach two different rules about
// history.
INSTANTIATE_TEST_SUITE_P(
    TwelveRules, ConfigurationFailureTest,
    ::testing::Values(
        BrokenRule{"loopback", "", {{"PZ_INGEST_LISTEN", "localhost:8765"}}, "ingest listener must use a loopback IP"},
        BrokenRule{"key", "", {{"PZ_DEMO", "false"}, {"PZ_INGEST_KEY", "short"}},
                   "PZ_INGEST_KEY must contain at least 32 characters"},
        BrokenRule{"sampling", "database:\n  sample_seconds: 0\n", {},
                   "history sampling and retention must be positive"},
        BrokenRule{"public_players", "privacy:\n  public_players: everyone\n", {}, "invalid public_players"},
        BrokenRule{"fuzzy", "privacy:\n  fuzzy_radius: -1\n", {}, "fuzzy radius must be positive"},
        BrokenRule{"origin", "", {{"PZ_PUBLIC_ORIGIN", "http://localhost:3000/live"}},
                   "http.origin must be an HTTP(S) origin without a path"},
        BrokenRule{"projection", "map:\n  projection: mercator\n", {},
                   "map projection must be orthographic or isometric"},
        BrokenRule{"finite", "map:\n  floor_height: .nan\n", {}, "map and privacy values must be finite"},
        BrokenRule{"map", "map:\n  cell_size: 0\n", {}, "invalid map scale, zoom, or cell size"},
        BrokenRule{"players", "server:\n  build: 40\n", {}, "invalid maximum players or game build"},
        BrokenRule{"listen", "", {{"PZ_HTTP_LISTEN", "nowhere"}}, "invalid HTTP listen address"},
        BrokenRule{"bounds", "database:\n  retention_hours: 87601\n", {},
                   "history retention or sampling exceeds supported bounds"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerCliTest, MissingConfigurationFileIsAnOpenError) {
  TempDir folder;
  // There is no -migrate here: an ordinary start must also end on the missing file, before the
  // database is created.
  auto result = runServer({"-config", folder.file("absent.yaml")},
                          {{"PZ_DEMO", "true"}, {"PZ_DATABASE_PATH", folder.file("w.db")}}, folder.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("\"error\":\"configuration: open " + folder.file("absent.yaml") +
                            ": no such file or directory\""),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(std::filesystem::exists(folder.file("w.db")));
}

TEST(ServerCliTest, CommandLineErrorsAndHelp) {
  TempDir folder;
  auto unknown = runServer({"-nosuch"}, {}, folder.path());
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("flag provided but not defined: -nosuch"), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("-migrate"), std::string::npos) << "usage follows the message";

  auto help = runServer({"-h"}, {}, folder.path());
  EXPECT_EQ(help.status, 0);
  // The streams are joined because the test doesn't settle which one carries the help text.
  const std::string usage = help.out + help.err;
  for (const char* expected :
       {"-config string", "configuration YAML file", "-migrate", "apply migrations and exit", "-create-user string",
        "create named user and exit (password from PZ_USER_PASSWORD)", "-role string",
        "new user role (default \"player\")", "-player-id string", "linked game player identifier",
        "-faction string", "linked faction name", "-ensure-team-access",
        "ensure shared team account (password from PZ_USER_PASSWORD)", "-service string",
        "Windows service action: install, start, stop, remove", "-version",
        "print the version and the commit it was built from, then exit"}) {
    EXPECT_NE(usage.find(expected), std::string::npos) << expected << "\n" << usage;
  }
  // This folder was the working directory of both runs, so the unknown flag is covered as well as
  // the help.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "-h touches nothing";
}

TEST(ServerCliTest, VersionIsPrintedBeforeAnythingIsLoaded) {
  TempDir folder;
  // Even a configuration that would fail is not read.
  auto result = runServer({"-version", "-config", folder.file("absent.yaml")}, {}, folder.path());
  EXPECT_EQ(result.status, 0);
  // regex_match must cover the whole output, so a log line before or after the version would fail.
  // "server 1.2.3 (commit abcdef1-dirty)" and a newline would pass, as would "unknown" in place of
  // the hash.
  EXPECT_TRUE(std::regex_match(result.out, std::regex(R"(server \d+\.\d+\.\d+ \(commit ([0-9a-f]{7,}(-dirty)?|unknown)\)\n)")))
      << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "-version touches nothing";
}

TEST(ServerCliTest, ServiceActionsFailHereWithoutTouchingConfigurationOrDatabase) {
  TempDir folder;
  struct Case {
    std::string action;
    std::string error;
  };
  // The first action is a known one that this system can't perform, the second is not an action at
  // all. The backslashes in the second error are literal, since the log escapes quotes inside a
  // JSON string.
  for (const Case& c : std::vector<Case>{{"install", "Windows services are not available on this system"},
                                         {"restart", R"(unknown service action \"restart\")"}}) {
    // The named configuration file doesn't exist. Had it been loaded first, the error would be
    // about opening it and not about the service.
    auto result = runServer({"-service", c.action, "-config", folder.file("absent.yaml")},
                            {{"PZ_DATABASE_PATH", folder.file("w.db")}}, folder.path());
    EXPECT_EQ(result.status, 1) << c.action;
    EXPECT_NE(lastLine(result.out).find(R"("level":"ERROR","msg":"service command failed","error":")" + c.error +
                                        "\"}"),
              std::string::npos)
        << result.out;
  }
  // Checked after the loop, so a database left by either run would be found.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace wardmere
