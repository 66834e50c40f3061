// Reading request cookies and writing Set-Cookie headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/timefmt.hpp"

namespace wardmere::auth {

// One cookie to set on a response; header() is the Set-Cookie value.
struct SetCookie {
  std::string Name;
  std::string Value;
  std::string Path;
  std::optional<timefmt::Time> Expires;
  // Seconds; 0 expires the cookie at once.
  std::int64_t MaxAge = 0;
  bool HttpOnly = false;
  bool Secure = false;
  std::string SameSite;

  std::string header() const;
};

// The cookies an operation wants set on its response. The HTTP layer turns
// each into one Set-Cookie header, in order.
struct ResponseCookies {
  std::vector<SetCookie> Set;
};

// The Cookie header values of a request, in the order received.
struct RequestCookies {
  std::vector<std::string> Headers;

  // The value of the first well-formed cookie with this name.
  std::optional<std::string> first(std::string_view name) const;
};

}  // namespace wardmere::auth
