#include "internal/api/feed/v2_message.hpp"

namespace wardmere::api::feed {

bool sameBases(const Bases& a, const Bases& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [id, event] : a) {
    const auto other = b.find(id);
    if (other == b.end()) return false;
    if (other->second != event && other->second->Data != event->Data) return false;
  }
  return true;
}

std::string messageText(const std::vector<EventPtr>& frames, Bases& bases) {
  std::string text;
  for (const EventPtr& event : frames) {
    if (const auto* gone = std::get_if<PlayerRef>(&event->Data); gone && event->Type == "player.left") {
      bases.erase(gone->ID);
    }
    const auto* player = std::get_if<Player>(&event->Data);
    if (player == nullptr) {
      text += event->Frame;
      continue;
    }
    const auto [base, fresh] = bases.try_emplace(player->ID, event);
    if (fresh || event->Type == "player.joined") {
      base->second = event;
      text += event->Frame;
      continue;
    }
    JsonWriter writer(text);
    writer.beginObject().key("type").string(event->Type).key("data");
    writeChangedJson(writer, *player, &std::get<Player>(base->second->Data));
    writer.endObject();
    text += '\n';
    base->second = event;
  }
  return text;
}

}  // namespace wardmere::api::feed
