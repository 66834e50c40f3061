// The server program's command-line options.
#pragma once

#include <string>

#include "internal/common/flags.hpp"

namespace wardmere::server {

// Carries the parsed command line from main to the start-up stages. For the fields that choose an
// action, an empty string or false means it was not asked for.
struct Options {
  std::string config;
  bool migrate = false;
  std::string createUser;
  std::string role;
  std::string linkPlayer;
  std::string playerID;
  std::string faction;
  bool ensureTeamAccess = false;
  std::string setPassword;
  std::string deleteUser;
  bool listUsers = false;
  bool checkConfig = false;
  std::string service;
  bool version = false;
};

void defineOptions(FlagSet& flags, Options& options);

}  // namespace wardmere::server
