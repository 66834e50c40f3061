// The process figures from /proc (Linux), as the usual Prometheus clients read them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "internal/metrics/process.hpp"

namespace wardmere::metrics {

namespace {

// Seconds since the epoch at which the system started ("btime" of /proc/stat).
std::optional<double> bootTime() {
  std::ifstream stat("/proc/stat");
  std::string key;
  double value = 0;
  while (stat >> key) {
    if (key == "btime" && stat >> value) return value;
    stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProcessFigures> readProcessFigures() {
  std::ifstream statFile("/proc/self/stat");
  std::string line;
  if (!std::getline(statFile, line)) return std::nullopt;
  // The command name in parentheses may hold spaces; the fields follow its end.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 2));
  // Field 3 (state) is the first after the name; utime and stime are 14 and 15,
  // starttime 22 and rss 24.
  std::string field;
  double utime = 0, stime = 0, startTicks = 0, rssPages = 0;
  for (int number = 3; number <= 24 && fields >> field; ++number) {
    if (number == 14) utime = std::stod(field);
    if (number == 15) stime = std::stod(field);
    if (number == 22) startTicks = std::stod(field);
    if (number == 24) rssPages = std::stod(field);
  }
  const auto boot = bootTime();
  const long ticks = ::sysconf(_SC_CLK_TCK);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (!boot || ticks <= 0 || pageSize <= 0) return std::nullopt;

  ProcessFigures figures;
  figures.cpuSeconds = (utime + stime) / static_cast<double>(ticks);
  figures.residentBytes = rssPages * static_cast<double>(pageSize);
  figures.startTimeSeconds = *boot + startTicks / static_cast<double>(ticks);
  std::error_code error;
  double open = 0;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    ++open;
  }
  if (!error) figures.openDescriptors = open;
  return figures;
}

}  // namespace wardmere::metrics
