#include "internal/api/feed/filter.hpp"

#include "internal/api/service/service.hpp"
#include "internal/api/snapshot/visibility.hpp"

namespace wardmere::api::feed {

void Filter::prime(const Service& service, const Viewer& viewer) {
  const auto world = service.world();
  for (const auto& [id, player] : world->players) {
    known_[id] = snapshot::visiblePlayer(service, *world, player, viewer).has_value();
  }
}

EventPtr Filter::pass(const Service& service, EventPtr event, const Viewer& viewer) {
  if (const auto* player = std::get_if<Player>(&event->Data)) {
    std::optional<Player> shown = snapshot::visiblePlayer(service, *service.world(), *player, viewer);
    if (shown) {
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
