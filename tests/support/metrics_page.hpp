// Reads one series from a Prometheus text page.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace wardmere::testing {

// The value of one series on a Prometheus text page, written as it appears
// there (labels in name order: `name{a="1",b="2"}`); nullopt when absent.
inline std::optional<double> sampleOf(std::string_view page, std::string_view series) {
  std::istringstream lines{std::string(page)};
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > series.size() && line.starts_with(series) && line[series.size()] == ' ') {
      return std::stod(line.substr(series.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace wardmere::testing
