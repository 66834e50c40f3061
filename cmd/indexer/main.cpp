// indexer: turns a map folder (and optionally the game's loot files) into the catalog the server loads.
// indexer: reads every cell header below a map folder into building POIs, with
// -loot scores the likely loot of their rooms from the game's Lua distribution
// files, and writes the catalog that the server loads, plus a summary of the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/indexer/catalog_inputs.hpp"
#include "cmd/indexer/loot_step.hpp"
#include "cmd/indexer/run_report.hpp"
#include "cmd/indexer/tiles_step.hpp"
#include "cmd/indexer/write_json.hpp"
#include "internal/common/error.hpp"
#include "internal/common/flags.hpp"
#include "internal/common/timefmt.hpp"
#include "internal/loot/loot.hpp"
#include "internal/version/version.hpp"
#include "internal/catalog/records.hpp"
#include "internal/world/cell_sources.hpp"
#include "internal/world/header_files.hpp"
#include "internal/world/header.hpp"

namespace wardmere::indexer {
namespace {

struct Options {
  std::vector<std::string> inputs;
  std::string map;
  std::string output;
  std::string loot;
  std::string source;
  std::string tiles;
  std::int64_t tilesMaxZoom = 2;
  std::int64_t build = 0;
  bool version = false;
};

constexpr char usageLine[] =
    "Usage: indexer -input C:/pzserver/media/maps -loot C:/pzserver/media/lua/server/Items -output "
    "data/catalog.json\n";

// Prints the error and ends the process with status 1; nothing on success.
void fatal(const Status& status) {
  if (status) return;
  std::fputs(status.error().text().c_str(), stderr);
  std::fputc('\n', stderr);
  std::exit(1);
}

// Room for the POIs, judged from the headers' size (a town map's header holds
// about 270 bytes per POI), so that the list is not moved as it grows. Only
// the part that gets used costs memory; a larger map just grows the list.
std::size_t expectedPOIs(const std::vector<world::CellSource>& cells) {
  constexpr std::uintmax_t headerBytesPerPOI = 256;
  constexpr std::uintmax_t most = std::uintmax_t{1} << 22;
  std::uintmax_t bytes = 0;
  for (const world::CellSource& cell : cells) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(cell.header, error);
    if (!error) bytes += size;
  }
  return static_cast<std::size_t>(std::min(bytes / headerBytesPerPOI, most));
}

// Room for the catalog's text, judged a little high so that the text is not
// moved as it grows: a POI takes about 250 bytes of JSON, a loot position
// up to 8, a room-set key 70 and a loot entry about 100.
std::size_t expectedCatalogSize(const catalog::CatalogFile& catalog) {
  std::size_t positions = 0;
  for (const auto& [key, list] : catalog.LootTables) positions += list.size();
  return catalog.POIs.size() * 320 + positions * 8 + catalog.LootTables.size() * 72 +
         catalog.LootEntries.size() * 128;
}

// What a complete run reports: its counts, the warnings about the run as
// a whole, which are printed after the summary line, and the base map's line.
struct Outcome {
  catalog::Summary summary;
  std::vector<std::string> notices;
  bool kept = false;      // the catalog of an earlier run over the same inputs stays
  std::string tilesLine;  // empty without -tiles
};

// The base map's step, when asked for, completes the outcome.
Result<Outcome> withTiles(Outcome outcome, const Options& options, const world::CellSelection& selection) {
  if (options.tiles.empty()) return outcome;
  Result<std::string> line = tilesStep(cellFilesOf(selection.cells), options.tiles, options.build, options.tilesMaxZoom);
  if (!line) return std::unexpected(std::move(line.error()));
  outcome.tilesLine = std::move(*line);
  return outcome;
}

// The whole run after the options are valid.
Result<Outcome> run(const Options& options) {
  catalog::CatalogFile catalog;
  catalog::CatalogMetadata& metadata = catalog.Metadata;
  metadata.Build = options.build;
  metadata.Source = options.source;
  metadata.IndexedAt = timefmt::formatSeconds(timefmt::now());
  metadata.InventoryInspected = false;
  std::vector<std::string>& warnings = metadata.Warnings;

  world::CellQuery query{.inputs = options.inputs, .mapOrder = std::nullopt, .build = options.build};
  if (std::vector<std::string> order = world::parseMapOrder(options.map); !order.empty()) query.mapOrder = order;
  Result<world::CellSelection> selection = world::CellSources(query);
  if (!selection) return std::unexpected(selection.error());
  if (selection->headerFiles == 0) {
    return fail(
        "no .lotheader files found; server saves do not contain installed map assets. Supply the matching game "
        "installation media/maps directory");
  }

  const std::optional<std::string> fingerprint = catalogFingerprint(
      {.inputs = options.inputs, .map = options.map, .loot = options.loot, .source = options.source, .build = options.build},
      *selection);
  if (fingerprint) {
    if (std::optional<KeptRun> kept = keptCatalog(options.output, *fingerprint)) {
      return withTiles({kept->summary, std::move(kept->notices), true, {}}, options, *selection);
    }
  }
  // What is written from here on no longer matches a record of earlier inputs.
  std::error_code removed;
  std::filesystem::remove(inputsFilePath(options.output), removed);

  std::vector<std::string> notices = selection->warnings();
  warnings = notices;
  HeaderTally tally{.found = selection->headerFiles, .selected = selection->cells.size()};
  catalog.POIs.reserve(expectedPOIs(selection->cells));
  for (const world::CellSource& cell : selection->cells) {
    const std::string label = world::sourceLabel(cell.input, cell.header, options.source);
    if (Status read = world::readHeaderInto(cell.header, label, options.build, catalog.POIs); !read) {
      if (world::mismatchedVersion(read.error())) ++tally.wrongBuild;
      warnings.push_back(read.error().text());
    } else {
      ++tally.read;
    }
  }
  if (catalog.POIs.empty()) return fail(noBuildingsText(warnings, tally, options.build));
  catalog::sortById(catalog.POIs);

  // Without -loot the index stays empty, which is what the metadata then tells.
  loot::Index index = loot::New();
  if (!options.loot.empty()) {
    if (Status attached = lootStep(options.loot, options.source, catalog, index); !attached) {
      return std::unexpected(attached.error());
    }
  }

  const auto poisWithLoot = std::ranges::count_if(
      catalog.POIs, [](const catalog::POI& poi) { return !poi.LootKey.empty() || !poi.Loot.empty(); });
  if (!options.loot.empty() && poisWithLoot == 0) {
    warnings.push_back(
        "No likely loot resolved for indexed buildings. Check lootRooms, lootLists and parser warnings; terrain "
        "rendering does not populate loot data.");
  }

  metadata.FormatVersion = 2;
  metadata.PoisWithLoot = poisWithLoot;
  metadata.LootLists = static_cast<std::int64_t>(index.Lists.size());
  metadata.LootRooms = static_cast<std::int64_t>(index.Rooms.size());
  metadata.LootSources = std::move(index.Sources);
  metadata.HeaderFiles = static_cast<std::int64_t>(selection->headerFiles);

  std::string text = jsonText(catalog, expectedCatalogSize(catalog));
  if (std::optional<std::string> tooLarge = catalog::catalogSizeWarning(text.size())) {
    warnings.push_back(*tooLarge);
    notices.push_back(std::move(*tooLarge));
    text = jsonText(catalog, text.size() + 1024);
  }
  if (Status written = replaceFile(options.output, text); !written) return std::unexpected(written.error());

  const catalog::Summary summary{
      .poiCount = static_cast<std::int64_t>(catalog.POIs.size()),
      .poisWithLoot = metadata.PoisWithLoot,
      .warningCount = static_cast<std::int64_t>(warnings.size()),
      .lootLists = metadata.LootLists,
      .lootRooms = metadata.LootRooms,
  };
  if (Status written = writeJSONAtomic(options.output + ".summary.json", summary); !written) {
    return std::unexpected(written.error());
  }
  if (fingerprint) {
    if (Status recorded = recordCatalogInputs(options.output, *fingerprint, {summary, notices}); !recorded) {
      return std::unexpected(recorded.error());
    }
  }
  return withTiles({summary, std::move(notices), false, {}}, options, *selection);
}

int main(int argc, char** argv) {
  Options options;
  FlagSet flags(argc > 0 ? argv[0] : "indexer");
  flags.addStrings("input", &options.inputs, "map folder or installation directory (required)");
  flags.addString("map", &options.map, "",
                  "the server's load order: its Map= line, map folder names below -input separated by ;");
  flags.addString("output", &options.output, "data/catalog.json", "catalog output");
  flags.addString("loot", &options.loot, "", "Lua distributions directory (optional)");
  flags.addString("source", &options.source, "vanilla", "map provenance identifier");
  flags.addInt("build", &options.build, 42, "PZ build: 41 or 42");
  flags.addString("tiles", &options.tiles, "", "render the base map's tiles and tiles.json into this folder (optional)");
  flags.addInt("tiles-max-zoom", &options.tilesMaxZoom, 2, "highest zoom of the base map, 0-5 (2: four pixels a square)");
  flags.addBool("version", &options.version, false, "print the version and the commit it was built from, then exit");
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  if (const auto status = FlagSet::exitStatus(flags.parse(arguments, stderr, stderr))) return *status;
  if (options.version) {
    std::fputs(version::Line("indexer").c_str(), stdout);
    return 0;
  }
  std::erase(options.inputs, std::string());
  if (options.inputs.empty()) {
    std::fputs(usageLine, stderr);
    return 2;
  }
  if (options.build != 41 && options.build != 42) fatal(fail("build must be 41 or 42"));
  if (options.tilesMaxZoom < 0 || options.tilesMaxZoom > 5) fatal(fail("tiles-max-zoom must be 0 to 5"));

  const Result<Outcome> outcome = run(options);
  if (!outcome) fatal(std::unexpected(outcome.error()));
  const catalog::Summary& summary = outcome->summary;
  std::fputs(fmt::format("{} {} POIs, {} loot lists, {} warnings -> {}{}\n", outcome->kept ? "Kept" : "Indexed",
                         summary.poiCount, summary.lootLists, summary.warningCount, options.output,
                         outcome->kept ? " (inputs unchanged)" : "")
                 .c_str(),
             stdout);
  for (const std::string& notice : outcome->notices) std::fputs(("warning: " + notice + "\n").c_str(), stdout);
  std::fputs(outcome->tilesLine.c_str(), stdout);
  return 0;
}

}  // namespace
}  // namespace wardmere::indexer

int main(int argc, char** argv) { return wardmere::indexer::main(argc, argv); }
