#include "cmd/server/options.hpp"

namespace wardmere::server {

void defineOptions(FlagSet& flags, Options& options) {
  flags.addString("config", &options.config, "", "configuration YAML file");
  flags.addBool("migrate", &options.migrate, false, "apply migrations and exit");
  flags.addString("create-user", &options.createUser, "", "create named user and exit (password from PZ_USER_PASSWORD)");
  flags.addString("role", &options.role, "player", "new user role");
  flags.addString("link-player", &options.linkPlayer, "",
                  "set the named user's -player-id and -faction (empty unlinks) and exit");
  flags.addString("player-id", &options.playerID, "", "linked game player identifier (the game's account name)");
  flags.addString("faction", &options.faction, "", "linked faction name");
  flags.addBool("ensure-team-access", &options.ensureTeamAccess, false,
                "ensure shared team account (password from PZ_USER_PASSWORD)");
  flags.addString("service", &options.service, "", "Windows service action: install, start, stop, remove");
  flags.addBool("version", &options.version, false, "print the version and the commit it was built from, then exit");
}

}  // namespace wardmere::server
