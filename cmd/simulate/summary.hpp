// The tally of a simulator run, printed as one line at its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "cmd/simulate/delivery.hpp"

namespace wardmere::simulate {

// The tally of a run, printed as one line at its end.
class Summary {
 public:
  void add(const Delivered& delivered);
  std::int64_t sent() const { return sent_; }
  // "snapshots sent 1200, refused 0, failed 0, latency p50 1.2 ms, p99 4.8 ms"
  std::string line() const;

 private:
  std::int64_t sent_ = 0;
  std::int64_t refused_ = 0;
  std::int64_t failed_ = 0;
  std::vector<std::chrono::nanoseconds> latencies_;  // of the answered snapshots
};

// The nearest-rank percentile (0 < share <= 1) of `values`; zero when empty.
std::chrono::nanoseconds percentile(std::vector<std::chrono::nanoseconds> values, double share);

}  // namespace wardmere::simulate
