// The console host on Windows: Ctrl+C, Ctrl+Break and the console's close, log-off and shutdown events request the stop.
#include <windows.h>

#include <atomic>

#include "internal/platform/platform.hpp"

namespace wardmere::platform {
namespace {

std::atomic<std::stop_source*> activeStop{nullptr};

BOOL WINAPI consoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (std::stop_source* stop = activeStop.load()) stop->request_stop();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

Status console(const RunFunction& run) {
  std::stop_source stop;
  activeStop.store(&stop);
  SetConsoleCtrlHandler(consoleEvent, TRUE);
  Status result = run(stop.get_token());
  SetConsoleCtrlHandler(consoleEvent, FALSE);
  activeStop.store(nullptr);
  return result;
}

}  // namespace wardmere::platform
