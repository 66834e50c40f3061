/*
 * Polls the snapshot file and passes each fresh, valid copy to the accept callback. Every tick
 * reads, parses, validates and accepts in that order, and the first failing step ends it. The
 * timestamp of the last accepted copy carries over between ticks and keeps a copy from being
 * applied twice.
 */
#include "internal/bridge/bridge.hpp"

#include <optional>

#include "internal/common/read_file.hpp"
#include "internal/common/log.hpp"

namespace wardmere::bridge {
namespace {

constexpr auto tickPeriod = std::chrono::milliseconds(500);
constexpr auto warningInterval = std::chrono::seconds(30);

// One poll: the error of this tick, or nothing when a copy was applied or
// skipped as not fresh.
Status poll(const std::string& path, const Accept& accept, metrics::Metrics& metrics, timefmt::Time now,
            std::int64_t& last) {
  auto data = read(path);
  // A file that cannot be read is reported but not counted as a refused snapshot.
  if (!data) return std::unexpected(data.error());
  const auto refused = [&](metrics::Refusal reason, Error error) {
    metrics.snapshotRefused(metrics::Road::bridge, reason);
    return fail(std::move(error));
  };
  auto decoded = Parse(*data, now, last);
  if (!decoded) {
    // Success here keeps an unchanged file from causing warnings or counts.
    if (decoded.error().text() == errNotFresh) return {};
    return refused(metrics::Refusal::invalidJson, decoded.error());
  }
  if (auto valid = api::Validate(decoded->state); !valid) return refused(metrics::Refusal::validation, valid.error());
  if (auto accepted = accept(std::move(decoded->state)); !accepted) {
    return refused(metrics::Refusal::persistence, accepted.error());
  }
  metrics.snapshotAccepted(metrics::Road::bridge);
  // Moves on only after acceptance, so a refused copy is tried again next tick while it is still
  // fresh.
  last = decoded->generatedAtMs;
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
  Run(stop, path, accept, metrics, ticker, Clock{});
}

void Run(std::stop_token stop, const std::string& path, const Accept& accept, metrics::Metrics& metrics,
         Ticks& ticks, const Clock& clock) {
  if (path.empty()) return;
  std::int64_t last = 0;
  // Empty at first, so the first failure is logged at once.
  std::optional<std::chrono::steady_clock::time_point> lastWarning;
  while (ticks.wait(stop)) {
    const Status outcome = poll(path, accept, metrics, clock.wall(), last);
    if (outcome) continue;
    const auto now = clock.steady();
    // With a failure every 500 ms, about one in 60 is logged. A success in between does not
    // restart the interval.
    if (lastWarning && now - *lastWarning < warningInterval) continue;
    log::warn("game bridge waiting for a valid snapshot; retrying", {{"path", path}, {"error", outcome.error().text()}});
    lastWarning = now;
  }
}

}  // namespace wardmere::bridge
