#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/common/json_writer.hpp"

namespace wardmere::api {

// Members without a default of their own start empty ({}), so records can be
// built with designated initializers naming only what matters.

// Where a player is shown to viewers given approximate positions: the square
// of the player's own grid that it is shown in, and the point shown for it.
// The state service works it out as the player moves and keeps it with the
// record, so that every answer and feed frame agrees; it is never written.
struct FuzzyPlace {
  double OffsetX = 0;  // the player's grid: where its squares start
  double OffsetY = 0;
  double ShiftX = 0;  // and how far the shown point lies from a square's centre
  double ShiftY = 0;
  double Column = 0;  // the square shown, counted from the offset
  double Row = 0;
  double X = 0;  // the point shown
  double Y = 0;

  bool operator==(const FuzzyPlace&) const = default;
};

// One online player as the game side reports it and the server keeps it.
struct Player {
  bool Approximate = false;  // set only in copies coarsened for a viewer
  std::string ID{};
  std::string Username{};
  std::string SteamID{};
  double X = 0;
  double Y = 0;
  double Z = 0;
  bool Alive = false;
  std::optional<double> Health{};
  bool Vehicle = false;
  std::string VehicleType{};
  std::string Faction{};
  std::string SessionStart{};
  std::string UpdatedAt{};
  std::optional<FuzzyPlace> Fuzzy{};  // only while public positions are approximate

  bool operator==(const Player&) const = default;
};

struct Death {
  std::string ID{};
  std::string PlayerID{};
  std::string Username{};
  double X = 0;
  double Y = 0;
  double Z = 0;
  std::string Timestamp{};
  std::string Cause{};
  std::string Killer{};
  std::string Kind{};

  bool operator==(const Death&) const = default;
};

struct Safehouse {
  std::string ID{};
  std::string Name{};
  std::string Owner{};
  std::string Faction{};
  double X = 0;
  double Y = 0;
  double Z = 0;
  double Width = 0;
  double Height = 0;
  std::optional<std::vector<std::string>> Members{};  // written as null when absent

  bool operator==(const Safehouse&) const = default;
};

struct Faction {
  std::string ID{};
  std::string Name{};
  std::optional<std::vector<std::string>> Members{};  // written as null when absent

  bool operator==(const Faction&) const = default;
};

// One snapshot. An absent list and an empty one mean different things:
// absent safehouses or factions are "no news", an empty list means "none now".
struct State {
  std::optional<std::vector<Player>> Players{};
  std::optional<std::vector<Death>> Deaths{};
  std::optional<std::vector<Safehouse>> Safehouses{};
  std::optional<std::vector<Faction>> Factions{};
  std::string Server{};  // the raw JSON text received; empty when absent
};

struct Loot {
  std::string Item{};
  std::string Category{};
  double Score = 0;
  std::string Level{};

  bool operator==(const Loot&) const = default;
};

// Loot records are shared by reference between the catalog's lists.
using LootList = std::vector<std::shared_ptr<const Loot>>;

struct POI {
  std::string ID{};
  std::string Name{};
  std::string Category{};
  std::string Subtype{};
  double X = 0;
  double Y = 0;
  double Z = 0;
  std::string Source{};
  std::vector<std::string> Rooms{};
  std::shared_ptr<const LootList> Loot{};  // null or empty: omitted
  std::string LootKey{};
};

// Event data that is already encoded JSON (flags, the server status object).
struct RawJSON {
  std::string Text{};
  bool operator==(const RawJSON&) const = default;
};

// The data {"id": ...} of "player.left".
struct PlayerRef {
  std::string ID{};
  bool operator==(const PlayerRef&) const = default;
};

// monostate is JSON null.
using EventData = std::variant<std::monostate, Player, PlayerRef, RawJSON>;

// One live feed message. It is encoded once when built and then shared,
// read-only, by every subscriber it is given to; a connection that needs a
// different message builds a new Event.
struct Event {
  Event(std::string type, EventData data);

  const std::string Type;
  const EventData Data;
  // {"type":...,"data":...} and a line feed.
  const std::string Frame;
};

using EventPtr = std::shared_ptr<const Event>;
EventPtr makeEvent(std::string type, EventData data);
// "world.updated" telling that one list or part changed: {"<member>":true}.
EventPtr worldUpdated(std::string_view member);

// JSON writing: members in declaration order, the "omitted when empty" members
// left out when false, empty or absent.
void writeJson(JsonWriter& writer, const Player& player);
// The player's members that differ from `base` (all of them without one), and
// always its id; a member `base` has and `player` has not is written as null.
void writeChangedJson(JsonWriter& writer, const Player& player, const Player* base);
void writeJson(JsonWriter& writer, const Death& death);
void writeJson(JsonWriter& writer, const Safehouse& safehouse);
void writeJson(JsonWriter& writer, const Faction& faction);
void writeJson(JsonWriter& writer, const State& state);
void writeJson(JsonWriter& writer, const Loot& loot);
void writeJson(JsonWriter& writer, const POI& poi);
// The POI with the value of its "loot" member written by `loot`, which is
// called only when the POI has loot.
void writeJson(JsonWriter& writer, const POI& poi, const std::function<void(JsonWriter&, const LootList&)>& loot);
void writeJson(JsonWriter& writer, const EventData& data);
void writeJson(JsonWriter& writer, const Event& event);

inline void writeJson(JsonWriter& writer, const std::string& text) { writer.string(text); }

// Lists are always written as arrays, [] when empty.
template <typename T>
void writeJson(JsonWriter& writer, const std::vector<T>& list) {
  writer.beginArray();
  for (const auto& element : list) writeJson(writer, element);
  writer.endArray();
}

// An absent list is written as null.
template <typename T>
void writeJson(JsonWriter& writer, const std::optional<std::vector<T>>& list) {
  if (list) {
    writeJson(writer, *list);
  } else {
    writer.null();
  }
}

template <typename T>
std::string encode(const T& value) {
  std::string out;
  JsonWriter writer(out);
  writeJson(writer, value);
  return out;
}

// Finite, |x| and |y| at most one million, z from -32 to 64.
bool validCoord(double x, double y, double z);

// The rules a snapshot passes before it may change anything; the error text is
// the first failing rule's message.
Status Validate(const State& state);

}  // namespace wardmere::api
