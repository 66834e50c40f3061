// Publishing worlds and events to the feed's subscribers.
#include <algorithm>

#include "internal/api/state/state_service.hpp"

namespace wardmere::api {

void StateService::publish(std::shared_ptr<const LiveWorld> next, std::vector<EventPtr> events) {
  // Under the subscribers' lock, so that a new subscriber gets either the old
  // world and every event after it, or the new world and none of these.
  std::lock_guard lock(subscribersMutex_);
  world_.store(std::move(next), std::memory_order_release);
  broadcastLocked(std::move(events));
}

void StateService::update(const std::function<void(LiveWorld&)>& change) {
  std::lock_guard lock(writer_);
  const auto held = world();
  auto next = std::make_shared<LiveWorld>(*held);
  change(*next);
  placeFuzzy(next->players, held->players);
  publish(std::move(next), {});
}

void StateService::broadcast(const EventPtr& event) {
  std::lock_guard lock(subscribersMutex_);
  broadcastLocked({event});
}

void StateService::broadcastLocked(std::vector<EventPtr> events) {
  published_.fetch_add(1, std::memory_order_acq_rel);
  if (events.empty()) return;
  const Batch batch = std::make_shared<const std::vector<EventPtr>>(std::move(events));
  std::erase_if(subscribers_, [this, &batch](const std::shared_ptr<Subscriber>& subscriber) {
    if (subscriber->tryPush(batch)) return false;
    // Too slow to keep up: its connection sends what is queued and ends.
    subscriber->close();
    metrics_.viewerDropped();
    return true;
  });
}

std::shared_ptr<Subscriber> StateService::subscribe(Subscriber::Waker waker, std::shared_ptr<const LiveWorld>* start,
                                                     Subscriber::WhenFull whenFull) {
  auto subscriber = std::make_shared<Subscriber>(std::move(waker), whenFull);
  std::lock_guard lock(subscribersMutex_);
  if (start) *start = world();
  subscribers_.push_back(subscriber);
  return subscriber;
}

void StateService::unsubscribe(const std::shared_ptr<Subscriber>& subscriber) {
  std::lock_guard lock(subscribersMutex_);
  std::erase(subscribers_, subscriber);
}

bool StateService::subscribed(const std::shared_ptr<Subscriber>& subscriber) {
  std::lock_guard lock(subscribersMutex_);
  return std::find(subscribers_.begin(), subscribers_.end(), subscriber) != subscribers_.end();
}

std::size_t StateService::subscriberCount() {
  std::lock_guard lock(subscribersMutex_);
  return subscribers_.size();
}

}  // namespace wardmere::api
