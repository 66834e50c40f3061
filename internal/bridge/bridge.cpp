// The game bridge: reads the game's state file and hands each new snapshot on.
#include "internal/bridge/bridge.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "internal/api/models/raw_member.hpp"
#include "internal/common/log.hpp"
#include "internal/common/read_file.hpp"

namespace wardmere::bridge {
namespace {

constexpr auto tickPeriod = std::chrono::milliseconds(500);
constexpr auto rereadDelay = std::chrono::milliseconds(100);
constexpr auto warningInterval = std::chrono::seconds(30);
constexpr std::int64_t freshnessMs = 15000;

// What one worker remembers between ticks.
struct Progress {
  // The generatedAtMs of the last file applied.
  std::int64_t last = 0;
  // The stamp of the last file skipped for the clock, counted once.
  std::optional<std::int64_t> skewedStamp;
  // Whether the current run of such files was logged.
  bool skewLogged = false;
};

// The file's generatedAtMs read from its bytes, for a copy already parsed.
std::optional<std::int64_t> stampOf(std::string_view data) {
  const std::string_view raw = api::rawMember(data, "generatedAtMs");
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
  if (error != std::errc{} || end != raw.data() + raw.size()) return std::nullopt;
  return value;
}

// A copy that is not fresh although newer than the last one applied: its
// stamp is too far from the server's clock. Logged once per run of such
// files, counted once per file; the clock offset in seconds (file minus
// server).
void noteSkew(std::string_view data, const std::string& path, timefmt::Time now, Progress& progress,
              metrics::Metrics& metrics) {
  const auto stamp = stampOf(data);
  if (!stamp || *stamp <= progress.last) return;
  const std::int64_t offset = *stamp - timefmt::unixMillis(now);
  if (std::llabs(offset) <= freshnessMs) return;
  if (progress.skewedStamp != stamp) {
    progress.skewedStamp = stamp;
    metrics.bridgeClockSkipped();
  }
  if (progress.skewLogged) return;
  progress.skewLogged = true;
  log::warn("game bridge skipping a state file stamped more than 15 seconds from the server clock",
            {{"path", path}, {"offset_seconds", std::round(static_cast<double>(offset) / 100.0) / 10.0}});
}

// One poll: the error of this tick, or nothing when a copy was applied or
// skipped as not fresh. A copy that does not parse may be one the game is
// rewriting in place (it empties the file, then writes): it is read once
// more after a pause before it counts.
Status poll(const std::string& path, const Accept& accept, metrics::Metrics& metrics, timefmt::Time now,
            Progress& progress, std::stop_token stop, Ticks& pause) {
  auto data = read(path);
  if (!data) return std::unexpected(data.error());
  auto decoded = Parse(*data, now, progress.last);
  if (!decoded && decoded.error().text() != errNotFresh && pause.wait(stop)) {
    auto again = read(path);
    if (again) {
      auto reparsed = Parse(*again, now, progress.last);
      if (reparsed || reparsed.error().text() == errNotFresh) {
        metrics.bridgeTornRead();
        data = std::move(again);
        decoded = std::move(reparsed);
      }
    }
  }
  const auto refused = [&](metrics::Refusal reason, Error error) {
    metrics.snapshotRefused(metrics::Road::bridge, reason);
    return fail(std::move(error));
  };
  if (!decoded) {
    if (decoded.error().text() != errNotFresh) return refused(metrics::Refusal::invalidJson, decoded.error());
    noteSkew(*data, path, now, progress, metrics);
    return {};
  }
  if (auto valid = api::Validate(decoded->state); !valid) return refused(metrics::Refusal::validation, valid.error());
  if (auto accepted = accept(std::move(decoded->state)); !accepted) {
    return refused(metrics::Refusal::persistence, accepted.error());
  }
  metrics.snapshotAccepted(metrics::Road::bridge);
  progress.last = decoded->generatedAtMs;
  progress.skewLogged = false;
  return {};
}

}  // namespace

Result<std::string> read(const std::string& path) {
  // The extra byte tells a full file from an oversized one: 4194304 bytes pass, 4194305 fail.
  auto data = fs::readFile(path, snapshotLimit + 1);
  if (data && data->size() > snapshotLimit) return fail("snapshot exceeds limit");
  return data;
}

void Run(std::stop_token stop, const std::string& path, const Accept& accept, metrics::Metrics& metrics) {
  if (path.empty()) return;
  Ticker ticker(tickPeriod);
  Delay pause(rereadDelay);
  Run(stop, path, accept, metrics, ticker, Clock{}, pause);
}

void Run(std::stop_token stop, const std::string& path, const Accept& accept, metrics::Metrics& metrics,
         Ticks& ticks, const Clock& clock, Ticks& pause) {
  if (path.empty()) return;
  Progress progress;
  std::optional<std::chrono::steady_clock::time_point> lastWarning;
  while (ticks.wait(stop)) {
    const Status outcome = poll(path, accept, metrics, clock.wall(), progress, stop, pause);
    if (outcome || stop.stop_requested()) continue;
    const auto now = clock.steady();
    if (lastWarning && now - *lastWarning < warningInterval) continue;
    log::warn("game bridge waiting for a valid snapshot; retrying", {{"path", path}, {"error", outcome.error().text()}});
    lastWarning = now;
  }
}

}  // namespace wardmere::bridge
