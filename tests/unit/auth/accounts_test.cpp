// Creating accounts: the administrator, command-line users and the team account.
#include <gtest/gtest.h>

#include "tests/unit/auth/auth_fixture.hpp"

namespace wardmere::auth {
namespace {

using Rows = std::vector<std::string>;
// The service reports an argument problem with one fixed text, whichever argument caused it.
// CreateUser and EnsureTeamAccess are both held to it below, and the comparisons are exact.
const std::string argumentMessage =
    "username, password (at least 8 characters, maximum 72 UTF-8 bytes), role admin/player required";

TEST(AccountsTest, EnsureAdminCreatesOnceAndNeverUpdates) {
  testing::AuthFixture f;
  // Leaving out both values means no administrator is wanted: the call succeeds and adds no row.
  // Leaving out just one of them is an error, as the table below shows.
  ASSERT_TRUE(f.auth->EnsureAdmin("", ""));
  EXPECT_EQ(f.rows("SELECT count(*) FROM users"), Rows{"0"});

  // The team name is checked before the password. The second row has an empty password as well,
  // yet it must still get the team account message.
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
  const auto stored = f.rows("SELECT password_hash FROM users WHERE username='root'");
  ASSERT_EQ(stored.size(), 1u);
  // A bcrypt string is 60 characters long: 7 for the version and cost prefix, 22 for the salt and
  // 31 for the digest.
  EXPECT_EQ(stored[0].size(), 60u);
  EXPECT_EQ(stored[0].substr(0, 7), "$2a$12$");
  // In SQL, || gives NULL as soon as one operand is NULL, so this text also proves that player_id
  // and faction are stored as empty strings.
  EXPECT_EQ(f.rows("SELECT role||'|'||player_id||'|'||faction||'|'||length(id) FROM users"), Rows{"admin|||64"});

  // An existing account of any role is left alone, even with a bad password.
  ASSERT_TRUE(f.auth->EnsureAdmin("root", "second password"));
  ASSERT_TRUE(f.auth->EnsureAdmin("root", "x"));
  // Each bcrypt hash has its own random salt, so an unchanged hash means the row was not written
  // again.
  EXPECT_EQ(f.rows("SELECT password_hash FROM users WHERE username='root'"), stored);
}

TEST(AccountsTest, CreateUserChecksItsArguments) {
  testing::AuthFixture f;
  const struct {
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

  // 128 bytes is the longest name accepted, one less than the refused row above.
  ASSERT_TRUE(f.auth->CreateUser(std::string(128, 'n'), "long enough", "player", "p-7", "Crew"));
  EXPECT_EQ(f.rows("SELECT role||'|'||player_id||'|'||faction FROM users"), Rows{"player|p-7|Crew"});
  // Password and role are valid here, so the insert gets as far as the database and its unique
  // index refuses it.
  auto duplicate = f.auth->CreateUser(std::string(128, 'n'), "other password", "admin", "", "");
  ASSERT_FALSE(duplicate);
  EXPECT_NE(duplicate.error().text().find("UNIQUE constraint failed: users.username"), std::string::npos)
      << duplicate.error().text();
}

TEST(AccountsTest, TeamAccessIsCreatedOnceAndKeepsItsCode) {
  testing::AuthFixture f;
  auto refused = f.auth->EnsureTeamAccess("short");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), argumentMessage);

  ASSERT_TRUE(f.auth->EnsureTeamAccess("first code"));
  const auto stored = f.rows("SELECT password_hash FROM users WHERE username='__team_access'");
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_TRUE(f.auth->EnsureTeamAccess("second code"));
  EXPECT_EQ(f.rows("SELECT password_hash FROM users WHERE username='__team_access'"), stored);
  EXPECT_EQ(f.rows("SELECT role FROM users"), Rows{"player"});

  // The team account is the sole row, so no WHERE is needed. A wrong stored role is reported, not
  // repaired, even with the original code.
  f.exec("UPDATE users SET role='admin'");
  auto wrongRole = f.auth->EnsureTeamAccess("first code");
  ASSERT_FALSE(wrongRole);
  EXPECT_EQ(wrongRole.error().text(), "team account must have player role");
}

}  // namespace
}  // namespace wardmere::auth
