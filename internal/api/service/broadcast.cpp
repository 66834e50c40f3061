#include <algorithm>

#include "internal/api/service/service.hpp"

namespace wardmere::api {

void Service::broadcast(const EventPtr& event) { broadcast(std::vector<EventPtr>{event}); }

void Service::broadcast(std::vector<EventPtr> events) {
  if (events.empty()) return;
  ++published;
  const Batch batch = std::make_shared<const std::vector<EventPtr>>(std::move(events));
  std::erase_if(subs, [&batch](const std::shared_ptr<Subscriber>& subscriber) {
    if (subscriber->tryPush(batch)) return false;
    // Too slow to keep up: its connection sends what is queued and ends.
    subscriber->close();
    return true;
  });
}

std::shared_ptr<Subscriber> Service::subscribe(Subscriber::Waker waker) {
  auto subscriber = std::make_shared<Subscriber>(std::move(waker));
  std::unique_lock lock(mu);
  subs.push_back(subscriber);
  return subscriber;
}

void Service::unsubscribe(const std::shared_ptr<Subscriber>& subscriber) {
  std::unique_lock lock(mu);
  std::erase(subs, subscriber);
}

}  // namespace wardmere::api
