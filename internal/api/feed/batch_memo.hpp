// A value worked out once per batch for every viewer that takes it, kept while the batch lives.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "internal/api/state/subscriber.hpp"

namespace wardmere::api::feed {

// Something worked out once per batch (and `Key`) for every viewer that takes
// the batch. A value is kept while its batch lives, that is while some
// viewer's queue still holds it: a viewer far behind takes a batch long after
// the first one did, and working it out again for each such viewer is what
// made a busy feed fall further behind.
template <typename Value, typename Key = bool>
class BatchMemo {
 public:
  // The value for the batch, made by `make()` the first time. Viewers of
  // other batches do not wait while it is made.
  template <typename Make>
  Value get(const Batch& batch, const Key& key, Make&& make) {
    std::shared_ptr<Slot> slot;
    {
      std::lock_guard lock(mutex_);
      if (slots_.size() >= pruneAt_) prune();
      std::shared_ptr<Slot>& found = slots_[{batch.get(), key}];
      // The address of a batch gone may be taken by a new one.
      if (!found || found->batch.lock() != batch) found = std::make_shared<Slot>(batch);
      slot = found;
    }
    std::call_once(slot->made, [&] { slot->value = make(); });
    return slot->value;
  }

 private:
  struct Slot {
    explicit Slot(const Batch& batch) : batch(batch) {}
    std::weak_ptr<const std::vector<EventPtr>> batch;
    std::once_flag made;
    Value value{};
  };

  // Forgets the values of batches gone; run when the memo has doubled since,
  // so its cost is spread over the gets.
  void prune() {
    std::erase_if(slots_, [](const auto& entry) { return entry.second->batch.expired(); });
    pruneAt_ = 2 * slots_.size() + 16;
  }

  std::mutex mutex_;
  std::map<std::pair<const void*, Key>, std::shared_ptr<Slot>> slots_;
  std::size_t pruneAt_ = 16;
};

}  // namespace wardmere::api::feed
