#include "internal/api/feed/filter.hpp"

#include <mutex>
#include <shared_mutex>

#include "internal/api/service/service.hpp"
#include "internal/api/snapshot/visibility.hpp"

namespace wardmere::api::feed {

void Filter::prime(const Service& service, const Viewer& viewer) {
  std::shared_lock lock(service.mu);
  for (const auto& [id, player] : service.players) {
    known_[id] = snapshot::visiblePlayer(service, player, viewer).has_value();
  }
}

std::vector<EventPtr> Filter::pass(const Service& service, const std::vector<EventPtr>& events, const Viewer& viewer) {
  std::vector<EventPtr> out;
  out.reserve(events.size());
  std::shared_lock lock(service.mu);
  for (const EventPtr& event : events) {
    if (auto shown = passOne(service, event, viewer)) out.push_back(std::move(shown));
  }
  return out;
}

EventPtr Filter::passOne(const Service& service, EventPtr event, const Viewer& viewer) {
  if (const auto* player = std::get_if<Player>(&event->Data)) {
    if (auto shown = snapshot::visiblePlayer(service, *player, viewer)) {
      known_[player->ID] = true;
      // Most viewers with full sight get the record as stored: its frame is
      // already encoded and shared.
      if (*shown != *player) event = makeEvent(event->Type, std::move(*shown));
      return event;
    }
    event = makeEvent("player.left", PlayerRef{player->ID});
  }
  if (event->Type == "player.left") {
    const auto* gone = std::get_if<PlayerRef>(&event->Data);
    const auto entry = gone ? known_.find(gone->ID) : known_.end();
    if (entry == known_.end() || !entry->second) return nullptr;
    known_.erase(entry);
  }
  return event;
}

}  // namespace wardmere::api::feed
