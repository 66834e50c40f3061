// A state service over a fresh database for the tests, with what the handlers use beside it.
#pragma once

#include <string>
#include <vector>

#include "internal/api/deps/handler_deps.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/team/sign_in_guards.hpp"
#include "internal/auth/auth.hpp"
#include "internal/config/config.hpp"
#include "internal/database/database.hpp"
#include "internal/metrics/metrics.hpp"
#include "tests/support/process.hpp"

namespace wardmere::api::testing {

// A state service over a fresh database file, with one subscriber that
// records every event it is given, and what the handlers use beside it.
class ServiceFixture {
 public:
  explicit ServiceFixture(config::Config config = {});

  // Drains the recorded events, one line each: the type, then the player id
  // for player events or the data of "world.updated".
  std::vector<std::string> events();

  // Runs a query on the service's connection and returns the first column of
  // every row as text ("NULL" for null).
  std::vector<std::string> rows(const std::string& sql);
  void exec(const std::string& sql);

  wardmere::testing::TempDir folder;
  std::string path;
  metrics::Metrics metrics;
  std::unique_ptr<database::Database> db;
  std::unique_ptr<StateService> service;
  std::shared_ptr<Subscriber> subscriber;
  std::unique_ptr<auth::Accounts> accounts;
  team::SignInGuards signIn;

  // The handlers' record over all of the above.
  HandlerDeps deps();
};

Player player(std::string id, double x = 100, double y = 200);
State snapshot(std::vector<Player> players);

}  // namespace wardmere::api::testing
