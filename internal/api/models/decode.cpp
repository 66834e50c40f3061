// Reads the game's snapshot and the stored world records from JSON.
#include "internal/api/models/decode.hpp"

#include <fmt/format.h>

#include <boost/json.hpp>

#include "internal/api/models/raw_member.hpp"
#include "internal/common/json_read.hpp"
#include "internal/common/json_records.hpp"

namespace wardmere::api {

namespace {

namespace js = boost::json;
using json::all;
using json::objectOf;
using json::readList;

// Absent and null both return before anything is written, so a target that already holds a number
// keeps it. The number is read into a local first and assigned only once the read has succeeded,
// so a member of the wrong type leaves the target untouched as well.
Status readOptionalNumber(const js::object& object, std::string_view name, std::optional<double>& target) {
  const auto* member = object.if_contains(name);
  // This test has to come before readNumber, which accepts an absent member and leaves its
  // argument alone: without it, a player with no "health" would be given a health of 0 instead of
  // none.
  if (member == nullptr || member->is_null()) return {};
  double value = 0;
  if (auto read = json::readNumber(object, name, value); !read) return read;
  target = value;
  return {};
}


}  // namespace

// Fields are written straight into the target, so a failure can leave it partly filled; use the
// record only when the Status is good. Fuzzy is not read from the JSON and keeps whatever the
// target held.
Status decode(const js::value& value, Player& target) {
  auto object = objectOf(value, "Player");
  if (!object) return std::unexpected(object.error());
  // A null pointer without an error stands for JSON null. It must be caught here, before the
  // dereference below.
  if (*object == nullptr) return {};
  const js::object& o = **object;
  // Each read is wrapped in a lambda, so building the argument list reads nothing; the reads
  // happen inside all, while the captured references are still alive.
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

// Only JSON types are checked here, not ranges: an x of 5000000 decodes, although validCoord
// allows at most one million.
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

// With a fresh target, an absent "members" leaves the optional without a value, which is later
// written as null, while [] gives an empty list, written as [].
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

Status decode(const js::value& value, State& target) {
  auto object = objectOf(value, "State");
  if (!object) return std::unexpected(object.error());
  if (*object == nullptr) return {};
  const js::object& o = **object;
  // The result is kept instead of returned because "server" is still to be handled, and a failed
  // list must leave Server alone.
  auto read = all([&] { return readList(o, "players", "[]Player", target.Players); },
                  [&] { return readList(o, "deaths", "[]Death", target.Deaths); },
                  [&] { return readList(o, "safehouses", "[]Safehouse", target.Safehouses); },
                  [&] { return readList(o, "factions", "[]Faction", target.Factions); });
  if (!read) return read;
  // No type is demanded, so even null is taken, as the text null. Serialised JSON is never empty
  // (an empty string still gives its two quotes), so after decoding into a fresh State an empty
  // Server means the member was absent.
  if (const auto* server = o.if_contains("server")) target.Server = js::serialize(*server);
  return {};
}

// The body lives in this source file, so other files can link only against the element types
// instantiated below; a further record type needs its own line there.
template <typename T>
Status decodeList(const js::value& value, std::vector<T>& target) {
  return json::decodeList(value, target);
}

// The stored world records.
template Status decodeList(const js::value&, std::vector<Safehouse>&);
template Status decodeList(const js::value&, std::vector<Faction>&);

// The text null parses to a State with no lists and an empty Server, which is a success.
Result<State> parseState(std::string_view text) {
  auto value = json::parseOne(text);
  if (!value) return std::unexpected(value.error());
  State state;
  if (auto decoded = decode(*value, state); !decoded) return std::unexpected(decoded.error());
  // rawMember relies on valid JSON, which the successful parse above has established. The
  // serialised copy serves only as a sign that the member exists; the received bytes replace it,
  // so a number sent as 1.50 stays 1.50. They are copied because the view points into the caller's
  // text.
  if (!state.Server.empty()) state.Server = std::string(rawMember(text, "server"));
  return state;
}

}  // namespace wardmere::api
