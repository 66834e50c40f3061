// Reads a whole file, up to a limit, in one open.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "internal/common/error.hpp"

namespace wardmere::fs {

// Opens the file, reads at most `limit` bytes and closes it again, so a writer
// may replace the file at any moment between two reads. Only a regular file is
// read; anything else fails at once, without waiting for it to open.
Result<std::string> readFile(const std::string& path,
                             std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace wardmere::fs
