// Process settings on POSIX systems: fewer malloc arenas.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "internal/platform/platform.hpp"
#include "internal/platform/service_control.hpp"

namespace wardmere::platform {

namespace {

// glibc gives threads that meet in malloc arenas of their own, up to eight
// per processor, and each keeps what its threads once held: with the feed's
// threads taking turns over large batches, the server's resident memory
// stepped up by tens of megabytes at random moments and stayed there. Two
// arenas keep it flat; MALLOC_ARENA_MAX still decides where it is set.
void limitAllocatorArenas() {
#if defined(__GLIBC__)
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace

Status Run(const RunFunction& run) {
  limitAllocatorArenas();
  return console(run);
}

Status Control(const std::string& action, const std::string& configPath) {
  const ControlContext context{
      [] { return ServiceResult<std::unique_ptr<ServiceManager>>(std::unexpected(ServiceFailure{
               0, "Windows services are not available on this system"})); },
      "", {}};
  return controlService(context, action, configPath);
}

}  // namespace wardmere::platform
