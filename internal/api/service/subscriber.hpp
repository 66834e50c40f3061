#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>

#include "internal/api/models/models.hpp"

namespace wardmere::api {

// The bounded event queue of one live feed connection. The publisher only ever
// tries to push; the connection's writer takes events out. The waker runs after
// every successful push and after close, outside the queue's lock, on the
// publisher's thread while it holds the service lock: it must not block and
// must not take that lock (posting to the connection's executor is the
// intended use). Taking and pushing may happen on different threads.
class Subscriber {
 public:
  static constexpr std::size_t capacity = 128;
  using Waker = std::function<void()>;

  explicit Subscriber(Waker waker = {}) : waker_(std::move(waker)) {}

  // Queues the event unless the queue is full or closed; never waits.
  bool tryPush(EventPtr event);
  // No event is accepted afterwards; those already queued can still be taken.
  void close();

  struct Next {
    EventPtr event;  // null when nothing is queued
    bool closed;     // with no event: nothing will ever come
  };
  Next take();

 private:
  void wake() const {
    if (waker_) waker_();
  }

  const Waker waker_;
  std::mutex mutex_;
  std::array<EventPtr, capacity> ring_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  bool closed_ = false;
};

}  // namespace wardmere::api
