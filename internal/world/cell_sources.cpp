// Picking the cell headers of a run from the map folders below its inputs.
#include "internal/world/cell_sources.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>

#include <fmt/format.h>

#include "internal/common/flags.hpp"
#include "internal/common/trim_space.hpp"
#include "internal/world/header_files.hpp"

namespace wardmere::world {

namespace {

namespace stdfs = std::filesystem;

// A header as found, before any choice.
struct Found {
  std::string header;
  std::string input;
  // First path component below the input, while `directory` may lie deeper: for input /maps and
  // header /maps/Town/sub/12_7.lotheader, `folder` is /maps/Town and `directory` is
  // /maps/Town/sub. Choices go by `folder`; lookups of companion files go by `directory`.
  std::string folder;
  std::string folderName;
  std::string cell;
  std::string directory;  // the folder that holds the file itself
};

std::string cellOf(const std::string& header) {
  std::string name = stdfs::path(header).filename().string();
  if (name.ends_with(headerSuffix)) name.resize(name.size() - headerSuffix.size());
  return name;
}

// Headers keep the order of the walk. If the walk fails, its error is returned and none of the
// input's headers are.
Result<std::vector<Found>> findHeaders(const std::string& input) {
  Result<std::vector<std::string>> headers = collectHeaders(input);
  if (!headers) return std::unexpected(std::move(headers.error()));
  std::error_code error;
  // A single header given as the input lies in a map folder like any other.
  const stdfs::path root = stdfs::is_directory(input, error) ? cleanPath(input) : cleanPath(stdfs::path(input).parent_path());
  std::vector<Found> found;
  found.reserve(headers->size());
  for (std::string& header : *headers) {
    const stdfs::path directory = cleanPath(stdfs::path(header).parent_path());
    const stdfs::path relative = directory.lexically_relative(root);
    // A header directly in the root gives ".", and lexically_relative gives an empty path when it
    // can't relate the two; either way the root itself is the map folder.
    const bool atRoot = relative.empty() || relative == ".";
    const stdfs::path folder = atRoot ? root : cleanPath(root / *relative.begin());
    Found entry{.header = std::move(header),
                .input = input,
                .folder = folder.string(),
                .folderName = folder.filename().string(),
                .cell = {},
                .directory = directory.string()};
    // The header path was moved into `entry` above, so the cell name must be taken from there and
    // not from the loop variable.
    entry.cell = cellOf(entry.header);
    found.push_back(std::move(entry));
  }
  return found;
}

// Where a cell file of this name lies beside its header, or nothing.
std::string beside(const std::string& directory, const std::string& name) {
  const stdfs::path path = stdfs::path(directory) / name;
  std::error_code error;
  // The error_code overload keeps a file system error from throwing; such a file then counts as
  // missing.
  return stdfs::is_regular_file(path, error) ? path.string() : std::string();
}

std::string firstHolding(const std::vector<std::string>& directories, const std::string& name) {
  for (const std::string& directory : directories) {
    if (std::string path = beside(directory, name); !path.empty()) return path;
  }
  return {};
}

CellSource sourceOf(const Found& found) {
  return {.cell = found.cell,
          .header = found.header,
          .input = found.input,
          .folder = found.folder,
          .lotpack = beside(found.directory, "world_" + found.cell + ".lotpack"),
          .chunkdata = beside(found.directory, "chunkdata_" + found.cell + ".bin")};
}

std::string quotedList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += quote(name);
  }
  return out;
}

// Every copy read, in walk order; cells with more than one copy are counted.
void selectAll(const std::vector<Found>& found, CellSelection& selection) {
  // The keys are views into `found`, which stays unchanged while the map lives. A cell with three
  // copies adds three entries to `cells` but only one to `duplicatedCells`.
  std::map<std::string_view, std::size_t> copies;
  for (const Found& entry : found) {
    selection.cells.push_back(sourceOf(entry));
    ++copies[entry.cell];
  }
  selection.duplicatedCells =
      static_cast<std::size_t>(std::ranges::count_if(copies, [](const auto& cell) { return cell.second > 1; }));
}

