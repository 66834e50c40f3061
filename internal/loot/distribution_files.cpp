// Finds and reads the game's loot distribution files.
#include "internal/loot/distribution_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "internal/common/lower_case.hpp"
#include "internal/common/os_error.hpp"
#include "internal/common/read_sized.hpp"
#include "internal/loot/lua.hpp"

namespace wardmere::loot {

namespace {

namespace stdfs = std::filesystem;

// Walks a folder tree or a single file and merges the tables of each matching file into the
// caller's index. folder lists and sorts its entries, then recurses or hands them to file. A
// failed Status ends the whole walk, whereas a warning skips just one file or table; files merged
// before a failure stay in the index. The warnings and the index are references, so both must
// outlive the walk.
struct walk {
  std::string_view source;
  std::vector<std::string>& warnings;
  Index& index;

  Status folder(const stdfs::path& path);
  Status file(const stdfs::path& path);
};

Status walk::folder(const stdfs::path& path) {
  std::error_code error;
  stdfs::directory_iterator iterator(path, error);
  if (error) return fail(osError("open", path.string(), error.value()));
  std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
  for (; iterator != stdfs::directory_iterator(); iterator.increment(error)) {
    // Symbolic links are not followed into folders.
    const bool isFolder = iterator->symlink_status(error).type() == stdfs::file_type::directory;
    if (error) break;
    entries.emplace_back(iterator->path().filename().string(), isFolder);
  }
  // A failed increment turns the iterator into the end iterator and so leaves the loop quietly;
  // this check catches that as well as the break above.
  if (error) return fail(osError("readdirent", path.string(), error.value()));
  // Directories list their entries in no fixed order. Since a later merge replaces earlier tables
  // of the same name, sorting makes the outcome repeatable.
  std::ranges::sort(entries);
  for (const auto& [name, isFolder] : entries) {
    const Status visited = isFolder ? folder(path / name) : file(path / name);
    if (!visited) return visited;
  }
  return {};
}

Status walk::file(const stdfs::path& path) {
  const std::string base = path.filename().string();
  const std::string lowered = utf8::lowerCase(base);
  // Other files count as success and are not opened. "ProceduralDistributions.lua" passes once
  // lowered.
  if (!lowered.ends_with(".lua") || !lowered.contains("distribution")) return {};

  std::error_code error;
  const std::uintmax_t size = stdfs::file_size(path, error);
  if (error) return fail(osError("stat", path.string(), error.value()));
  std::optional<std::string> bytes;
  if (size <= maxDistributionFileSize) {
    Result<std::optional<std::string>> read = fs::readSized(path.string(), size, maxDistributionFileSize);
    if (!read) return std::unexpected(std::move(read.error()));
    bytes = std::move(*read);
  }
  // Bytes are absent either because the size was over the limit or because the read returned none;
  // both give the same warning.
  if (!bytes) {
    warnings.push_back(base + ": exceeds 32 MiB limit");
    return {};
  }

  Result<ParsedTables> parsed = ParseTables(*bytes);
  if (!parsed) {
    warnings.push_back(base + ": " + parsed.error().text());
    return {};
  }
  for (const std::string& warning : parsed->warnings) warnings.push_back(base + ": " + warning);
  index.Merge(std::move(parsed->tables), std::string(source) + "/" + base);
  return {};
}

}  // namespace

Status walkDistributions(const std::string& root, std::string_view source, std::vector<std::string>& warnings,
                         Index& index) {
  std::error_code error;
  const stdfs::file_status status = stdfs::status(root, error);
  if (error) return fail(osError("stat", root, error.value()));
  walk walker{source, warnings, index};
  // The status above follows links, so a root that is a link to a folder is walked, unlike links
  // met inside it.
  return stdfs::is_directory(status) ? walker.folder(root) : walker.file(root);
}

}  // namespace wardmere::loot
