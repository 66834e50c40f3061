#include "cmd/server/run.hpp"

#include "cmd/server/serve.hpp"

#include <cstdlib>

#include "internal/api/service/service.hpp"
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

  // Stage 4: the state service (administrator ensured, world restored).
  auto service = api::Service::New(**database, *config, metrics);
  if (!service) return fail(Error::wrap("initialization", service.error()));

  // Stage 5: at most one account action, which ends the run. The password is
  // read only on these roads; unset, it is empty and the password rule refuses it.
  const auto userPassword = [] {
    const char* value = std::getenv("PZ_USER_PASSWORD");
    return std::string(value != nullptr ? value : "");
  };
  if (options.ensureTeamAccess) return (*service)->Auth.EnsureTeamAccess(userPassword());
  if (!options.createUser.empty()) {
    auto created = (*service)->Auth.CreateUser(options.createUser, userPassword(), options.role, options.playerID,
                                               options.faction);
    if (!created) return fail(Error::wrap("user creation", created.error()));
    log::info("user created", {{"username", options.createUser}});
    return {};
  }
  if (!options.linkPlayer.empty()) {
    auto linked = (*service)->Auth.LinkPlayer(options.linkPlayer, options.playerID, options.faction);
    if (!linked) return fail(Error::wrap("player link", linked.error()));
    log::info("player linked", {{"username", options.linkPlayer}, {"player_id", options.playerID}});
    return {};
  }

  if (options.migrate) return {};

  // stage 7: serving, with the background loop and the game bridge as its workers.
  api::Service& stateService = **service;
  return serve(*config, stateService,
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
