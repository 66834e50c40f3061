// The account actions and the state service stage, through the real server binary.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <boost/json.hpp>

#include "tests/integration/serving/client.hpp"
#include "tests/integration/serving/server_process.hpp"
#include "tests/support/process.hpp"

namespace wardmere {
namespace {

using testing::ProcessResult;
using testing::TempDir;
using Rows = std::vector<std::string>;

// Expected word for word inside the logged error when an account is created without a password, so
// a change of wording in the server must be repeated here.
const std::string argumentMessage =
    "username, password (at least 8 characters, maximum 72 UTF-8 bytes), role admin/player required";

// A loopback port held open by the test, so that a server trying to listen on
// it would fail instead of quietly serving.
class HeldPort {
 public:
  // The port is left at zero, so the system picks a free one, and parallel runs do not collide. It
  // stays taken until the destructor closes the socket.
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 1);
    // Goes in as the size of the buffer and comes back as the size used. The call has to follow
    // the bind, since the port is not chosen before that.
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { ::close(fd_); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Each test gets a new fixture and so an empty folder and a new database. The server runs within
// one test are separate processes that share nothing but the files in that folder, which is how
// one run sees what an earlier one stored.
class ServerAccountsTest : public ::testing::Test {
 protected:
  // Runs the server binary to its end and returns its exit status and output. Both listen
  // addresses are ports already held by the fixture, so the helper suits only runs that end by
  // themselves.
  ProcessResult server(const std::vector<std::string>& arguments, std::map<std::string, std::string> extra = {}) {
    std::map<std::string, std::string> environment{{"PZ_DEMO", "true"},
                                                   {"PZ_DATABASE_PATH", path},
                                                   {"PZ_HTTP_LISTEN", http.address()},
                                                   {"PZ_INGEST_LISTEN", ingest.address()}};
    // Assignment replaces a default of the same name, so a test can override any of the four
    // settings above.
    for (auto& [name, value] : extra) environment[name] = value;
    return testing::runProcess(testing::programPath("server"), {arguments, environment, folder.path()});
  }

  // Runs any SQL, inserts included, and returns the first column of each row. Tests that need
  // several columns therefore join them with || into one text. A NULL comes back as the word NULL.
  Rows rows(const std::string& sql) {
    sqlite3* handle = nullptr;
    // Opened without the create flag: a database the server never made is reported as a failure
    // instead of appearing as a new empty file.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    Rows out;
    char* error = nullptr;
    // sqlite3_exec takes a plain function pointer, so the lambda captures nothing and gets the
    // result list through the void pointer. Returning 0 lets it go on to the next row.
    sqlite3_exec(
        handle, sql.c_str(),
        [](void* into, int, char** values, char**) {
          static_cast<Rows*>(into)->push_back(values[0] != nullptr ? values[0] : "NULL");
          return 0;
        },
        &out, &error);
    // The message belongs to SQLite's allocator, so it is printed first and freed afterwards;
    // freeing null is harmless.
    EXPECT_EQ(error, nullptr) << sql << ": " << error;
    sqlite3_free(error);
    sqlite3_close(handle);
    return out;
  }

  // Looks at standard output only, where the server writes its log. Any part of a line will do as
  // the fragment.
  static bool logged(const ProcessResult& result, const std::string& fragment) {
    return result.out.find(fragment) != std::string::npos;
  }

  // Must be declared before `path`, whose initializer uses it; members are initialized in the
  // order of their declaration.
  TempDir folder;
  std::string path = folder.file("data/wardmere.db");
  HeldPort http;
  HeldPort ingest;
};

TEST_F(ServerAccountsTest, CreateUserStoresABcryptHashAndEndsWithoutServing) {
  auto result = server({"-create-user", "alice", "-role", "admin"}, {{"PZ_USER_PASSWORD", "correct horse"}});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(logged(result, R"("level":"INFO","msg":"user created","username":"alice"})")) << result.out;
  EXPECT_FALSE(logged(result, "server listening")) << result.out;
  // A bcrypt hash in this format is 60 characters long, and its first seven name the variant and
  // the cost, here 12.
  EXPECT_EQ(rows("SELECT role||'|'||length(password_hash)||'|'||substr(password_hash,1,7) FROM users "
                 "WHERE username='alice'"),
            Rows{"admin|60|$2a$12$"});
}

TEST_F(ServerAccountsTest, CreateUserWithoutPasswordFails) {
  auto result = server({"-create-user", "alice"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(logged(result, R"("level":"ERROR","msg":"server failed","error":"user creation: )" + argumentMessage +
                                 "\"}"))
      << result.out;
  // The query also shows that the failed run had already built the tables; only the account is
  // absent.
  EXPECT_EQ(rows("SELECT count(*) FROM users"), Rows{"0"});

  // With -migrate as well, the account action still comes first and ends the run.
  auto migrated = server({"-migrate", "-create-user", "bob", "-player-id", "p-9", "-faction", "Crew"},
                         {{"PZ_USER_PASSWORD", "long enough"}});
  ASSERT_EQ(migrated.status, 0) << migrated.out;
  // No role was given, so the account is stored as a plain player.
  EXPECT_EQ(rows("SELECT username||'|'||role||'|'||player_id||'|'||faction FROM users"), Rows{"bob|player|p-9|Crew"});
}

// A wrong link is mended in place: the account, its password and sessions
// stay; an unknown name changes nothing and fails.
TEST_F(ServerAccountsTest, LinkPlayerMendsAnAccountsLinkAndRefusesAnUnknownName) {
  // The link to be mended: a player id that the first case below replaces.
  ASSERT_EQ(server({"-create-user", "dana", "-player-id", "76561198000000000"}, {{"PZ_USER_PASSWORD", "long enough"}})
                .status,
            0);
  const Rows hash = rows("SELECT password_hash FROM users WHERE username='dana'");
  // One run and the link stored for dana afterwards. The runs share one account, so each starts
  // from what the one before left.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string logLine;
    std::string stored;
  };
  // The two values are set together, and one left out is emptied, not kept: the second run drops
  // -faction and "Dana_Smith|Crew" becomes "Dana_Smith|". The third drops the player id too and
  // leaves "|", which the failing fourth must not change.
  const std::vector<Case> cases{
      {{"-link-player", "dana", "-player-id", "Dana_Smith", "-faction", "Crew"}, 0,
       R"("level":"INFO","msg":"player linked","username":"dana","player_id":"Dana_Smith"})", "Dana_Smith|Crew"},
      {{"-link-player", "dana", "-player-id", "Dana_Smith"}, 0, R"("msg":"player linked")", "Dana_Smith|"},
      {{"-link-player", "dana"}, 0, R"("msg":"player linked")", "|"},
      {{"-link-player", "nobody", "-player-id", "X"}, 1,
       R"("level":"ERROR","msg":"server failed","error":"player link: no such user"})", "|"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.arguments.back());
    const auto result = server(test.arguments);
    EXPECT_EQ(result.status, test.status) << result.out << result.err;
    EXPECT_TRUE(logged(result, test.logLine)) << result.out;
    EXPECT_FALSE(logged(result, "server listening")) << result.out;
    EXPECT_EQ(rows("SELECT player_id||'|'||faction FROM users WHERE username='dana'"), Rows{test.stored});
  }
  EXPECT_EQ(rows("SELECT password_hash FROM users WHERE username='dana'"), hash);
  EXPECT_EQ(rows("SELECT count(*) FROM users"), Rows{"1"});
}

// Rotating a leaked team code: the second run replaces it and ends the
// sessions made with the old one.
TEST_F(ServerAccountsTest, EnsureTeamAccessReplacesTheCodeOfAnExistingTeamAccount) {
  auto first = server({"-ensure-team-access"}, {{"PZ_USER_PASSWORD", "first team code"}});
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_FALSE(logged(first, "user created")) << first.out;
  // Kept to show later that the second run really wrote another hash. Asking for the role as well
  // checks that the team account is no administrator.
  const auto stored = rows("SELECT password_hash FROM users WHERE username='__team_access' AND role='player'");
  ASSERT_EQ(stored.size(), 1u);
  // Selecting from users makes a session for every account without the test knowing their ids.
  // Only the team account exists here, which gives the single ended session counted below.
  rows("INSERT INTO sessions SELECT 'old-tab', id, 4102444800 FROM users");

  // Together with -create-user only the team account is ensured.
  auto second = server({"-ensure-team-access", "-create-user", "carol"}, {{"PZ_USER_PASSWORD", "second team code"}});
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_TRUE(logged(second, R"("level":"INFO","msg":"team code replaced","sessions_ended":1})")) << second.out;
  // Still one account: carol was not created, though the command named her and the run succeeded.
  EXPECT_EQ(rows("SELECT count(*) FROM users"), Rows{"1"});
  EXPECT_NE(rows("SELECT password_hash FROM users"), stored);
  EXPECT_EQ(rows("SELECT count(*) FROM sessions"), Rows{"0"});

  // Five characters, under the minimum of eight, so the run must end with status 1.
  auto tooShort = server({"-ensure-team-access"}, {{"PZ_USER_PASSWORD", "short"}});
  EXPECT_EQ(tooShort.status, 1);
  EXPECT_TRUE(logged(tooShort, R"("msg":"server failed","error":"password of at least 8 characters)")) << tooShort.out;
}

// Every upkeep action ends the run without serving, and each change ends the
// sessions of the account it touches and of no other.
TEST_F(ServerAccountsTest, UpkeepActionsChangeOneAccountAndEndItsSessions) {
  for (const char* name : {"erin", "fred"}) {
    ASSERT_EQ(server({"-create-user", name, "-player-id", std::string("p-") + name}, {{"PZ_USER_PASSWORD", "long enough"}})
                  .status,
              0);
  }
  // Gives each account one session and one marker named after it, such as tab-erin and m-erin, so
  // the rows left over later tell whose they were. Both statements run in one call.
  rows("INSERT INTO sessions SELECT 'tab-'||username, id, 4102444800 FROM users;"
       "INSERT INTO markers(id,owner_id,visibility,payload) SELECT 'm-'||username, id, 'public', '{}' FROM users");
  const Rows fredHash = rows("SELECT password_hash FROM users WHERE username='fred'");

  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    int status;
    std::string logLine;
    // The whole table is compared, so a session of fred's ended by mistake fails the case just as
    // one of erin's that survived.
    Rows sessions;  // the session rows left
  };
  // The order matters. The password change ends erin's only session, so her later deletion reports
  // 0 sessions ended but still 1 marker removed. The failing cases must leave the sessions as they
  // found them.
  const std::vector<Case> cases{
      {"password without PZ_USER_PASSWORD", {"-set-password", "erin"}, {}, 1,
       R"("msg":"server failed","error":"password change: password of at least 8 characters (maximum 72 UTF-8 bytes) required"})",
       {"tab-erin", "tab-fred"}},
      {"password of an unknown user", {"-set-password", "nobody"}, {{"PZ_USER_PASSWORD", "new password"}}, 1,
       R"("msg":"server failed","error":"password change: no such user"})", {"tab-erin", "tab-fred"}},
      {"password changed", {"-set-password", "erin"}, {{"PZ_USER_PASSWORD", "new password"}}, 0,
       R"("level":"INFO","msg":"password changed","username":"erin","sessions_ended":1})", {"tab-fred"}},
      {"unknown user deleted", {"-delete-user", "nobody"}, {}, 1,
       R"("msg":"server failed","error":"user removal: no such user"})", {"tab-fred"}},
      {"user deleted", {"-delete-user", "erin"}, {}, 0,
       R"("level":"INFO","msg":"user deleted","username":"erin","sessions_ended":0,"markers_removed":1})",
       {"tab-fred"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto result = server(test.arguments, test.environment);
    EXPECT_EQ(result.status, test.status) << result.out << result.err;
    EXPECT_TRUE(logged(result, test.logLine)) << result.out;
    EXPECT_FALSE(logged(result, "server listening")) << result.out;
    EXPECT_EQ(rows("SELECT token_hash FROM sessions ORDER BY token_hash"), test.sessions);
  }
  // Only fred's account, marker and unchanged hash may remain, so nothing done to erin spilled
  // over.
  EXPECT_EQ(rows("SELECT username FROM users"), Rows{"fred"});
  EXPECT_EQ(rows("SELECT id FROM markers"), Rows{"m-fred"});
  EXPECT_EQ(rows("SELECT password_hash FROM users WHERE username='fred'"), fredHash);
}

// The markers a running server holds in memory follow a -delete-user run by
// another process: within a tick they leave the bootstrap, and the places
// they took under the map's cap are free again.
TEST_F(ServerAccountsTest, AServingServerDropsTheMarkersOfAnAccountDeletedMeanwhile) {
  using namespace std::chrono_literals;
  for (const char* name : {"erin", "fred"}) {
    ASSERT_EQ(server({"-create-user", name}, {{"PZ_USER_PASSWORD", "long enough"}}).status, 0);
  }
  // Has to be written before the server starts, as its path is passed on the command line. Two
  // places are enough to let one account fill the map.
  testing::writeTextFile(folder.file("config.yaml"), "limits:\n  markers: 2\n");
  // Works on the same database file as the runs of server() below; that file is the link between
  // the two processes.
  testing::ServerProcess serving(folder, {{"PZ_DATABASE_PATH", path}}, {"-config", folder.file("config.yaml")});
  const std::string erin = serving.signIn("erin", "long enough");
  const std::string fred = serving.signIn("fred", "long enough");
  // Only the title differs between the markers, so titles() can tell them apart. All are public,
  // so the visitor sees them too.
  const auto create = [&](const std::string& cookie, const std::string& title) {
    const std::string body = R"({"title":")" + title + R"(","description":"","x":10,"y":20,"type":"pin",)"
                             R"("visibility":"public"})";
    return testing::fetch(serving.http(), "POST", "/api/v1/markers",
                          {{"Origin", "http://localhost:3000"}, {"Cookie", cookie}}, body);
  };
  // As a signed-in viewer and as a visitor, whose answer is shared and kept
  // until something viewers see changes.
  const auto titles = [&](const std::string& cookie) {
    std::vector<std::string> out;
    const boost::json::value bootstrap = serving.get("/api/v1/bootstrap", cookie);
    for (const auto& marker : bootstrap.at("markers").as_array()) {
      out.emplace_back(marker.at("title").as_string());
    }
    return out;
  };
  ASSERT_EQ(create(erin, "erin one").status, 201u);
  ASSERT_EQ(create(erin, "erin two").status, 201u);
  // fred has no marker yet and is still refused: the limit counts the markers of all accounts
  // together, and erin holds both places.
  const auto full = create(fred, "fred one");
  EXPECT_EQ(full.status, 403u);
  EXPECT_NE(full.body.find("marker limit reached"), std::string::npos) << full.body;
  // Reading as a visitor before the deletion makes sure there is an earlier answer that must later
  // be given up.
  for (const std::string& cookie : {fred, std::string()}) {
    EXPECT_EQ(titles(cookie), (std::vector<std::string>{"erin one", "erin two"}));
  }

  const auto deleted = server({"-delete-user", "erin"});
  ASSERT_EQ(deleted.status, 0) << deleted.out << deleted.err;
  ASSERT_TRUE(logged(deleted, R"("markers_removed":2)")) << deleted.out;
  // A tick is a second; three leave room for a loaded machine.
  for (const std::string& cookie : {fred, std::string()}) {
    std::vector<std::string> shown = titles(cookie);
    // Sixty waits of 50 ms make the three seconds, and the loop ends as soon as the list is empty.
    // If it never is, the check below fails with the titles that stayed.
    for (int i = 0; i < 60 && !shown.empty(); ++i) {
      std::this_thread::sleep_for(50ms);
      shown = titles(cookie);
    }
    EXPECT_EQ(shown, std::vector<std::string>{}) << (cookie.empty() ? "visitor" : "fred");
  }
  // Both creations must succeed. Had the server freed only one of erin's two places, the second
  // would be refused like the attempt above.
  EXPECT_EQ(create(fred, "fred one").status, 201u);
  EXPECT_EQ(create(fred, "fred two").status, 201u);
  EXPECT_EQ(titles(std::string()), (std::vector<std::string>{"fred one", "fred two"}));
}

TEST_F(ServerAccountsTest, ListUsersPrintsEveryAccountWithoutItsHash) {
  ASSERT_EQ(server({"-create-user", "gail", "-role", "admin"}, {{"PZ_USER_PASSWORD", "long enough"}}).status, 0);
  // The tab in the name is deliberate: the table separates its columns by tabs, so the name has to
  // be printed quoted and escaped to stay in one column.
  ASSERT_EQ(server({"-create-user", "hal\tx", "-player-id", "Hal_1", "-faction", "Crew"},
                   {{"PZ_USER_PASSWORD", "long enough"}})
                .status,
            0);
  // A known sign-in time in Unix seconds: 1700000000 is printed as 2023-11-14T22:13:20Z. The other
  // account gets no row and must read "never".
  rows("INSERT INTO user_logins SELECT id, 1700000000 FROM users WHERE username='gail'");
  const auto result = server({"-list-users"});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_FALSE(logged(result, "server listening")) << result.out;
  EXPECT_FALSE(logged(result, "$2a$")) << result.out;
  // Has to stop the test here, since substr would throw if the heading were not found.
  ASSERT_NE(result.out.find("USERNAME"), std::string::npos) << result.out;
  // Cuts off the log lines before the table but nothing after it, so extra output behind the last
  // account fails the comparison. Empty player and faction values are printed as a dash.
  const auto table = result.out.substr(result.out.find("USERNAME"));
  EXPECT_EQ(table,
            "USERNAME\tROLE\tPLAYER\tFACTION\tLAST SIGN-IN\n"
            "gail\tadmin\t-\t-\t2023-11-14T22:13:20Z\n"
            "\"hal\\tx\"\tplayer\tHal_1\tCrew\tnever\n");
}

TEST_F(ServerAccountsTest, TeamAccountAsConfiguredAdministratorEndsTheStart) {
  // The reserved name comes in through the settings for the first administrator, not through a
  // command, and must end the run during initialization.
  auto result = server({"-migrate"}, {{"PZ_ADMIN_USERNAME", "__team_access"}, {"PZ_ADMIN_PASSWORD", "long enough"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(logged(result, R"("msg":"server failed","error":"initialization: team account cannot be an administrator"})"))
      << result.out;
}

TEST_F(ServerAccountsTest, MigrateBuildsTheStateServiceAndClosesStaleSessions) {
  // The first run only builds the tables, so that rows can be put in before the run under test.
  ASSERT_EQ(server({"-migrate"}).status, 0);
  // A session without an end, as if the server had stopped while Ann was playing. Her last_seen is
  // set to 1234, later than the start at 1000.
  rows("INSERT INTO players(id,username,payload,last_seen) VALUES('p1','Ann','{}',1234);"
       "INSERT INTO player_sessions(player_id,started_at) VALUES('p1',1000)");
  auto result = server({"-migrate"}, {{"PZ_ADMIN_USERNAME", "root"}, {"PZ_ADMIN_PASSWORD", "long enough"}});
  ASSERT_EQ(result.status, 0) << result.out;
  // The session is closed at the player's last_seen, 1234, not at the time of the run.
  EXPECT_EQ(rows("SELECT ended_at FROM player_sessions"), Rows{"1234"});
  EXPECT_EQ(rows("SELECT role FROM users WHERE username='root'"), Rows{"admin"});
}

// The account commands and -migrate never read the catalog, however large:
// a command that loaded it would have stored its POIs.
TEST_F(ServerAccountsTest, AccountCommandsAndMigrateDoNotReadTheCatalog) {
  const std::string catalog = folder.file("catalog.json");
  testing::writeTextFile(catalog, R"({"pois":[{"id":"v:1","name":"Shed","category":"Storage","subtype":"Shed",)"
                                  R"("x":1,"y":2,"z":0,"source":"vanilla","rooms":["shed"]}]})");
  // The order matters: the first command creates erin, whom -link-player needs. As each command
  // reaches the database, the pois table can be counted after every run.
  const std::vector<std::vector<std::string>> commands = {
      {"-create-user", "erin"}, {"-ensure-team-access"}, {"-link-player", "erin", "-player-id", "p-1"}, {"-migrate"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    // Catalog and password are set for every command alike, including those that have no use for a
    // password, so each run had a catalog it could have loaded.
    const auto result = server(command, {{"PZ_CATALOG", catalog}, {"PZ_USER_PASSWORD", "correct horse"}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_FALSE(logged(result, "catalog")) << result.out;
    EXPECT_EQ(rows("SELECT COUNT(*) FROM pois"), Rows{"0"});
  }
}

}  // namespace
}  // namespace wardmere
