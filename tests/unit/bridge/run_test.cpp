// Tests of the bridge worker over a real state file.
// The bridge worker over a real state file, stepped tick by tick with a clock
// the test moves: what is applied, what is skipped silently, when it warns.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <thread>

#include "internal/bridge/bridge.hpp"
#include "internal/metrics/metrics.hpp"
#include "tests/support/metrics_page.hpp"
#include "tests/support/temp_files.hpp"
#include "tests/support/worker_support.hpp"

namespace wardmere::bridge {
namespace {

using namespace std::chrono_literals;
using worker_testing::LogCapture;
using worker_testing::ShiftedClock;
using worker_testing::StepTicks;

constexpr std::string_view warning = R"("level":"WARN","msg":"game bridge waiting for a valid snapshot; retrying")";

std::int64_t nowMillis() { return timefmt::unixMillis(timefmt::now()); }

// A state file written at `generatedAtMs` with one player named `username`.
std::string stateFile(std::int64_t generatedAtMs, std::string_view username = "Ann") {
  return fmt::format(
      R"({{"generatedAtMs":{0},"players":[{{"id":"p1","username":"{1}","x":1,"y":2,"z":0,"alive":true,"sessionStartMs":{0},"updatedAtMs":{0}}}]}})",
      generatedAtMs, username);
}

// The pause before a second read: runs `during` (the game finishing its
// write, say) at once instead of waiting.
class PauseHook final : public Ticks {
 public:
  bool wait(std::stop_token stop) override {
    ++pauses;
    if (during) during();
    return !stop.stop_requested();
  }

  std::function<void()> during;
  std::atomic<int> pauses{0};
};

// The bridge on its own thread, handing what it accepts to a list.
class BridgeRun {
 public:
  explicit BridgeRun(std::string path) : path_(std::move(path)) {
    thread_ = std::jthread([this](std::stop_token stop) {
      Run(stop, path_, [this](api::State state) { return accept(std::move(state)); }, metrics, ticks, clockSource,
          pause);
    });
  }

  std::vector<std::string> accepted() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }

  StepTicks ticks;
  PauseHook pause;
  ShiftedClock clock;
  std::atomic<bool> refuse{false};
  metrics::Metrics metrics;

 private:
  Status accept(api::State state) {
    if (refuse) return fail("database is locked");
    std::lock_guard lock(mutex_);
    accepted_.push_back(state.Players->at(0).Username);
    return {};
  }

