// Integration test: sign-in, sessions and throttles over real sockets with real accounts.
// Sign-in over real sockets with real accounts: session cookies and their
// lifetimes, sign-out, the payload checks and their log lines, the
// per-address and per-account throttles over both sign-in routes, and
// storage failures.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/common/log.hpp"
#include "tests/integration/rest/rest_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/metrics_page.hpp"

namespace wardmere::rest_testing {
namespace {

namespace js = boost::json;
using wardmere::testing::LogCapture;
using wardmere::testing::Reply;

const std::vector<Account> accounts{{"alice", "player", "p-alice", "Red"}, {"__team_access", "player", "", ""}};

class TeamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared = new SharedDatabase(accounts); }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }

  std::string userJson(const std::string& username) {
    if (username == "alice") {
      return R"({"id":")" + shared->userID("alice") + R"(","username":"alice","role":"player","playerId":"p-alice",)"
             R"("faction":"Red"})"
             "\n";
    }
    return R"({"id":")" + shared->userID(username) + R"(","username":")" + username + R"(","role":"player"})" "\n";
  }

  static SharedDatabase* shared;
};

SharedDatabase* TeamTest::shared = nullptr;

std::string body(const std::string& username, const std::string& secret) {
  std::string out;
  JsonWriter(out).beginObject().key("username").string(username).key("password").string(secret).endObject();
  return out;
}

// The attributes of a Set-Cookie header other than its expiry date.
std::string withoutExpires(std::string header) {
  const auto start = header.find("; Expires=");
  if (start != std::string::npos) header.erase(start, header.find(';', start + 1) - start);
  return header;
}

TEST_F(TeamTest, SessionCookiesLastAsAskedAndSignOutClearsThem) {
  ServedService served(shared->db(), {});
  struct Case {
    std::string route;
    std::string body;
    std::string user;
    std::string maxAge;
  };
  const std::vector<Case> cases{
      {"/api/v1/auth/team", R"({"code":")" + std::string(password) + R"(","remember":true})", "__team_access",
       "2592000"},
      {"/api/v1/auth/team", R"({"code":")" + std::string(password) + R"("})", "__team_access", "86400"},
      // The team code through the ordinary route: never remembered.
      {"/api/v1/auth/login",
       R"({"username":"__team_access","password":")" + std::string(password) + R"(","remember":true})",
       "__team_access", "86400"},
      {"/api/v1/auth/login", body("alice", password), "alice", "86400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route + " " + c.body);
    const Reply reply = served.send("POST", c.route, c.body);
    ASSERT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, userJson(c.user));
    EXPECT_EQ(reply.all("Set-Cookie").size(), 1u);
    const std::string cookie = cookieOf(reply);
    EXPECT_EQ(cookie.size(), std::string("pz_session=").size() + 64);
    EXPECT_EQ(withoutExpires(reply.header("Set-Cookie")),
              cookie + "; Path=/; Max-Age=" + c.maxAge + "; HttpOnly; SameSite=Strict");
    EXPECT_EQ(served.get("/api/v1/auth/me", cookie).body, userJson(c.user));

    const Reply out = served.send("POST", "/api/v1/auth/logout", "", cookie);
    EXPECT_EQ(out.status, 200u);
    EXPECT_EQ(out.body, "{\"ok\":true}\n");
    EXPECT_EQ(out.header("Set-Cookie"), "pz_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
    EXPECT_EQ(served.get("/api/v1/auth/me", cookie).body, "null\n");
  }

  // No session at all: still 200 and the clearing cookie.
  const Reply out = served.send("POST", "/api/v1/auth/logout", "");
  EXPECT_EQ(out.status, 200u);
  EXPECT_EQ(out.header("Set-Cookie"), "pz_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");

  // A session that ends this very second is over; one with time left is not.
  const std::string expired = shared->sessionCookie("alice", 0);
  EXPECT_EQ(served.get("/api/v1/auth/me", expired).body, "null\n");
  EXPECT_TRUE(parse(served.get("/api/v1/bootstrap", expired).body).at("user").is_null());
  EXPECT_EQ(served.get("/api/v1/auth/me", shared->sessionCookie("alice", 2)).body, userJson("alice"));
  EXPECT_EQ(served.get("/api/v1/auth/me").body, "null\n");
}

TEST_F(TeamTest, PayloadsAreCheckedBeforeAnyPasswordAndFailuresLogOnlyTheAddress) {
  struct Case {
    std::string route;
    std::string body;
    unsigned status;
    std::string error;
    std::string logged;  // the warning, or empty for none
  };
  const std::string login = "/api/v1/auth/login";
  const std::string team = "/api/v1/auth/team";
  const std::string badLogin = "invalid login payload";
  const std::string badTeam = "invalid team access payload";
  const std::vector<Case> cases{
      {login, "", 400, badLogin, ""},
      {login, "[]", 400, badLogin, ""},
      {login, R"({"username":5})", 400, badLogin, ""},
      {login, R"({"username":"alice"} {})", 400, badLogin, ""},
      {login, body("alice", std::string(73, 'p')), 400, badLogin, ""},
      // 72 bytes reach the account check; so does an empty object.
      {login, body("alice", std::string(72, 'p')), 401, "invalid credentials", "authentication failed"},
      {login, "{}", 401, "invalid credentials", "authentication failed"},
      {login, body("nobody", password), 401, "invalid credentials", "authentication failed"},
      {team, "", 400, badTeam, ""},
      {team, R"({"code":")" + std::string(73, 'c') + R"("})", 400, badTeam, ""},
      {team, R"({"code":"x","remember":"yes"})", 400, badTeam, ""},
      {team, R"({"code":"wrong code"})", 401, "invalid team code", "team authentication failed"},
  };
  LogCapture logs;
  // A fresh service per five attempts keeps the throttle out of the way.
  std::unique_ptr<ServedService> served;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (i % 5 == 0) served = std::make_unique<ServedService>(shared->db(), config::Config{});
    const Case& c = cases[i];
    SCOPED_TRACE(c.route + " " + c.body.substr(0, 40));
    const Reply reply = served->send("POST", c.route, c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, "{\"error\":\"" + c.error + "\"}\n");
    EXPECT_FALSE(reply.has("Set-Cookie"));
    const auto lines = logs.take();
    if (c.logged.empty()) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    js::object line = js::parse(lines[0]).as_object();
    EXPECT_EQ(line.at("level"), js::value("WARN"));
    EXPECT_EQ(line.at("msg"), js::value(c.logged));
    EXPECT_EQ(line.at("remote"), js::value("127.0.0.1"));
    EXPECT_EQ(line.size(), 4u) << js::serialize(line);  // time, level, msg, remote
  }
}

