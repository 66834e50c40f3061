// The Windows service's log file, logs/service.log beside the program, rotated by size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "internal/common/error.hpp"

namespace wardmere::platform {

// A service runs for months: past this size the log is rotated.
inline constexpr std::uintmax_t serviceLogLimitBytes = 10 * 1024 * 1024;
// Rotated files kept: service.log.1 (the newer) and service.log.2.
inline constexpr int serviceLogsKept = 2;

// "logs/service.log" under the program's folder, appended to; the folder
// (owner only) and the file (owner read and write) are made when missing.
// A line that would take the file past `limitBytes` first turns it into
// service.log.1 (service.log.1 into .2, and so on up to `kept`; the oldest
// goes), and a new file is begun. Not thread-safe: the logger serialises.
class ServiceLog {
 public:
  static Result<std::unique_ptr<ServiceLog>> Open(const std::filesystem::path& programDirectory,
                                                  std::uintmax_t limitBytes = serviceLogLimitBytes,
                                                  int kept = serviceLogsKept);
  ~ServiceLog();
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  // Writes and flushes one line. A rotation that fails leaves the lines going
  // to the file as it is.
  void write(std::string_view line);

 private:
  ServiceLog(std::filesystem::path file, std::FILE* stream, std::uintmax_t size, std::uintmax_t limitBytes, int kept)
      : file_(std::move(file)), stream_(stream), size_(size), limitBytes_(limitBytes), kept_(kept) {}
  void rotate();

  std::filesystem::path file_;
  std::FILE* stream_;
  std::uintmax_t size_;
  const std::uintmax_t limitBytes_;
  const int kept_;
};

}  // namespace wardmere::platform
