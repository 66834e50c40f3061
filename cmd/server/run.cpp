#include "cmd/server/run.hpp"

#include "internal/common/log.hpp"
#include "internal/config/config.hpp"
#include "internal/database/database.hpp"

namespace wardmere::server {

Status run(const Options& options, std::stop_token stop) {
  auto config = config::Load(options.config);
  if (!config) return fail(Error::wrap("configuration", config.error()));

  // Declared before everything the later stages start, so it is closed last.
  auto database = database::Database::Open(config->Database.Path);
  if (!database) return fail(Error::wrap("database", database.error()));
  log::info("database migrations applied");

  // stage 4: the state service; stage 5: the account actions.

  if (options.migrate) return {};

  // stage 7: serving.
  (void)stop;
  return {};
}

}  // namespace wardmere::server
