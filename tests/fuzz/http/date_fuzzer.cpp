// HTTP dates in any of the three forms: a date that parses, written again as an IMF-fixdate, parses to the same second.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/common/timefmt.hpp"
#include "internal/http/http_date.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wardmere;
  const auto parsed = http::parseHttpDate(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  // The writer takes nanosecond times, which hold the years from 1678 to
  // 2262; the parser reads years up to 9999.
  const auto seconds = parsed->time_since_epoch().count();
  if (seconds < -9'000'000'000 || seconds > 9'000'000'000) return 0;
  const std::string written = timefmt::formatHttpDate(*parsed);
  const auto again = http::parseHttpDate(written);
  if (!again || *again != *parsed) std::abort();
  return 0;
}
