/*
 * Parses an HTTP date by trying three layouts in turn, reading each as UTC.
 */
#include "internal/api/http/http_date.hpp"

#include <ctime>
#include <string>

namespace wardmere::api::http {

std::optional<Seconds> parseHttpDate(std::string_view text) {
  static constexpr const char* formats[] = {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT",
                                            "%a %b %e %H:%M:%S %Y"};
  const std::string copy(text);
  for (const char* format : formats) {
    std::tm parts{};
    const char* end = strptime(copy.c_str(), format, &parts);
    // The layout must use up the whole text, so a date with anything after it is refused.
    if (end == nullptr || *end != '\0') continue;
    return Seconds(std::chrono::seconds(timegm(&parts)));
  }
  return std::nullopt;
}

}  // namespace wardmere::api::http
