// Tile and grid files written whole, in place or by rename.
#include "internal/world/tile_files.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "internal/common/os_error.hpp"

namespace wardmere::world {

namespace {

namespace stdfs = std::filesystem;

Status writeWhole(const stdfs::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return fail(osError("open", path.string(), errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Kept now because fclose may overwrite errno.
  const int error = errno;
  // fclose comes first so that the file is closed even after a short write. It also flushes the
  // buffer, so a full disk may show only here.
  if (std::fclose(file) != 0 || !written) {
    std::error_code ignored;
    // A partly written file is removed; an error in removing it is dropped in favour of the
    // write's own.
    stdfs::remove(path, ignored);
    return fail(osError("write", path.string(), written ? errno : error));
  }
  return {};
}

}  // namespace

Status TileFiles::makeFolder(const stdfs::path& folder) {
  {
    const std::scoped_lock lock(mutex_);
    if (folders_.contains(folder)) return {};
  }
  std::error_code error;
  // Runs outside the lock, so two threads may both get here for one folder; create_directories
  // reports no error when it already exists.
  stdfs::create_directories(folder, error);
  if (error) return fail(osError("mkdir", folder.string(), error.value()));
  const std::scoped_lock lock(mutex_);
  folders_.insert(folder);
  return {};
}

Status TileFiles::write(const stdfs::path& target, std::string_view bytes, bool replacing, unsigned worker) {
  if (Status made = makeFolder(target.parent_path()); !made) return made;
  if (!replacing) return writeWhole(target, bytes);
  // Beside the target, so the rename stays within one folder, and numbered by worker, so that
  // threads do not share a temporary file: worker 3 writes "<target>.tmp3".
  const stdfs::path temporary = target.string() + fmt::format(".tmp{}", worker);
  if (Status written = writeWhole(temporary, bytes); !written) return written;
  std::error_code error;
  stdfs::rename(temporary, target, error);
  if (error) return fail(osError("rename", target.string(), error.value()));
  return {};
}

}  // namespace wardmere::world
