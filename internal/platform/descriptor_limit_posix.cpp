// Raising the limit on open descriptors to what the system allows this process.
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "internal/common/log.hpp"
#include "internal/platform/platform.hpp"

namespace wardmere::platform {

namespace {

std::int64_t shown(rlim_t value) { return value == RLIM_INFINITY ? -1 : static_cast<std::int64_t>(value); }

}  // namespace

void raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    log::warn("open file limit unknown", {{"error", std::string(std::strerror(errno))}});
    return;
  }
  // Every connection holds one: a hand start keeps the shell's soft limit
  // (often 1024), far below what the connection caps allow.
  std::string failure;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      limit = raised;
    } else {
      failure = std::strerror(errno);
    }
  }
  if (failure.empty()) {
    log::info("open file limit", {{"soft", shown(limit.rlim_cur)}, {"hard", shown(limit.rlim_max)}});
  } else {
    log::warn("open file limit not raised",
              {{"soft", shown(limit.rlim_cur)}, {"hard", shown(limit.rlim_max)}, {"error", failure}});
  }
}

}  // namespace wardmere::platform
