// The walk for cell header files below a map folder, and their provenance labels.
#include "internal/world/header_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "internal/common/os_error.hpp"
#include "internal/world/sources.hpp"

namespace wardmere::world {

namespace {

namespace stdfs = std::filesystem;

struct Entry {
  std::string name;
  bool folder;
};

// Appends the headers below folder, recursing into subfolders. The challenge-map test comes first,
// so such a folder is skipped with its whole subtree, even when it is the input itself.
Status walk(const std::string& folder, std::vector<std::string>& headers) {
  if (IsChallengeMap(folder)) return {};
  std::error_code error;
  stdfs::directory_iterator iterator(folder, error);
  if (error) return fail(osError("open", folder, error.value()));
  std::vector<Entry> entries;
  for (; iterator != stdfs::directory_iterator(); iterator.increment(error)) {
    // Symbolic links are not followed, so a link to a folder is not walked.
    const bool isFolder = iterator->symlink_status(error).type() == stdfs::file_type::directory;
    entries.push_back({iterator->path().filename().string(), isFolder});
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops as if the
  // listing were complete; this check tells the two apart.
  if (error) return fail(osError("readdirent", folder, error.value()));
  // Directory iteration has no specified order, so sorting is what makes the result repeatable.
  std::ranges::sort(entries, {}, &Entry::name);

  for (const Entry& entry : entries) {
    const std::string path = cleanPath(stdfs::path(folder) / entry.name).string();
    if (entry.folder) {
      if (Status walked = walk(path, headers); !walked) return walked;
    } else if (entry.name.ends_with(headerSuffix)) {
      headers.push_back(path);
    }
  }
  return {};
}

}  // namespace

stdfs::path cleanPath(const stdfs::path& path) {
  stdfs::path normal = path.lexically_normal();
  if (normal.empty()) return ".";
  // "maps/a/.." normalizes to "maps/", and parent_path drops the separator. The relative-path test
  // leaves a bare root such as "/" alone.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// stdfs::status follows links, so a linked folder given as input is walked, unlike links met
// during the walk. Any other input that is not a header gives an empty list, not an error.
Result<std::vector<std::string>> collectHeaders(const std::string& input) {
  std::error_code error;
  const stdfs::file_status status = stdfs::status(input, error);
  if (error) return fail(osError("stat", input, error.value()));
  std::vector<std::string> headers;
  if (stdfs::is_directory(status)) {
    if (Status walked = walk(input, headers); !walked) return std::unexpected(walked.error());
  } else if (input.ends_with(headerSuffix)) {
    headers.push_back(input);
  }
  return headers;
}

std::string sourceLabel(const std::string& input, const std::string& header, std::string_view source) {
  const stdfs::path folder = cleanPath(stdfs::path(header).parent_path());
  // For input "maps", header "maps/a/1_2.lotheader" and source "S", relative is "a" and the label
  // "S/a".
  std::string relative = folder.lexically_relative(cleanPath(input)).string();
  if (relative == ".") return std::string(source);
  std::ranges::replace(relative, '\\', '/');
  return std::string(source) + "/" + relative;
}

}  // namespace wardmere::world
