// The server program's command-line options.
#include "cmd/server/options.hpp"

namespace wardmere::server {

// Ties each command-line flag to a field of the caller's Options, with its default and help text.
// The flag set receives pointers to those fields, so `options` must stay in place until parsing is
// over, and this call has to come before the parse.
void defineOptions(FlagSet& flags, Options& options) {
  flags.addString("config", &options.config, "", "configuration YAML file");
  // The database is opened, and account actions are tried, before this flag is looked at; all it
  // does is end the run ahead of serving.
  flags.addBool("migrate", &options.migrate, false, "apply migrations and exit");
  flags.addString("create-user", &options.createUser, "", "create named user and exit (password from PZ_USER_PASSWORD)");
  // Read only by -create-user. The default "player" is set here, as the field itself starts empty.
  flags.addString("role", &options.role, "player", "new user role");
  flags.addString("link-player", &options.linkPlayer, "",
                  "set the named user's -player-id and -faction (empty unlinks) and exit");
  // Shared with -faction by -create-user and -link-player; alone it starts no action.
  flags.addString("player-id", &options.playerID, "", "linked game player identifier (the game's account name)");
  flags.addString("faction", &options.faction, "", "linked faction name");
  // A switch rather than a name, and tested before the other account actions, so it wins when
  // several are given.
  flags.addBool("ensure-team-access", &options.ensureTeamAccess, false,
                "ensure shared team account, replacing its code when it exists (code from PZ_USER_PASSWORD)");
  flags.addString("set-password", &options.setPassword, "",
                  "set the named user's password (from PZ_USER_PASSWORD), end their sessions and exit");
  flags.addString("delete-user", &options.deleteUser, "",
                  "remove the named user with their sessions and markers, and exit");
  flags.addBool("list-users", &options.listUsers, false,
                "list every user (name, role, player, faction, last sign-in) and exit");
  flags.addBool("check-config", &options.checkConfig, false,
                "print the effective configuration (secrets masked) and every problem; exit 1 on a problem");
  flags.addString("service", &options.service, "", "Windows service action: install, start, stop, remove");
  flags.addBool("version", &options.version, false, "print the version and the commit it was built from, then exit");
}

}  // namespace wardmere::server
