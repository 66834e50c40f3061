// The once-a-second ticks and the clock a background worker runs on.
#include "internal/common/ticker.hpp"

namespace wardmere {

bool Ticker::wait(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // Nothing notifies: the wait ends at the deadline or at a stop request.
  wake_.wait_until(lock, stop, next_, [] { return false; });
  if (stop.stop_requested()) return false;
  const auto now = std::chrono::steady_clock::now();
  do {
    next_ += period_;
  } while (next_ <= now);
  return true;
}

bool Delay::wait(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, stop, period_, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace wardmere
