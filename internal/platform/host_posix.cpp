#include "internal/common/flags.hpp"
#include "internal/platform/platform.hpp"

namespace wardmere::platform {

Status Run(const RunFunction& run) { return console(run); }

Status Control(const std::string& action, const std::string&) {
  if (action != "install" && action != "start" && action != "stop" && action != "remove") {
    return fail("unknown service action " + quote(action));
  }
  return fail("Windows services are not available on this system");
}

}  // namespace wardmere::platform
