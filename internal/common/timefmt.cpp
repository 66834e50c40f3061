// Times and their RFC 3339 texts.
#include "internal/common/timefmt.hpp"

#include <fmt/format.h>

#include <limits>

#include "internal/common/flags.hpp"

namespace wardmere::timefmt {
namespace {

using std::chrono::days;
using std::chrono::nanoseconds;

// Converts between nanosecond UTC time points and their texts or Unix counts. The three RFC 3339
// writers share one routine and differ only in how they treat the fraction; the HTTP date is built
// apart from them. Reading goes through a parser used for one text, which moves a position forward
// and remembers the layout element it expects, so that a syntax error can name both. Unix counts
// too large for the nanosecond span are clamped, while a text outside it is an error.
void appendDigits(std::string& out, std::int64_t value, int width) {
  char digits[20];
  // Filled from the right, so short values get leading zeros: 7 at width 2 becomes "07". The value
  // must not be negative, and digits beyond the width are lost.
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<std::size_t>(width));
}

enum class Fraction { none, millis, trimmed };

std::string format(Time time, Fraction fraction) {
  // Rounding down rather than towards zero keeps the time of day non-negative before 1970: one
  // nanosecond before the epoch falls on 1969-12-31 at 23:59:59.999999999.
  const auto day = std::chrono::floor<days>(time);
  const std::chrono::year_month_day date{day};
  const std::int64_t sinceMidnight = (time - day).count();  // always in [0, one day)
  const std::int64_t second = sinceMidnight / 1'000'000'000;
  const std::int64_t nano = sinceMidnight % 1'000'000'000;

  std::string out;
  out.reserve(32);
  appendDigits(out, static_cast<int>(date.year()), 4);
  out.push_back('-');
  appendDigits(out, static_cast<unsigned>(date.month()), 2);
  out.push_back('-');
  appendDigits(out, static_cast<unsigned>(date.day()), 2);
  out.push_back('T');
  appendDigits(out, second / 3600, 2);
  out.push_back(':');
  appendDigits(out, second / 60 % 60, 2);
  out.push_back(':');
  appendDigits(out, second % 60, 2);
  if (fraction == Fraction::millis) {
    out.push_back('.');
    appendDigits(out, nano / 1'000'000, 3);
  } else if (fraction == Fraction::trimmed && nano != 0) {
    out.push_back('.');
    // All nine digits are written first, so 120'000'000 gives "120000000" and is then cut to "12".
    // Since `nano` is not zero here, the trimming stops at a digit before it could reach the
    // point.
    appendDigits(out, nano, 9);
    while (out.back() == '0') out.pop_back();
  }
  out.push_back('Z');
  return out;
}

constexpr std::string_view layout = "2006-01-02T15:04:05Z07:00";

// Reads the text sequentially, naming the layout element that failed the way
// Go's time package does.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Time> run() {
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The chain stops at the first element that does not match, leaving `at_` and `element_` on it
    // for the error text.
    if (!number(4, "2006", year) || !literal('-', "-") || !number(2, "01", month) || !literal('-', "-") ||
        !number(2, "02", day) || !literal('T', "T") || !number(2, "15", hour) || !literal(':', ":") ||
        !number(2, "04", minute) || !literal(':', ":") || !number(2, "05", second)) {
      return fail(syntaxError());
    }
    if (month < 1 || month > 12) return fail(rangeError("month"));
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // The month has been checked by now, so a failure here can only come from the day, as in
    // 2023-02-29.
    if (!date.ok()) return fail(rangeError("day"));
    if (hour > 23) return fail(rangeError("hour"));
    if (minute > 59) return fail(rangeError("minute"));
    if (second > 59) return fail(rangeError("second"));

    std::int64_t nano = 0;
    // A point with no digit after it is not consumed; it is then met as the start of the zone and
    // fails there.
    if (at_ + 1 < text_.size() && text_[at_] == '.' && isDigit(text_[at_ + 1])) {
      ++at_;
      int kept = 0;
      for (; at_ < text_.size() && isDigit(text_[at_]); ++at_) {
        // Digits beyond nanoseconds are dropped, not rounded.
        if (kept < 9) {
          nano = nano * 10 + (text_[at_] - '0');
          ++kept;
        }
      }
      // Scales a short fraction up to nanoseconds: ".25" leaves 25 with two digits kept, and seven
      // more factors of ten make 250'000'000.
      for (; kept < 9; ++kept) nano *= 10;
    }

