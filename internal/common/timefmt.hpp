// Times and their RFC 3339 texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/common/error.hpp"

namespace wardmere::timefmt {

using Clock = std::chrono::system_clock;
using Time = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2006-01-02T15:04:05Z": UTC, whole seconds.
std::string formatSeconds(Time time);
// "2006-01-02T15:04:05.123Z": UTC, the fraction trimmed of trailing zeros.
std::string formatNano(Time time);
// "2006-01-02T15:04:05.000Z": UTC, always three fraction digits (log lines).
std::string formatMillis(Time time);
// "Mon, 02 Jan 2006 15:04:05 GMT" (HTTP dates and cookie expiry), whatever the locale.
std::string formatHttpDate(Time time);
// RFC 3339 with any fraction and a Z or ±hh:mm zone.
Result<Time> parse(std::string_view text);

std::int64_t unixSeconds(Time time);
std::int64_t unixMillis(Time time);
Time fromUnixSeconds(std::int64_t seconds);
Time fromUnixMillis(std::int64_t milliseconds);
Time now();

}  // namespace wardmere::timefmt
