// HTTP dates, parsed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wardmere::http {

using Seconds = std::chrono::sys_seconds;

// The three forms HTTP/1.1 accepts (IMF-fixdate, RFC 850, asctime).
std::optional<Seconds> parseHttpDate(std::string_view text);

}  // namespace wardmere::http
