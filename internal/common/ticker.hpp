// The once-a-second ticks and the clock a background worker runs on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

#include "internal/common/timefmt.hpp"

namespace wardmere {

// Where a worker takes its ticks from: the program uses a Ticker, tests step
// the worker tick by tick.
class Ticks {
 public:
  virtual ~Ticks() = default;
  // Blocks until the next tick; false as soon as `stop` is requested.
  virtual bool wait(std::stop_token stop) = 0;
};

// Fires every `period` on the steady clock, the first time one period after it
// was made. A worker busy past a tick gets that one tick at once; the ticks
// after it are not made up, the next one comes at the next whole period.
class Ticker final : public Ticks {
 public:
  explicit Ticker(std::chrono::steady_clock::duration period)
      : period_(period), next_(std::chrono::steady_clock::now() + period) {}

  bool wait(std::stop_token stop) override;

 private:
  const std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point next_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
};

// Each wait lasts `period` from its call, for a pause between two tries.
class Delay final : public Ticks {
 public:
  explicit Delay(std::chrono::steady_clock::duration period) : period_(period) {}

  bool wait(std::stop_token stop) override;

 private:
  const std::chrono::steady_clock::duration period_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
};

// The clocks of a worker: wall time where it meets stored or received times,
// steady time for its own intervals.
struct Clock {
  std::function<timefmt::Time()> wall = timefmt::now;
  std::function<std::chrono::steady_clock::time_point()> steady = std::chrono::steady_clock::now;
};

}  // namespace wardmere
