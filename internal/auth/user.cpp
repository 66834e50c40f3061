// The account record's JSON.
#include "internal/auth/auth.hpp"

namespace wardmere::auth {

// Writes an account as one JSON object, leaving out playerId and faction entirely when they are
// empty instead of writing empty strings.
void writeJson(JsonWriter& writer, const User& user) {
  writer.beginObject();
  writer.key("id").string(user.ID);
  writer.key("username").string(user.Username);
  writer.key("role").string(user.Role);
  if (!user.PlayerID.empty()) writer.key("playerId").string(user.PlayerID);
  if (!user.Faction.empty()) writer.key("faction").string(user.Faction);
  writer.endObject();
}

}  // namespace wardmere::auth
