/*
 * Turns parsed JSON into model records. A record's decode first passes the value through objectOf,
 * which settles null and wrong types, then hands one small reader per member to all, which stops
 * at the first error. Lists go through decodeArray, which calls back into decode for record
 * elements, so a State reaches its players and safehouses by the same path. parseState is the
 * entry from text: it parses, decodes, then swaps the re-serialised server value for the input's
 * own bytes.
 */
#include "internal/api/models/decode.hpp"

#include <fmt/format.h>

#include <boost/json.hpp>

#include "internal/api/models/raw_member.hpp"
#include "internal/common/json_read.hpp"

namespace wardmere::api {

namespace {

namespace js = boost::json;

// The object to read members from; null when the value is JSON null.
Result<const js::object*> objectOf(const js::value& value, std::string_view record) {
  // This is a success holding a null pointer, so callers test the Result first and the pointer
  // second, and then return success with the target untouched.
  if (value.is_null()) return nullptr;
  // The pointer leads into value, which must stay alive while members are read.
  if (const auto* object = value.if_object()) return object;
  return fail(fmt::format("json: cannot unmarshal {} into value of type {}", json::typeName(value), record));
}

// Strings have no decode of their own; overload resolution prefers this non-template version to
// the template below.
Status decodeElement(const js::value& value, std::string& target) {
  if (const auto* text = value.if_string()) {
    // Copying by length keeps a string with a zero byte inside whole.
    target.assign(text->data(), text->size());
    return {};
  }
  // A null element keeps the empty string it started as, so ["a",null] becomes two entries, "a"
  // and "".
  if (value.is_null()) return {};
  return fail(fmt::format("json: cannot unmarshal {} into value of type string", json::typeName(value)));
}

// Picks the decode overload for the record type. A null element passes as success and stays a
// default record.
template <typename T>
Status decodeElement(const js::value& value, T& target) {
  return decode(value, target);
}

// The new list is built aside and moved into the target only after the last element decodes, so a
// bad element leaves the old list intact.
template <typename T>
Status decodeArray(const js::array& array, std::vector<T>& target) {
  // Sizing first gives each element a default slot to decode into, which keeps list positions
  // equal to array positions even with nulls.
  std::vector<T> list(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (auto decoded = decodeElement(array[i], list[i]); !decoded) return decoded;
  }
  target = std::move(list);
  return {};
}

// A list member: absent or null keeps the target, an array replaces it.
template <typename List>
Status readList(const js::object& object, std::string_view name, std::string_view type, List& target) {
  const auto* member = object.if_contains(name);
  if (member == nullptr || member->is_null()) return {};
  const auto* array = member->if_array();
  // The type argument only names the expected type in the error; it does not steer the decoding.
  if (array == nullptr) return fail(json::fieldTypeError(*member, name, type));
  // An optional has an emplace without arguments while a vector's needs a position, so this test
  // tells the two apart. The optional branch decodes into a plain list first: a failure leaves the
  // optional as it was, and [] sets it to an empty list, which is not the same as absent.
  if constexpr (requires { target.emplace(); }) {
    typename List::value_type list;
    if (auto decoded = decodeArray(*array, list); !decoded) return decoded;
    target = std::move(list);
    return {};
  } else {
    return decodeArray(*array, target);
  }
}

// Absent or null leaves the optional as it is, while a present 0 sets it to 0. The number goes
// through a local because readNumber fills a plain double.
Status readOptionalNumber(const js::object& object, std::string_view name, std::optional<double>& target) {
  const auto* member = object.if_contains(name);
  if (member == nullptr || member->is_null()) return {};
  double value = 0;
  if (auto read = json::readNumber(object, name, value); !read) return read;
  target = value;
  return {};
}

// Runs the readers in order and stops at the first failure.
template <typename... Steps>
Status all(Steps&&... steps) {
  // The assignment yields the Status, whose truth drives the short circuit. If the second of three
  // steps fails, the third does not run and result still holds the second's error.
  Status result;
  ((result = steps()) && ...);
  return result;
}

}  // namespace

// Members are written straight into the target, so a failure part-way leaves the earlier ones
// changed: with a bad x, the id and username are already assigned. Callers should drop the target
// on error.
Status decode(const js::value& value, Player& target) {
  auto object = objectOf(value, "Player");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  // The lambdas hold o and target by reference, which works because all runs them before it
  // returns.
  return all([&] { return json::readBool(o, "approximate", target.Approximate); },
             [&] { return json::readString(o, "id", target.ID); },
             [&] { return json::readString(o, "username", target.Username); },
             [&] { return json::readString(o, "steamId", target.SteamID); },
             [&] { return json::readNumber(o, "x", target.X); }, [&] { return json::readNumber(o, "y", target.Y); },
             [&] { return json::readNumber(o, "z", target.Z); },
             [&] { return json::readBool(o, "alive", target.Alive); },
             [&] { return readOptionalNumber(o, "health", target.Health); },
             [&] { return json::readBool(o, "vehicle", target.Vehicle); },
             [&] { return json::readString(o, "vehicleType", target.VehicleType); },
             [&] { return json::readString(o, "faction", target.Faction); },
             [&] { return json::readString(o, "sessionStart", target.SessionStart); },
             [&] { return json::readString(o, "updatedAt", target.UpdatedAt); });
}

Status decode(const js::value& value, Death& target) {
  auto object = objectOf(value, "Death");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  return all([&] { return json::readString(o, "id", target.ID); },
             [&] { return json::readString(o, "playerId", target.PlayerID); },
             [&] { return json::readString(o, "username", target.Username); },
             [&] { return json::readNumber(o, "x", target.X); }, [&] { return json::readNumber(o, "y", target.Y); },
             [&] { return json::readNumber(o, "z", target.Z); },
             [&] { return json::readString(o, "timestamp", target.Timestamp); },
             [&] { return json::readString(o, "cause", target.Cause); },
             [&] { return json::readString(o, "killer", target.Killer); },
             [&] { return json::readString(o, "kind", target.Kind); });
}

// Width, height and coordinates get no range check here; for a State that is the work of Validate.
Status decode(const js::value& value, Safehouse& target) {
  auto object = objectOf(value, "Safehouse");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  return all([&] { return json::readString(o, "id", target.ID); },
             [&] { return json::readString(o, "name", target.Name); },
             [&] { return json::readString(o, "owner", target.Owner); },
             [&] { return json::readString(o, "faction", target.Faction); },
             [&] { return json::readNumber(o, "x", target.X); }, [&] { return json::readNumber(o, "y", target.Y); },
             [&] { return json::readNumber(o, "z", target.Z); },
             [&] { return json::readNumber(o, "width", target.Width); },
             [&] { return json::readNumber(o, "height", target.Height); },
             [&] { return readList(o, "members", "[]string", target.Members); });
}

Status decode(const js::value& value, Faction& target) {
  auto object = objectOf(value, "Faction");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  return all([&] { return json::readString(o, "id", target.ID); },
             [&] { return json::readString(o, "name", target.Name); },
             [&] { return readList(o, "members", "[]string", target.Members); });
}

Status decode(const js::value& value, Loot& target) {
  auto object = objectOf(value, "Loot");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  return all([&] { return json::readString(o, "item", target.Item); },
             [&] { return json::readString(o, "category", target.Category); },
             [&] { return json::readNumber(o, "score", target.Score); },
             [&] { return json::readString(o, "level", target.Level); });
}

// Loot needs a second step, since the target shares it as a const list of const records and
// readList can only fill plain ones.
Status decode(const js::value& value, POI& target) {
  auto object = objectOf(value, "POI");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  // The optional tells a missing loot member from an empty one: absent or null keeps target.Loot,
  // while [] replaces it with an empty list.
  std::optional<std::vector<Loot>> loot;
  auto read = all([&] { return json::readString(o, "id", target.ID); },
                  [&] { return json::readString(o, "name", target.Name); },
                  [&] { return json::readString(o, "category", target.Category); },
                  [&] { return json::readString(o, "subtype", target.Subtype); },
                  [&] { return json::readNumber(o, "x", target.X); },
                  [&] { return json::readNumber(o, "y", target.Y); },
                  [&] { return json::readNumber(o, "z", target.Z); },
                  [&] { return json::readString(o, "source", target.Source); },
                  [&] { return readList(o, "rooms", "[]string", target.Rooms); },
                  [&] { return readList(o, "loot", "[]Loot", loot); },
                  [&] { return json::readString(o, "lootKey", target.LootKey); });
  if (!read) return read;
  if (loot) {
    // The list is filled while still mutable and becomes const on assignment to the target. Each
    // entry is moved into its own shared record, so the temporary list is spent afterwards.
    auto list = std::make_shared<LootList>();
    list->reserve(loot->size());
    for (auto& entry : *loot) list->push_back(std::make_shared<const Loot>(std::move(entry)));
    target.Loot = std::move(list);
  }
  return {};
}

Status decode(const js::value& value, State& target) {
  auto object = objectOf(value, "State");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  auto read = all([&] { return readList(o, "players", "[]Player", target.Players); },
                  [&] { return readList(o, "deaths", "[]Death", target.Deaths); },
                  [&] { return readList(o, "safehouses", "[]Safehouse", target.Safehouses); },
                  [&] { return readList(o, "factions", "[]Faction", target.Factions); });
  if (!read) return read;
  // Even a null member is serialised, to the text null, so a non-empty Server means that the
  // member was present.
  if (const auto* server = o.if_contains("server")) target.Server = js::serialize(*server);
  return {};
}

// The body is visible only in this file, so a new element type used elsewhere needs its own
// instantiation line below or it will not link.
template <typename T>
Status decodeList(const js::value& value, std::vector<T>& target) {
  if (value.is_null()) return {};
  const auto* array = value.if_array();
  if (array == nullptr) {
    return fail(fmt::format("json: cannot unmarshal {} into value of type list", json::typeName(value)));
  }
  return decodeArray(*array, target);
}

// The stored world records and the catalog's lists.
template Status decodeList(const js::value&, std::vector<Safehouse>&);
template Status decodeList(const js::value&, std::vector<Faction>&);
template Status decodeList(const js::value&, std::vector<Loot>&);
template Status decodeList(const js::value&, std::vector<POI>&);

// A top-level null parses and decodes without error into a State with no lists, which Validate
// then rejects for its missing players.
Result<State> parseState(std::string_view text) {
  auto value = json::parseOne(text);
  if (!value) return std::unexpected(value.error());
  State state;
  if (auto decoded = decode(*value, state); !decoded) return std::unexpected(decoded.error());
  // Re-serialising can change spacing and number format: {"a": 1} comes back as {"a":1}. rawMember
  // finds the original bytes, and the view it returns points into text, so it is copied into a
  // string the State owns.
  if (!state.Server.empty()) state.Server = std::string(rawMember(text, "server"));
  return state;
}

}  // namespace wardmere::api
