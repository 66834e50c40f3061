// The server's command-line account actions (-set-password, -delete-user, -list-users, …).
#include "cmd/server/account_actions.hpp"

#include <cstdlib>
#include <string>

#include "cmd/server/user_table.hpp"
#include "internal/common/log.hpp"

namespace wardmere::server {

namespace {

// Read only on the roads that take a password; unset, it is empty and the
// password rule refuses it.
std::string userPassword() {
  const char* value = std::getenv("PZ_USER_PASSWORD");
  // The null test is needed because a std::string must not be built from a null pointer, which
  // getenv returns for an unset variable.
  return value != nullptr ? value : "";
}

Status ensureTeamAccess(auth::Accounts& accounts) {
  auto ensured = accounts.EnsureTeamAccess(userPassword());
  // Passed on without a prefix, where the other actions put the name of the failed step in front.
  if (!ensured) return std::unexpected(ensured.error());
  // There are two layers here: the outer one tells success from failure, the inner one holds a
  // session count only when a code was replaced. An empty inner value is still a success, just
  // without a log line.
  if (*ensured) log::info("team code replaced", {{"sessions_ended", **ensured}});
  return {};
}

Status setPassword(auth::Accounts& accounts, const std::string& username) {
  auto ended = accounts.SetPassword(username, userPassword());
  if (!ended) return fail(Error::wrap("password change", ended.error()));
  log::info("password changed", {{"username", username}, {"sessions_ended", *ended}});
  return {};
}

Status deleteUser(auth::Accounts& accounts, const std::string& username) {
  auto removed = accounts.DeleteUser(username);
  if (!removed) return fail(Error::wrap("user removal", removed.error()));
  log::info("user deleted",
            {{"username", username}, {"sessions_ended", removed->sessions}, {"markers_removed", removed->markers}});
  return {};
}

Status listUsers(auth::Accounts& accounts, std::FILE* out) {
  auto listed = accounts.ListUsers();
  if (!listed) return fail(Error::wrap("user list", listed.error()));
  // The table is complete before the first byte is written, so a failed listing leaves `out`
  // untouched.
  std::fputs(userTable(*listed).c_str(), out);
  return {};
}

}  // namespace

// Tests the options in a fixed order and runs the first one that is set: given both -create-user
// and -delete-user, it only creates. An engaged result, success included, makes run return;
// nullopt lets the start go on.
std::optional<Status> accountAction(const Options& options, auth::Accounts& accounts, std::FILE* out) {
  if (options.ensureTeamAccess) return ensureTeamAccess(accounts);
  if (!options.createUser.empty()) {
    auto created =
        accounts.CreateUser(options.createUser, userPassword(), options.role, options.playerID, options.faction);
    if (!created) return fail(Error::wrap("user creation", created.error()));
    log::info("user created", {{"username", options.createUser}});
    // Spelled out because a bare `{}` would build an empty optional, which tells the caller that
    // no action was asked for.
    return Status{};
  }
  // The user name picks this branch; -player-id and -faction only supply its values, and empty
  // ones are passed on as they are.
  if (!options.linkPlayer.empty()) {
    auto linked = accounts.LinkPlayer(options.linkPlayer, options.playerID, options.faction);
    if (!linked) return fail(Error::wrap("player link", linked.error()));
    log::info("player linked", {{"username", options.linkPlayer}, {"player_id", options.playerID}});
    return Status{};
  }
  if (!options.setPassword.empty()) return setPassword(accounts, options.setPassword);
  if (!options.deleteUser.empty()) return deleteUser(accounts, options.deleteUser);
  if (options.listUsers) return listUsers(accounts, out);
  return std::nullopt;
}

}  // namespace wardmere::server
