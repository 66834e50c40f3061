// The texts an indexer run ends with beyond its counts: the failure when no building was indexed, and warnings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace wardmere::indexer {

// How the cell headers of a run fared.
struct HeaderTally {
  std::size_t found = 0;       // below every input
  std::size_t selected = 0;    // chosen to be read
  std::size_t read = 0;        // read without error
  std::size_t wrongBuild = 0;  // failed because they are of the other build
};

// The warnings joined by "; ", where a text met more than three times is
// listed three times and then counted rather than repeated.
std::string joinWarnings(std::span<const std::string> warnings);

// "no buildings indexed; <warnings>", then one line that says what to do
// when the tally shows why: the other build, nothing selected, or headers
// read that hold no building.
std::string noBuildingsText(std::span<const std::string> warnings, const HeaderTally& tally, std::int64_t build);

}  // namespace wardmere::indexer
