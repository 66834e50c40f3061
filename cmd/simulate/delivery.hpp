// What became of one simulated snapshot.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "cmd/simulate/target.hpp"
#include "internal/api/models/models.hpp"
#include "internal/common/timefmt.hpp"

namespace wardmere::simulate {

// What became of one snapshot.
enum class Outcome { sent, refused, failed };

struct Delivered {
  Outcome outcome = Outcome::failed;
  std::chrono::nanoseconds latency{};
  std::string detail;  // the status or error, for a failed or refused snapshot
  std::string body;    // the bytes that went out
};

// Hands snapshots to the server, one at a time.
class Delivery {
 public:
  virtual ~Delivery() = default;
  virtual Delivered deliver(const api::State& state, timefmt::Time now) = 0;
};

// POSTs each snapshot to the ingest endpoint over one kept-alive connection,
// opened again after a failure. 200 is sent, another answer refused, no
// answer (within ten seconds) failed.
std::unique_ptr<Delivery> postTo(Target target, std::string key);

// Rewrites the state file for each snapshot: by a rename over it, or, when
// `torn`, in place in small pieces the way the game side does, so a reader
// can catch it half-written.
std::unique_ptr<Delivery> writeStateFile(std::string path, bool torn);

// The state file's text: the snapshot with its times as Unix milliseconds
// and the moment it was written.
std::string encodeStateFile(const api::State& state, std::int64_t generatedAtMs);

}  // namespace wardmere::simulate
