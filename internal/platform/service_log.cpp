/*
 * Prepares the log folder and opens the service's log for appending, setting permissions only on
 * what it has just created.
 */
#include "internal/platform/service_log.hpp"

#include <cerrno>

#include "internal/common/os_error.hpp"

namespace wardmere::platform {

Result<std::FILE*> openServiceLog(const std::filesystem::path& programDirectory) {
  namespace fs = std::filesystem;
  const fs::path folder = programDirectory / "logs";
  std::error_code problem;
  // True only when the folder was created now; an existing one returns false without an error and
  // keeps its permissions.
  if (fs::create_directory(folder, problem)) {
    fs::permissions(folder, fs::perms::owner_all, problem);
  }
  if (problem) return fail(Error("mkdir " + folder.string() + ": " + problem.message()));

  const fs::path file = folder / "service.log";
  // Must be asked before fopen, which creates the file.
  const bool existed = fs::exists(file, problem);
  std::FILE* stream = std::fopen(file.string().c_str(), "ab");
  if (stream == nullptr) return fail(osError("open", file.string(), errno));
  if (!existed) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, problem);
  // The caller owns the stream and has to close it.
  return stream;
}

}  // namespace wardmere::platform
