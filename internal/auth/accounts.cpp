// Creating and linking accounts, the administrator and the team account.
#include "internal/auth/auth.hpp"
#include "internal/auth/password.hpp"
#include "internal/database/database.hpp"

namespace wardmere::auth {

// The database is kept as a plain pointer and not owned, so it must outlive this object.
Accounts::Accounts(database::Database& db, bool secure) : DB(&db), Secure(secure) { (void)dummyHash(); }

// The checks run in a fixed order: the reserved team name, nothing configured, an existing
// account, and only then the password rules. A configured password that is too short is therefore
// no error once the account exists.
Status Accounts::EnsureAdmin(std::string_view username, std::string_view password) {
  if (username == teamUsername) return fail("team account cannot be an administrator");
  // With neither value set there is no administrator to create, which is a success. With just one
  // set, the checks below fail.
  if (username.empty() && password.empty()) return {};
  {
    // The block gives the write connection back before the hashing below.
    auto connection = DB->write();
    auto count = connection.prepare("SELECT count(*) FROM users WHERE username=?");
    if (!count) return std::unexpected(count.error());
    count->bind(1, username);
    auto row = count->step();
    if (!row) return std::unexpected(row.error());
    // Only the name is looked up; the existing account's role and password are not compared with
    // the configured ones.
    if (*row && count->integer(0) > 0) return {};
  }
  if (username.empty() || !validPassword(password)) {
    return fail("admin username and password of at least 8 characters (maximum 72 UTF-8 bytes) required");
  }
  // Hashing takes a quarter of a second; the database is not held meanwhile.
  const auto hash = hashPassword(password);
  auto connection = DB->write();
  auto insert = connection.prepare("INSERT INTO users(id,username,password_hash,role) VALUES(?,?,?,'admin')");
  if (!insert) return std::unexpected(insert.error());
  // The account's id is a fresh random token, unrelated to its name.
  return insert->bindAll(Token(), username, hash).run();
}

Status Accounts::CreateUser(std::string_view username, std::string_view password, std::string_view role,
                           std::string_view playerID, std::string_view faction) {
  const bool roleValid = role == "admin" || role == "player";
  // The name's limit is 128 bytes, not characters. The team name passes only with the player role,
  // so the shared code can never open an administrator account made here.
  const bool nameValid = !username.empty() && username.size() <= 128 && (username != teamUsername || role == "player");
  if (!nameValid || !validPassword(password) || !roleValid) {
    return fail("username, password (at least 8 characters, maximum 72 UTF-8 bytes), role admin/player required");
  }
  // Hashed before the write connection is taken, since hashing is slow and other writers would
  // wait for it.
  const auto hash = hashPassword(password);
  auto connection = DB->write();
  auto insert =
      connection.prepare("INSERT INTO users(id,username,password_hash,role,player_id,faction) VALUES(?,?,?,?,?,?)");
  if (!insert) return std::unexpected(insert.error());
  return insert->bindAll(Token(), username, hash, role, playerID, faction).run();
}

Status Accounts::LinkPlayer(std::string_view username, std::string_view playerID, std::string_view faction) {
  auto connection = DB->write();
  auto update = connection.prepare("UPDATE users SET player_id=?, faction=? WHERE username=?");
  if (!update) return std::unexpected(update.error());
  if (auto updated = update->bindAll(playerID, faction, username).run(); !updated) return updated;
  // An update that matches no row is not an error in SQL, so the number of changed rows is what
  // reveals an unknown name.
  if (connection.changes() == 0) return fail("no such user");
  return {};
}

Result<std::optional<std::int64_t>> Accounts::EnsureTeamAccess(std::string_view password) {
  // Stays empty when there is no team account, which is what chooses below between creating it and
  // replacing its code.
  std::optional<std::string> role;
  {
    // The connection is held only for the lookup, because CreateUser takes a write connection of
    // its own.
    auto connection = DB->write();
    auto lookup = connection.prepare("SELECT role FROM users WHERE username=?");
    if (!lookup) return std::unexpected(lookup.error());
    lookup->bind(1, teamUsername);
    auto row = lookup->step();
    if (!row) return std::unexpected(row.error());
    if (*row) role = lookup->text(0);
  }
  if (!role) {
    // The code has to meet the ordinary password rules, which CreateUser checks.
    if (auto created = CreateUser(teamUsername, password, "player", "", ""); !created) {
      return std::unexpected(created.error());
    }
    // Success without a number means the account was created. A number, even 0, means an existing
    // code was replaced.
    return std::nullopt;
  }
  // Checked before the password is changed, so an account with another role under this name keeps
  // its password and sessions.
  if (*role != "player") return fail("team account must have player role");
  // A leaked code is replaced by running this again with a new one.
  auto ended = SetPassword(teamUsername, password);
  if (!ended) return std::unexpected(ended.error());
  return *ended;
}

}  // namespace wardmere::auth
