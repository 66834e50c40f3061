// The simulator's run: snapshots at a rate for a duration, each delivered and tallied.
#include "cmd/simulate/run.hpp"

#include <algorithm>
#include <thread>

#include "internal/common/fs.hpp"

namespace wardmere::simulate {
namespace {

constexpr auto reportEvery = std::chrono::seconds(5);
// How often a sleeping run looks at `stop`.
constexpr auto stopCheck = std::chrono::milliseconds(100);

void sleepUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stop) {
  while (!stop.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_until(std::min(until, std::chrono::steady_clock::now() + stopCheck));
  }
}

void keep(const std::string& path, std::string_view bytes, std::FILE* err) {
  if (auto kept = fs::writeFileAtomic(path, bytes, ".simulate-*"); !kept) {
    std::fprintf(err, "simulate: %s\n", kept.error().text().c_str());
  }
}

}  // namespace

Summary run(World& world, Delivery& delivery, const Schedule& schedule, const std::atomic<bool>& stop,
            std::FILE* err) {
  Summary summary;
  // The rate has to be at least 1, as the second is divided by it.
  const auto period = std::chrono::nanoseconds(std::chrono::seconds(1)) / schedule.rate;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + schedule.duration;
  auto next = start;
  // Set back by one interval so that a problem with the very first snapshot is reported at once.
  auto lastReport = start - reportEvery;
  while (!stop.load() && next < end) {
    sleepUntil(next, stop);
    if (stop.load()) break;
    const auto now = timefmt::now();
    const api::State state = world.step(now);
    // A snapshot may be stored and its answer lost (the server killed between
    // the two): a checker must accept it as well as the last one answered 200.
    if (!schedule.lastAccepted.empty()) keep(schedule.lastAccepted + ".pending", api::encode(state), err);
    const Delivered delivered = delivery.deliver(state, now);
    summary.add(delivered);
    if (delivered.outcome == Outcome::sent && !schedule.lastAccepted.empty()) {
      keep(schedule.lastAccepted, delivered.body, err);
    }
    const auto after = std::chrono::steady_clock::now();
    if (delivered.outcome != Outcome::sent && after - lastReport >= reportEvery) {
      lastReport = after;
      std::fprintf(err, "simulate: snapshot %s: %s\n", delivered.outcome == Outcome::refused ? "refused" : "failed",
                   delivered.detail.c_str());
    }
    next += period;
    // Slots already past are skipped, still on the grid set by the start. With a period of 100 ms,
    // `next` at 100 and the time at 350, this adds 200 + 100 and gives 400.
    if (next < after) next += (after - next) / period * period + period;
  }
  return summary;
}

}  // namespace wardmere::simulate
