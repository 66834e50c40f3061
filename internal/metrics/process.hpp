// The process's own figures, read from the system at scrape time.
#pragma once

#include <optional>

namespace wardmere::metrics {

struct ProcessFigures {
  double residentBytes = 0;
  double cpuSeconds = 0;  // user and system time together
  std::optional<double> openDescriptors;  // none where the system does not count them
  double startTimeSeconds = 0;  // Unix time of the process's start
};

// Nothing when the system cannot tell.
std::optional<ProcessFigures> readProcessFigures();

}  // namespace wardmere::metrics
