// Signing in and out, and the session behind a request's cookie.
#include <chrono>

#include "internal/auth/auth.hpp"
#include "internal/auth/password.hpp"
#include "internal/database/database.hpp"

namespace wardmere::auth {
namespace {

// Signs accounts in and out and finds the user behind a request's cookie. Login puts a fresh token
// in the cookie but stores only its hash; Current, Logout and SessionExpiry hash the token they
// are given and look the session up by that, so a change to Hash orphans the stored sessions.
// Login and Logout build their cookies on the same base, so that the expiring cookie replaces the
// one set at sign-in.
constexpr std::int64_t dayLifetime = 86400;
// Thirty days, 30 × 86400 seconds.
constexpr std::int64_t rememberedLifetime = 2592000;

// MaxAge stays at its default of 0, so the cookie expires at once unless the caller sets a
// lifetime. Browsers replace a cookie only when name and path match, so both are fixed here.
SetCookie sessionCookieBase(bool secure) {
  SetCookie cookie;
  cookie.Name = std::string(sessionCookie);
  cookie.Path = "/";
  cookie.HttpOnly = true;
  cookie.Secure = secure;
  cookie.SameSite = "Strict";
  return cookie;
}

struct StoredAccount {
  User user;
  std::string passwordHash;
};

// There are three outcomes: an error when the database could not answer, an empty optional when no
// such name exists, and the account. Login treats each differently.
Result<std::optional<StoredAccount>> findAccount(database::Database& db, std::string_view username) {
  auto connection = db.read();
  auto lookup = connection.prepare("SELECT id,username,role,player_id,faction,password_hash FROM users WHERE username=?");
  if (!lookup) return std::unexpected(lookup.error());
  lookup->bind(1, username);
  auto row = lookup->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::nullopt;
  // Columns are taken by position, so the SELECT list must keep the order of User's fields, with
  // the hash last.
  return StoredAccount{{lookup->text(0), lookup->text(1), lookup->text(2), lookup->text(3), lookup->text(4)},
                       lookup->text(5)};
}

}  // namespace

Result<User> Accounts::Login(ResponseCookies& response, std::string_view username, std::string_view password,
                            std::optional<bool> remember) {
  auto found = findAccount(*DB, username);
  // Nothing was checked, so the caller must not take this for a wrong password.
  if (!found) return std::unexpected(found.error());
  if (!*found) {
    // Unknown names cost the same bcrypt work as wrong passwords.
    (void)checkPassword(password, dummyHash());
    return fail(std::string(invalidCredentials));
  }
  auto& account = **found;
  if (!checkPassword(password, account.passwordHash)) return fail(std::string(invalidCredentials));
  const bool team = username == teamUsername;
  // The role is tested after the password, and the refusal carries the same message as a wrong
  // password.
  if (team && account.user.Role != "player") return fail(std::string(invalidCredentials));

  // The wish to be remembered counts for the team account alone: with it that account gets 2592000
  // seconds, while any other sign-in gets 86400.
  const std::int64_t lifetime = team && remember.value_or(false) ? rememberedLifetime : dayLifetime;
  // Cut to whole seconds, so the stored expiry and the cookie's Expires name the same instant.
  const auto now = std::chrono::floor<std::chrono::seconds>(timefmt::now());
  const auto expires = now + std::chrono::seconds(lifetime);
  const auto token = Token();
  {
    // The session and the account's last sign-in time are stored together.
    auto transaction = DB->begin();
    if (!transaction) return std::unexpected(transaction.error());
    auto insert = transaction->prepare("INSERT INTO sessions(token_hash,user_id,expires_at) VALUES(?,?,?)");
    if (!insert) return std::unexpected(insert.error());
    if (auto stored = insert->bindAll(Hash(token), account.user.ID, timefmt::unixSeconds(expires)).run(); !stored) {
      return std::unexpected(stored.error());
    }
    // The upsert keeps one row per account, overwriting the time of the earlier sign-in.
    auto signedIn = transaction->prepare(
        "INSERT INTO user_logins(user_id,last_login_at) VALUES(?,?) "
        "ON CONFLICT(user_id) DO UPDATE SET last_login_at=excluded.last_login_at");
    if (!signedIn) return std::unexpected(signedIn.error());
    if (auto stored = signedIn->bindAll(account.user.ID, timefmt::unixSeconds(now)).run(); !stored) {
      return std::unexpected(stored.error());
    }
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
  }
  // Reached only after the commit, so a failed sign-in adds no cookie to the response.
  auto cookie = sessionCookieBase(Secure);
  cookie.Value = token;
  cookie.MaxAge = lifetime;
  cookie.Expires = expires;
  response.Set.push_back(std::move(cookie));
  return std::move(account.user);
}

// The expiring cookie is sent even when the request carried no session cookie.
void Accounts::Logout(ResponseCookies& response, const RequestCookies& request) {
  if (auto token = request.first(sessionCookie)) {
    auto connection = DB->write();
    if (auto remove = connection.prepare("DELETE FROM sessions WHERE token_hash=?")) {
      (void)remove->bind(1, Hash(*token)).run();
    }
  }
  response.Set.push_back(sessionCookieBase(Secure));
}

// The join reads the user row afresh, so a changed role or faction shows on the next request. The
// expiry test is strict: a session expiring at second 1000 is already refused at 1000. A database
// error looks the same as not being signed in.
std::optional<User> Accounts::Current(const RequestCookies& request) {
  const auto token = request.first(sessionCookie);
  if (!token) return std::nullopt;
  auto connection = DB->read();
  auto lookup = connection.prepare(
      "SELECT u.id,u.username,u.role,u.player_id,u.faction FROM sessions s JOIN users u ON u.id=s.user_id "
      "WHERE s.token_hash=? AND s.expires_at>?");
  if (!lookup) return std::nullopt;
  lookup->bindAll(Hash(*token), timefmt::unixSeconds(timefmt::now()));
  auto row = lookup->step();
  if (!row || !*row) return std::nullopt;
  return User{lookup->text(0), lookup->text(1), lookup->text(2), lookup->text(3), lookup->text(4)};
}

// The expiry is not compared with the clock, so a session that is past its time but still stored
// returns a time in the past.
std::optional<std::int64_t> Accounts::SessionExpiry(std::string_view token) {
  auto connection = DB->read();
  auto expiry = connection.prepare("SELECT expires_at FROM sessions WHERE token_hash=?");
  // If the statement could not be prepared, a plain "no row" stands in for the step, and expiry is
  // not touched.
  auto row = expiry ? expiry->bind(1, Hash(token)).step() : Result<bool>(false);
  if (!row || !*row) return std::nullopt;
  return expiry->integer(0);
}

}  // namespace wardmere::auth
