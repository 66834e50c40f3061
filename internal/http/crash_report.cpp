// Prints a crash with the stack where the platform has one to print.
#include "internal/http/crash_report.hpp"

#ifndef _WIN32
#include <execinfo.h>
#endif

#include <cstdio>

namespace wardmere::http {

void reportCrash(std::string_view what) {
  std::fprintf(stderr, "panic: %.*s\n\n", static_cast<int>(what.size()), what.data());
  // Windows' C runtime has no stack trace to print; the message stands alone.
#ifndef _WIN32
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, 2);
#endif
  std::fflush(stderr);
}

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace wardmere::http
