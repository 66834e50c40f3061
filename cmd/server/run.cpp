// The server's start-up stages in their fixed order, then serving.
#include "cmd/server/run.hpp"

#include "cmd/server/serve.hpp"

#include "cmd/server/account_actions.hpp"

#include "internal/api/state/state_service.hpp"
#include "internal/api/team/sign_in_guards.hpp"
#include "internal/auth/auth.hpp"
#include "internal/bridge/bridge.hpp"
#include "internal/common/log.hpp"
#include "internal/config/config.hpp"
#include "internal/database/database.hpp"
#include "internal/metrics/metrics.hpp"

namespace wardmere::server {

Status run(const Options& options, std::stop_token stop) {
  auto config = config::Load(options.config);
  if (!config) return fail(Error::wrap("configuration", config.error()));

  // What the service, the bridge and the listeners count, for the metrics page;
  // it outlives them all.
  metrics::Metrics metrics;

  // Declared before everything the later stages start, so it is closed last.
  auto database = database::Database::Open(config->Database.Path);
  if (!database) return fail(Error::wrap("database", database.error()));
  log::info("database migrations applied");

  // Stage 4: the accounts (administrator ensured) and the state service (world restored).
  auth::Accounts accounts(**database, config->HTTP.SecureCookies);
  if (auto admin = accounts.EnsureAdmin(config->Admin.Username, config->Admin.Password); !admin) {
    return fail(Error::wrap("initialization", admin.error()));
  }
  auto service = api::StateService::New(**database, *config, metrics);
  if (!service) return fail(Error::wrap("initialization", service.error()));

  // Stage 5: at most one account action, which ends the run.
  if (auto acted = accountAction(options, accounts, stdout)) return *acted;

  if (options.migrate) return {};

  // stage 7: serving, with the background loop and the game bridge as its workers.
  api::StateService& stateService = **service;
  api::team::SignInGuards signIn;
  const api::HandlerDeps deps{stateService, stateService.config(), **database, metrics, accounts, stateService.markers(), signIn};
  return serve(*config, deps,
               {[&stateService](std::stop_token token) { stateService.Run(token); },
                [&stateService, &metrics, path = config->PZ.StateFile](std::stop_token token) {
                  bridge::Run(
                      token, path,
                      [&stateService](api::State snapshot) { return stateService.AcceptState(std::move(snapshot)); },
                      metrics);
                }},
               stop);
}

}  // namespace wardmere::server
