/*
 * Queues publications between one publisher and one reader: a ring of batches plus a cursor,
 * `taken_`, into the front one, all guarded by one mutex. Pushes fill the tail and then wake the
 * reader, which takes single events, the rest of a batch, or everything. Only `takeAll` empties
 * `beyond_`, so a queue that keeps overflow must be read through it.
 */
#include "internal/api/service/subscriber.hpp"

namespace wardmere::api {

bool Subscriber::tryPush(Batch batch) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || (size_ == capacity && whenFull_ == WhenFull::Refuse)) return false;
    // An empty batch in the ring would make `take` index past its end.
    if (batch->empty()) return true;
    if (size_ == capacity) {
      beyond_.push_back(std::move(batch));
    } else {
      // With `head_` 126 and `size_` 5, slot 131 % 128 = 3.
      ring_[(head_ + size_) % capacity] = std::move(batch);
      ++size_;
    }
  }
  wake();
  return true;
}

bool Subscriber::tryPush(EventPtr event) {
  return tryPush(std::make_shared<const std::vector<EventPtr>>(1, std::move(event)));
}

void Subscriber::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  wake();
}

void Subscriber::popFront() {
  // Frees the slot's hold on the batch; callers copy what they need first.
  ring_[head_].reset();
  head_ = (head_ + 1) % capacity;
  --size_;
  taken_ = 0;
}

Subscriber::Next Subscriber::take() {
  std::lock_guard lock(mutex_);
  if (size_ == 0) return {nullptr, closed_};
  Next next{(*ring_[head_])[taken_++], false};
  if (taken_ == ring_[head_]->size()) popFront();
  return next;
}

Subscriber::Taken Subscriber::takeBatch() {
  Taken next;
  std::lock_guard lock(mutex_);
  if (size_ > 0) {
    const Batch& front = ring_[head_];
    next.whole = taken_ == 0;
    next.events = next.whole ? front
                             : std::make_shared<const std::vector<EventPtr>>(
                                   front->begin() + static_cast<std::ptrdiff_t>(taken_), front->end());
    popFront();
  }
  // Closing is reported only once the backlog is drained.
  next.closed = closed_ && size_ == 0;
  return next;
}

Subscriber::TakenAll Subscriber::takeAll() {
  TakenAll all;
  std::lock_guard lock(mutex_);
  // Read before the loop, since `popFront` resets `taken_`.
  all.whole = taken_ == 0;
  all.batches.reserve(size_ + beyond_.size());
  while (size_ > 0) {
    const Batch& front = ring_[head_];
    all.batches.push_back(taken_ == 0 ? front
                                      : std::make_shared<const std::vector<EventPtr>>(
                                            front->begin() + static_cast<std::ptrdiff_t>(taken_), front->end()));
    popFront();
  }
  for (Batch& batch : beyond_) all.batches.push_back(std::move(batch));
  beyond_.clear();
  all.closed = closed_;
  return all;
}

}  // namespace wardmere::api
