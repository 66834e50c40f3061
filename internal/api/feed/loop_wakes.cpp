/*
 * Queues wake-ups under a lock and runs them on the loop in batches, with one post per batch.
 */
#include "internal/api/feed/loop_wakes.hpp"

#include <boost/asio/post.hpp>

namespace wardmere::api::feed {

void LoopWakes::post(std::function<void()> wake) {
  {
    std::lock_guard lock(mutex_);
    due_.push_back(std::move(wake));
    if (due_.size() > 1) return;  // a post is on its way
  }
  boost::asio::post(loop_, [self = shared_from_this()] { self->runDue(); });
}

void LoopWakes::runDue() {
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that wakes run unlocked and may post again.
    running_.swap(due_);
  }
  for (const auto& wake : running_) wake();
  running_.clear();
}

}  // namespace wardmere::api::feed