// Needs `query.mapOrder` to be set, as it is dereferenced unchecked. The work goes in three steps:
// names to folders, folders to headers in load order, then the first header of each cell.
void selectInOrder(const std::vector<Found>& found, const CellQuery& query, CellSelection& selection) {
  const std::vector<std::string>& names = *query.mapOrder;
  // The named folders in load order: by name, then by input.
  std::vector<std::string> folders;
  for (const std::string& name : names) {
    bool present = false;
    // A named folder that exists but holds no header is thereby not reported as missing.
    for (const std::string& input : query.inputs) {
      std::error_code error;
      if (stdfs::is_directory(stdfs::path(input) / name, error)) present = true;
    }
    // Also finds an input that is itself the named map folder, where input / name is no directory.
    // As `found` is grouped by input, a name below two inputs yields both folders, the earlier
    // input's first.
    for (const Found& entry : found) {
      if (entry.folderName != name) continue;
      present = true;
      // Each header of a folder repeats its path, and a name may be listed twice; the folder still
      // enters once, at its earliest place.
      if (std::ranges::find(folders, entry.folder) == folders.end()) folders.push_back(entry.folder);
    }
    if (!present) selection.missingFolders.push_back(name);
  }
  for (const Found& entry : found) {
    const bool named = std::ranges::find(names, entry.folderName) != names.end();
    if (!named && std::ranges::find(selection.unnamedFolders, entry.folder) == selection.unnamedFolders.end()) {
      selection.unnamedFolders.push_back(entry.folder);
    }
  }

  // Every folder that holds a header, in load order, for the build 41 search by file name.
  std::vector<std::string> directories;
  // Points into `found`, which must not change until the loop below is done.
  std::vector<const Found*> ordered;
  for (const std::string& folder : folders) {
    for (const Found& entry : found) {
      if (entry.folder != folder) continue;
      ordered.push_back(&entry);
      // Gathered before any copy is skipped, so a directory whose headers all lose to earlier ones
      // still takes part in the build 41 search.
      if (std::ranges::find(directories, entry.directory) == directories.end()) directories.push_back(entry.directory);
    }
  }
  std::set<std::string_view> taken;
  for (const Found* entry : ordered) {
    // The first copy in load order wins: with 12_7 in both Town and Muldraugh and Town named
    // first, Muldraugh's header is only counted.
    if (!taken.insert(entry->cell).second) {
      ++selection.skippedCopies;
      continue;
    }
    CellSource source = sourceOf(*entry);
    // Replaces the files found beside the header even when those exist. If 12_7's header is taken
    // from the second folder but the first holds world_12_7.lotpack, the first folder's lotpack is
    // used.
    if (query.build == 41) {
      source.lotpack = firstHolding(directories, "world_" + entry->cell + ".lotpack");
      source.chunkdata = firstHolding(directories, "chunkdata_" + entry->cell + ".bin");
    }
    selection.cells.push_back(std::move(source));
  }
}

}  // namespace

// "MyTown;;Muldraugh, KY" gives two names: the empty part is dropped and the comma stays, since
// only semicolons split.
std::vector<std::string> parseMapOrder(std::string_view line) {
  std::vector<std::string> names;
  while (true) {
    const std::size_t separator = line.find(';');
    const std::string_view name = utf8::trimSpace(line.substr(0, separator));
    if (!name.empty()) names.emplace_back(name);
    // Must come before the prefix is removed: npos + 1 wraps to 0, so the last name would be read
    // again without end.
    if (separator == std::string_view::npos) return names;
    line.remove_prefix(separator + 1);
  }
}

// Skipped copies and unnamed or missing folders arise only with a load order, duplicated cells
// only without one, so the two kinds don't appear together.
std::vector<std::string> CellSelection::warnings() const {
  std::vector<std::string> out;
  if (skippedCopies > 0) {
    out.push_back(fmt::format("{} cell headers skipped: a folder earlier in -map holds the same cell", skippedCopies));
  }
  if (duplicatedCells > 0) {
    out.push_back(fmt::format(
        "{} cells lie in more than one map folder and every copy was indexed; give the server's load order with "
        "-map (the Map= line of servertest.ini) to keep only the copy the game loads",
        duplicatedCells));
  }
  if (!unnamedFolders.empty()) {
    out.push_back("map folders not named in -map are not read: " + quotedList(unnamedFolders));
  }
  if (!missingFolders.empty()) {
    out.push_back("map folders named in -map not found below -input: " + quotedList(missingFolders));
  }
  return out;
}

Result<CellSelection> CellSources(const CellQuery& query) {
  std::vector<Found> found;
  for (const std::string& input : query.inputs) {
    Result<std::vector<Found>> headers = findHeaders(input);
    if (!headers) return std::unexpected(std::move(headers.error()));
    // Appending input by input sets the precedence that selectInOrder relies on when two inputs
    // hold the same folder name.
    std::ranges::move(*headers, std::back_inserter(found));
  }
  CellSelection selection;
  // Counted before the choice. With a load order it equals the cells picked plus the skipped
  // copies plus the headers in unnamed folders.
  selection.headerFiles = found.size();
  if (query.mapOrder) {
    selectInOrder(found, query, selection);
  } else {
    selectAll(found, selection);
  }
  return selection;
}

}  // namespace wardmere::world
