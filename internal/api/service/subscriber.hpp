#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "internal/api/models/models.hpp"

namespace wardmere::api {

// The events of one publication (a snapshot's changes, or one event alone), in
// order, shared by every queue they are put into.
using Batch = std::shared_ptr<const std::vector<EventPtr>>;

// The bounded event queue of one live feed connection. The publisher only ever
// tries to push; the connection's writer takes events out. The bound counts
// publications, not events: one snapshot of a thousand moving players is one
// entry, so a reader that keeps up is never dropped for the size of what the
// game reports, while one that falls 128 publications behind still is.
//
// The waker runs after every successful push and after close, outside the
// queue's lock, on the publisher's thread while it holds the service lock: it
// must not block and must not take that lock (posting to the connection's
// executor is the intended use). Taking and pushing may happen on different
// threads.
class Subscriber {
 public:
  static constexpr std::size_t capacity = 128;
  using Waker = std::function<void()>;

  // What a full queue does with the next publication: refuse it (its
  // subscriber is then dropped), or keep it beyond the bound for a reader
  // that takes everything queued at once and sends it merged.
  enum class WhenFull { Refuse, KeepForMerging };

  explicit Subscriber(Waker waker = {}, WhenFull whenFull = WhenFull::Refuse)
      : waker_(std::move(waker)), whenFull_(whenFull) {}

  // Queues the publication unless the queue is full or closed; never waits.
  // An empty batch is accepted and queues nothing.
  bool tryPush(Batch batch);
  bool tryPush(EventPtr event);
  // No event is accepted afterwards; those already queued can still be taken.
  void close();
  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  struct Next {
    EventPtr event;  // null when nothing is queued
    bool closed;     // with no event: nothing will ever come
  };
  Next take();

  // What is left of the first publication queued, so that a viewer far
  // behind works through its backlog one publication at a time and never
  // holds more than one at once.
  struct Taken {
    // Null when nothing was queued. A whole publication is handed over as
    // published, not copied: each event's count of holders is shared by
    // every viewer, and bumping it per viewer costs more than the filter.
    Batch events;
    bool whole = false;  // the events are the whole publication
    bool closed = false;  // nothing more will ever come
  };
  Taken takeBatch();

  // Every publication queued, oldest first (what is left of the first one,
  // when some of it was taken); `closed` as for takeBatch.
  struct TakenAll {
    std::vector<Batch> batches;
    bool whole = false;  // the first is its whole publication
    bool closed = false;
  };
  TakenAll takeAll();

 private:
  void wake() const {
    if (waker_) waker_();
  }
  void popFront();

  const Waker waker_;
  const WhenFull whenFull_;
  std::mutex mutex_;
  std::array<Batch, capacity> ring_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  std::size_t taken_ = 0;  // events of the front batch already taken
  bool closed_ = false;
  // Publications past the bound, for a queue that keeps them; bounded by what
  // is published while its reader writes once, which the write deadline bounds.
  std::vector<Batch> beyond_;
};

}  // namespace wardmere::api
