// Signing in and out, and resolving the user of a request.
#include <gtest/gtest.h>

#include "internal/auth/password.hpp"
#include "tests/unit/auth/auth_fixture.hpp"

namespace wardmere::auth {
namespace {

using Rows = std::vector<std::string>;
// All three accounts of the fixture share this password, so one hash serves them all.
constexpr const char* password = "right password";

// One bcrypt hash for the whole program: accounts are inserted directly.
const std::string& storedHash() {
  // Computed on the first call and then reused; bcrypt is slow by design, and the fixture is built
  // anew for each test.
  static const std::string hash = hashPassword(password);
  return hash;
}

// Starts each test with a fresh database holding a player, an administrator and the team account.
// Inserting the rows directly gives them fixed ids such as "id-ann", which the tests can compare
// with.
class SessionsTest : public ::testing::Test {
 protected:
  // The default argument lets TEST_F build the fixture without arguments, while a derived fixture
  // can still ask for secure cookies.
  explicit SessionsTest(bool secure = false) : f(secure) {
    addAccount("id-ann", "ann", "player", "p-1", "Crew");
    addAccount("id-root", "root", "admin", "", "");
    addAccount("id-team", "__team_access", "player", "", "");
  }

  void addAccount(const std::string& id, const std::string& name, const std::string& role,
                  const std::string& playerID, const std::string& faction) {
    // The values are joined into the statement as they are, so the arguments must not contain
    // single quotes.
    f.exec("INSERT INTO users(id,username,password_hash,role,player_id,faction) VALUES('" + id + "','" + name +
           "','" + storedHash() + "','" + role + "','" + playerID + "','" + faction + "')");
  }

  // The token of a successful sign-in, taken from its cookie.
  std::string signIn(const std::string& username, std::optional<bool> remember = std::nullopt) {
    ResponseCookies response;
    auto user = f.auth->Login(response, username, password, remember);
    EXPECT_TRUE(user) << username;
    EXPECT_EQ(response.Set.size(), 1u);
    // An empty token stands for a failed sign-in, which the checks above have already reported.
    return response.Set.empty() ? "" : response.Set[0].Value;
  }

  // Builds a request with a single Cookie header; further strings in the inner list would be
  // further headers.
  static RequestCookies carrying(const std::string& token) { return {{"pz_session=" + token}}; }

