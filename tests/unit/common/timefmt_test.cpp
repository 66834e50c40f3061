// Tests of times and their texts.
#include "internal/common/timefmt.hpp"

#include <gtest/gtest.h>

namespace wardmere::timefmt {
namespace {

using std::chrono::nanoseconds;

// 2006-01-02T15:04:05Z
constexpr std::int64_t reference = 1136214245;

// Converts between instants, their text forms and Unix counts, and checks the results against a
// few fixed points. This helper builds an instant from whole seconds plus nanoseconds that are
// added on top, so half a second before 1970 is written as second -1 plus 500,000,000. Formatting
// and parsing are also run against each other, and refused texts are compared by their full
// message.
Time at(std::int64_t seconds, std::int64_t nanos = 0) { return fromUnixSeconds(seconds) + nanoseconds(nanos); }

TEST(Timefmt, Formats) {
  struct Case {
    Time time;
    // The four expected texts for one instant: whole seconds, up to nine fraction digits, exactly
    // three digits, and the HTTP date.
    std::string seconds, nano, millis, http;
  };
  // Shorter forms cut off and do not round: .999999999 prints as second 05 and as .999. The
  // nanosecond form drops trailing zeros, and with them the point when nothing is left, so 100 ns
  // prints as .0000001 but a whole second has no fraction. The millisecond form keeps .000.
  const Case cases[] = {
      {at(reference), "2006-01-02T15:04:05Z", "2006-01-02T15:04:05Z", "2006-01-02T15:04:05.000Z",
       "Mon, 02 Jan 2006 15:04:05 GMT"},
      {at(reference, 123'000'000), "2006-01-02T15:04:05Z", "2006-01-02T15:04:05.123Z", "2006-01-02T15:04:05.123Z",
       "Mon, 02 Jan 2006 15:04:05 GMT"},
      {at(reference, 999'999'999), "2006-01-02T15:04:05Z", "2006-01-02T15:04:05.999999999Z",
       "2006-01-02T15:04:05.999Z", "Mon, 02 Jan 2006 15:04:05 GMT"},
      {at(reference, 100), "2006-01-02T15:04:05Z", "2006-01-02T15:04:05.0000001Z", "2006-01-02T15:04:05.000Z",
       "Mon, 02 Jan 2006 15:04:05 GMT"},
      {at(0), "1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z",
       "Thu, 01 Jan 1970 00:00:00 GMT"},
      // Before 1970 the second is still the one the instant falls in.
      {at(-1, 500'000'000), "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z",
       "Wed, 31 Dec 1969 23:59:59 GMT"},
      {at(951782400), "2000-02-29T00:00:00Z", "2000-02-29T00:00:00Z", "2000-02-29T00:00:00.000Z",
       "Tue, 29 Feb 2000 00:00:00 GMT"},
      {at(4102444799), "2099-12-31T23:59:59Z", "2099-12-31T23:59:59Z", "2099-12-31T23:59:59.000Z",
       "Thu, 31 Dec 2099 23:59:59 GMT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatSeconds(c.time), c.seconds);
    EXPECT_EQ(formatNano(c.time), c.nano);
    EXPECT_EQ(formatMillis(c.time), c.millis);
    EXPECT_EQ(formatHttpDate(c.time), c.http);
  }
}

TEST(Timefmt, ParsesFractionsAndOffsetsToUtc) {
  struct Case {
    std::string text;
    Time expected;
  };
  // An offset is subtracted to reach UTC: 08:04:05-07:00 becomes 15:04:05, and 00:34:05+09:30 on
  // the 3rd becomes 15:04:05 on the 2nd. With -00:30 the result lies 1800 seconds after the
  // reference, and the fraction is not affected by the shift.
  const Case cases[] = {
      {"2006-01-02T15:04:05Z", at(reference)},
      {"2006-01-02T15:04:05.5Z", at(reference, 500'000'000)},
      {"2006-01-02T15:04:05.123456789Z", at(reference, 123'456'789)},
      // Digits beyond nanoseconds are dropped, not rounded.
      {"2006-01-02T15:04:05.1234567899999Z", at(reference, 123'456'789)},
      {"2006-01-02T15:04:05.000Z", at(reference)},
      {"2006-01-02T15:04:05+00:00", at(reference)},
      {"2006-01-02T08:04:05-07:00", at(reference)},
      {"2006-01-03T00:34:05+09:30", at(reference)},
      {"2006-01-02T15:04:05.25-00:30", at(reference + 1800, 250'000'000)},
      {"1969-12-31T23:59:59.5Z", at(-1, 500'000'000)},
      {"2000-02-29T12:00:00Z", at(951825600)},
  };
  for (const Case& c : cases) {
    const Result<Time> parsed = parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().text();
    EXPECT_EQ(*parsed, c.expected) << c.text;
    // Writing the instant with all its digits and parsing that again must give the same instant,
    // whatever offset the first text had.
    EXPECT_EQ(parse(formatNano(*parsed)).value(), *parsed) << c.text;
  }
}

TEST(Timefmt, RejectsMalformedTimes) {
  struct Case {
    std::string text;
    std::string error;
  };
  // A text that departs from the layout is reported with the rest of the input from that piece on
  // and the layout piece expected there, so "2006-1-02..." fails at "1-02..." against "01". A
  // point without digits is not taken as a fraction and fails where the zone is expected.
  // Well-formed fields with impossible values name the field instead: 2006 is no leap year, so
  // February 29 is a bad day, and second 60 is refused. Leftover characters are reported by
  // themselves.
  const Case cases[] = {
      {"", R"(parsing time "" as "2006-01-02T15:04:05Z07:00": cannot parse "" as "2006")"},
      {"x", R"(parsing time "x" as "2006-01-02T15:04:05Z07:00": cannot parse "x" as "2006")"},
      {"2006-01-02 15:04:05Z", R"(parsing time "2006-01-02 15:04:05Z" as "2006-01-02T15:04:05Z07:00": cannot parse " 15:04:05Z" as "T")"},
      {"2006-01-02t15:04:05Z", R"(parsing time "2006-01-02t15:04:05Z" as "2006-01-02T15:04:05Z07:00": cannot parse "t15:04:05Z" as "T")"},
      {"2006-1-02T15:04:05Z", R"(parsing time "2006-1-02T15:04:05Z" as "2006-01-02T15:04:05Z07:00": cannot parse "1-02T15:04:05Z" as "01")"},
      {"2006-01-02T15:04:05z", R"(parsing time "2006-01-02T15:04:05z" as "2006-01-02T15:04:05Z07:00": cannot parse "z" as "Z07:00")"},
      {"2006-01-02T15:04:05", R"(parsing time "2006-01-02T15:04:05" as "2006-01-02T15:04:05Z07:00": cannot parse "" as "Z07:00")"},
      {"2006-01-02T15:04:05.Z", R"(parsing time "2006-01-02T15:04:05.Z" as "2006-01-02T15:04:05Z07:00": cannot parse ".Z" as "Z07:00")"},
      {"2006-01-02T15:04:05+0700", R"(parsing time "2006-01-02T15:04:05+0700" as "2006-01-02T15:04:05Z07:00": cannot parse "+0700" as "Z07:00")"},
      {"2006-01-02T15:04:05ZX", R"(parsing time "2006-01-02T15:04:05ZX": extra text: "X")"},
      {"2006-01-02T15:04:05+07:00 ", R"(parsing time "2006-01-02T15:04:05+07:00 ": extra text: " ")"},
      {"2006-13-02T15:04:05Z", R"(parsing time "2006-13-02T15:04:05Z": month out of range)"},
      {"2006-00-02T15:04:05Z", R"(parsing time "2006-00-02T15:04:05Z": month out of range)"},
      {"2006-02-29T15:04:05Z", R"(parsing time "2006-02-29T15:04:05Z": day out of range)"},
      {"2006-04-31T15:04:05Z", R"(parsing time "2006-04-31T15:04:05Z": day out of range)"},
      {"2006-01-00T15:04:05Z", R"(parsing time "2006-01-00T15:04:05Z": day out of range)"},
      {"2006-01-02T24:00:00Z", R"(parsing time "2006-01-02T24:00:00Z": hour out of range)"},
      {"2006-01-02T15:60:05Z", R"(parsing time "2006-01-02T15:60:05Z": minute out of range)"},
      {"2006-01-02T15:04:60Z", R"(parsing time "2006-01-02T15:04:60Z": second out of range)"},
      {"2006-01-02T15:04:05+24:00", R"(parsing time "2006-01-02T15:04:05+24:00": time zone offset out of range)"},
      {"0001-01-01T00:00:00Z", R"(parsing time "0001-01-01T00:00:00Z": year outside the supported range)"},
  };
  for (const Case& c : cases) {
    const Result<Time> parsed = parse(c.text);
    // Stops here if a text is accepted, because the next line reads an error that would not exist.
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().text(), c.error);
  }
}

TEST(Timefmt, UnixConversionsFloor) {
  EXPECT_EQ(unixSeconds(at(reference, 999'999'999)), reference);
  EXPECT_EQ(unixMillis(at(reference, 999'999'999)), reference * 1000 + 999);
  // Half a second before 1970 belongs to second -1. Division that cuts toward zero would give 0
  // instead.
  EXPECT_EQ(unixSeconds(at(-1, 500'000'000)), -1);
  // The same instant is a whole number of milliseconds, so nothing is lost here.
  EXPECT_EQ(unixMillis(at(-1, 500'000'000)), -500);
  EXPECT_EQ(fromUnixMillis(1'136'214'245'123), at(reference, 123'000'000));
  // One millisecond before 1970 must survive the way there and back without moving to 0 or -2.
  EXPECT_EQ(unixMillis(fromUnixMillis(-1)), -1);
  // Beyond the nanosecond range the value saturates instead of wrapping round.
  EXPECT_EQ(fromUnixSeconds(std::numeric_limits<std::int64_t>::max()), Time::max());
  EXPECT_EQ(fromUnixMillis(std::numeric_limits<std::int64_t>::min()), Time::min());
  const auto before = Clock::now();
  const Time current = now();
  // The time returned may be coarser than the clock itself, so the lower bound is cut to
  // microseconds. The upper bound below is not relaxed, so the result must not be rounded up past
  // the clock.
  EXPECT_LE(std::chrono::floor<std::chrono::microseconds>(before), current);
  EXPECT_LE(current, Clock::now());
}

}  // namespace
}  // namespace wardmere::timefmt
