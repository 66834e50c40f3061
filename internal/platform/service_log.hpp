#pragma once

#include <cstdio>
#include <filesystem>

#include "internal/common/error.hpp"

namespace wardmere::platform {

// Opens "logs/service.log" under `programDirectory` for appending; the folder
// (owner only) and the file (owner read and write) are created when missing.
Result<std::FILE*> openServiceLog(const std::filesystem::path& programDirectory);

}  // namespace wardmere::platform
