#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "internal/api/service/subscriber.hpp"

namespace wardmere::api::feed {

// Most viewers get a snapshot's events exactly as published. Their frames,
// all but the last, are encoded once per batch as WebSocket text frames and
// the same bytes are sent to each of those viewers.
class BatchFrames {
 public:
  // The frames of every event of `batch` but its last.
  std::shared_ptr<const std::string> get(const Batch& batch);

 private:
  struct Entry {
    std::weak_ptr<const std::vector<EventPtr>> batch;
    std::shared_ptr<const std::string> frames;
  };
  std::mutex mutex_;
  // The last few batches: viewers take a batch within moments of each other.
  std::array<Entry, 4> recent_;
  std::size_t next_ = 0;
};

}  // namespace wardmere::api::feed
