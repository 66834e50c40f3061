/*
 * Turns the model records into JSON, with one function per record type appending to the writer it
 * is handed. Larger records call the functions of the lists they hold. Players have a second form
 * that carries only what differs from an earlier record, and the full form is that same code run
 * without an earlier one. Calls on the writer must keep their order, a key and then exactly one
 * value, because nothing here goes back to mend the text.
 */
#include "internal/api/models/models.hpp"

namespace wardmere::api {
namespace {

// An empty text leaves out the key as well, so a reader finds the member missing rather than an
// empty string.
void optionalText(JsonWriter& writer, std::string_view key, const std::string& value) {
  if (!value.empty()) writer.key(key).string(value);
}

// Adds three members to the object the caller has already opened, so it can only be called between
// beginObject and endObject.
void position(JsonWriter& writer, double x, double y, double z) {
  writer.key("x").number(x).key("y").number(y).key("z").number(z);
}

}  // namespace

void writeJson(JsonWriter& writer, const Player& player) { writeChangedJson(writer, player, nullptr); }

// Writes what differs from base, or the full record when base is null. For example, if only X went
// from 10 to 11, the object holds just the id and "x":11.
void writeChangedJson(JsonWriter& writer, const Player& player, const Player* base) {
  // The null test comes first: it guards the access through base and makes every field count as
  // changed in a full record. The member pointer lets one lambda compare fields of different
  // types.
  const auto same = [base]<typename T>(const T& now, T Player::*member) { return base != nullptr && now == base->*member; };
  // A member left out now but sent before is sent as null, so that leaving it
  // out never reads as "unchanged".
  const auto text = [&](std::string_view key, std::string Player::*member) {
    const std::string& value = player.*member;
    if (same(value, member)) return;
    if (!value.empty()) {
      writer.key(key).string(value);
    } else {
      writer.key(key).null();
    }
  };
  const auto number = [&](std::string_view key, double Player::*member) {
    // Compares exactly, with no tolerance, so even the smallest move is sent.
    if (!same(player.*member, member)) writer.key(key).number(player.*member);
  };
  writer.beginObject();
  // A full record carries this flag only when it is true. In a changed record, true turning to
  // false is sent as null, the same as a missing member.
  if (!same(player.Approximate, &Player::Approximate)) {
    if (player.Approximate) {
      writer.key("approximate").boolean(true);
    } else if (base != nullptr) {
      writer.key("approximate").null();
    }
  }
  // Written even when nothing changed, since a changed record has to say which player it is about.
  writer.key("id").string(player.ID);
  if (!same(player.Username, &Player::Username)) writer.key("username").string(player.Username);
  // The two branches differ for empty texts: a full record leaves the key out, while a changed
  // record sends null if the text was set before. Calling text() without a base would put null
  // into full records.
  if (base == nullptr) {
    optionalText(writer, "steamId", player.SteamID);
    position(writer, player.X, player.Y, player.Z);
  } else {
    text("steamId", &Player::SteamID);
    number("x", &Player::X);
    number("y", &Player::Y);
    number("z", &Player::Z);
  }
  if (!same(player.Alive, &Player::Alive)) writer.key("alive").boolean(player.Alive);
  // Two absent values compare equal and send nothing. Going from 80 to absent sends null, and from
  // absent to 80 sends 80.
  if (!same(player.Health, &Player::Health)) {
    if (player.Health) {
      writer.key("health").number(*player.Health);
    } else if (base != nullptr) {
      writer.key("health").null();
    }
  }
  if (!same(player.Vehicle, &Player::Vehicle)) writer.key("vehicle").boolean(player.Vehicle);
  if (base == nullptr) {
    optionalText(writer, "vehicleType", player.VehicleType);
    optionalText(writer, "faction", player.Faction);
  } else {
    text("vehicleType", &Player::VehicleType);
    text("faction", &Player::Faction);
  }
  if (!same(player.SessionStart, &Player::SessionStart)) writer.key("sessionStart").string(player.SessionStart);
  if (!same(player.UpdatedAt, &Player::UpdatedAt)) writer.key("updatedAt").string(player.UpdatedAt);
  writer.endObject();
}

// Username is written even when empty, and Validate does not require it; only cause, killer and
// kind are dropped when empty.
void writeJson(JsonWriter& writer, const Death& death) {
  writer.beginObject();
  writer.key("id").string(death.ID);
  writer.key("playerId").string(death.PlayerID);
  writer.key("username").string(death.Username);
  position(writer, death.X, death.Y, death.Z);
  writer.key("timestamp").string(death.Timestamp);
  optionalText(writer, "cause", death.Cause);
  optionalText(writer, "killer", death.Killer);
  optionalText(writer, "kind", death.Kind);
  writer.endObject();
}

void writeJson(JsonWriter& writer, const Safehouse& safehouse) {
  writer.beginObject();
  writer.key("id").string(safehouse.ID);
  writer.key("name").string(safehouse.Name);
  writer.key("owner").string(safehouse.Owner);
  optionalText(writer, "faction", safehouse.Faction);
  position(writer, safehouse.X, safehouse.Y, safehouse.Z);
  writer.key("width").number(safehouse.Width);
  writer.key("height").number(safehouse.Height);
  writer.key("members");
  writeJson(writer, safehouse.Members);
  writer.endObject();
}

void writeJson(JsonWriter& writer, const Faction& faction) {
  writer.beginObject();
  writer.key("id").string(faction.ID);
  writer.key("name").string(faction.Name);
  writer.key("members");
  writeJson(writer, faction.Members);
  writer.endObject();
}

void writeJson(JsonWriter& writer, const State& state) {
  writer.beginObject();
  writer.key("players");
  writeJson(writer, state.Players);
  writer.key("deaths");
  writeJson(writer, state.Deaths);
  writer.key("safehouses");
  writeJson(writer, state.Safehouses);
  writer.key("factions");
  writeJson(writer, state.Factions);
  writer.key("server");
  // A key must be followed by a value, so an empty text becomes null instead of leaving the object
  // malformed.
  if (state.Server.empty()) {
    writer.null();
  } else {
    // The text goes in as it stands, so it must already be one complete JSON value.
    writer.raw(state.Server);
  }
  writer.endObject();
}

void writeJson(JsonWriter& writer, const Loot& loot) {
  writer.beginObject();
  writer.key("item").string(loot.Item);
  writer.key("category").string(loot.Category);
  writer.key("score").number(loot.Score);
  writer.key("level").string(loot.Level);
  writer.endObject();
}

// Writes the loot entries out in full by handing the other overload a callback. Each entry is
// dereferenced, so a list must not hold null pointers.
void writeJson(JsonWriter& writer, const POI& poi) {
  writeJson(writer, poi, [](JsonWriter& w, const LootList& list) {
    w.beginArray();
    for (const auto& loot : list) writeJson(w, *loot);
    w.endArray();
  });
}

// The callback decides the form of the loot. It is called right after the "loot" key, so it must
// write exactly one value.
void writeJson(JsonWriter& writer, const POI& poi, const std::function<void(JsonWriter&, const LootList&)>& loot) {
  writer.beginObject();
  writer.key("id").string(poi.ID);
  writer.key("name").string(poi.Name);
  writer.key("category").string(poi.Category);
  writer.key("subtype").string(poi.Subtype);
  position(writer, poi.X, poi.Y, poi.Z);
  writer.key("source").string(poi.Source);
  writer.key("rooms");
  writeJson(writer, poi.Rooms);
  // A null list and an empty one both leave out the key, so the callback never sees an empty list.
  // The loot key below is written independently of this.
  if (poi.Loot && !poi.Loot->empty()) {
    writer.key("loot");
    loot(writer, *poi.Loot);
  }
  optionalText(writer, "lootKey", poi.LootKey);
  writer.endObject();
}

}  // namespace wardmere::api
