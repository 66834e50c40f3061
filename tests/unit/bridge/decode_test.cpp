// Tests of decoding the state file.
// Decode of the state file: millisecond times, the missing-field errors, the
// freshness rule and the order in which these are checked; read's size limit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "internal/bridge/bridge.hpp"
#include "tests/support/temp_files.hpp"

namespace wardmere::bridge {
namespace {

// These tests feed hand-built JSON to Decode and compare either the decoded state or the exact
// error text. Every document is built around one fixed instant, and the current time and the last
// applied stamp are passed in as arguments, so no result depends on the real clock. The table test
// gives some documents several faults at once, and the error that comes back shows which check ran
// first. The last test leaves decoding aside and runs read on real files in a temporary folder.
constexpr std::int64_t written = 1714564800000;  // 2024-05-01T12:00:00Z
// The same instant as a Time. Passed as the current time it makes the file's age zero, so cases
// shift it to make a copy late or early.
const timefmt::Time writtenAt = timefmt::fromUnixMillis(written);

// Doubled braces are fmt's escape for literal ones. A comma always follows the stamp, so members
// must hold at least one member and no outer braces.
std::string file(std::string_view members) { return fmt::format(R"({{"generatedAtMs":{},{}}})", written, members); }

// The two stamps lie 500 ms after and 999 ms before the file's own, to give fractions of different
// lengths. The sessionStart text disagrees with sessionStartMs on purpose, so the result shows
// which one was used.
constexpr std::string_view onePlayer =
    R"("players":[{"id":"p1","username":"Ann","x":1,"y":2,"z":0,"alive":true,"sessionStart":"2001-01-01T00:00:00Z","sessionStartMs":1714564800500,"updatedAtMs":1714564799001}])";

TEST(BridgeDecodeTest, MillisecondTimesBecomeTextWithAFractionOnlyAsNeeded) {
  const auto decoded = Decode(
      file(std::string(onePlayer) +
           R"(,"deaths":[{"id":"d1","playerId":"p1","x":1,"y":2,"z":0,"timestamp":"junk","timestampMs":1714564800000}],"server":{ "tick" : 7 })"),
      writtenAt, 0);
  // Stops the test here on failure, because the lines below dereference the result.
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->generatedAtMs, written);
  const auto& player = decoded->state.Players->at(0);
  EXPECT_EQ(player.SessionStart, "2024-05-01T12:00:00.5Z");  // the text the file also carried is replaced
  EXPECT_EQ(player.UpdatedAt, "2024-05-01T11:59:59.001Z");
  // The junk text causes no error, since the time comes from timestampMs alone. A whole second
  // gets no fraction.
  EXPECT_EQ(decoded->state.Deaths->at(0).Timestamp, "2024-05-01T12:00:00Z");
  EXPECT_EQ(decoded->state.Server, R"({ "tick" : 7 })");  // the bytes as received

