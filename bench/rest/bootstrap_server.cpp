// Benchmark server: the public handler over a 60,000-POI synthetic catalog, for run.sh to load with wrk.
// Serves the public handler over a synthetic catalog of 60,000 POIs whose
// loot comes from 3,000 tables over 20,000 entries, for run.sh to load with
// wrk. The catalog goes straight into the state service, as a catalog load
// would leave it.
//
//   rest_bootstrap_server <folder for the database> [listen address, default 127.0.0.1:0]
#include <signal.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>

#include "internal/api/site/sites.hpp"
#include "internal/http/server.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/team/sign_in_guards.hpp"
#include "internal/auth/auth.hpp"
#include "internal/database/database.hpp"
#include "internal/metrics/metrics.hpp"

namespace {

using namespace wardmere;

// Fills a state service with POIs and loot computed from loop counters by modular arithmetic, so
// each run serves the same records, then answers requests until SIGINT or SIGTERM arrives.
// loadCatalog builds the entries first, then the tables that point into them, then the POIs that
// point at the tables. main depends on its order: signals are blocked before its thread starts,
// the catalog is in place before the server listens, and shutdown comes before the join.
constexpr int poiCount = 60000;
constexpr int tableCount = 3000;
constexpr int entryCount = 20000;
constexpr int entriesPerTable = 20;

constexpr std::array<const char*, 8> categories{"Medical", "Food", "Weapon", "Tool", "Clothing",
                                                "Ammunition", "Literature", "Electronics"};
constexpr std::array<const char*, 6> kinds{"Residential", "Retail", "Medical", "Industrial", "Food", "Storage"};
constexpr std::array<const char*, 5> levels{"Very High", "High", "Medium", "Low", "Very Low"};

void loadCatalog(api::StateService& service) {
  api::LootList entries;
  for (int i = 0; i < entryCount; ++i) {
    // Scores run from 0 to 99.99. Dividing by 20.01 rather than 20 keeps the level index within 0
    // to 4: a score of 0 gives 100 / 20.01 = 4.99, so 4, where 20 would give 5, past the end of
    // levels.
    const double score = (i * 37 % 10000) / 100.0;
    entries.push_back(std::make_shared<const api::Loot>(
        api::Loot{"Base.Item" + std::to_string(i), categories[i % categories.size()], score,
                  levels[static_cast<std::size_t>((100 - score) / 20.01)]}));
  }
  std::map<std::string, std::vector<std::int64_t>, std::less<>> tables;
  std::vector<std::shared_ptr<const api::LootList>> expanded;
  for (int t = 0; t < tableCount; ++t) {
    std::vector<std::int64_t> positions;
    api::LootList list;
    for (int j = 0; j < entriesPerTable; ++j) {
      // The largest step within a table, 19 * 1009 = 19171, is below entryCount, so a table never
      // repeats an entry; table 1 starts with 7, 1016, 2025.
      const int position = (t * 7 + j * 1009) % entryCount;
      positions.push_back(position);
      list.push_back(entries[position]);
    }
    tables["table-" + std::to_string(t)] = std::move(positions);
    expanded.push_back(std::make_shared<const api::LootList>(std::move(list)));
  }
  std::vector<api::ServedPOI> full;
  std::vector<api::ServedPOI> compact;
  full.reserve(poiCount);
  compact.reserve(poiCount);
  for (int i = 0; i < poiCount; ++i) {
    const char* kind = kinds[i % kinds.size()];
    // Y needs the LL suffix: 59999 * 104729 is about 6.28 billion, too large for a 32-bit int.
    // Each table serves 60000 / 3000 = 20 POIs.
    api::ServedPOI poi{.ID = "poi-" + std::to_string(i),
                 .Name = std::string(kind) + " " + std::to_string(i),
                 .Category = kind,
                 .Subtype = std::string(kind) + " Building",
                 .X = 3000 + (i * 7919LL % 12000) + 0.5,
                 .Y = 2000 + (i * 104729LL % 9000) + 0.5,
                 .Z = static_cast<double>(i % 3),
                 .Source = "Muldraugh, KY",
                 .Rooms = {"kitchen", "bedroom", "bathroom"},
                 .LootKey = "table-" + std::to_string(i % tableCount)};
    // The compact copy is taken before Loot is set, so it carries just the LootKey; the full one
    // also points at the expanded list, shared by the POIs of its table.
    compact.push_back(poi);
    poi.Loot = expanded[i % tableCount];
    full.push_back(std::move(poi));
  }
  auto catalog = std::make_shared<const api::ServedCatalog>(std::move(full), std::move(compact), std::move(tables),
                                                      std::move(entries), timefmt::now());
  service.update([&](api::LiveWorld& world) { world.catalog = catalog; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rest_bootstrap_server <folder> [listen address]\n");
    return 2;
  }
  const std::string listen = argc > 2 ? argv[2] : "127.0.0.1:0";
  auto db = database::Database::Open(std::string(argv[1]) + "/wardmere.db");
  if (!db) {
    std::fprintf(stderr, "%s\n", db.error().text().c_str());
    return 1;
  }
  metrics::Metrics metrics;
  auto service = api::StateService::New(**db, config::Config{}, metrics);
  if (!service) {
    std::fprintf(stderr, "%s\n", service.error().text().c_str());
    return 1;
  }
  loadCatalog(**service);

  // New threads inherit the signal mask, so both signals stay pending for the sigwait below
  // instead of ending the process.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before any thread starts

  http::Runtime runtime;
  auth::Accounts accounts(**db, false);
  api::team::SignInGuards signIn;
  const api::HandlerDeps deps{**service, (*service)->config(), **db, metrics, accounts, (*service)->markers(), signIn};
  http::Server server(runtime, api::site::publicSite(deps), {});
  if (auto listening = server.listen(listen); !listening) {
    std::fprintf(stderr, "%s\n", listening.error().text().c_str());
    return 1;
  }
  std::printf("listening %s\n", server.address().c_str());
  // With port 0 the system picks the port, so this line is how a caller learns it; stdout to a
  // pipe is buffered and would hold it back without the flush.
  std::fflush(stdout);
  std::thread loop([&server] { (void)server.serve(); });
  int received = 0;
  sigwait(&stop, &received);
  server.shutdown(std::chrono::steady_clock::now() + std::chrono::seconds(2));
  // The thread uses server by reference, and destroying a std::thread that is still joinable ends
  // the process, so main waits for serve to return.
  loop.join();
  return 0;
}
