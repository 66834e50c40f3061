// Creating accounts: the administrator, command-line users and the team account.
#include <gtest/gtest.h>

#include "internal/common/timefmt.hpp"
#include "tests/unit/auth/auth_fixture.hpp"

namespace wardmere::auth {
namespace {

using Rows = std::vector<std::string>;
// CreateUser and EnsureTeamAccess refuse with this same text, and the tests compare it whole, so
// rewording it in the service means changing it here too.
const std::string argumentMessage =
    "username, password (at least 8 characters, maximum 72 UTF-8 bytes), role admin/player required";

// Walks EnsureAdmin through its outcomes in order: nothing asked for, refused, created, already
// there. The row counts in between matter, because the later steps rely on the table still being
// empty when "root" is first created.
TEST(AccountsTest, EnsureAdminCreatesOnceAndNeverUpdates) {
  testing::AuthFixture f;
  // Name and password both empty is a success that creates nothing, whereas an empty name with a
  // password is refused in the table below.
  ASSERT_TRUE(f.auth->EnsureAdmin("", ""));
  EXPECT_EQ(f.rows("SELECT count(*) FROM users"), Rows{"0"});

  // The team account's name gets its own message even when the password is empty, so the name is
  // judged before the password length.
  const struct {
    std::string username;
    std::string password;
    std::string error;
  } refused[] = {
      {"__team_access", "long enough", "team account cannot be an administrator"},
      {"__team_access", "", "team account cannot be an administrator"},
      {"root", "short", "admin username and password of at least 8 characters (maximum 72 UTF-8 bytes) required"},
      {"root", "", "admin username and password of at least 8 characters (maximum 72 UTF-8 bytes) required"},
      {"", "long enough", "admin username and password of at least 8 characters (maximum 72 UTF-8 bytes) required"},
  };
  for (const auto& c : refused) {
    auto result = f.auth->EnsureAdmin(c.username, c.password);
    ASSERT_FALSE(result) << c.username;
    EXPECT_EQ(result.error().text(), c.error);
  }
  EXPECT_EQ(f.rows("SELECT count(*) FROM users"), Rows{"0"});

  ASSERT_TRUE(f.auth->EnsureAdmin("root", "first password"));
  // Kept for the comparison at the end. A bcrypt string has 60 characters and starts with its
  // version and cost, here 2a and 12.
  const auto stored = f.rows("SELECT password_hash FROM users WHERE username='root'");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].size(), 60u);
  EXPECT_EQ(stored[0].substr(0, 7), "$2a$12$");
  // In SQLite, joining with NULL gives NULL, so this text also shows that player_id and faction
  // are stored as empty strings: "admin", two empty fields, then an id of 64 characters.
  EXPECT_EQ(f.rows("SELECT role||'|'||player_id||'|'||faction||'|'||length(id) FROM users"), Rows{"admin|||64"});

  // An existing account of any role is left alone, even with a bad password.
  ASSERT_TRUE(f.auth->EnsureAdmin("root", "second password"));
  // One character would be refused for a new account, so success here shows that the existing name
  // is found before the password is checked.
  ASSERT_TRUE(f.auth->EnsureAdmin("root", "x"));
  // Each bcrypt hash has its own random salt, so an equal text means the row was not rewritten at
  // all, not even with the same password.
  EXPECT_EQ(f.rows("SELECT password_hash FROM users WHERE username='root'"), stored);
}

// Each refused row breaks one rule and keeps its other arguments valid, so the shared message can
// only come from that rule. The last row combines a valid name, password and role that are refused
// only together.
TEST(AccountsTest, CreateUserChecksItsArguments) {
  testing::AuthFixture f;
  const struct {
    // A label for failure output, since several rows share the username "alice".
    const char* name;
    std::string username;
    std::string password;
    std::string role;
  } refused[] = {
      {"empty name", "", "long enough", "player"},
      {"name of 129 bytes", std::string(129, 'n'), "long enough", "player"},
      {"short password", "alice", "short", "player"},
      {"unknown role", "alice", "long enough", "owner"},
      {"empty role", "alice", "long enough", ""},
      {"team account as admin", "__team_access", "long enough", "admin"},
  };
  for (const auto& c : refused) {
    auto result = f.auth->CreateUser(c.username, c.password, c.role, "", "");
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().text(), argumentMessage) << c.name;
  }
  EXPECT_EQ(f.rows("SELECT count(*) FROM users"), Rows{"0"});

  // 128 bytes is the longest name accepted; the table above refuses 129.
  ASSERT_TRUE(f.auth->CreateUser(std::string(128, 'n'), "long enough", "player", "p-7", "Crew"));
  EXPECT_EQ(f.rows("SELECT role||'|'||player_id||'|'||faction FROM users"), Rows{"player|p-7|Crew"});
  // Password and role differ from the first call, so only the name collides. The refusal comes
  // from the UNIQUE constraint of the table, and SQLite's wording is searched for as a part of the
  // message.
  auto duplicate = f.auth->CreateUser(std::string(128, 'n'), "other password", "admin", "", "");
  ASSERT_FALSE(duplicate);
  EXPECT_NE(duplicate.error().text().find("UNIQUE constraint failed: users.username"), std::string::npos)
      << duplicate.error().text();
}

