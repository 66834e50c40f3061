// What a catalog was built from, kept beside it, so that a run over unchanged inputs keeps the catalog as it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/catalog/records.hpp"
#include "internal/world/cell_sources.hpp"

namespace wardmere::indexer {

// The options that shape the catalog's contents.
struct CatalogOptions {
  std::vector<std::string> inputs;
  std::string map;
  std::string loot;
  std::string source;
  std::int64_t build = 0;
};

// A digest of everything the catalog is made from: the program's version,
// the options, the selected cell headers' and every loot file's size and
// modification time. Nothing when an input cannot be examined or was
// modified too recently for its time to tell a later change apart.
std::optional<std::string> catalogFingerprint(const CatalogOptions& options, const world::CellSelection& selection);

// What a kept catalog's run reports, as its building run did.
struct KeptRun {
  catalog::Summary summary;
  std::vector<std::string> notices;
};

// The side file beside the catalog at `output`.
std::string inputsFilePath(const std::string& output);

// The report of the catalog at `output` when its side file records
// `fingerprint` and the catalog and its summary are the very files written
// with it (same size and modification time); nothing on any doubt.
std::optional<KeptRun> keptCatalog(const std::string& output, const std::string& fingerprint);

// Records `fingerprint` and the run's report beside the catalog at `output`
// and its summary, just written.
Status recordCatalogInputs(const std::string& output, const std::string& fingerprint, const KeptRun& run);

}  // namespace wardmere::indexer
