// The system's service manager as the service actions use it.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace wardmere::platform {

// Windows error numbers the service actions tolerate.
inline constexpr std::uint32_t kServiceDoesNotExist = 1060;
inline constexpr std::uint32_t kServiceAlreadyRunning = 1056;
inline constexpr std::uint32_t kServiceNotActive = 1062;

// A failed call of the service control manager: its error number and text.
struct ServiceFailure {
  std::uint32_t code = 0;
  std::string text;
};

template <typename T>
using ServiceResult = std::expected<T, ServiceFailure>;

enum class ServiceState { Stopped, StartPending, StopPending, Running };

enum class StartType { Automatic, Manual, Disabled };

struct ServiceConfig {
  std::string commandLine;  // program path and arguments, quoted
  std::string displayName;
  StartType startType = StartType::Automatic;
};

// Restart after a failure, and when the failure count goes back to zero.
struct RecoverySettings {
  std::uint32_t restartDelaySeconds = 0;
  std::uint32_t resetPeriodSeconds = 0;
};

// One opened service, as the service control manager exposes it. Closing the
// handle happens when the object goes away.
class ServiceHandle {
 public:
  virtual ~ServiceHandle() = default;
  virtual ServiceResult<ServiceConfig> queryConfig() = 0;
  virtual ServiceResult<void> changeConfig(const ServiceConfig& config) = 0;
  virtual ServiceResult<void> setDescription(const std::string& description) = 0;
  virtual ServiceResult<void> setRecovery(const RecoverySettings& recovery) = 0;
  virtual ServiceResult<ServiceState> queryStatus() = 0;
  virtual ServiceResult<void> start() = 0;
  virtual ServiceResult<void> stop() = 0;
  virtual ServiceResult<void> remove() = 0;
};

// The local service control manager.
class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  virtual ServiceResult<std::unique_ptr<ServiceHandle>> open(const std::string& name) = 0;
  virtual ServiceResult<std::unique_ptr<ServiceHandle>> create(const std::string& name, const ServiceConfig& config) = 0;
};

}  // namespace wardmere::platform