TEST_F(TeamTest, TheEleventhAttemptWithinAMinuteIsRefusedOnEitherRouteWithoutCheckingAnything) {
  ServedService served(shared->db(), {});
  const std::string tooMany = "{\"error\":\"too many attempts; retry in one minute\"}\n";
  // Requests from another origin never reach the throttle.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(wardmere::testing::fetch(served.address(), "POST", "/api/v1/auth/login",
                                       {{"Origin", "http://elsewhere"}}, body("alice", password))
                  .status,
              403u);
  }
  // Ten attempts, over both routes, are processed (wrong or right)...
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(served.send("POST", "/api/v1/auth/login", "").status, 400u);
    EXPECT_EQ(served.send("POST", "/api/v1/auth/team", "").status, 400u);
  }
  // ...and the eleventh is refused on either route before its body is read or
  // its password checked: a right code signs nobody in, a broken body is not
  // reported as such.
  const std::vector<std::pair<std::string, std::string>> refused{
      {"/api/v1/auth/team", R"({"code":")" + std::string(password) + R"("})"},
      {"/api/v1/auth/login", body("alice", password)},
      {"/api/v1/auth/login", "not json"},
  };
  for (const auto& [route, text] : refused) {
    const Reply reply = served.send("POST", route, text);
    EXPECT_EQ(reply.status, 429u) << route;
    EXPECT_EQ(reply.body, tooMany) << route;
    EXPECT_FALSE(reply.has("Set-Cookie")) << route;
  }
  // Other routes are not throttled.
  EXPECT_EQ(served.send("POST", "/api/v1/auth/logout", "").status, 200u);
  EXPECT_EQ(served.get("/api/v1/auth/me").status, 200u);
}

// One request from the local address `from` (any of 127.0.0.0/8).
Reply sendFrom(ServedService& served, const std::string& from, const std::string& route, const std::string& text) {
  wardmere::testing::Client client(served.address(), from);
  auto reply = client.request("POST", route, {{"Origin", origin}}, text);
  EXPECT_TRUE(reply) << from;
  return reply.value_or(Reply{});
}

