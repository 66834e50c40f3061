// Tests of the simulator's run loop.
// The run loop: it keeps the last snapshot answered 200, never a later one
// that was refused or failed, beside the one in flight; a stop ends it at once.
#include <gtest/gtest.h>

#include "cmd/simulate/run.hpp"
#include "internal/api/models/decode.hpp"
#include "tests/support/temp_files.hpp"

namespace wardmere::simulate {
namespace {

using namespace std::chrono_literals;

// Answers from a script, numbering the bodies it was given.
class ScriptedDelivery final : public Delivery {
 public:
  explicit ScriptedDelivery(std::vector<Outcome> script) : script_(std::move(script)) {}
  Delivered deliver(const api::State&, timefmt::Time) override {
    const std::size_t index = calls++;
    return {.outcome = script_[index % script_.size()], .latency = 1ms, .body = "snapshot " + std::to_string(index)};
  }
  std::size_t calls = 0;

 private:
  std::vector<Outcome> script_;
};

TEST(SimulateRunTest, KeepsTheLastAcceptedSnapshotOnly) {
  testing::TempDir folder;
  World world({.players = 3}, timefmt::now());
  ScriptedDelivery delivery({Outcome::sent, Outcome::sent, Outcome::refused, Outcome::failed, Outcome::refused});
  const std::atomic<bool> stop{false};
  std::FILE* err = std::tmpfile();
  const Summary summary = run(world, delivery, {.rate = 5, .duration = 1s, .lastAccepted = folder.file("last")}, stop, err);
  std::fclose(err);
  ASSERT_EQ(delivery.calls, 5u);
  EXPECT_EQ(summary.line(), "snapshots sent 2, refused 2, failed 1, latency p50 1.0 ms, p99 1.0 ms");
  EXPECT_EQ(testing::readTextFile(folder.file("last")), "snapshot 1");
  // The snapshot of the last delivery, refused here, is the pending one.
  const auto pending = api::parseState(testing::readTextFile(folder.file("last.pending")));
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->Players->size(), 3u);
}

TEST(SimulateRunTest, AStopEndsTheRunBeforeAnythingIsSent) {
  World world({.players = 3}, timefmt::now());
  ScriptedDelivery delivery({Outcome::sent});
  const std::atomic<bool> stop{true};
  run(world, delivery, {.rate = 1, .duration = 3600s}, stop, stderr);
  EXPECT_EQ(delivery.calls, 0u);
}

}  // namespace
}  // namespace wardmere::simulate
