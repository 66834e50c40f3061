// The REST tests' fixture: a shared database with accounts, and a served state service.
#include "tests/integration/rest/rest_fixture.hpp"

#include "internal/config/address_range.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "internal/api/site/sites.hpp"
#include "internal/auth/auth.hpp"
#include "internal/common/timefmt.hpp"

namespace wardmere::rest_testing {

// Gives the REST tests a database with accounts and a real server to send requests to. The
// database object creates the accounts, remembers their user ids and writes sessions straight to
// the table, so tests need not sign in. The service object builds accounts, state service, feed
// subscription and server in that order on a database it only points to, which therefore has to
// outlive it. Setup failures throw, while helpers used inside a test report through GoogleTest.
SharedDatabase::SharedDatabase(const std::vector<Account>& accounts) {
  auto opened = database::Database::Open(folder_.file("wardmere.db"));
  if (!opened) throw std::runtime_error(opened.error().text());
  db_ = std::move(*opened);
  auth::Accounts auth(*db_, false);
  for (const Account& account : accounts) {
    Status made;
    // The team account has its own way of being created; the role, player and faction listed for
    // it are not used.
    if (account.username == auth::teamUsername) {
      if (auto ensured = auth.EnsureTeamAccess(password); !ensured) made = std::unexpected(ensured.error());
    } else {
      made = auth.CreateUser(account.username, password, account.role, account.playerID, account.faction);
    }
    if (!made) throw std::runtime_error(made.error().text());
    auto connection = db_->write();
    auto lookup = connection.prepare("SELECT id FROM users WHERE username=?");
    lookup->bind(1, account.username);
    // A failed step and a missing row are treated alike, since either leaves no id to remember.
    if (!lookup->step().value_or(false)) throw std::runtime_error("account not stored");
    ids_[account.username] = lookup->text(0);
  }
}

// The table gets only the hash, and the plain token exists in the returned cookie alone. The
// lifetime is in seconds from now, so a negative one yields a session that has already expired.
std::string SharedDatabase::sessionCookie(const std::string& username, std::int64_t lifetime) {
  const std::string token = auth::Token();
  auto connection = db_->write();
  auto insert = connection.prepare("INSERT INTO sessions(token_hash,user_id,expires_at) VALUES(?,?,?)");
  const std::int64_t expires = timefmt::unixSeconds(timefmt::now()) + lifetime;
  if (!insert || !insert->bindAll(auth::Hash(token), ids_.at(username), expires).run()) {
    throw std::runtime_error("session not stored");
  }
  return std::string(auth::sessionCookie) + "=" + token;
}

// A failed ASSERT returns from this function only; the calling test carries on.
void SharedDatabase::exec(const std::string& sql) {
  auto connection = db_->write();
  auto done = connection.exec(sql);
  ASSERT_TRUE(done) << sql << ": " << done.error().text();
}

// Reads the first column only, so a test that wants several joins them in SQL.
std::vector<std::string> SharedDatabase::rows(const std::string& sql) {
  auto connection = db_->write();
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement) << sql;
  std::vector<std::string> out;
  if (!statement) return out;
  for (auto row = statement->step(); row && *row; row = statement->step()) {
    out.push_back(statement->isNull(0) ? "NULL" : statement->text(0));
  }
  return out;
}

ServedService::ServedService(database::Database& db, config::Config config)
    : db_(&db), accounts_(std::make_unique<auth::Accounts>(db, config.HTTP.SecureCookies)) {
  if (auto admin = accounts_->EnsureAdmin(config.Admin.Username, config.Admin.Password); !admin) {
    throw std::runtime_error(admin.error().text());
  }
  auto made = api::StateService::New(db, config, metrics_);
  if (!made) throw std::runtime_error(made.error().text());
  service_ = std::move(*made);
  service_->loadCatalog();  // as the background loop does first
  // Subscribed after the catalog is loaded and before the server starts, so no request can come
  // ahead of the subscription.
  subscriber_ = service_->subscribe({});
  http::Limits limits;
  for (const auto& entry : config.HTTP.TrustedProxies) {
    // An entry that does not parse is skipped without an error.
    if (auto range = config::parseRange(entry)) limits.trustedProxies.push_back(*range);
  }
  running_ = std::make_unique<wardmere::testing::RunningServer>(api::site::publicSite(deps()), limits);
}

api::HandlerDeps ServedService::deps() {
  return {*service_, service_->config(), *db_, metrics_, *accounts_, service_->markers(), signIn_};
}

wardmere::testing::Reply ServedService::get(std::string_view target, const std::string& cookie) {
  std::vector<std::pair<std::string, std::string>> headers;
  if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
  return wardmere::testing::fetch(address(), "GET", target, headers);
}

wardmere::testing::Reply ServedService::send(std::string_view method, std::string_view target, std::string_view body,
                                             const std::string& cookie) {
  // Unlike get(), this adds an Origin header to every request.
  std::vector<std::pair<std::string, std::string>> headers{{"Origin", origin}};
  if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
  return wardmere::testing::fetch(address(), method, target, headers, body);
}

std::vector<std::string> ServedService::events() {
  std::vector<std::string> out;
  for (auto next = subscriber_->take(); next.event; next = subscriber_->take()) {
    std::string frame = next.event->Frame;
    // Works on a copy of the frame and drops its last character, so expected texts are written
    // without a line end.
    frame.pop_back();
    out.push_back(std::move(frame));
  }
  return out;
}

boost::json::value parse(const std::string& body) {
  boost::system::error_code error;
  // With an error code the parser does not throw: bad JSON is recorded as a failure and the caller
  // gets a null value.
  auto value = boost::json::parse(body, error);
  EXPECT_FALSE(error) << "not JSON: " << body.substr(0, 200);
  return value;
}

std::string cookieOf(const wardmere::testing::Reply& reply) {
  const std::string header = reply.header("Set-Cookie");
  // "name=value; Path=/" becomes "name=value". Without a semicolon the whole header is kept.
  return header.substr(0, header.find(';'));
}

}  // namespace wardmere::rest_testing
