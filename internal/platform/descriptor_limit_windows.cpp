// Windows has no per-process soft limit on sockets to raise.
#include "internal/platform/platform.hpp"

namespace wardmere::platform {

void raiseDescriptorLimit() {}

}  // namespace wardmere::platform