// Signs in and returns the cookie header that carries the new session.
RequestCookies signIn(testing::AuthFixture& f, std::string_view username, std::string_view password) {
  ResponseCookies response;
  auto user = f.auth->Login(response, username, password, std::nullopt);
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void. The
  // next line therefore has to handle a failed sign-in itself, as front() on an empty vector is
  // undefined.
  EXPECT_TRUE(user) << username;
  if (!user || response.Set.empty()) return {};
  return RequestCookies{{std::string(sessionCookie) + "=" + response.Set.front().Value}};
}

// Follows one team account through creation, replacement of its code, a refused replacement and a
// wrong role. Each step starts from the state the step before it left, so their order cannot
// change.
TEST(AccountsTest, TeamAccessIsCreatedThenItsCodeReplacedEndingItsSessions) {
  testing::AuthFixture f;
  auto refused = f.auth->EnsureTeamAccess("short");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), argumentMessage);

  auto created = f.auth->EnsureTeamAccess("first code");
  ASSERT_TRUE(created);
  // The outer result tells whether the call worked. The inner optional is empty when the account
  // was created and holds the number of ended sessions when the code was replaced.
  EXPECT_EQ(*created, std::nullopt);
  const auto page = signIn(f, teamUsername, "first code");
  ASSERT_TRUE(f.auth->Current(page));

  // A leaked code is replaced: the old one and every session made with it end.
  auto replaced = f.auth->EnsureTeamAccess("second code");
  ASSERT_TRUE(replaced);
  // One, because signIn above opened the only session so far.
  EXPECT_EQ(*replaced, std::optional<std::int64_t>(1));
  EXPECT_FALSE(f.auth->Current(page));
  ResponseCookies response;
  EXPECT_FALSE(f.auth->Login(response, teamUsername, "first code", std::nullopt));
  EXPECT_TRUE(f.auth->Login(response, teamUsername, "second code", std::nullopt));
  // A single row also shows that replacing the code updated the account instead of adding a second
  // one.
  EXPECT_EQ(f.rows("SELECT role FROM users"), Rows{"player"});

  // A too short replacement leaves the code in force.
  EXPECT_FALSE(f.auth->EnsureTeamAccess("short"));
  EXPECT_TRUE(f.auth->Login(response, teamUsername, "second code", std::nullopt));

  // No WHERE is needed: the team account is the only row.
  f.exec("UPDATE users SET role='admin'");
  // The code is long enough, so the refusal can only come from the role.
  auto wrongRole = f.auth->EnsureTeamAccess("first code");
  ASSERT_FALSE(wrongRole);
  EXPECT_EQ(wrongRole.error().text(), "team account must have player role");
}

// Ann gets two sessions and bob one, so the expected count of 2 tells ending all of ann's sessions
// apart from ending one, or all three.
TEST(AccountsTest, SetPasswordEndsOnlyThatAccountsSessions) {
  testing::AuthFixture f;
  ASSERT_TRUE(f.auth->CreateUser("ann", "old password", "player", "", ""));
  ASSERT_TRUE(f.auth->CreateUser("bob", "bobs password", "player", "", ""));
  const auto annPhone = signIn(f, "ann", "old password");
  const auto annDesk = signIn(f, "ann", "old password");
  const auto bob = signIn(f, "bob", "bobs password");

  struct Case {
    std::string username;
    std::string password;
    std::string error;  // empty: success
  };
  // 73 letters are one byte over the limit; bcrypt takes no more than 72 bytes into account.
  // "nobody" comes with a valid password, so only the missing account is at fault.
  const std::vector<Case> refusals{
      {"ann", "short", "password of at least 8 characters (maximum 72 UTF-8 bytes) required"},
      {"ann", std::string(73, 'a'), "password of at least 8 characters (maximum 72 UTF-8 bytes) required"},
      {"nobody", "new password", "no such user"},
  };
  for (const Case& refusal : refusals) {
    auto result = f.auth->SetPassword(refusal.username, refusal.password);
    ASSERT_FALSE(result) << refusal.username;
    EXPECT_EQ(result.error().text(), refusal.error);
  }
  // A refused change must leave the account's sessions alone, so this is checked before the
  // successful change ends them.
  EXPECT_TRUE(f.auth->Current(annPhone));

  auto ended = f.auth->SetPassword("ann", "new password");
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, 2);
  EXPECT_FALSE(f.auth->Current(annPhone));
  EXPECT_FALSE(f.auth->Current(annDesk));
  EXPECT_TRUE(f.auth->Current(bob));
  ResponseCookies response;
  EXPECT_FALSE(f.auth->Login(response, "ann", "old password", std::nullopt));
  EXPECT_TRUE(f.auth->Login(response, "ann", "new password", std::nullopt));
  EXPECT_EQ(f.rows("SELECT substr(password_hash,1,7) FROM users WHERE username='ann'"), Rows{"$2a$12$"});
}

