// Parsing the three HTTP date forms as the C library reads them.
#include "internal/http/http_date.hpp"

#include <array>

#include "internal/common/ascii.hpp"

namespace wardmere::http {
namespace {

// The fields are read as the C library's strptime reads them, so that every
// system accepts the same dates: a space in a form matches any run of white
// space (none included), a number may follow white space and stops at its
// largest digit count or before exceeding its range, and a name matches in
// full or abbreviated, in any case. The day of the week is not checked.
constexpr std::array<std::string_view, 3> forms{"%a, %d %b %Y %H:%M:%S GMT", "%a, %d-%b-%y %H:%M:%S GMT",
                                                "%a %b %d %H:%M:%S %Y"};
constexpr std::array<std::string_view, 7> weekdays{"sunday",   "monday", "tuesday", "wednesday",
                                                   "thursday", "friday", "saturday"};
constexpr std::array<std::string_view, 12> months{"january", "february", "march",     "april",   "may",      "june",
                                                  "july",    "august",   "september", "october", "november", "december"};

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void skipSpace(std::string_view& text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
}

// The index of the name `text` starts with, the longest form consumed.
template <std::size_t count>
std::optional<int> name(std::string_view& text, const std::array<std::string_view, count>& names) {
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::string_view form : {names[i], names[i].substr(0, 3)}) {
      if (ascii::startsWithIgnoringCase(text, form)) {
        text.remove_prefix(form.size());
        return static_cast<int>(i);
      }
    }
  }
  return std::nullopt;
}

std::optional<int> number(std::string_view& text, int low, int high, int digits) {
  skipSpace(text);
  if (text.empty() || !isDigit(text.front())) return std::nullopt;
  int value = 0;
  do {
    value = value * 10 + (text.front() - '0');
    text.remove_prefix(1);
  } while (--digits > 0 && value * 10 <= high && !text.empty() && isDigit(text.front()));
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<Seconds> parse(std::string_view text, std::string_view form) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  for (std::size_t at = 0; at < form.size(); ++at) {
    const char expected = form[at];
    if (isSpace(expected)) {
      skipSpace(text);
      continue;
    }
    if (expected != '%') {
      if (text.empty() || text.front() != expected) return std::nullopt;
      text.remove_prefix(1);
      continue;
    }
    std::optional<int> value;
    switch (form[++at]) {
      case 'a':
        value = name(text, weekdays);
        break;
      case 'b':
        if ((value = name(text, months))) month = *value;
        break;
      case 'd':
        if ((value = number(text, 1, 31, 2))) day = *value;
        break;
      case 'Y':
        if ((value = number(text, 0, 9999, 4))) year = *value;
        break;
      case 'y':  // 69 to 99 in the twentieth century, below in the twenty-first
        if ((value = number(text, 0, 99, 2))) year = *value + (*value >= 69 ? 1900 : 2000);
        break;
      case 'H':
        if ((value = number(text, 0, 23, 2))) hour = *value;
        break;
      case 'M':
        if ((value = number(text, 0, 59, 2))) minute = *value;
        break;
      case 'S':  // up to two leap seconds
        if ((value = number(text, 0, 61, 2))) second = *value;
        break;
    }
    if (!value) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  // A day beyond the month's end, or a leap second, runs into what follows.
  const std::chrono::sys_days first{std::chrono::year(year) / std::chrono::month(month + 1) / 1};
  return Seconds(first + std::chrono::days(day - 1) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                 std::chrono::seconds(second));
}

}  // namespace

std::optional<Seconds> parseHttpDate(std::string_view text) {
  for (const std::string_view form : forms) {
    if (auto parsed = parse(text, form)) return parsed;
  }
  return std::nullopt;
}

}  // namespace wardmere::http
