// Writing files in place by rename, owner-only.
#pragma once

#include <filesystem>
#include <string_view>

#include "internal/common/error.hpp"

namespace wardmere::fs {

// Writes `bytes` to a new owner-only temporary file in the folder of `target`
// (named from `tempPattern`, whose '*' is replaced by random characters), then
// renames it over `target`. The temporary file is removed on every failure.
Status writeFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                       std::string_view tempPattern);

}  // namespace wardmere::fs
