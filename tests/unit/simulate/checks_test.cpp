// The simulator's guards: only loopback targets, options within bounds, and the latency figures of its summary.
#include <gtest/gtest.h>

#include "cmd/simulate/options.hpp"
#include "cmd/simulate/summary.hpp"
#include "cmd/simulate/target.hpp"

namespace wardmere::simulate {
namespace {

using namespace std::chrono_literals;

// Pins down which targets and options the simulator accepts, the texts of its refusals, and the
// latency figures in its summary line. The target and option cases are tables in which an empty
// string picks the branch: no host means refused, no error means accepted. The option tests start
// from defaults(), which passes check, and then change what they are about, so a refusal comes
// from that change.
TEST(SimulateTargetTest, OnlyLoopbackAddressesAreAccepted) {
  struct Case {
    std::string text;
    std::string host;  // empty: refused
    std::uint16_t port;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8765", "127.0.0.1", 8765},
      {"127.0.0.1:3001/internal/pz/state", "127.0.0.1", 3001},
      {"127.8.9.10:80", "127.8.9.10", 80},
      {"localhost:8765", "127.0.0.1", 8765},
      {"[::1]:8765", "::1", 8765},
      {"http://192.168.1.20:8765", "", 0},
      {"10.0.0.1:8765", "", 0},
      {"0.0.0.0:8765", "", 0},
      {"example.com:8765", "", 0},
      {"[::ffff:127.0.0.1]:8765", "", 0},
      {"localhost.example.com:8765", "", 0},
  };
  for (const auto& [text, host, port] : cases) {
    const auto target = parseTarget(text);
    if (host.empty()) {
      ASSERT_FALSE(target) << text;
      EXPECT_EQ(target.error().text(), "refusing target \"" + text +
                                           "\": simulate only feeds a server on this machine (127.0.0.1, ::1 or "
                                           "localhost)");
    } else {
      ASSERT_TRUE(target) << text << ": " << target.error().text();
      EXPECT_EQ(target->host, host) << text;
      EXPECT_EQ(target->port, port) << text;
    }
  }
}

TEST(SimulateTargetTest, MalformedTargetsAreRejected) {
  // Port 0 and port 65536 lie just outside the valid range of 1 to 65535. The others lack a port,
  // a colon or a closing bracket, or have a letter after the digits.
  for (const std::string text : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:80x",
                                 "[::1]8765", "[::1"}) {
    const auto target = parseTarget(text);
    ASSERT_FALSE(target) << text;
    // Only the start of the message is fixed, so more detail may follow the quoted target.
    EXPECT_TRUE(target.error().text().starts_with("invalid target \"" + text + "\"")) << target.error().text();
  }
}

Options defaults() {
  FlagSet flags("simulate");
  Options options;
  addOptions(flags, options);
  // Parsing fills the options that addOptions tied to the flags. A key is passed because check
  // refuses options that have neither a key nor a state file.
  EXPECT_EQ(flags.parse(std::vector<std::string>{"-key", "k"}), FlagSet::Outcome::parsed);
  return options;
}

TEST(SimulateOptionsTest, RunsAreBoundedInSizeAndTime) {
  ASSERT_TRUE(check(defaults())) << check(defaults()).error().text();
  struct Case {
    // A pointer to member lets one table set a different field in each case; it fits only fields
    // of type std::int64_t.
    std::int64_t Options::*field;
    std::int64_t value;
    std::string error;  // empty: accepted
  };
  // The bounds are inclusive: 1000 players pass and 1001 do not. Rate and duration start at 1, the
  // other fields at 0.
  const std::vector<Case> cases = {
      {&Options::players, 1000, ""},
      {&Options::players, 1001, "-players must be from 0 to 1000, not 1001"},
      {&Options::players, -1, "-players must be from 0 to 1000, not -1"},
      {&Options::rate, 0, "-rate must be from 1 to 100, not 0"},
      {&Options::rate, 101, "-rate must be from 1 to 100, not 101"},
      {&Options::duration, 0, "-duration must be from 1 to 86400, not 0"},
      {&Options::duration, 86401, "-duration must be from 1 to 86400, not 86401"},
      {&Options::deathsPerHour, -5, "-deaths-per-hour must be from 0 to 3600, not -5"},
      {&Options::safehouses, 1001, "-safehouses must be from 0 to 1000, not 1001"},
      {&Options::factions, 101, "-factions must be from 0 to 100, not 101"},
      {&Options::churn, 601, "-churn must be from 0 to 600, not 601"},
  };
  for (const auto& [field, value, error] : cases) {
    // Fresh defaults for each case keep the previous case's bad value from causing the refusal.
    Options options = defaults();
    options.*field = value;
    const auto checked = check(options);
    if (error.empty()) {
      EXPECT_TRUE(checked) << value;
    } else {
      ASSERT_FALSE(checked) << error;
      EXPECT_EQ(checked.error().text(), error);
    }
  }
}

TEST(SimulateOptionsTest, PostingNeedsAKeyAndATornWriteAFile) {
  Options options = defaults();
  options.key.clear();
  ASSERT_FALSE(check(options));
  EXPECT_EQ(check(options).error().text(), "-key (or PZ_INGEST_KEY) is needed to post to the ingest listener");
  // With a state file to write to, the key is no longer needed, so the same options now pass.
  options.stateFile = "/tmp/state.txt";
  EXPECT_TRUE(check(options));
  options = defaults();
  // The key is present again, so the missing state file is the only thing left to refuse.
  options.torn = true;
  ASSERT_FALSE(check(options));
  EXPECT_EQ(check(options).error().text(), "-torn needs -state-file");
}

TEST(SimulateSummaryTest, PercentilesAndTheLine) {
  std::vector<std::chrono::nanoseconds> values;
  // Filled from 100 ms down to 1 ms, so the right answers need percentile to order the values
  // itself. With 100 values the rank equals the percentage: 0.5 picks the 50th smallest, 50 ms.
  for (int ms = 100; ms >= 1; --ms) values.push_back(std::chrono::milliseconds(ms));
  EXPECT_EQ(percentile(values, 0.5), 50ms);
  EXPECT_EQ(percentile(values, 0.99), 99ms);
  EXPECT_EQ(percentile(values, 1), 100ms);
  // No values give zero, and a single value is the answer for any fraction.
  EXPECT_EQ(percentile({}, 0.5), 0ns);
  EXPECT_EQ(percentile({7ms}, 0.99), 7ms);

  Summary summary;
  summary.add({.outcome = Outcome::sent, .latency = 2ms});
  summary.add({.outcome = Outcome::sent, .latency = 4ms});
  summary.add({.outcome = Outcome::refused, .latency = 3ms});
  summary.add({.outcome = Outcome::failed, .latency = 10s});  // no answer: not a latency
  // The latencies that count are 2, 3 and 4 ms, as a refusal is an answer too. The median is the
  // second, 3.0, and p99 rounds up to the third, 4.0; had the failed 10 s counted, p99 would be
  // 10000 ms.
  EXPECT_EQ(summary.line(), "snapshots sent 2, refused 1, failed 1, latency p50 3.0 ms, p99 4.0 ms");
}

}  // namespace
}  // namespace wardmere::simulate