  testing::AuthFixture f;
};

TEST_F(SessionsTest, LoginSetsTheSessionCookieAndStoresOnlyTheTokenHash) {
  ResponseCookies response;
  // Rounded down to the second because expiry times are compared in whole seconds.
  const auto before = std::chrono::floor<std::chrono::seconds>(timefmt::now());
  auto user = f.auth->Login(response, "ann", password, true);
  ASSERT_TRUE(user) << user.error().text();
  EXPECT_EQ(*user, (User{"id-ann", "ann", "player", "p-1", "Crew"}));
  std::string json;
  JsonWriter writer(json);
  writeJson(writer, *user);
  EXPECT_EQ(json, R"({"id":"id-ann","username":"ann","role":"player","playerId":"p-1","faction":"Crew"})");

  ASSERT_EQ(response.Set.size(), 1u);
  const auto& cookie = response.Set[0];
  ASSERT_EQ(cookie.Value.size(), 64u);
  ASSERT_TRUE(cookie.Expires);
  const auto expiresUnix = timefmt::unixSeconds(*cookie.Expires);
  // A day is 86400 seconds. The clock may pass into the next second between reading it and signing
  // in, so with before at 1000 both 87400 and 87401 are accepted.
  EXPECT_GE(expiresUnix, timefmt::unixSeconds(before) + 86400);
  EXPECT_LE(expiresUnix, timefmt::unixSeconds(before) + 86401);
  EXPECT_EQ(cookie.header(), "pz_session=" + cookie.Value + "; Path=/; Expires=" + timefmt::formatHttpDate(*cookie.Expires) +
                                 "; Max-Age=86400; HttpOnly; SameSite=Strict");

  // The cookie and the row must agree on the same second of expiry, and the row is found by the
  // hash of the token the cookie carries.
  EXPECT_EQ(f.rows("SELECT token_hash||'|'||user_id||'|'||expires_at FROM sessions"),
            Rows{Hash(cookie.Value) + "|id-ann|" + std::to_string(expiresUnix)});
  EXPECT_EQ(f.rows("SELECT count(*) FROM sessions WHERE token_hash='" + cookie.Value + "'"), Rows{"0"});
}

// 2592000 is 30 days of 86400 seconds. No choice counts as not remembered, and ann's wish to be
// remembered changes nothing.
TEST_F(SessionsTest, OnlyTheRememberedTeamAccountGetsThirtyDays) {
  const struct {
    const char* username;
    std::optional<bool> remember;
    std::int64_t maxAge;
  } cases[] = {
      {"__team_access", true, 2592000},
      {"__team_access", false, 86400},
      {"__team_access", std::nullopt, 86400},
      {"ann", true, 86400},
  };
  for (const auto& c : cases) {
    ResponseCookies response;
    ASSERT_TRUE(f.auth->Login(response, c.username, password, c.remember));
    ASSERT_EQ(response.Set.size(), 1u);
    EXPECT_EQ(response.Set[0].MaxAge, c.maxAge) << c.username;
    // Sessions of earlier cases stay in the table, so the row is picked by its token hash.
    const auto stored = f.rows("SELECT expires_at FROM sessions WHERE token_hash='" + Hash(response.Set[0].Value) + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::stoll(stored[0]), timefmt::unixSeconds(*response.Set[0].Expires));
  }
}

TEST_F(SessionsTest, EveryRefusalReadsInvalidCredentialsAndSetsNoCookie) {
  f.exec("UPDATE users SET role='admin' WHERE username='__team_access'");
  // In the rows, password means the constant at the top of the namespace, not the field, so the
  // last two cases fail despite a right password.
  const struct {
    const char* username;
    const char* password;
  } cases[] = {
      {"ann", "wrong password"},
      {"nobody", password},
      {"__team_access", password},  // the team account with a role it must not have
  };
  for (const auto& c : cases) {
    ResponseCookies response;
    auto user = f.auth->Login(response, c.username, c.password, std::nullopt);
    ASSERT_FALSE(user) << c.username;
    EXPECT_EQ(user.error().text(), "invalid credentials");
    EXPECT_TRUE(response.Set.empty());
  }
  EXPECT_EQ(f.rows("SELECT count(*) FROM sessions"), Rows{"0"});
}

// A failing database is not a wrong password: the caller gets the database's
// error, so that it can tell the two apart, and no cookie.
TEST_F(SessionsTest, StorageFailuresAreNotReadAsInvalidCredentials) {
  const struct {
    const char* breaks;
    const char* repairs;
    const char* password;
  } cases[] = {
      {"ALTER TABLE users RENAME TO users_away", "ALTER TABLE users_away RENAME TO users", "wrong password"},
      {"ALTER TABLE users RENAME TO users_away", "ALTER TABLE users_away RENAME TO users", password},
      {"PRAGMA query_only=ON", "PRAGMA query_only=OFF", password},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.breaks);
    f.exec(c.breaks);
    ResponseCookies response;
    auto user = f.auth->Login(response, "ann", c.password, std::nullopt);
    // Repaired before the checks: the next case breaks the table again and needs it under its own
    // name, and the count after the loop has to be readable.
    f.exec(c.repairs);
    ASSERT_FALSE(user);
    EXPECT_NE(user.error().text(), invalidCredentials);
    EXPECT_FALSE(user.error().text().empty());
    EXPECT_TRUE(response.Set.empty());
  }
  EXPECT_EQ(f.rows("SELECT count(*) FROM sessions"), Rows{"0"});
  // A read-only database still tells a wrong password as such.
  f.exec("PRAGMA query_only=ON");
  ResponseCookies response;
  auto wrong = f.auth->Login(response, "ann", "wrong password", std::nullopt);
  f.exec("PRAGMA query_only=OFF");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), invalidCredentials);
}

