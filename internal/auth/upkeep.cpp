// Account upkeep: new passwords, removed accounts and the list of accounts.
#include "internal/auth/auth.hpp"
#include "internal/auth/password.hpp"
#include "internal/database/database.hpp"

namespace wardmere::auth {

namespace {

// Changes passwords, removes accounts and lists them. SetPassword and DeleteUser each do their
// work in one transaction that is committed last, and both recognise an unknown name by a
// statement on users that changed no row. ListUsers only reads.
constexpr std::string_view noSuchUser = "no such user";

// Runs the statement with the name bound to its one parameter; the rows it changed.
Result<std::int64_t> changeForName(database::Transaction& transaction, std::string_view sql,
                                   std::string_view username) {
  auto statement = transaction.prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  if (auto ran = statement->bind(1, username).run(); !ran) return std::unexpected(ran.error());
  // Asked straight after the run, since the count belongs to the latest statement.
  return transaction.changes();
}

}  // namespace

// Returns how many sessions were ended. Every session of the account goes, so whoever was signed
// in with the old password has to sign in again.
Result<std::int64_t> Accounts::SetPassword(std::string_view username, std::string_view password) {
  // Both limits apply together: 24 characters of three bytes fill the 72 bytes exactly, and a 25th
  // is refused although the character count is fine.
  if (!validPassword(password)) return fail("password of at least 8 characters (maximum 72 UTF-8 bytes) required");
  // Hashing takes a quarter of a second; the database is not held meanwhile.
  const auto hash = hashPassword(password);
  auto transaction = DB->begin();
  if (!transaction) return std::unexpected(transaction.error());
  auto update = transaction->prepare("UPDATE users SET password_hash=? WHERE username=?");
  if (!update) return std::unexpected(update.error());
  if (auto updated = update->bindAll(hash, username).run(); !updated) return std::unexpected(updated.error());
  // Must come before the sessions are deleted, because that statement's count would replace this
  // one.
  if (transaction->changes() == 0) return fail(std::string(noSuchUser));
  auto ended = changeForName(*transaction,
                             "DELETE FROM sessions WHERE user_id=(SELECT id FROM users WHERE username=?)", username);
  if (!ended) return ended;
  if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
  return *ended;
}

// For an unknown name the subqueries yield NULL, which equals no id, so the steps before the
// deletion of the user simply count and change nothing.
Result<Accounts::Removed> Accounts::DeleteUser(std::string_view username) {
  auto transaction = DB->begin();
  if (!transaction) return std::unexpected(transaction.error());
  Removed removed;
  {
    // Counted before the cascade takes them with the account.
    auto count = transaction->prepare(
        "SELECT count(*) FROM sessions WHERE user_id=(SELECT id FROM users WHERE username=?)");
    if (!count) return std::unexpected(count.error());
    auto row = count->bind(1, username).step();
    if (!row) return std::unexpected(row.error());
    // An aggregate without GROUP BY yields one row even for no sessions, so the usual zero comes
    // from the count itself.
    removed.sessions = *row ? count->integer(0) : 0;
  }
  // A marker refers to its owner, so the account's markers go first.
  auto markers = changeForName(*transaction,
                               "DELETE FROM markers WHERE owner_id=(SELECT id FROM users WHERE username=?)", username);
  if (!markers) return std::unexpected(markers.error());
  removed.markers = *markers;
  auto deleted = changeForName(*transaction, "DELETE FROM users WHERE username=?", username);
  if (!deleted) return std::unexpected(deleted.error());
  // Zero here is the first sign of an unknown name, and returning now skips the commit.
  if (*deleted == 0) return fail(std::string(noSuchUser));
  if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
  return removed;
}

// The left join keeps accounts that have no sign-in recorded; an inner join would drop them from
// the list.
Result<std::vector<Account>> Accounts::ListUsers() {
  auto connection = DB->read();
  auto list = connection.prepare(
      "SELECT u.username,u.role,u.player_id,u.faction,l.last_login_at FROM users u "
      "LEFT JOIN user_logins l ON l.user_id=u.id ORDER BY u.username");
  if (!list) return std::unexpected(list.error());
  std::vector<Account> accounts;
  for (;;) {
    auto row = list->step();
    // An error part way through discards the accounts gathered so far, so a caller does not
    // mistake a partial list for the whole.
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    Account account{list->text(0), list->text(1), list->text(2), list->text(3), std::nullopt};
    // NULL leaves LastLogin empty, which keeps "no sign-in recorded" distinct from a time of 0.
    if (!list->isNull(4)) account.LastLogin = list->integer(4);
    accounts.push_back(std::move(account));
  }
  return accounts;
}

}  // namespace wardmere::auth
