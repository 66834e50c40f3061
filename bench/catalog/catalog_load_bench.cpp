// Benchmark: loading a 60,000-POI synthetic catalog, against parsing the same file with Boost.JSON alone.
// Catalog loading of a 60,000-POI synthetic catalog (3,000 loot tables over
// 20,000 entries, shaped like the REST benchmark's) from its file, beside the
// floor: the same file read and parsed by Boost.JSON alone.
//
// Every measured run happens in a child process of its own, so that its peak
// resident memory (ru_maxrss of that child) belongs to that run alone.
//
//   catalog_load_bench [repetitions=5]
//   catalog_load_bench --write <path>   (writes the synthetic catalog only)
//   catalog_load_bench --file <catalog.json> [repetitions=5]   (a given catalog instead)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "internal/catalog/read.hpp"
#include "internal/api/served_catalog/catalog_prepare.hpp"
#include "internal/api/served_catalog/catalog_store.hpp"
#include "internal/common/read_file.hpp"
#include "internal/api/bootstrap/viewer_world.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/bootstrap/viewer_world.hpp"
#include "internal/common/fs.hpp"
#include "internal/database/database.hpp"
#include "internal/metrics/metrics.hpp"
#include "internal/catalog/records.hpp"

namespace {

using namespace wardmere;
using Clock = std::chrono::steady_clock;

constexpr int poiCount = 60000;
constexpr int tableCount = 3000;
constexpr int entryCount = 20000;
constexpr int entriesPerTable = 20;

constexpr std::array<const char*, 12> roomNames{"bedroom",  "kitchen",  "bathroom",      "livingroom",
                                                "grocery",  "pharmacy", "pharmacystorage", "police",
                                                "mechanic", "office",   "warehouse",     "hall"};
constexpr std::array<const char*, 6> items{"Base.Axe", "Base.Pills", "Base.TinnedBeans", "Base.Bullets9mmBox",
                                           "Base.Book", "Base.Hammer"};
constexpr std::array<const char*, 5> levels{"Very High", "High", "Medium", "Low", "Very Low"};

// Written by the indexer's own catalog writer; names are the generated ones,
// so that every POI goes through the server's re-classification.
std::string syntheticCatalog() {
  catalog::CatalogFile catalog;
  for (int i = 0; i < entryCount; ++i) {
    const double score = (i * 37 % 10000) / 100.0;
    catalog.LootEntries.push_back({std::string(items[i % items.size()]) + std::to_string(i), "Unclassified", score,
                                   levels[static_cast<std::size_t>((100 - score) / 20.01)]});
  }
  for (int t = 0; t < tableCount; ++t) {
    auto& positions = catalog.LootTables[fmt::format("{:064x}", t)];
    for (int j = 0; j < entriesPerTable; ++j) positions.push_back((t * 7 + j * 1009) % entryCount);
  }
  catalog.POIs.reserve(poiCount);
  for (int i = 0; i < poiCount; ++i) {
    catalog::POI poi;
    poi.ID = fmt::format("vanilla/Muldraugh, KY:{}:{}:{}:0", 20 + i % 60, 20 + i / 60 % 60, i / 3600);
    for (int r = 0; r < 3; ++r) poi.Rooms.emplace_back(roomNames[(i * 7 + r * 5) % roomNames.size()]);
    std::sort(poi.Rooms.begin(), poi.Rooms.end());
    poi.Name = poi.Subtype = "Building";
    poi.Category = "Other";
    poi.X = 3000 + (i * 7919LL % 12000) + 0.5;
    poi.Y = 2000 + (i * 104729LL % 9000) + 0.5;
    poi.Z = i % 3;
    poi.Source = "vanilla/Muldraugh, KY";
    poi.LootKey = fmt::format("{:064x}", i % tableCount);
    poi.Bounds = {poi.X - 5, poi.Y - 5, poi.X + 5, poi.Y + 5};
    catalog.POIs.push_back(std::move(poi));
  }
  catalog.Metadata.Build = 42;
  catalog.Metadata.Source = "vanilla";
  catalog.Metadata.PoisWithLoot = poiCount;
  std::string out;
  JsonWriter writer(out);
  catalog::writeJson(writer, catalog);
  out.push_back('\n');
  return out;
}

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this process in milliseconds (the reader of a load run adds a little).
double cpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Resident memory now, in KiB.
long residentKiB() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What a child reports: the timed figures in milliseconds and its resident
// memory just before the timed part.
struct Report {
  std::array<double, 5> millis{};  // the timed part, then its stages where there are any
  double cpu = 0;                  // CPU milliseconds of the timed part
  long baseKiB = 0;
  double longestRead = 0;  // the slowest snapshot a reader built during the timed part, ms
};

struct Outcome {
  Report report;
  long peakKiB = 0;
};

Outcome inChild(const std::function<Report()>& run) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const Report report = run();
    if (::write(channel[1], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) ::_exit(1);
    ::_exit(0);
  }
  ::close(channel[1]);
  Outcome outcome;
  if (::read(channel[0], &outcome.report, sizeof outcome.report) != static_cast<ssize_t>(sizeof outcome.report)) {
    throw std::runtime_error("child failed");
  }
  ::close(channel[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  outcome.peakKiB = usage.ru_maxrss;
  return outcome;
}

// Boost.JSON alone: read the file, parse it into a DOM.
Report floorRun(const std::string& path) {
  Report report;
  report.baseKiB = residentKiB();
  const double cpu = cpuMillis();
  const auto start = Clock::now();
  auto text = fs::readFile(path);
  boost::json::value value = boost::json::parse(*text);
  report.millis[0] = millisSince(start);
  report.cpu = cpuMillis() - cpu;
  if (!value.is_object()) std::abort();
  return report;
}

// What the load does before its database transaction, on its own: read,
// decode, prepare and the served catalog built. No answers are made in the
// background here, so the peak is this step's alone.
Report prepareRun(const std::string& path) {
  Report report;
  report.baseKiB = residentKiB();
  const double cpu = cpuMillis();
  const auto start = Clock::now();
  auto file = [&] {
    const auto text = fs::readFile(path);
    return catalog::decodeCatalog(*text);
  }();
  auto prepared = api::prepareCatalog(std::move(*file));
  const api::ServedCatalog built(std::move(prepared->full), std::move(prepared->compact), std::move(prepared->tables),
                                 std::move(prepared->entries), timefmt::now());
  report.millis[0] = millisSince(start);
  report.cpu = cpuMillis() - cpu;
  if (built.pois.empty()) std::abort();
  return report;
}

// The service's load after the file's modification time changed, `previous`
// catalogs having been loaded before; stage times measured separately on the
// same file after the timed load.
Report loadRun(const std::string& folder, const std::string& path, bool previous) {
  const std::string own = folder + "/" + std::to_string(::getpid());
  const std::string catalog = own + ".json";
  auto db = database::Database::Open(own + ".db");
  config::Config config;
  config.Catalog = catalog;
  if (previous) std::filesystem::create_hard_link(path, catalog);
  metrics::Metrics metrics;
  auto service = api::StateService::New(**db, config, metrics);
  (*service)->loadCatalog();  // the one there is, if any
  if (previous) {
    std::filesystem::last_write_time(catalog, std::filesystem::last_write_time(catalog) + std::chrono::seconds(1));
  } else {
    std::filesystem::create_hard_link(path, catalog);
  }
  Report report;
  report.baseKiB = residentKiB();
  const double cpu = cpuMillis();
  // A reader builds snapshots (without the catalog's bytes) all through the
  // load, a millisecond apart, as bootstrap requests would.
  std::atomic<bool> loading = true;
  std::thread reader([&] {
    while (loading) {
      const auto began = Clock::now();
      if (!api::bootstrap::viewerWorld(**service, std::nullopt, api::bootstrap::CatalogForm::none)) std::abort();
      report.longestRead = std::max(report.longestRead, millisSince(began));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const auto start = Clock::now();
  (void)(*service)->loadCatalog();
  report.millis[0] = millisSince(start);
  report.cpu = cpuMillis() - cpu;
  loading = false;
  reader.join();
  if ((*service)->world()->catalog->pois.empty()) std::abort();

  // Where the time goes, stage by stage (outside the timed load above).
  auto stage = cpuMillis();
  auto text = fs::readFile(path);
  report.millis[1] = cpuMillis() - stage;
  stage = cpuMillis();
  auto file = catalog::decodeCatalog(*text);
  report.millis[2] = cpuMillis() - stage;
  text->clear();
  text->shrink_to_fit();
  stage = cpuMillis();
  auto prepared = api::prepareCatalog(std::move(*file));
  report.millis[3] = cpuMillis() - stage;
  const api::ServedCatalog built(std::move(prepared->full), std::move(prepared->compact), std::move(prepared->tables),
                           std::move(prepared->entries), timefmt::now());
  stage = cpuMillis();
  if (!api::storeCatalog(**db, built, prepared->metadata)) std::abort();
  report.millis[4] = cpuMillis() - stage;
  service->reset();
  db->reset();
  std::filesystem::remove(catalog);
  std::filesystem::remove(own + ".db");
  return report;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // `--write <path>`: only the synthetic catalog, for other benchmarks.
  if (argc == 3 && std::string_view(argv[1]) == "--write") {
    return fs::writeFileAtomic(argv[2], syntheticCatalog(), "catalog-*.json") ? 0 : 1;
  }
  const bool given = argc > 2 && std::string_view(argv[1]) == "--file";
  const int repetitions = given ? (argc > 3 ? std::atoi(argv[3]) : 5) : (argc > 1 ? std::atoi(argv[1]) : 5);
  std::string folder = (std::filesystem::temp_directory_path() / "wardmere-catalog-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  const std::string path = folder + "/catalog.json";
  if (given) {
    std::filesystem::copy_file(argv[2], path);
    std::printf("catalog: %s, %ju bytes\n\n", argv[2], static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
  } else {
    const std::string text = syntheticCatalog();
    if (!fs::writeFileAtomic(path, text, "catalog-*.json")) return 1;
    std::printf("catalog: %d POIs, %d loot tables, %d entries, %zu bytes\n\n", poiCount, tableCount, entryCount,
                text.size());
  }

  struct Row {
    const char* name;
    std::function<Report()> run;
    std::vector<double> millis[5] = {};
    std::vector<double> cpu = {}, peak = {}, delta = {}, longestRead = {};
  };
  std::vector<Row> rows;
  rows.push_back({"floor: read + boost::json::parse", [&] { return floorRun(path); }});
  rows.push_back({"read + decode + prepare (no store)", [&] { return prepareRun(path); }});
  rows.push_back({"loadCatalog, first catalog (empty tables)", [&] { return loadRun(folder, path, false); }});
  rows.push_back({"loadCatalog, replacing a loaded catalog", [&] { return loadRun(folder, path, true); }});
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    for (Row& row : rows) {
      const Outcome outcome = inChild(row.run);
      for (int i = 0; i < 5; ++i) row.millis[i].push_back(outcome.report.millis[i]);
      row.cpu.push_back(outcome.report.cpu);
      row.longestRead.push_back(outcome.report.longestRead);
      row.peak.push_back(static_cast<double>(outcome.peakKiB) / 1024);
      row.delta.push_back(static_cast<double>(outcome.peakKiB - outcome.report.baseKiB) / 1024);
    }
  }

  std::printf(
      "| case | wall time (median of %d) | CPU time | peak RSS | peak above the start of the timed part |\n"
      "|---|---|---|---|---|\n",
      repetitions);
  for (Row& row : rows) {
    std::printf("| %s | %.0f ms | %.0f ms | %.0f MiB | %.0f MiB |\n", row.name, median(row.millis[0]),
                median(row.cpu), median(row.peak), median(row.delta));
  }
  std::printf("\nstages of the load (median CPU ms): read %.0f, decode %.0f, prepare %.0f, store %.0f (replacing: %.0f)\n",
              median(rows[2].millis[1]), median(rows[2].millis[2]), median(rows[2].millis[3]),
              median(rows[2].millis[4]), median(rows[3].millis[4]));
  for (const Row* row : {&rows[2], &rows[3]}) {
    std::printf("longest snapshot a reader built during the load, %s:", row->name);
    for (const double millis : row->longestRead) std::printf(" %.2f ms", millis);
    std::printf("\n");
  }
  std::filesystem::remove_all(folder);
  return 0;
}
