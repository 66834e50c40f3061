// Writing the base map's files: folders made once per run, a file replaced by rename only where a reader may have it open.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

#include "internal/common/error.hpp"

namespace wardmere::world {

class TileFiles {
 public:
  // Writes `bytes` at `target`, making its folder when this run has not yet.
  // `replacing` (a file that a published manifest names, which a reader may
  // be fetching) writes beside it and renames over it, so the reader never
  // sees half a file; any other file is written in place, which saves a
  // directory update per file. `worker` keeps the side names of concurrent
  // writers apart. No flush per file: the caller flushes the folder once
  // before publishing the manifest that names the files.
  Status write(const std::filesystem::path& target, std::string_view bytes, bool replacing, unsigned worker);

 private:
  Status makeFolder(const std::filesystem::path& folder);

  std::mutex mutex_;
  std::set<std::filesystem::path> folders_;
};

}  // namespace wardmere::world
