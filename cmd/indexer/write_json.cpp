// Writes the indexer's output files in place with one rename each.
#include "cmd/indexer/write_json.hpp"

#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#endif

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "internal/common/fs.hpp"
#include "internal/common/os_error.hpp"

namespace wardmere::indexer {

namespace {

namespace stdfs = std::filesystem;

// Creates `folder` and any missing parents with permissions 0755.
Status makeFolders(const stdfs::path& folder) {
  std::error_code error;
  const stdfs::file_status status = stdfs::status(folder, error);
  if (!error) {
    if (stdfs::is_directory(status)) return {};
    return fail(osError("mkdir", folder.string(), ENOTDIR));
  }
  const stdfs::path parent = folder.parent_path();
  // Both tests end the recursion: the parent of "data" is empty, and a root folder is its own
  // parent.
  if (!parent.empty() && parent != folder) {
    if (Status made = makeFolders(parent); !made) return made;
  }
#ifdef _WIN32
  const int made = ::_wmkdir(folder.c_str());  // Windows folders have no mode bits
#else
  const int made = ::mkdir(folder.c_str(), 0755);
#endif
  // EEXIST counts as success because another process may create the folder after the status check
  // above.
  if (made != 0 && errno != EEXIST) return fail(osError("mkdir", folder.string(), errno));
  return {};
}

}  // namespace

Status replaceFile(const std::string& path, const std::string& bytes) {
  const stdfs::path folder = stdfs::path(path).parent_path();
  if (!folder.empty()) {
    if (Status made = makeFolders(folder); !made) return made;
  }
  return fs::writeFileAtomic(path, bytes, "catalog-*.json");
}

}  // namespace wardmere::indexer
