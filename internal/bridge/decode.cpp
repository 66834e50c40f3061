// Reads the game's state file into a snapshot.
#include <boost/json.hpp>
#include <optional>
#include <vector>

#include "internal/api/models/decode.hpp"
#include "internal/api/models/raw_member.hpp"
#include "internal/bridge/bridge.hpp"
#include "internal/common/json_read.hpp"

namespace wardmere::bridge {
namespace {

namespace js = boost::json;

constexpr auto freshness = std::chrono::seconds(15);

// A millisecond member of the state file; absent or null is "missing".
Result<std::optional<std::int64_t>> stamp(const js::value& record, std::string_view name) {
  const auto* object = record.if_object();
  // An element that is not an object counts as having no stamp.
  if (object == nullptr) return std::nullopt;
  const auto* member = object->if_contains(name);
  if (member == nullptr || member->is_null()) return std::nullopt;
  std::int64_t value = 0;
  if (auto read = json::readInt(*object, name, value); !read) return std::unexpected(read.error());
  return value;
}

// The stamps `name` of every element of the list member `list` (already known
// to be an array, or absent).
Result<std::vector<std::optional<std::int64_t>>> stamps(const js::object& file, std::string_view list,
                                                        std::string_view name) {
  // Entry i belongs to element i. Missing stamps are kept as empty entries, since dropping them
  // would shift later times onto the wrong records.
  std::vector<std::optional<std::int64_t>> out;
  const auto* member = file.if_contains(list);
  // An absent list gives an empty result, not an error.
  if (member == nullptr || !member->is_array()) return out;
  out.reserve(member->get_array().size());
  for (const js::value& element : member->get_array()) {
    auto value = stamp(element, name);
    if (!value) return std::unexpected(value.error());
    out.push_back(*value);
  }
  return out;
}

}  // namespace

std::string millisText(std::int64_t milliseconds) {
  return timefmt::formatNano(timefmt::fromUnixMillis(milliseconds));
}

Result<Decoded> Parse(std::string_view data, timefmt::Time now, std::int64_t last) {
  // 1. The JSON, with every member's type checked, the file's own included.
  const auto parsed = json::parseOne(data);
  if (!parsed) return std::unexpected(parsed.error());
  Decoded decoded;
  api::State& state = decoded.state;
  if (auto read = api::decode(*parsed, state); !read) return std::unexpected(read.error());
  std::vector<std::optional<std::int64_t>> sessionStarts, updates, deathTimes;
  // The stamps are read before the freshness test, so a stamp of the wrong type is an error even
  // in an old copy.
  if (const auto* file = parsed->if_object()) {
    if (auto read = json::readInt(*file, "generatedAtMs", decoded.generatedAtMs); !read) {
      return std::unexpected(read.error());
    }
    auto sessions = stamps(*file, "players", "sessionStartMs");
    if (!sessions) return std::unexpected(sessions.error());
    auto updated = stamps(*file, "players", "updatedAtMs");
    if (!updated) return std::unexpected(updated.error());
    auto deaths = stamps(*file, "deaths", "timestampMs");
    if (!deaths) return std::unexpected(deaths.error());
    sessionStarts = std::move(*sessions);
    updates = std::move(*updated);
    deathTimes = std::move(*deaths);
  }

  // 2. Freshness: a copy is applied once, and only while it is recent.
  const auto written = timefmt::fromUnixMillis(decoded.generatedAtMs);
  // The age is tested in both directions because the two clocks may differ. A copy exactly 15
  // seconds off passes and one at 15.001 seconds does not. A stamp equal to `last` is the copy
  // already applied. Run starts `last` at 0, so a stamp of 0 or less is never fresh there.
  if (decoded.generatedAtMs <= last || now - written > freshness || written - now > freshness) {
    return fail(std::string(errNotFresh));
  }

  // 3-5. The millisecond times become the records' texts.
  if (!state.Players) return fail("missing players");
  // Relies on decoding having made one player per array element, in file order; otherwise these
  // indexes would not line up.
  for (std::size_t index = 0; index < state.Players->size(); ++index) {
    // Both times are required, and one player without them refuses the whole file.
    if (!sessionStarts[index] || !updates[index]) return fail("missing player timestamps");
    api::Player& player = (*state.Players)[index];
    player.SessionStart = millisText(*sessionStarts[index]);
    player.UpdatedAt = millisText(*updates[index]);
  }
  // Unlike players, the deaths list may be absent.
  if (state.Deaths) {
    for (std::size_t index = 0; index < state.Deaths->size(); ++index) {
      // One death without a time likewise refuses the file.
      if (!deathTimes[index]) return fail("missing death timestamp");
      (*state.Deaths)[index].Timestamp = millisText(*deathTimes[index]);
    }
  }

  // "server" keeps the bytes the file holds.
  if (!state.Server.empty()) state.Server = std::string(api::rawMember(data, "server"));
  return decoded;
}

// The bridge's poll calls Parse and Validate itself, to count the two kinds of refusal apart; this
// joins them for callers that need only one result.
Result<Decoded> Decode(std::string_view data, timefmt::Time now, std::int64_t last) {
  auto decoded = Parse(data, now, last);
  if (!decoded) return decoded;
  // 6. The snapshot rules.
  if (auto valid = api::Validate(decoded->state); !valid) return std::unexpected(valid.error());
  return decoded;
}

}  // namespace wardmere::bridge