TEST_F(SessionsTest, CurrentResolvesLiveSessionsOnly) {
  const auto token = signIn("ann");
  EXPECT_EQ(f.auth->Current(carrying(token)), (User{"id-ann", "ann", "player", "p-1", "Crew"}));
  EXPECT_EQ(f.auth->Current({}), std::nullopt);
  // A newly made token that no session was stored for.
  EXPECT_EQ(f.auth->Current(carrying(Token())), std::nullopt);

  // Valid up to, not including, the stored second.
  const auto now = timefmt::unixSeconds(timefmt::now());
  // Two seconds leave room for the clock to tick once before Current looks. Setting the expiry to
  // now then makes the session expired at once, however quickly the call follows.
  f.exec("UPDATE sessions SET expires_at=" + std::to_string(now + 2));
  EXPECT_TRUE(f.auth->Current(carrying(token)));
  f.exec("UPDATE sessions SET expires_at=" + std::to_string(now));
  EXPECT_EQ(f.auth->Current(carrying(token)), std::nullopt);
}

TEST_F(SessionsTest, FirstSessionCookieOfTheRequestCounts) {
  const auto ann = signIn("ann");
  const auto root = signIn("root");
  // Both orders and both forms are tried: several cookies in one header, where root comes first,
  // and one cookie per header, where ann does. The unrelated theme cookie ahead of them must be
  // skipped.
  EXPECT_EQ(f.auth->Current(RequestCookies{{"theme=dark; pz_session=" + root + "; pz_session=" + ann}})->Username, "root");
  EXPECT_EQ(f.auth->Current(RequestCookies{{"theme=dark", "pz_session=" + ann, "pz_session=" + root}})->Username, "ann");
  // Earlier sessions of an account stay valid when it signs in again.
  const auto again = signIn("ann");
  EXPECT_TRUE(f.auth->Current(carrying(ann)));
  EXPECT_TRUE(f.auth->Current(carrying(again)));
}

// Root's session is there to show that only the session named by the cookie ends. The clearing
// cookie has an empty value and Max-Age=0, which makes a browser drop it, and is sent even when
// the request carried none.
TEST_F(SessionsTest, LogoutEndsTheSessionAndAlwaysClearsTheCookie) {
  const auto token = signIn("ann");
  const auto other = signIn("root");
  ResponseCookies response;
  f.auth->Logout(response, carrying(token));
  EXPECT_EQ(f.auth->Current(carrying(token)), std::nullopt);
  EXPECT_TRUE(f.auth->Current(carrying(other)));
  ASSERT_EQ(response.Set.size(), 1u);
  EXPECT_EQ(response.Set[0].header(), "pz_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");

  ResponseCookies withoutCookie;
  f.auth->Logout(withoutCookie, {});
  ASSERT_EQ(withoutCookie.Set.size(), 1u);
  EXPECT_EQ(withoutCookie.Set[0].header(), "pz_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
}

// Runs on the same accounts with the secure flag set, the only difference from its base.
class SecureSessionsTest : public SessionsTest {
 protected:
  SecureSessionsTest() : SessionsTest(true) {}
};

// One response collects both cookies, the sign-in's first and the clearing one second. The first
// holds a random token and a date, so only its fixed part is searched for; the second is compared
// whole.
TEST_F(SecureSessionsTest, CookiesCarrySecure) {
  ResponseCookies response;
  ASSERT_TRUE(f.auth->Login(response, "ann", password, std::nullopt));
  f.auth->Logout(response, {});
  ASSERT_EQ(response.Set.size(), 2u);
  EXPECT_NE(response.Set[0].header().find("; HttpOnly; Secure; SameSite=Strict"), std::string::npos);
  EXPECT_EQ(response.Set[1].header(), "pz_session=; Path=/; Max-Age=0; HttpOnly; Secure; SameSite=Strict");
}

}  // namespace
}  // namespace wardmere::auth
