#include "internal/api/service/subscriber.hpp"

namespace wardmere::api {

bool Subscriber::tryPush(EventPtr event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || size_ == capacity) return false;
    ring_[(head_ + size_) % capacity] = std::move(event);
    ++size_;
  }
  wake();
  return true;
}

void Subscriber::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  wake();
}

Subscriber::Next Subscriber::take() {
  std::lock_guard lock(mutex_);
  if (size_ == 0) return {nullptr, closed_};
  Next next{std::move(ring_[head_]), false};
  head_ = (head_ + 1) % capacity;
  --size_;
  return next;
}

}  // namespace wardmere::api