TEST_F(TeamTest, AttemptsAtOneAccountFromEveryAddressWaitWhileItsOwnerStillGetsIn) {
  ServedService served(shared->db(), {});
  const std::string login = "/api/v1/auth/login";
  // Alice signed in from home before the attack.
  ASSERT_EQ(sendFrom(served, "127.0.2.1", login, body("alice", password)).status, 200u);
  // One wrong guess from each of twelve addresses: with that sign-in, ten
  // are checked, then the account waits, whatever the address.
  for (int i = 1; i <= 12; ++i) {
    const Reply reply = sendFrom(served, "127.0.1." + std::to_string(i), login, body("alice", "guess " + std::to_string(i)));
    EXPECT_EQ(reply.status, i <= 9 ? 401u : 429u) << i;
    if (i > 9) {
      EXPECT_EQ(reply.body, "{\"error\":\"too many attempts; retry in one minute\"}\n");
    }
  }
  // The right password from a stranger's address waits too...
  EXPECT_EQ(sendFrom(served, "127.0.3.1", login, body("alice", password)).status, 429u);
  // ...but not from where alice signed in, nor at another account.
  EXPECT_EQ(sendFrom(served, "127.0.2.1", login, body("alice", password)).status, 200u);
  EXPECT_EQ(sendFrom(served, "127.0.3.2", "/api/v1/auth/team", R"({"code":")" + std::string(password) + R"("})").status,
            200u);

  const std::string page = served.metrics().expose({});
  EXPECT_EQ(wardmere::testing::sampleOf(page, R"(wardmere_sign_in_throttled_total{form="user"})"), 4);
  EXPECT_EQ(wardmere::testing::sampleOf(page, R"(wardmere_sign_in_refusals_total{form="user"})"), 9);
}

// A database that cannot be read or written is the server's failure: the
// right secret answers 500, wrong ones are not told apart from it by a check
// that never ran, and no attempt is held against the address or the account.
// Behind a trusted proxy each forwarded client has its own address allowance
// and is logged at that address; from any other peer forged forwarding
// headers change nothing: every attempt counts against the peer itself.
TEST_F(TeamTest, ForwardedAddressesCountOnlyFromATrustedProxy) {
  config::Config config;
  config.HTTP.TrustedProxies = {"127.0.5.0/24"};
  ServedService served(shared->db(), config);
  LogCapture logs;
  const auto attempt = [&](const std::string& from, const std::vector<std::pair<std::string, std::string>>& forwarded,
                           int i) {
    std::vector<std::pair<std::string, std::string>> headers{{"Origin", origin}};
    headers.insert(headers.end(), forwarded.begin(), forwarded.end());
    wardmere::testing::Client client(served.address(), from);
    // A fresh name each time keeps the per-account throttle out of the way.
    auto reply = client.request("POST", "/api/v1/auth/login", headers, body("nobody" + std::to_string(i), "wrong"));
    EXPECT_TRUE(reply) << from;
    return reply.value_or(Reply{}).status;
  };
  const auto loggedRemote = [&logs] {
    const auto lines = logs.take();
    return lines.size() == 1 ? std::string(js::parse(lines[0]).at("remote").as_string()) : std::string("?");
  };

  // Through the proxy: twelve clients, each well under its own allowance.
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    const std::string client = "203.0.113." + std::to_string(i);
    EXPECT_EQ(attempt("127.0.5.1", {{"X-Forwarded-For", "198.51.100.9, " + client}}, i), 401u);
    EXPECT_EQ(loggedRemote(), client);
  }
  // The Forwarded header serves when X-Forwarded-For is absent; a trusted hop
  // in the list is passed over.
  EXPECT_EQ(attempt("127.0.5.1", {{"Forwarded", R"(for="[2001:db8::7]:4711";proto=https, for=127.0.5.9)"}}, 13), 401u);
  EXPECT_EQ(loggedRemote(), "2001:db8::7");

  // Straight from an untrusted peer, forged headers are ignored: the eleventh
  // attempt within the minute is refused whatever address it claims.
  for (int i = 1; i <= 11; ++i) {
    SCOPED_TRACE(i);
    const std::string forged = "192.0.2." + std::to_string(i);
    const unsigned status = attempt("127.0.6.1", {{"X-Forwarded-For", forged}, {"Forwarded", "for=" + forged}}, 100 + i);
    EXPECT_EQ(status, i <= 10 ? 401u : 429u);
    if (i <= 10) EXPECT_EQ(loggedRemote(), "127.0.6.1");
  }
}

