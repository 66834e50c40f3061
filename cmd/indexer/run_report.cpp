// Failure texts that name the cause and the way out.
#include "cmd/indexer/run_report.hpp"

#include <map>
#include <string_view>

#include <fmt/format.h>

namespace wardmere::indexer {

namespace {

// Enough copies to show a pattern; a real map repeats one text per cell.
constexpr std::size_t listedCopies = 3;

}  // namespace

// Counts first and writes second, because the third copy of a text must already say how many
// follow it. Texts come out in the order they were met. Both maps key on views into the caller's
// strings, so nothing may change `warnings` during the call.
std::string joinWarnings(std::span<const std::string> warnings) {
  std::map<std::string_view, std::size_t> total;
  for (const std::string& warning : warnings) ++total[warning];
  std::map<std::string_view, std::size_t> listed;
  std::string out;
  for (const std::string& warning : warnings) {
    const std::size_t copy = ++listed[warning];
    if (copy > listedCopies) continue;
    if (!out.empty()) out += "; ";
    out += warning;
    // Five copies of one text give three listings, the third ending in "(and 2 more like it)";
    // exactly three copies get no ending.
    if (copy == listedCopies && total[warning] > listedCopies) {
      out += fmt::format(" (and {} more like it)", total[warning] - listedCopies);
    }
  }
  return out;
}

std::string noBuildingsText(std::span<const std::string> warnings, const HeaderTally& tally, std::int64_t build) {
  std::string text = "no buildings indexed; " + joinWarnings(warnings);
  if (tally.selected == 0 && tally.found > 0) {
    text += fmt::format("\n-map names none of the map folders that hold the {} cell headers found below -input",
                        tally.found);
  } else if (tally.wrongBuild == tally.selected && tally.selected > 0) {
    // Reached only when every selected header failed for its build; without the `selected > 0`
    // test, 0 == 0 would also match. A run with -build 41 is told 42, and any other value is told
    // 41.
    const std::int64_t other = build == 41 ? 42 : 41;
    text += fmt::format("\nthe map files are build {0}: run again with -build {0}", other);
  } else if (tally.read == 1) {
    text += "\n1 cell header was read and it holds no building";
  } else if (tally.read > 1) {
    text += fmt::format("\n{} cell headers were read and none holds a building", tally.read);
  }
  return text;
}

}  // namespace wardmere::indexer