  EXPECT_EQ(millisText(written), "2024-05-01T12:00:00Z");
  EXPECT_EQ(millisText(written + 500), "2024-05-01T12:00:00.5Z");
  // Times before 1970 must round down: -1 ms is second -1 plus 999 ms. Rounding towards zero would
  // give second 0 and a negative fraction.
  EXPECT_EQ(millisText(-1), "1969-12-31T23:59:59.999Z");
}

struct Case {
  std::string name;
  std::string data;
  // Stamp of the last applied copy, which a new one must exceed: with last equal to written the
  // file is refused, with written - 1 it passes.
  std::int64_t last = 0;
  timefmt::Time now = writtenAt;
  std::string error;  // the whole text, or its start when it ends in "*"
};

TEST(BridgeDecodeTest, ErrorsComeInOrderJsonFreshnessFieldsRules) {
  using std::chrono::milliseconds;
  // 16000 ms old, one second past the 15000 ms allowed. One row cuts the players off it, so that
  // staleness and a missing field compete.
  const std::string stale = fmt::format(R"({{"generatedAtMs":{},{}}})", written - 16000, onePlayer);
  const std::vector<Case> cases = {
      {"half written", file(std::string(onePlayer)).substr(0, 60), 0, writtenAt, "unexpected EOF"},
      {"not JSON", "generatedAtMs=1", 0, writtenAt, "invalid JSON*"},
      {"two values", file(R"("players":[])") + "{}", 0, writtenAt, "unexpected EOF"},
      // A member of the wrong type is a JSON error, reported even for a stale copy.
      {"stamp of the wrong type, stale",
       fmt::format(R"({{"generatedAtMs":{},"players":[{{"id":"p","username":"u","sessionStartMs":"x","updatedAtMs":1}}]}})", 1),
       0, writtenAt, "json: cannot unmarshal string into field sessionStartMs of type int64"},
      {"generatedAtMs as a real", R"({"generatedAtMs":1714564800000.5,"players":[]})", 0, writtenAt,
       "json: cannot unmarshal number into field generatedAtMs of type int64"},
      // Not fresh, whatever else is wrong.
      {"no generatedAtMs", R"({"players":[]})", 0, writtenAt, std::string(errNotFresh)},
      {"already applied", file(std::string(onePlayer)), written, writtenAt, std::string(errNotFresh)},
      {"older than the last applied", file(std::string(onePlayer)), written + 1, writtenAt, std::string(errNotFresh)},
      {"16 s behind, no players", stale.substr(0, stale.find(",\"players\"")) + "}", 0, writtenAt,
       std::string(errNotFresh)},
      {"16 s behind", stale, 0, writtenAt, std::string(errNotFresh)},
      {"16 s ahead", file(std::string(onePlayer)), 0, writtenAt - milliseconds(16000), std::string(errNotFresh)},
      {"15.001 s ahead", file(std::string(onePlayer)), 0, writtenAt - milliseconds(15001), std::string(errNotFresh)},
      // Fresh from here on.
      {"15 s behind is still fresh", file(std::string(onePlayer)), 0, writtenAt + milliseconds(15000), ""},
      {"15 s ahead is still fresh", file(std::string(onePlayer)), written - 1, writtenAt - milliseconds(15000), ""},
      {"players absent", file(R"("deaths":[])"), 0, writtenAt, "missing players"},
      {"players null", file(R"("players":null)"), 0, writtenAt, "missing players"},
      {"no sessionStartMs", file(R"("players":[{"id":"p","username":"u","updatedAtMs":1}])"), 0, writtenAt,
       "missing player timestamps"},
      {"updatedAtMs null", file(R"("players":[{"id":"p","username":"u","sessionStartMs":1,"updatedAtMs":null}])"), 0,
       writtenAt, "missing player timestamps"},
      {"null player", file(R"("players":[null])"), 0, writtenAt, "missing player timestamps"},
      {"death without timestampMs",
       file(std::string(onePlayer) + R"(,"deaths":[{"id":"d","playerId":"p1","timestamp":"2024-05-01T12:00:00Z"}])"), 0,
       writtenAt, "missing death timestamp"},
      // Stamps are all present; now the snapshot rules.
      {"player without id", file(R"("players":[{"username":"u","sessionStartMs":1,"updatedAtMs":1}])"), 0, writtenAt,
       "invalid player"},
      {"death off the map",
       file(std::string(onePlayer) + R"(,"deaths":[{"id":"d","playerId":"p1","x":2000000,"timestampMs":1}])"), 0,
       writtenAt, "invalid death"},
      {"empty list", file(R"("players":[])"), 0, writtenAt, ""},
  };
  for (const auto& c : cases) {
    const auto decoded = Decode(c.data, c.now, c.last);
    if (c.error.empty()) {
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on a successful result.
      EXPECT_TRUE(decoded) << c.name << ": " << decoded.error().text();
    } else if (decoded) {
      ADD_FAILURE() << c.name << ": decoded";
    } else if (c.error.ends_with("*")) {
      // Drops the star and compares the start only, which leaves the rest of the parser's message
      // free to change.
      EXPECT_TRUE(decoded.error().text().starts_with(c.error.substr(0, c.error.size() - 1)))
          << c.name << ": " << decoded.error().text();
    } else {
      EXPECT_EQ(decoded.error().text(), c.error) << c.name;
    }
  }
}

TEST(BridgeReadTest, ReadsUpToTheLimitAndRefusesOneByteMore) {
  testing::TempDir folder;
  const std::string path = folder.file("state.json");
  // Spaces are enough because read returns bytes without parsing them. The limit itself is still
  // allowed.
  testing::writeTextFile(path, std::string(snapshotLimit, ' '));
  const auto full = read(path);
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->size(), snapshotLimit);

  // One byte more must give an error, not a copy cut to the limit.
  testing::writeTextFile(path, std::string(snapshotLimit + 1, ' '));
  const auto over = read(path);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "snapshot exceeds limit");

  const auto missing = read(folder.file("absent.json"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "open " + folder.file("absent.json") + ": no such file or directory");
}

}  // namespace
}  // namespace wardmere::bridge
