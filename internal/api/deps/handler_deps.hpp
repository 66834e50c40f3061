// What the request handlers use, handed to them where the sites are made.
#pragma once

namespace wardmere::config {
struct Config;
}
namespace wardmere::database {
class Database;
}
namespace wardmere::metrics {
class Metrics;
}
namespace wardmere::auth {
class Accounts;
}

namespace wardmere::api {
class StateService;
namespace markers {
class MarkerStore;
}
namespace team {
struct SignInGuards;
}

// References only: the record is copied into every handler, and what it
// names outlives the listeners.
struct HandlerDeps {
  StateService& state;  // the published world, and where changes go out
  const config::Config& config;
  database::Database& db;
  metrics::Metrics& metrics;
  auth::Accounts& accounts;
  markers::MarkerStore& markers;
  team::SignInGuards& signIn;
};

}  // namespace wardmere::api
