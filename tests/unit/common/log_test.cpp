// Tests of the structured log's lines.
#include "internal/common/log.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include "internal/common/timefmt.hpp"
#include "tests/support/captured_stream.hpp"

namespace wardmere::log {
namespace {

namespace bj = boost::json;

// Checks the log from a single formatted line up to the process-wide default logger. Lines are
// parsed back as JSON, and this helper returns the member names in stored order, so tests can
// compare the order as well as the values. Where a raw byte or escape matters, the text is
// examined before parsing. Later tests pass lines through a logger to a sink, which is a plain
// callback or a stream.
std::vector<std::string> keysOf(const bj::object& object) {
  std::vector<std::string> keys;
  for (const auto& member : object) keys.emplace_back(member.key());
  return keys;
}

TEST(Log, LineHasTimeLevelMessageThenAttributesInOrder) {
  // The two clock readings around the call bound the time that the line may carry.
  const auto before = timefmt::now();
  // The attributes cover each kind of value used here, including 2^40, which would be lost in 32
  // bits, and a text with a line break in it.
  const std::string line = formatLine(Level::warn, "request failed",
                                      {{"path", "/api/<x>"}, {"status", 503}, {"ratio", 0.25},
                                       {"retry", false}, {"count", std::int64_t{1} << 40}, {"error", std::string("a\nb")}});
  const auto after = timefmt::now();

  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  // The line break inside the error value must be written as an escape, since readers split the
  // log at raw line breaks.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "exactly one line";
  EXPECT_NE(line.find(R"("path":"/api/\u003cx\u003e")"), std::string::npos) << line;

  const bj::object object = bj::parse(line).as_object();
  EXPECT_EQ(keysOf(object),
            (std::vector<std::string>{"time", "level", "msg", "path", "status", "ratio", "retry", "count", "error"}));
  EXPECT_EQ(object.at("level").as_string(), "WARN");
  EXPECT_EQ(object.at("msg").as_string(), "request failed");
  EXPECT_EQ(object.at("path").as_string(), "/api/<x>");
  EXPECT_EQ(object.at("status").as_int64(), 503);
  EXPECT_EQ(object.at("ratio").as_double(), 0.25);
  EXPECT_EQ(object.at("retry").as_bool(), false);
  EXPECT_EQ(object.at("count").as_int64(), std::int64_t{1} << 40);
  EXPECT_EQ(object.at("error").as_string(), "a\nb");

  // "2006-01-02T15:04:05.000Z", within the call.
  const std::string time(object.at("time").as_string());
  // Nineteen characters up to the seconds, a point, three digits and the Z make 24.
  ASSERT_EQ(time.size(), 24u) << time;
  EXPECT_EQ(time[19], '.');
  EXPECT_EQ(time.back(), 'Z');
  const auto parsed = timefmt::parse(time);
  ASSERT_TRUE(parsed) << parsed.error().text();
  // The line keeps milliseconds only. A start at .1237 may be logged as .123, which is earlier
  // than the start, so the lower bound is cut to milliseconds too.
  EXPECT_GE(*parsed, std::chrono::floor<std::chrono::milliseconds>(before));
  EXPECT_LE(*parsed, after);
}

TEST(Log, LevelWordsAndNonFiniteNumbersStayValidJson) {
  const std::pair<Level, std::string> levels[] = {{Level::info, "INFO"}, {Level::warn, "WARN"}, {Level::error, "ERROR"}};
  for (const auto& [level, word] : levels) {
    const bj::object object = bj::parse(formatLine(level, "m", {})).as_object();
    EXPECT_EQ(object.at("level").as_string(), word);
    // Without attributes a line has just time, level and message.
    EXPECT_EQ(object.size(), 3u);
  }
  const bj::object object =
      bj::parse(formatLine(Level::info, "m", {{"nan", std::numeric_limits<double>::quiet_NaN()}})).as_object();
  // JSON has no number for NaN, so a bare one would make the whole line unparsable; it is written
  // as a string instead.
  EXPECT_TRUE(object.at("nan").is_string());
}

TEST(Log, ConcurrentWritersNeverInterleaveLines) {
  std::string collected;
  // The sink appends to a plain string with no lock of its own and relies on the logger to call it
  // from one thread at a time.
  Logger logger([&collected](std::string_view line) {
    // Written in two pieces so interleaving would show if the logger did not
    // hold its lock around the sink.
    collected.append(line.substr(0, line.size() / 2));
    std::this_thread::yield();
    collected.append(line.substr(line.size() / 2));
  });
  constexpr int threads = 4, perThread = 200;
  {
    // The threads join when this vector is destroyed at the end of the block, so the collected
    // text is complete and no longer changing when it is read below.
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      // The thread number is captured by value because the loop variable changes while the workers
      // run.
      workers.emplace_back([&logger, t] {
        for (int i = 0; i < perThread; ++i) logger.info("tick", {{"thread", t}, {"i", i}});
      });
    }
  }
  std::size_t lines = 0;
  for (std::size_t start = 0; start < collected.size(); ++lines) {
    const std::size_t end = collected.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    // A line mixed from two writers would not parse, or would miss the expected message.
    const bj::object object = bj::parse(collected.substr(start, end - start)).as_object();
    EXPECT_EQ(object.at("msg").as_string(), "tick");
    start = end + 1;
  }
  // Four threads with 200 lines each must give 800, so lost lines show up as well as torn ones.
  EXPECT_EQ(lines, static_cast<std::size_t>(threads * perThread));
}

TEST(Log, StreamSinkAndProcessDefault) {
  testing::CapturedStream stream;
  setDefault(std::make_shared<Logger>(streamSink(stream.stream())));
  info("first", {{"key", "v"}});
  // The sink flushes each line: the text is visible without closing the stream.
  const std::string afterFirst = stream.text();
  error("second");
  const std::string all = stream.text();

  ASSERT_EQ(afterFirst.find('\n'), afterFirst.size() - 1) << afterFirst;
  EXPECT_EQ(bj::parse(afterFirst).at("msg").as_string(), "first");
  // The stream text only grows, so cutting off the first snapshot leaves exactly the second line.
  const std::string second = all.substr(afterFirst.size());
  EXPECT_EQ(bj::parse(second).at("level").as_string(), "ERROR");

  // Later lines go to the replacement; the old stream is no longer used.
  std::string captured;
  setDefault(std::make_shared<Logger>([&captured](std::string_view line) { captured.append(line); }));
  warn("third");
  EXPECT_EQ(bj::parse(captured).at("msg").as_string(), "third");
  // The default logger outlives this test, and its sink refers to the local string above.
  // Replacing it with one that drops its lines removes that reference before the string is
  // destroyed.
  setDefault(std::make_shared<Logger>([](std::string_view) {}));
}

}  // namespace
}  // namespace wardmere::log
