// The simulator's run: snapshots at a rate for a duration, each delivered and tallied.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "cmd/simulate/delivery.hpp"
#include "cmd/simulate/summary.hpp"
#include "cmd/simulate/world.hpp"

namespace wardmere::simulate {

struct Schedule {
  std::int64_t rate = 1;  // snapshots per second
  std::chrono::seconds duration{60};
  // The last snapshot answered 200 is kept in this file, and the one being
  // delivered in "<file>.pending"; empty: neither is kept.
  std::string lastAccepted;
};

// Steps the world and delivers one snapshot per period until the duration is
// over or `stop` is set. A late snapshot is not made up for: the next one
// keeps to the schedule. Problems are reported on `err`, at most one line
// every five seconds.
Summary run(World& world, Delivery& delivery, const Schedule& schedule, const std::atomic<bool>& stop,
            std::FILE* err);

}  // namespace wardmere::simulate
