// The game bridge: reads the game's state file and hands each new snapshot on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "internal/api/models/models.hpp"
#include "internal/common/ticker.hpp"
#include "internal/common/error.hpp"
#include "internal/common/timefmt.hpp"
#include "internal/metrics/metrics.hpp"

// The game bridge: polls the state file that the game side keeps rewriting and
// hands each new, fresh, valid copy to the state service.
namespace wardmere::bridge {

// The largest state file read; one byte more is refused.
inline constexpr std::size_t snapshotLimit = 4194304;
// Decode's error for a copy that is skipped without a word: already applied,
// or too far from the server's clock.
inline constexpr std::string_view errNotFresh = "snapshot is stale or already consumed";

// Takes a validated snapshot; serving passes the service's AcceptState.
using Accept = std::function<Status(api::State)>;

// The file's bytes: opened, read (at most one byte past the limit) and closed.
Result<std::string> read(const std::string& path);

struct Decoded {
  api::State state;
  std::int64_t generatedAtMs = 0;
};

// The state file as a validated snapshot. Not fresh (errNotFresh) when its
// generatedAtMs is not above `last` or lies more than 15 seconds before or
// after `now`. Millisecond times become the records' text times.
Result<Decoded> Decode(std::string_view data, timefmt::Time now, std::int64_t last);
// The same without the snapshot rules, so that a caller can tell a file it
// cannot read from a snapshot the rules refuse.
Result<Decoded> Parse(std::string_view data, timefmt::Time now, std::int64_t last);

// Unix milliseconds as UTC RFC 3339 text, with a fraction only as needed.
std::string millisText(std::int64_t milliseconds);

// Polls `path` every 500 milliseconds until `stop`; returns at once when
// `path` is empty. A copy that does not parse is read once more 100
// milliseconds later (`pause`) before it counts: the game rewrites the file
// in place. A tick that fails is reported by one warning at most every 30
// seconds. Each fresh copy counts in `metrics` as accepted or refused; a copy
// stamped more than 15 seconds from the server's clock is skipped, counted,
// and logged once until a copy is applied again.
void Run(std::stop_token stop, const std::string& path, const Accept& accept, metrics::Metrics& metrics);
void Run(std::stop_token stop, const std::string& path, const Accept& accept, metrics::Metrics& metrics,
         Ticks& ticks, const Clock& clock, Ticks& pause);

}  // namespace wardmere::bridge
