// The second protocol's message text: one publication's frames for a viewer, unchanged members left out.
#include "internal/api/feed/v2_message.hpp"

#include <algorithm>

namespace wardmere::api::feed {

namespace {

// The pointer aims into the event, so it is valid only while the event lives; null means the event
// names no player.
const std::string* playerOf(const Event& event) {
  if (const auto* player = std::get_if<Player>(&event.Data)) return &player->ID;
  if (const auto* gone = std::get_if<PlayerRef>(&event.Data)) return &gone->ID;
  return nullptr;
}

}  // namespace

bool tellsOf(const std::vector<EventPtr>& frames, const Unsent& unsent) {
  if (unsent.empty()) return false;
  return std::ranges::any_of(frames, [&unsent](const EventPtr& event) {
    const std::string* id = playerOf(*event);
    return id != nullptr && unsent.contains(*id);
  });
}

std::string messageText(const std::vector<EventPtr>& frames, Bases& bases, Unsent& unsent) {
  std::string text;
  for (const EventPtr& event : frames) {
    // A player the client was never told of comes whole, and is held after.
    const std::string* id = playerOf(*event);
    // Erasing both asks and records: a count of 1 means the client was never told of the player,
    // so this frame goes whole, while a second one in the same call finds 0 and may be shortened.
    const bool held = id != nullptr && unsent.erase(*id) == 0;
    // Forgetting the player makes a later return start from a whole frame; the leaving frame
    // itself is appended below.
    if (const auto* gone = std::get_if<PlayerRef>(&event->Data); gone && event->Type == "player.left") {
      bases.erase(gone->ID);
    }
    const auto* player = std::get_if<Player>(&event->Data);
    if (player == nullptr) {
      text += event->Frame;
      continue;
    }
    // An existing entry stays untouched here, since the previous event is still needed for the
    // comparison.
    const auto [base, fresh] = bases.try_emplace(player->ID, event);
    if (fresh || !held || event->Type == "player.joined") {
      base->second = event;
      text += event->Frame;
      continue;
    }
    JsonWriter writer(text);
    writer.beginObject().key("type").string(event->Type).key("data");
    // Relies on `bases` holding only events that carry a Player; std::get would throw on another
    // kind.
    writeChangedJson(writer, *player, &std::get<Player>(base->second->Data));
    writer.endObject();
    text += '\n';
    base->second = event;
  }
  return text;
}

}  // namespace wardmere::api::feed
