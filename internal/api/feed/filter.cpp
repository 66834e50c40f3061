// The per-viewer form of each feed event, through the privacy rules, and what a connection has shown so far.
#include "internal/api/feed/filter.hpp"

#include <optional>

#include "internal/api/state/state_service.hpp"
#include "internal/api/privacy/players.hpp"

namespace wardmere::api::feed {

// Only these members are compared later, so a change to anything else in the player does not count
// as one.
Filter::Shown::Shown(const Player& player)
    : X(player.X),
      Y(player.Y),
      Z(player.Z),
      Alive(player.Alive),
      Health(player.Health),
      Vehicle(player.Vehicle),
      Faction(player.Faction) {}

// Players the viewer may not see get no entry, so a later "player.left" about them is dropped in
// passSeen.
void Filter::prime(const StateService& service, const LiveWorld& world, const Viewer& viewer) {
  auto known = std::make_shared<Known>();
  for (const auto& [id, player] : world.players) {
    if (const auto shown = privacy::visiblePlayer(privacy::Sight{service.config().Privacy, world.demo}, player, viewer)) {
      known->insert_or_assign(id, Shown(*shown));
    }
  }
  known_ = std::move(known);
}

std::vector<EventPtr> Filter::pass(Known& known, const privacy::Sight& sight, const std::vector<EventPtr>& events,
                                   const Viewer& viewer) {
  std::vector<EventPtr> out;
  out.reserve(events.size());
  for (const EventPtr& event : events) {
    // see judges the event regardless of history; passSeen then compares it with what was shown
    // and returns null for what is not sent.
    if (auto shown = passSeen(known, see(sight, event, viewer))) out.push_back(std::move(shown));
  }
  return out;
}

std::vector<EventPtr> Filter::pass(const privacy::Sight& sight, const std::vector<EventPtr>& events,
                                   const Viewer& viewer) {
  // The current map may be shared with other viewers, so the changes go into a copy that then
  // replaces it.
  auto known = std::make_shared<Known>(*known_);
  auto out = pass(*known, sight, events, viewer);
  known_ = std::move(known);
  return out;
}

Filter::Seen Filter::see(const privacy::Sight& sight, const EventPtr& event, const Viewer& viewer) {
  const auto* player = std::get_if<Player>(&event->Data);
  if (player == nullptr) return {event, std::nullopt};
  // Viewers with full sight mostly get the record as stored: its frame is
  // already encoded and shared, and no copy is made.
  if (privacy::seenAsStored(sight, *player, viewer)) return {event, Shown(*player)};
  if (auto copy = privacy::visiblePlayer(sight, *player, viewer)) {
    Shown shown(*copy);
    // Nothing was rewritten, so the shared event serves and no new one is made.
    if (*copy == *player) return {event, std::move(shown)};
    return {makeEvent(event->Type, std::move(*copy)), std::move(shown)};
  }
  // Made for every event about a hidden player; passSeen lets through only the first, as it erases
  // the entry then.
  return {makeEvent("player.left", PlayerRef{player->ID}), std::nullopt};
}

EventPtr Filter::passSeen(Known& known, Seen seen) {
  if (seen.shown) {
    const auto& id = std::get<Player>(seen.event->Data).ID;
    // An entry already there is left untouched, so the old values can still be compared below.
    const auto [entry, fresh] = known.try_emplace(id, *seen.shown);
    if (!fresh) {
      // A viewer last shown X 100 and Health 80 gets nothing for an event that again yields those
      // values with the rest equal; a join goes out regardless.
      if (entry->second == *seen.shown && seen.event->Type != "player.joined") return nullptr;
      entry->second = std::move(*seen.shown);
    }
    return std::move(seen.event);
  }
  if (seen.event->Type == "player.left") {
    const auto* gone = std::get_if<PlayerRef>(&seen.event->Data);
    const auto entry = gone ? known.find(gone->ID) : known.end();
    if (entry == known.end()) return nullptr;
    // Once erased, a repeated leave is dropped, and the player counts as fresh when seen again.
    known.erase(entry);
  }
  return std::move(seen.event);
}

}  // namespace wardmere::api::feed
