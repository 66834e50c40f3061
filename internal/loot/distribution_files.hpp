// Finds and reads the game's loot distribution files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/loot/loot.hpp"

namespace wardmere::loot {

// The largest distribution file that is read: 32 MiB.
inline constexpr std::uintmax_t maxDistributionFileSize = std::uintmax_t{32} << 20;

// Reads every distribution file at or below `root` (a folder walked depth
// first, each folder's entries in ascending byte order, or a single file): a
// file whose lower-cased name ends in .lua and contains "distribution". Each
// file's tables are merged into `index` under the source text "<source>/<base
// name>"; a file that is too large or fails to lex, and every table that fails
// to parse, adds a warning beginning "<base name>: ". Fails when the tree
// cannot be walked or a file cannot be read.
Status walkDistributions(const std::string& root, std::string_view source, std::vector<std::string>& warnings,
                         Index& index);

}  // namespace wardmere::loot
