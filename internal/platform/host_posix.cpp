#include "internal/platform/platform.hpp"
#include "internal/platform/service_control.hpp"

namespace wardmere::platform {

Status Run(const RunFunction& run) { return console(run); }

Status Control(const std::string& action, const std::string& configPath) {
  const ControlContext context{
      [] { return ServiceResult<std::unique_ptr<ServiceManager>>(std::unexpected(ServiceFailure{
               0, "Windows services are not available on this system"})); },
      "", {}};
  return controlService(context, action, configPath);
}

}  // namespace wardmere::platform