  std::string path_;
  std::mutex mutex_;
  std::vector<std::string> accepted_;
  Clock clockSource = clock.clock();
  std::jthread thread_;
};

TEST(BridgeRunTest, AFreshFileIsAppliedOnceAndALargerStampAgain) {
  LogCapture log;
  testing::TempDir folder;
  const std::string path = folder.file("state.json");
  const std::int64_t first = nowMillis();
  testing::writeTextFile(path, stateFile(first, "first"));
  BridgeRun bridge(path);

  bridge.ticks.run(3);
  EXPECT_EQ(bridge.accepted(), std::vector<std::string>{"first"});

  testing::writeTextFile(path, stateFile(first + 1, "second"));
  bridge.ticks.run(2);
  EXPECT_EQ(bridge.accepted(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// A clock problem must not look like a dead game: such copies are never
// applied, but said once per run of them (with the offset) and counted once
// per copy.
TEST(BridgeRunTest, CopiesSixteenSecondsOffTheClockAreNeverAppliedButLoggedOncePerRunAndCounted) {
  constexpr std::string_view skipped =
      R"("level":"WARN","msg":"game bridge skipping a state file stamped more than 15 seconds from the server clock")";
  for (const auto offset : {-16000, 16000}) {
    SCOPED_TRACE(offset);
    LogCapture log;
    testing::TempDir folder;
    const std::string path = folder.file("state.json");
    const std::int64_t stamp = nowMillis() + offset;
    testing::writeTextFile(path, stateFile(stamp, "skewed"));
    BridgeRun bridge(path);
    const auto counted = [&bridge] {
      return testing::sampleOf(bridge.metrics.expose({}), "wardmere_bridge_clock_skipped_total").value_or(-1);
    };
    bridge.ticks.run(4);
    bridge.clock.advance(40s);  // past the warning interval too
    testing::writeTextFile(path, stateFile(stamp + 40000 + 1, "still skewed"));
    bridge.ticks.run(2);
    EXPECT_TRUE(bridge.accepted().empty());
    const auto lines = log.with(skipped);
    ASSERT_EQ(lines.size(), 1u) << log.lines().size();
    EXPECT_NE(lines[0].find(fmt::format(R"("path":"{}","offset_seconds":)", path)), std::string::npos) << lines[0];
    const double logged = std::stod(lines[0].substr(lines[0].find("offset_seconds") + 16));
    EXPECT_NEAR(logged, offset / 1000.0, 1.0) << lines[0];
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(counted(), 2);

    // Applied again, then skewed again: a new run, said again.
    const std::int64_t inStep = timefmt::unixMillis(bridge.clock.clock().wall());
    testing::writeTextFile(path, stateFile(inStep, "in step"));
    bridge.ticks.run();
    bridge.clock.advance(60s);
    testing::writeTextFile(path, stateFile(inStep + 1, "again"));
    bridge.ticks.run(2);
    EXPECT_EQ(bridge.accepted(), std::vector<std::string>{"in step"});
    EXPECT_EQ(log.with(skipped).size(), 2u);
    EXPECT_EQ(counted(), 3);
  }
}

// The game rewrites the file in place: it empties it, then writes. A copy
// caught in between is read again after a pause, and only when that read
// fails too does it count and warn.
TEST(BridgeRunTest, ACopyCaughtHalfWrittenIsReadAgainBeforeItCountsOrWarns) {
  const std::string invalidJson = R"(wardmere_snapshots_refused_total{reason="invalid_json",road="bridge"})";
  const std::string torn = "wardmere_bridge_torn_reads_total";
  for (const std::string_view caught : {std::string_view{}, std::string_view{R"({"generatedAtMs":17)"}}) {
    SCOPED_TRACE(caught);
    LogCapture log;
    testing::TempDir folder;
    const std::string path = folder.file("state.json");
    testing::writeTextFile(path, std::string(caught));
    BridgeRun bridge(path);
    const auto count = [&bridge](std::string_view series) {
      return testing::sampleOf(bridge.metrics.expose({}), series).value_or(-1);
    };
    const std::string whole = stateFile(nowMillis(), "whole");
    bridge.pause.during = [&] { testing::writeTextFile(path, whole); };
    bridge.ticks.run();
    EXPECT_EQ(bridge.accepted(), std::vector<std::string>{"whole"});
    EXPECT_EQ(bridge.pause.pauses, 1);
    EXPECT_EQ(count(torn), 1);
    EXPECT_EQ(count(invalidJson), 0);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    // Broken on both reads: one refusal and the warning, no torn read.
    bridge.pause.during = nullptr;
    testing::writeTextFile(path, std::string(caught));
    bridge.ticks.run();
    EXPECT_EQ(bridge.pause.pauses, 2);
    EXPECT_EQ(count(torn), 1);
    EXPECT_EQ(count(invalidJson), 1);
    EXPECT_EQ(log.with(warning).size(), 1u);
  }
}

// A copy that parses is never read twice, whatever its fate.
TEST(BridgeRunTest, OnlyACopyThatDoesNotParseIsReadAgain) {
  LogCapture log;
  testing::TempDir folder;
  const std::string path = folder.file("state.json");
  BridgeRun bridge(path);
  const std::int64_t now = nowMillis();
  for (const std::string& bytes : {stateFile(now, "fine"), stateFile(now, "fine"), stateFile(now + 1, ""),
                                   stateFile(now - 60000, "old")}) {
    testing::writeTextFile(path, bytes);
    bridge.ticks.run();
  }
  bridge.refuse = true;
  testing::writeTextFile(path, stateFile(now + 2, "refused"));
  bridge.ticks.run();
  ::unlink(path.c_str());
  bridge.ticks.run();
  EXPECT_EQ(bridge.pause.pauses, 0);
  EXPECT_EQ(bridge.accepted(), std::vector<std::string>{"fine"});
}

TEST(BridgeRunTest, AMissingFileWarnsAtTheFirstTickThenAtMostEvery30Seconds) {
  LogCapture log;
  testing::TempDir folder;
  const std::string path = folder.file("state.json");
  BridgeRun bridge(path);

  bridge.ticks.run();
  const auto first = log.with(warning);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find(fmt::format(R"("path":"{0}","error":"open {0}: no such file or directory"}})", path)),
            std::string::npos)
      << first[0];

  bridge.clock.advance(29900ms);
  bridge.ticks.run(3);
  EXPECT_EQ(log.with(warning).size(), 1u);

  // 30 seconds on, the latest error is reported.
  testing::writeTextFile(path, R"({"generatedAtMs":)");
  bridge.clock.advance(100ms);
  bridge.ticks.run();
  const auto second = log.with(warning);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(second[1].find(R"("error":"unexpected EOF")"), std::string::npos) << second[1];

  // Once valid, the file is applied at the next tick and the warnings stop.
  testing::writeTextFile(path, stateFile(timefmt::unixMillis(bridge.clock.clock().wall()), "valid"));
  bridge.ticks.run();
  bridge.clock.advance(60s);
  bridge.ticks.run(2);
  EXPECT_EQ(bridge.accepted(), std::vector<std::string>{"valid"});
  EXPECT_EQ(log.with(warning).size(), 2u);
}

TEST(BridgeRunTest, ARefusedSnapshotIsWarnedAndTriedAgainWhileFresh) {
  LogCapture log;
  testing::TempDir folder;
  const std::string path = folder.file("state.json");
  testing::writeTextFile(path, stateFile(nowMillis(), "retried"));
  BridgeRun bridge(path);
  bridge.refuse = true;
  bridge.ticks.run(2);
  const auto warned = log.with(warning);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_NE(warned[0].find(R"("error":"database is locked")"), std::string::npos) << warned[0];

  bridge.refuse = false;
  bridge.ticks.run(2);
  EXPECT_EQ(bridge.accepted(), std::vector<std::string>{"retried"});
}

// Each fresh copy counts once per tick as accepted or refused with its
// reason; a copy already applied is not counted again.
TEST(BridgeRunTest, EachFreshCopyCountsAsAcceptedOrRefusedWithItsReason) {
  LogCapture log;
  testing::TempDir folder;
  const std::string path = folder.file("state.json");
  const std::int64_t first = nowMillis();
  BridgeRun bridge(path);
  const auto count = [&bridge](std::string_view series) {
    return testing::sampleOf(bridge.metrics.expose({}), series).value_or(-1);
  };
  const std::string validation = R"(wardmere_snapshots_refused_total{reason="validation",road="bridge"})";
  const std::string invalidJson = R"(wardmere_snapshots_refused_total{reason="invalid_json",road="bridge"})";
  const std::string persistence = R"(wardmere_snapshots_refused_total{reason="persistence",road="bridge"})";
  const std::string accepted = R"(wardmere_snapshots_accepted_total{road="bridge"})";

  testing::writeTextFile(path, stateFile(first, ""));  // a player without a name
  bridge.ticks.run();
  EXPECT_EQ(count(validation), 1);
  testing::writeTextFile(path, R"({"generatedAtMs":)");
  bridge.ticks.run();
  EXPECT_EQ(count(invalidJson), 1);
  testing::writeTextFile(path, stateFile(first + 1, "Ann"));
  bridge.refuse = true;
  bridge.ticks.run();
  EXPECT_EQ(count(persistence), 1);
  bridge.refuse = false;
  bridge.ticks.run(3);
  EXPECT_EQ(count(accepted), 1);
  EXPECT_EQ(count(validation), 1);
  EXPECT_EQ(count(invalidJson), 1);
  EXPECT_EQ(count(persistence), 1);
  EXPECT_EQ(bridge.accepted(), std::vector<std::string>{"Ann"});
}

// Opening a FIFO for reading waits for a writer; a bridge that did so could
// neither poll on nor stop. Each of these is refused at once instead.
TEST(BridgeRunTest, OnlyARegularFileIsReadAndAnythingElseIsTheTicksError) {
  testing::TempDir folder;
  const std::string fifo = folder.file("state.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder.path(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    LogCapture log;
    BridgeRun bridge(path);
    // Should the open wait after all, a writer comes after five seconds so
    // that the test fails instead of hanging.
    std::jthread release([&fifo](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any never;
      std::unique_lock lock(mutex);
      if (never.wait_for(lock, stop, 5s, [] { return false; }); stop.stop_requested()) return;
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    });
    bridge.ticks.run();
    const auto warned = log.with(warning);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].find(fmt::format(R"("error":"open {}: not a regular file")", path)), std::string::npos)
        << warned[0];
  }
}

TEST(BridgeRunTest, AnEmptyPathEndsTheBridgeAtOnceWithoutALine) {
  LogCapture log;
  StepTicks ticks;  // never granted: a bridge that waited for it would hang
  PauseHook pause;
  metrics::Metrics metrics;
  bridge::Run(std::stop_token{}, "", [](api::State) -> Status { return fail("called"); }, metrics, ticks, Clock{},
              pause);
  bridge::Run(std::stop_token{}, "", [](api::State) -> Status { return fail("called"); }, metrics);
  EXPECT_TRUE(log.lines().empty());
}

// The writer replaces the file by rename, and now and then rewrites it in
// place (a reader may then catch it half written). Every snapshot lists
// `generation % 40 + 1` players all named after their generation: a copy
// applied in part would show a mixture or a wrong count.
TEST(BridgeRunTest, AFileReplacedWhilePolledIsAppliedWholeOrNotAtAll) {
  LogCapture log;
  testing::TempDir folder;
  const std::string path = folder.file("state.json");
  std::atomic<bool> writing{true};
  std::atomic<int> written{0};
  std::jthread writer([&] {
    std::int64_t stamp = nowMillis();
    for (int generation = 0; writing; ++generation) {
      std::string players;
      for (int index = 0; index <= generation % 40; ++index) {
        players += fmt::format(
            R"({}{{"id":"p{}","username":"gen-{}","x":{},"y":1,"z":0,"alive":true,"sessionStartMs":{},"updatedAtMs":{}}})",
            index == 0 ? "" : ",", index, generation, index, stamp, stamp);
      }
      stamp = std::max(stamp + 1, nowMillis());
      const std::string bytes = fmt::format(R"({{"generatedAtMs":{},"players":[{}]}})", stamp, players);
      if (generation % 5 == 0) {
        testing::writeTextFile(path, bytes);
      } else {
        const std::string temporary = folder.file("state-" + std::to_string(generation) + ".tmp");
        testing::writeTextFile(temporary, bytes);
        std::filesystem::rename(temporary, path);
      }
      ++written;
      std::this_thread::yield();
    }
  });

  std::mutex mutex;
  std::vector<std::string> broken;
  int applied = 0;
  std::int64_t lastGeneration = -1;
  metrics::Metrics metrics;
  StepTicks ticks;
  Delay pause(1ms);
  std::jthread bridge([&](std::stop_token stop) {
    bridge::Run(stop, path, [&](api::State state) -> Status {
      std::lock_guard lock(mutex);
      const auto& players = *state.Players;
      const std::string name = players.front().Username;
      const int generation = std::stoi(name.substr(4));
      if (static_cast<int>(players.size()) != generation % 40 + 1) broken.push_back(name + ": wrong count");
      for (const auto& player : players) {
        if (player.Username != name) broken.push_back(name + " mixed with " + player.Username);
      }
      if (generation <= lastGeneration) broken.push_back(name + " after a later one");
      lastGeneration = generation;
      ++applied;
      return {};
    }, metrics, ticks, Clock{}, pause);
  });
  while (written < 2000) ticks.run();
  writing = false;

  std::lock_guard lock(mutex);
  EXPECT_TRUE(broken.empty()) << broken.front();
  EXPECT_GT(applied, 20);
}

}  // namespace
}  // namespace wardmere::bridge