    std::int64_t offset = 0;
    const std::string_view zone = text_.substr(at_);
    if (!zone.empty() && zone[0] == 'Z') {
      if (zone.size() > 1) return fail(extraText(zone.substr(1)));
    } else {
      std::int64_t zoneHour = 0, zoneMinute = 0;
      if (zone.size() < 6 || (zone[0] != '+' && zone[0] != '-') || !digits(zone.substr(1, 2), zoneHour) ||
          zone[3] != ':' || !digits(zone.substr(4, 2), zoneMinute)) {
        // The zone is not read through `number` or `literal`, so the element for the message is
        // set by hand.
        element_ = "Z07:00";
        return fail(syntaxError());
      }
      if (zone.size() > 6) return fail(extraText(zone.substr(6)));
      if (zoneHour > 23 || zoneMinute > 59) return fail(rangeError("time zone offset"));
      // Seconds east of UTC, subtracted below: 12:00 at +02:00 has the offset 7200 and becomes
      // 10:00 UTC.
      offset = (zoneHour * 60 + zoneMinute) * 60 * (zone[0] == '-' ? -1 : 1);
    }

    const std::int64_t dayNumber = std::chrono::sys_days{date}.time_since_epoch().count();
    const std::int64_t seconds = dayNumber * 86400 + hour * 3600 + minute * 60 + second - offset;
    std::int64_t total = 0;
    // Four year digits reach further than 64-bit nanoseconds do, so a valid date such as
    // 2300-01-01 ends here with an error instead of wrapping round.
    if (__builtin_mul_overflow(seconds, std::int64_t{1'000'000'000}, &total) ||
        __builtin_add_overflow(total, nano, &total)) {
      return fail(prefix() + ": year outside the supported range");
    }
    return Time{nanoseconds{total}};
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  static bool digits(std::string_view part, std::int64_t& value) {
    value = 0;
    for (char c : part) {
      if (!isDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    return true;
  }

  bool number(std::size_t width, std::string_view element, std::int64_t& value) {
    element_ = element;
    // `at_` never passes the end of the text, so the subtraction cannot wrap. It moves only on
    // success, which keeps the rest quoted in an error starting at the failed element.
    if (text_.size() - at_ < width || !digits(text_.substr(at_, width), value)) return false;
    at_ += width;
    return true;
  }

  bool literal(char expected, std::string_view element) {
    element_ = element;
    if (at_ >= text_.size() || text_[at_] != expected) return false;
    ++at_;
    return true;
  }

  std::string prefix() const { return "parsing time " + quote(text_); }

  Error syntaxError() const {
    return Error(prefix() + " as " + quote(layout) + ": cannot parse " + quote(text_.substr(at_)) + " as " +
                 quote(element_));
  }

  Error rangeError(std::string_view what) const { return Error(prefix() + ": " + std::string(what) + " out of range"); }

  Error extraText(std::string_view rest) const { return Error(prefix() + ": extra text: " + quote(rest)); }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string_view element_;  // the layout element being read
};

}  // namespace

std::string formatSeconds(Time time) { return format(time, Fraction::none); }
std::string formatNano(Time time) { return format(time, Fraction::trimmed); }
std::string formatMillis(Time time) { return format(time, Fraction::millis); }

std::string formatHttpDate(Time time) {
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Both steps round down, so the clock part lies within one day for times before 1970 too.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  const auto day = std::chrono::floor<std::chrono::days>(seconds);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(seconds - day);
  const std::chrono::weekday weekday(day);
  // Weekdays are encoded from Sunday as 0 and index the table directly; months count from 1 and
  // need the subtraction.
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", days[weekday.c_encoding()],
                     static_cast<unsigned>(date.day()), months[static_cast<unsigned>(date.month()) - 1],
                     static_cast<int>(date.year()), clock.hours().count(), clock.minutes().count(),
                     clock.seconds().count());
}

Result<Time> parse(std::string_view text) { return Parser(text).run(); }

std::int64_t unixSeconds(Time time) {
  // Rounds towards the past: half a second before the epoch is -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

std::int64_t unixMillis(Time time) {
  return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

namespace {

// Out-of-range inputs saturate at the ends of the representable span
// (years 1677 to 2262) instead of overflowing.
Time scaled(std::int64_t count, std::int64_t nanosPerUnit) {
  std::int64_t total = 0;
  if (__builtin_mul_overflow(count, nanosPerUnit, &total)) {
    // The unit is positive in both callers, so the sign of the count tells which end was passed.
    // With seconds, 9'223'372'037 is the first count to reach the upper end.
    total = count < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return Time{nanoseconds{total}};
}

}  // namespace

Time fromUnixSeconds(std::int64_t seconds) { return scaled(seconds, 1'000'000'000); }
Time fromUnixMillis(std::int64_t milliseconds) { return scaled(milliseconds, 1'000'000); }

Time now() { return std::chrono::time_point_cast<nanoseconds>(Clock::now()); }

}  // namespace wardmere::timefmt