// Gives both accounts a session and markers, then deletes one. The numbers differ on purpose of
// telling them apart: 1 session and 3 markers for ann.
TEST(AccountsTest, DeleteUserTakesSessionsAndMarkersAndNothingElse) {
  testing::AuthFixture f;
  ASSERT_TRUE(f.auth->CreateUser("ann", "anns password", "player", "p-ann", "Crew"));
  ASSERT_TRUE(f.auth->CreateUser("bob", "bobs password", "player", "", ""));
  const auto ann = signIn(f, "ann", "anns password");
  const auto bob = signIn(f, "bob", "bobs password");
  // CreateUser returns no id that the test uses, so the owner is looked up by name. The inner
  // SELECT yields 1, 2 and 3, which makes the markers m1, m2 and m3 for ann; the second statement
  // adds b1 for bob.
  f.exec("INSERT INTO markers(id,owner_id,faction,visibility,payload) "
         "SELECT 'm'||n, (SELECT id FROM users WHERE username='ann'), '', 'public', '{}' "
         "FROM (SELECT 1 AS n UNION SELECT 2 UNION SELECT 3);"
         "INSERT INTO markers(id,owner_id,faction,visibility,payload) "
         "SELECT 'b1', id, '', 'private', '{}' FROM users WHERE username='bob'");

  auto removed = f.auth->DeleteUser("ann");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->sessions, 1);
  EXPECT_EQ(removed->markers, 3);
  EXPECT_FALSE(f.auth->Current(ann));
  EXPECT_TRUE(f.auth->Current(bob));
  EXPECT_EQ(f.rows("SELECT username FROM users"), Rows{"bob"});
  EXPECT_EQ(f.rows("SELECT id FROM markers"), Rows{"b1"});
  // Ann and bob have both signed in, and one row is left once ann is gone.
  EXPECT_EQ(f.rows("SELECT count(*) FROM user_logins"), Rows{"1"});

  // Deleting is not silently repeatable: the second call is an error, not a success with zero
  // counts.
  auto again = f.auth->DeleteUser("ann");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "no such user");
}

// Signs ann in and lets zed fail, so the list must show one account with a time and one without.
TEST(AccountsTest, ListUsersShowsTheLastSignInAndNoHash) {
  testing::AuthFixture f;
  ASSERT_TRUE(f.auth->CreateUser("zed", "zeds password", "admin", "", ""));
  ASSERT_TRUE(f.auth->CreateUser("ann", "anns password", "player", "p-ann", "Crew"));
  // Taken in whole seconds before the sign-in, the unit LastLogin is compared in. Together with
  // the clock read after the listing it brackets the stored time without assuming how long the
  // sign-in takes.
  const auto before = timefmt::unixSeconds(timefmt::now());
  signIn(f, "ann", "anns password");
  ResponseCookies response;
  EXPECT_FALSE(f.auth->Login(response, "zed", "wrong password", std::nullopt));

  auto listed = f.auth->ListUsers();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // Zed was created first, yet ann is expected at index 0, so the list does not follow the order
  // of creation.
  const Account& ann = (*listed)[0];
  EXPECT_EQ(ann.Username, "ann");
  EXPECT_EQ(ann.Role, "player");
  EXPECT_EQ(ann.PlayerID, "p-ann");
  EXPECT_EQ(ann.Faction, "Crew");
  ASSERT_TRUE(ann.LastLogin);
  EXPECT_GE(*ann.LastLogin, before);
  EXPECT_LE(*ann.LastLogin, timefmt::unixSeconds(timefmt::now()));
  // A refused attempt is no sign-in.
  EXPECT_EQ((*listed)[1], (Account{"zed", "admin", "", "", std::nullopt}));
}

}  // namespace
}  // namespace wardmere::auth
