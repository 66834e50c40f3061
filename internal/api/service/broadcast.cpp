#include <algorithm>

#include "internal/api/service/service.hpp"

namespace wardmere::api {

void Service::publish(std::shared_ptr<const World> next, std::vector<EventPtr> events) {
  // Under the subscribers' lock, so that a new subscriber gets either the old
  // world and every event after it, or the new world and none of these.
  std::lock_guard lock(subscribersMutex_);
  world_.store(std::move(next), std::memory_order_release);
  broadcastLocked(std::move(events));
}

void Service::update(const std::function<void(World&)>& change) {
  std::lock_guard lock(writer_);
  const auto held = world();
  auto next = std::make_shared<World>(*held);
  change(*next);
  placeFuzzy(next->players, held->players);
  publish(std::move(next), {});
}

void Service::broadcast(const EventPtr& event) {
  std::lock_guard lock(subscribersMutex_);
  broadcastLocked({event});
}

void Service::broadcastLocked(std::vector<EventPtr> events) {
  published_.fetch_add(1, std::memory_order_acq_rel);
  if (events.empty()) return;
  const Batch batch = std::make_shared<const std::vector<EventPtr>>(std::move(events));
  std::erase_if(subscribers_, [this, &batch](const std::shared_ptr<Subscriber>& subscriber) {
    if (subscriber->tryPush(batch)) return false;
    // Too slow to keep up: its connection sends what is queued and ends.
    subscriber->close();
    Metrics.viewerDropped();
    return true;
  });
}

std::shared_ptr<Subscriber> Service::subscribe(Subscriber::Waker waker, std::shared_ptr<const World>* start,
                                               Subscriber::WhenFull whenFull) {
  auto subscriber = std::make_shared<Subscriber>(std::move(waker), whenFull);
  std::lock_guard lock(subscribersMutex_);
  if (start) *start = world();
  subscribers_.push_back(subscriber);
  return subscriber;
}

void Service::unsubscribe(const std::shared_ptr<Subscriber>& subscriber) {
  std::lock_guard lock(subscribersMutex_);
  std::erase(subscribers_, subscriber);
}

bool Service::subscribed(const std::shared_ptr<Subscriber>& subscriber) {
  std::lock_guard lock(subscribersMutex_);
  return std::find(subscribers_.begin(), subscribers_.end(), subscriber) != subscribers_.end();
}

std::size_t Service::subscriberCount() {
  std::lock_guard lock(subscribersMutex_);
  return subscribers_.size();
}

}  // namespace wardmere::api
