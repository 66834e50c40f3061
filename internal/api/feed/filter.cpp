#include "internal/api/feed/filter.hpp"

#include <optional>

#include "internal/api/service/service.hpp"
#include "internal/api/snapshot/visibility.hpp"

namespace wardmere::api::feed {

Filter::Shown::Shown(const Player& player)
    : X(player.X),
      Y(player.Y),
      Z(player.Z),
      Alive(player.Alive),
      Health(player.Health),
      Vehicle(player.Vehicle),
      Faction(player.Faction) {}

void Filter::prime(const Service& service, const World& world, const Viewer& viewer) {
  for (const auto& [id, player] : world.players) {
    if (const auto shown = snapshot::visiblePlayer(service, world, player, viewer)) {
      known_.insert_or_assign(id, Shown(*shown));
    }
  }
}

std::vector<EventPtr> Filter::pass(const Service& service, const std::vector<EventPtr>& events, const Viewer& viewer) {
  const snapshot::Sight sight{service.Config.Privacy, service.world()->demo};
  std::vector<EventPtr> out;
  out.reserve(events.size());
  for (const EventPtr& event : events) {
    if (auto shown = passOne(sight, event, viewer)) out.push_back(std::move(shown));
  }
  return out;
}

EventPtr Filter::passOne(const snapshot::Sight& sight, EventPtr event, const Viewer& viewer) {
  if (const auto* player = std::get_if<Player>(&event->Data)) {
    // Viewers with full sight mostly get the record as stored: its frame is
    // already encoded and shared, and no copy is made.
    const bool asStored = snapshot::seenAsStored(sight, *player, viewer);
    std::optional<Player> copy;
    if (!asStored) copy = snapshot::visiblePlayer(sight, *player, viewer);
    if (asStored || copy) {
      Shown now(copy ? *copy : *player);
      const auto [entry, fresh] = known_.try_emplace(player->ID, now);
      if (!fresh) {
        if (entry->second == now && event->Type != "player.joined") return nullptr;
        entry->second = std::move(now);
      }
      if (copy && *copy != *player) event = makeEvent(event->Type, std::move(*copy));
      return event;
    }
    event = makeEvent("player.left", PlayerRef{player->ID});
  }
  if (event->Type == "player.left") {
    const auto* gone = std::get_if<PlayerRef>(&event->Data);
    const auto entry = gone ? known_.find(gone->ID) : known_.end();
    if (entry == known_.end()) return nullptr;
    known_.erase(entry);
  }
  return event;
}

}  // namespace wardmere::api::feed
