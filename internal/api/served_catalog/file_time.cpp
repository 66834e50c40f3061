// The modification time of a file the service watches for changes.
#include "internal/api/served_catalog/file_time.hpp"

#include <chrono>
#include <filesystem>

namespace wardmere::api {

std::optional<timefmt::Time> modificationTime(const std::string& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(written));
}

}  // namespace wardmere::api
