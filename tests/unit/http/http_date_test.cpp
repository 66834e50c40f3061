// Reading the dates of conditional requests in the three forms HTTP allows.
#include "internal/http/http_date.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wardmere::http {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr Seconds at(year_month_day day, seconds time = 0s) { return sys_days(day) + time; }

TEST(HttpDateTest, ReadsEveryFormAndCarriesOverflowingFields) {
  const Seconds example = at(1994y / 11 / 6, 8h + 49min + 37s);
  struct Case {
    std::string text;
    Seconds expected;
  };
  const std::vector<Case> cases{
      {"Sun, 06 Nov 1994 08:49:37 GMT", example},
      {"Sunday, 06-Nov-94 08:49:37 GMT", example},
      {"Sun Nov  6 08:49:37 1994", example},
      {"Thu, 01 Jan 1970 00:00:00 GMT", Seconds{}},
      // Names in any case, full or abbreviated; the day of the week unchecked.
      {"sunday, 06 NOVEMBER 1994 08:49:37 GMT", example},
      {"Mon, 06 Nov 1994 08:49:37 GMT", example},
      {"Sun Nov 6 08:49:37 1994", example},
      // White space is optional, may repeat and may lead a number.
      {"Sun,06 Nov 1994  8: 49:37GMT", example},
      {"Sun,\t6 Nov\n1994 08:49:37 GMT", example},
      // Two-digit years: 69 and above in the 1900s, below in the 2000s.
      {"Thursday, 01-Jan-69 00:00:00 GMT", at(1969y / 1 / 1)},
      {"Wednesday, 31-Dec-68 23:59:59 GMT", at(2068y / 12 / 31, 23h + 59min + 59s)},
      // A day past the month's end and leap seconds run into what follows.
      {"Sat, 31 Feb 2024 00:00:00 GMT", at(2024y / 3 / 2)},
      {"Sun, 31 Dec 1995 23:59:60 GMT", at(1996y / 1 / 1)},
      {"Sun, 31 Dec 1995 23:59:61 GMT", at(1996y / 1 / 1, 1s)},
      {"Sat, 01 Jan 0000 00:00:00 GMT", at(0y / 1 / 1)},
      {"Fri, 31 Dec 9999 23:59:59 GMT", at(9999y / 12 / 31, 23h + 59min + 59s)},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHttpDate(c.text), c.expected) << c.text;
}

TEST(HttpDateTest, RejectsWhatNoFormMatches) {
  const std::vector<std::string> cases{
      "",
      "not a date",
      " Sun, 06 Nov 1994 08:49:37 GMT",
      "Sun, 06 Nov 1994 08:49:37 GMT ",
      "Sun, 06 Nov 1994 08:49:37 UTC",
      "Sun, 06 Nov 1994 08:49:37 gmt",
      "Sun, 06 Nov 1994 08:49:37",
      "Sun 06 Nov 1994 08:49:37 GMT",
      "Sux, 06 Nov 1994 08:49:37 GMT",
      "Sun, 06 Nox 1994 08:49:37 GMT",
      "Sun, 00 Nov 1994 08:49:37 GMT",
      "Sun, 32 Nov 1994 08:49:37 GMT",
      "Sun, 06 Nov 1994 24:00:00 GMT",
      "Sun, 06 Nov 1994 08:60:00 GMT",
      "Sun, 06 Nov 1994 08:49:62 GMT",
      "Sun, 06 Nov 19945 08:49:37 GMT",
      "Sun, 06 Nov -1994 08:49:37 GMT",
      "Sunday, 06-Nov-1994 08:49:37 GMT",
      "Sun Nov  6 08:49:37 1994 GMT",
  };
  for (const std::string& text : cases) EXPECT_FALSE(parseHttpDate(text)) << text;
}

}  // namespace
}  // namespace wardmere::http
