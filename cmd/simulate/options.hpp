// The simulator's command-line options.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "internal/common/error.hpp"
#include "internal/common/flags.hpp"

namespace wardmere::simulate {

struct Options {
  std::string ingest;
  std::string key;
  std::string stateFile;
  bool torn = false;
  std::int64_t players = 0;
  std::int64_t rate = 0;      // snapshots per second
  std::int64_t duration = 0;  // seconds
  std::int64_t seed = 0;
  std::string catalog;
  std::int64_t deathsPerHour = 0;
  std::int64_t safehouses = 0;
  std::int64_t factions = 0;
  std::int64_t churn = 0;  // players leaving and joining per minute
  std::string lastAccepted;
};

// Registers every option of the program, with its default, on `flags`.
void addOptions(FlagSet& flags, Options& options);

// The bounds that keep a run finite and the snapshots valid; the error names
// the first option out of bounds.
Status check(const Options& options);

}  // namespace wardmere::simulate
