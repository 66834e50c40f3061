// The accounts and their cookie sessions over the users and sessions tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/auth/cookie.hpp"
#include "internal/common/error.hpp"
#include "internal/common/json_writer.hpp"

namespace wardmere::database {
class Database;
}

namespace wardmere::auth {

// The shared team account; its password is the team code.
inline constexpr std::string_view teamUsername = "__team_access";
inline constexpr std::string_view sessionCookie = "pz_session";
// The one refusal of Login for a name or password that does not match; any
// other error of Login is a storage failure.
inline constexpr std::string_view invalidCredentials = "invalid credentials";

// The signed-in account as handlers see it. The password hash never leaves
// this component.
struct User {
  std::string ID;
  std::string Username;
  std::string Role;
  std::string PlayerID;
  std::string Faction;

  bool operator==(const User&) const = default;
};

void writeJson(JsonWriter& writer, const User& user);

// An account as the operator's list shows it.
struct Account {
  std::string Username;
  std::string Role;
  std::string PlayerID;
  std::string Faction;
  std::optional<std::int64_t> LastLogin;  // Unix seconds of the last sign-in; none yet

  bool operator==(const Account&) const = default;
};

// 32 bytes from the system's secure random source as 64 lower-case hex digits.
// A failing random source throws: there is no safe way to go on.
std::string Token();
// SHA-256 of the bytes as 64 lower-case hex digits.
std::string Hash(std::string_view text);
// Valid UTF-8, at most 72 bytes, at least 8 code points.
bool validPassword(std::string_view password);

// Accounts and cookie sessions over the users and sessions tables. It keeps no
// state of its own and is safe to use from many tasks at once.
class Accounts {
 public:
  // Computes the decoy hash (once per process) so that the first sign-in of an
  // unknown user costs no more than any other.
  Accounts(database::Database& db, bool secure);

  database::Database* DB;
  bool Secure;

  // Creates the configured administrator when missing; an existing account is
  // left exactly as it is.
  Status EnsureAdmin(std::string_view username, std::string_view password);
  Status CreateUser(std::string_view username, std::string_view password, std::string_view role,
                    std::string_view playerID, std::string_view faction);
  // Links an account to a game player and a faction (empty unlinks); "no
  // such user" when the name is unknown. Open pages follow at their next
  // event, as they do for any change to the accounts.
  Status LinkPlayer(std::string_view username, std::string_view playerID, std::string_view faction);
  // Creates the team account with this code when missing (nothing), or
  // replaces the code of the existing one and ends its sessions (how many).
  Result<std::optional<std::int64_t>> EnsureTeamAccess(std::string_view password);

  // Account upkeep from the command line. Each change ends the account's
  // sessions in the same transaction, so open pages see it at once.
  // Sets the password; how many sessions were ended.
  Result<std::int64_t> SetPassword(std::string_view username, std::string_view password);
  struct Removed {
    std::int64_t sessions = 0;
    std::int64_t markers = 0;
  };
  // Removes the account with its sessions and every marker it placed.
  Result<Removed> DeleteUser(std::string_view username);
  // Every account in name order, never with its hash.
  Result<std::vector<Account>> ListUsers();

  // Checks the password and opens a session; every refusal reads
  // `invalidCredentials` and costs one bcrypt comparison. When the account
  // cannot be read or the session cannot be stored, the database's error.
  Result<User> Login(ResponseCookies& response, std::string_view username, std::string_view password,
                     std::optional<bool> remember);
  void Logout(ResponseCookies& response, const RequestCookies& request);
  // The user of the request's first session cookie, when that session is live.
  std::optional<User> Current(const RequestCookies& request);
  // When the session of `token` ends (Unix seconds), live or not; nothing
  // when it is gone or cannot be read.
  std::optional<std::int64_t> SessionExpiry(std::string_view token);
};

}  // namespace wardmere::auth
