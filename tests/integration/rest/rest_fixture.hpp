// The REST tests' fixture: a shared database with accounts, and a served state service.
#pragma once

#include <boost/json/value.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/api/deps/handler_deps.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/team/sign_in_guards.hpp"
#include "internal/auth/auth.hpp"
#include "internal/config/config.hpp"
#include "internal/database/database.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/support/process.hpp"

namespace wardmere::rest_testing {

inline constexpr const char* origin = "http://localhost:3000";
inline constexpr const char* password = "correct horse battery";

struct Account {
  std::string username;
  std::string role;
  std::string playerID;
  std::string faction;
};

// One database file for a whole test suite. The accounts are made once, with
// real bcrypt hashes (each costs a quarter of a second), and every state
// service of the suite runs over this database.
class SharedDatabase {
 public:
  explicit SharedDatabase(const std::vector<Account>& accounts);

  database::Database& db() { return *db_; }
  const std::string& userID(const std::string& username) const { return ids_.at(username); }

  // A session row for the account, valid for `lifetime` seconds from now
  // (zero or less: already expired), and the Cookie header that presents it.
  std::string sessionCookie(const std::string& username, std::int64_t lifetime = 3600);

  void exec(const std::string& sql);
  std::vector<std::string> rows(const std::string& sql);

 private:
  wardmere::testing::TempDir folder_;
  std::unique_ptr<database::Database> db_;
  std::map<std::string, std::string> ids_;
};

// A state service with its own configuration over a shared database, served
// through the public handler on an ephemeral loopback port, with one
// subscriber that records the events published.
class ServedService {
 public:
  ServedService(database::Database& db, config::Config config);

  api::StateService& service() { return *service_; }
  auth::Accounts& accounts() { return *accounts_; }
  metrics::Metrics& metrics() { return metrics_; }
  // What the handlers get: the served ones, and any a test serves itself.
  api::HandlerDeps deps();
  const std::string& address() const { return running_->address(); }

  // GET with an optional Cookie header.
  wardmere::testing::Reply get(std::string_view target, const std::string& cookie = {});
  // A state-changing request from the configured origin.
  wardmere::testing::Reply send(std::string_view method, std::string_view target, std::string_view body,
                                const std::string& cookie = {});

  // The events published since the last call, each as its frame without the line feed.
  std::vector<std::string> events();

 private:
  database::Database* db_;
  metrics::Metrics metrics_;
  std::unique_ptr<auth::Accounts> accounts_;
  api::team::SignInGuards signIn_;
  std::unique_ptr<api::StateService> service_;
  std::shared_ptr<api::Subscriber> subscriber_;
  std::unique_ptr<wardmere::testing::RunningServer> running_;
};

// The body parsed as JSON; fails the test when it is not.
boost::json::value parse(const std::string& body);

// "name=value" of the reply's first Set-Cookie header, for sending back.
std::string cookieOf(const wardmere::testing::Reply& reply);

}  // namespace wardmere::rest_testing
