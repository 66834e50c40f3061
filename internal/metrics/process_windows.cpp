// The process figures from the Windows process API.
#include <windows.h>
#include <psapi.h>

#include "internal/metrics/process.hpp"

namespace wardmere::metrics {

namespace {

// 100-nanosecond intervals, as FILETIME counts them.
double intervals(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart);
}

}  // namespace

std::optional<ProcessFigures> readProcessFigures() {
  HANDLE self = GetCurrentProcess();
  FILETIME created, exited, kernel, user;
  PROCESS_MEMORY_COUNTERS memory{};
  if (!GetProcessTimes(self, &created, &exited, &kernel, &user) ||
      !GetProcessMemoryInfo(self, &memory, sizeof memory)) {
    return std::nullopt;
  }
  ProcessFigures figures;
  figures.residentBytes = static_cast<double>(memory.WorkingSetSize);
  figures.cpuSeconds = (intervals(kernel) + intervals(user)) / 1e7;
  // FILETIME counts from 1601; the Unix epoch is 11644473600 seconds later.
  figures.startTimeSeconds = intervals(created) / 1e7 - 11644473600.0;
  DWORD handles = 0;
  if (GetProcessHandleCount(self, &handles)) figures.openDescriptors = static_cast<double>(handles);
  return figures;
}

}  // namespace wardmere::metrics
