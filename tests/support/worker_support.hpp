// Drives a background worker tick by tick from a test.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/ticker.hpp"
#include "internal/common/log.hpp"
#include "internal/common/timefmt.hpp"
#include "tests/support/log_capture.hpp"

// Helpers for tests of the workers (background loop, game bridge): ticks the
// test hands out one by one and a clock it moves.
namespace wardmere::worker_testing {

using testing::LogCapture;

// The worker runs only the ticks the test grants with `run`.
class StepTicks final : public Ticks {
 public:
  // Grants `count` ticks and returns once the worker has finished them and
  // waits for the next one.
  void run(int count = 1) {
    std::unique_lock lock(mutex_);
    granted_ += count;
    changed_.notify_all();
    changed_.wait(lock, [this] { return granted_ == 0 && waiting_; });
  }

  bool wait(std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    if (!changed_.wait(lock, stop, [this] { return granted_ > 0; })) return false;
    --granted_;
    waiting_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  int granted_ = 0;
  bool waiting_ = false;
};

// Real time moved on by `advance`; both readings move together.
class ShiftedClock {
 public:
  void advance(std::chrono::nanoseconds by) { offset_ += by.count(); }

  Clock clock() {
    return {.wall = [this] { return timefmt::now() + std::chrono::nanoseconds(offset_.load()); },
            .steady = [this] { return std::chrono::steady_clock::now() + std::chrono::nanoseconds(offset_.load()); }};
  }

 private:
  std::atomic<std::int64_t> offset_{0};
};

}  // namespace wardmere::worker_testing
