// simulate: plays a busy game world and feeds it to a server on this machine, by posting to its ingest listener or by rewriting its state file.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cmd/simulate/catalog_places.hpp"
#include "cmd/simulate/options.hpp"
#include "cmd/simulate/run.hpp"
#include "cmd/simulate/target.hpp"

namespace {

// Set by the signal handler and handed to run, so that main can still print the summary after an
// interrupt.
std::atomic<bool> stopRequested{false};

// Does nothing but store the flag: a signal can arrive in the middle of an allocation or a print,
// and doing either here could deadlock.
extern "C" void requestStop(int) { stopRequested.store(true); }

// Returns the status instead of exiting, so main's locals are destroyed normally. Failures after
// the option check give 1; refused options give 2.
int fatal(const std::string& text) {
  std::fprintf(stderr, "simulate: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wardmere;
  using namespace wardmere::simulate;
  FlagSet flags("simulate");
  Options options;
  addOptions(flags, options);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto status = FlagSet::exitStatus(flags.parse(arguments))) return *status;
  if (auto valid = check(options); !valid) {
    std::fprintf(stderr, "simulate: %s\n", valid.error().text().c_str());
    return 2;
  }

  // The casts follow the check, which bounds these numbers except the seed. A negative seed wraps:
  // -1 becomes 18446744073709551615, still a usable value.
  WorldOptions world{.players = options.players,
                     .seed = static_cast<std::uint64_t>(options.seed),
                     .deathsPerHour = static_cast<double>(options.deathsPerHour),
                     .safehouses = options.safehouses,
                     .factions = options.factions,
                     .churnPerMinute = static_cast<double>(options.churn)};
  if (!options.catalog.empty()) {
    auto places = catalogPlaces(options.catalog);
    if (!places) return fatal(places.error().text());
    world.places = std::move(*places);
  }

  std::unique_ptr<Delivery> delivery;
  // The state file decides the road, because -ingest has a default and so cannot show whether
  // posting was asked for.
  if (!options.stateFile.empty()) {
    delivery = writeStateFile(options.stateFile, options.torn);
  } else {
    auto target = parseTarget(options.ingest);
    if (!target) return fatal(target.error().text());
    delivery = postTo(*target, options.key);
  }

  // Installed before the world is built, so an early signal is kept in the flag instead of killing
  // the process.
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  World simulated(std::move(world), timefmt::now());
  const Summary summary = run(simulated, *delivery,
                              {.rate = options.rate,
                               .duration = std::chrono::seconds(options.duration),
                               .lastAccepted = options.lastAccepted},
                              stopRequested, stderr);
  std::printf("simulate: %s\n", summary.line().c_str());
  // A run in which nothing arrived is a failure the caller should notice.
  return summary.sent() > 0 ? 0 : 1;
}
