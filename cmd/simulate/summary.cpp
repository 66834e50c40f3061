// The tally of a simulator run, printed as one line at its end.
#include "cmd/simulate/summary.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace wardmere::simulate {

void Summary::add(const Delivered& delivered) {
  switch (delivered.outcome) {
    case Outcome::sent:
      ++sent_;
      latencies_.push_back(delivered.latency);
      break;
    case Outcome::refused:
      ++refused_;
      latencies_.push_back(delivered.latency);
      break;
    // No latency is recorded, so that the percentiles cover answered snapshots alone.
    case Outcome::failed:
      ++failed_;
      break;
  }
}

// Takes its own copy because nth_element reorders the values.
std::chrono::nanoseconds percentile(std::vector<std::chrono::nanoseconds> values, double share) {
  if (values.empty()) return {};
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  // Ranks count from 1 and indexes from 0. Four values with a share of 0.5 give rank 2 and index
  // 1; 0.99 gives ceil(3.96), so rank 4 and index 3.
  const std::size_t index = std::clamp<std::size_t>(rank, 1, values.size()) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

std::string Summary::line() const {
  const auto millis = [](std::chrono::nanoseconds value) { return std::chrono::duration<double, std::milli>(value).count(); };
  return fmt::format("snapshots sent {}, refused {}, failed {}, latency p50 {:.1f} ms, p99 {:.1f} ms", sent_, refused_,
                     failed_, millis(percentile(latencies_, 0.5)), millis(percentile(latencies_, 0.99)));
}

}  // namespace wardmere::simulate
