// The simulator's command-line options.
#include "cmd/simulate/options.hpp"

#include <array>
#include <cstdlib>

namespace wardmere::simulate {
namespace {

// The range of one numeric option, both ends included. The member pointer lets a single loop read
// the right field of whichever Options object is checked.
struct Bound {
  std::string_view name;
  std::int64_t Options::*field;
  std::int64_t low;
  std::int64_t high;
};

// The order decides which error is reported when several values are out of range. The seed has no
// row, so its value is not limited. Some of these limits are repeated in the help texts below and
// must be kept in step.
constexpr std::array<Bound, 7> bounds = {{
    {"players", &Options::players, 0, 1000},
    {"rate", &Options::rate, 1, 100},
    {"duration", &Options::duration, 1, 86400},
    {"deaths-per-hour", &Options::deathsPerHour, 0, 3600},
    {"safehouses", &Options::safehouses, 0, 1000},
    {"factions", &Options::factions, 0, 100},
    {"churn", &Options::churn, 0, 600},
}};

// An unset variable gives an empty string, because a std::string must not be built from a null
// pointer.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

void addOptions(FlagSet& flags, Options& options) {
  flags.addString("ingest", &options.ingest, "http://127.0.0.1:8765", "ingest listener to post to (loopback only)");
  // The variable is read here as the flag's default, so a -key on the command line takes
  // precedence.
  flags.addString("key", &options.key, environment("PZ_INGEST_KEY"), "ingest key (default: PZ_INGEST_KEY)");
  flags.addString("state-file", &options.stateFile, "", "rewrite this state file instead of posting");
  flags.addBool("torn", &options.torn, false, "write the state file in place, in pieces, instead of by rename");
  flags.addInt("players", &options.players, 50, "players online (at most 1000)");
  flags.addInt("rate", &options.rate, 1, "snapshots per second (1 to 100)");
  flags.addInt("duration", &options.duration, 60, "seconds to run (at most 86400)");
  flags.addInt("seed", &options.seed, 1, "seed of the simulated world");
  flags.addString("catalog", &options.catalog, "", "catalog file whose places players walk between");
  flags.addInt("deaths-per-hour", &options.deathsPerHour, 6, "deaths per hour across the server");
  flags.addInt("safehouses", &options.safehouses, 5, "safehouses");
  flags.addInt("factions", &options.factions, 3, "factions");
  flags.addInt("churn", &options.churn, 2, "players leaving (and as many joining) per minute");
  flags.addString("last-accepted", &options.lastAccepted, "", "keep the last snapshot answered 200 in this file (the one in flight in <file>.pending)");
}

Status check(const Options& options) {
  // With -rate 0 the players row passes, then 0 < 1 fails and the error reads "-rate must be from
  // 1 to 100, not 0".
  for (const Bound& bound : bounds) {
    const std::int64_t value = options.*bound.field;
    if (value < bound.low || value > bound.high) {
      return fail("-" + std::string(bound.name) + " must be from " + std::to_string(bound.low) + " to " +
                  std::to_string(bound.high) + ", not " + std::to_string(value));
    }
  }
  // Posting has no use for -torn, so it is refused here rather than silently ignored.
  if (options.torn && options.stateFile.empty()) return fail("-torn needs -state-file");
  if (options.stateFile.empty() && options.key.empty()) {
    return fail("-key (or PZ_INGEST_KEY) is needed to post to the ingest listener");
  }
  return {};
}

}  // namespace wardmere::simulate
