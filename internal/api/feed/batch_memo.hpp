#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>

#include "internal/api/service/subscriber.hpp"

namespace wardmere::api::feed {

// Something worked out once per batch (and `Key`) for every viewer that takes
// the batch, kept for the last few batches: viewers take a batch within
// moments of each other.
template <typename Value, typename Key = bool>
class BatchMemo {
 public:
  // The value for the batch, made by `make()` the first time.
  template <typename Make>
  Value get(const Batch& batch, const Key& key, Make&& make) {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : recent_) {
      if (entry.key == key && entry.batch.lock() == batch) return entry.value;
    }
    Value value = make();
    recent_[next_] = {batch, key, value};
    next_ = (next_ + 1) % recent_.size();
    return value;
  }

 private:
  struct Entry {
    std::weak_ptr<const std::vector<EventPtr>> batch;
    Key key{};
    Value value{};
  };
  std::mutex mutex_;
  std::array<Entry, 4> recent_;
  std::size_t next_ = 0;
};

}  // namespace wardmere::api::feed
