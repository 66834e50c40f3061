// Running as a Windows service: the control requests and the status reports.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/platform/platform.hpp"
#include "internal/platform/service_manager.hpp"

namespace wardmere::platform {

enum class ServiceCommand { Stop, Shutdown, Interrogate, Other };

// What the service reports to the service control manager.
struct ServiceStatus {
  ServiceState state = ServiceState::Stopped;
  bool acceptsStop = false;  // Stop and Shutdown
  bool operator==(const ServiceStatus&) const = default;
};

// Receives every status the control loop reports.
class StatusReporter {
 public:
  virtual ~StatusReporter() = default;
  virtual void report(const ServiceStatus& status) = 0;
};

// Control requests from the service control manager, in arrival order.
class ServiceRequests {
 public:
  void push(ServiceCommand command);

 private:
  friend class ServiceInbox;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<ServiceCommand> commands_;
};

// How the control loop ended: a service-specific exit code when the flag is set.
struct ServiceExit {
  bool serviceSpecific = false;
  std::uint32_t exitCode = 0;
  bool operator==(const ServiceExit&) const = default;
};

// The service entry: runs `run` beside the control loop until it ends by
// itself or a Stop or Shutdown request arrives.
struct handler {
  RunFunction run;
  ServiceExit Execute(const std::vector<std::string>& arguments, ServiceRequests& requests, StatusReporter& status);
};

}  // namespace wardmere::platform