TEST_F(TeamTest, StorageFailuresAtSignInAnswer500AndCountAgainstNobody) {
  ServedService served(shared->db(), {});
  LogCapture logs;
  const std::string unavailable = "{\"error\":\"database unavailable\"}\n";
  const std::string team = R"({"code":")" + std::string(password) + R"("})";
  struct Case {
    std::string breaks;
    std::string repairs;
    std::string route;
    std::string body;
  };
  const std::vector<Case> cases{
      // Full or read-only: the session cannot be stored.
      {"PRAGMA query_only=ON", "PRAGMA query_only=OFF", "/api/v1/auth/login", body("alice", password)},
      {"PRAGMA query_only=ON", "PRAGMA query_only=OFF", "/api/v1/auth/team", team},
      // The account cannot be read: nothing is checked, right or wrong.
      {"ALTER TABLE users RENAME TO users_away", "ALTER TABLE users_away RENAME TO users", "/api/v1/auth/login",
       body("alice", "wrong password")},
      {"ALTER TABLE users RENAME TO users_away", "ALTER TABLE users_away RENAME TO users", "/api/v1/auth/team", team},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breaks + " " + c.route);
    shared->exec(c.breaks);
    // More than either throttle lets through, had they counted.
    for (int i = 0; i < 12; ++i) {
      const Reply reply = served.send("POST", c.route, c.body);
      EXPECT_EQ(reply.status, 500u);
      EXPECT_EQ(reply.body, unavailable);
      EXPECT_FALSE(reply.has("Set-Cookie"));
    }
    shared->exec(c.repairs);
    const auto lines = logs.take();
    ASSERT_EQ(lines.size(), 12u);
    const js::object line = js::parse(lines[0]).as_object();
    EXPECT_EQ(line.at("level"), js::value("ERROR"));
    EXPECT_EQ(line.at("msg"), js::value("sign-in storage failed"));
    EXPECT_EQ(line.at("remote"), js::value("127.0.0.1"));
    EXPECT_TRUE(line.contains("error"));
  }
  // Repaired: the address and both accounts have every attempt left.
  EXPECT_EQ(served.send("POST", "/api/v1/auth/login", body("alice", password)).status, 200u);
  EXPECT_EQ(served.send("POST", "/api/v1/auth/team", team).status, 200u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(served.send("POST", "/api/v1/auth/login", body("alice", "wrong")).status, 401u);
  EXPECT_EQ(served.send("POST", "/api/v1/auth/login", body("alice", password)).status, 429u);
  const std::string page = served.metrics().expose({});
  EXPECT_EQ(wardmere::testing::sampleOf(page, R"(wardmere_sign_in_refusals_total{form="user"})"), 8);
  EXPECT_EQ(wardmere::testing::sampleOf(page, R"(wardmere_sign_in_refusals_total{form="team"})"), 0);
}

// Attempts count per form, throttled ones included; refusals are wrong
// credentials only, not malformed bodies.
TEST_F(TeamTest, SignInAttemptsRefusalsAndThrottlingAreCountedByForm) {
  ServedService served(shared->db(), {});
  EXPECT_EQ(served.send("POST", "/api/v1/auth/login", body("alice", "wrong password")).status, 401u);
  EXPECT_EQ(served.send("POST", "/api/v1/auth/login", body("alice", password)).status, 200u);
  EXPECT_EQ(served.send("POST", "/api/v1/auth/team", R"({"code":"wrong code"})").status, 401u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(served.send("POST", "/api/v1/auth/team", "").status, 400u);
  EXPECT_EQ(served.send("POST", "/api/v1/auth/team", "").status, 429u);
  EXPECT_EQ(served.send("POST", "/api/v1/auth/login", body("alice", password)).status, 429u);

  const std::string page = served.metrics().expose({});
  const auto count = [&page](std::string_view family, std::string_view form) {
    return wardmere::testing::sampleOf(page, std::string(family) + R"({form=")" + std::string(form) + R"("})");
  };
  EXPECT_EQ(count("wardmere_sign_in_attempts_total", "user"), 3);
  EXPECT_EQ(count("wardmere_sign_in_attempts_total", "team"), 9);
  EXPECT_EQ(count("wardmere_sign_in_refusals_total", "user"), 1);
  EXPECT_EQ(count("wardmere_sign_in_refusals_total", "team"), 1);
  EXPECT_EQ(count("wardmere_sign_in_throttled_total", "user"), 1);
  EXPECT_EQ(count("wardmere_sign_in_throttled_total", "team"), 1);
}

}  // namespace
}  // namespace wardmere::rest_testing
