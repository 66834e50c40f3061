// An in-process service control manager with one service slot, for the tests.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "internal/platform/service_control.hpp"
#include "internal/platform/service_execute.hpp"

namespace wardmere::platform::testing {

// An in-process service control manager with one service slot. A started
// service runs the real control loop (handler::Execute) on a thread with the
// run function given here, and its reported states become the service's state.
class FakeServiceManager {
 public:
  explicit FakeServiceManager(RunFunction serviceRun);
  ~FakeServiceManager();

  std::function<ServiceResult<std::unique_ptr<ServiceManager>>()> connector();

  struct Snapshot {
    ServiceConfig config;
    std::string description;
    RecoverySettings recovery;
    ServiceState state = ServiceState::Stopped;
    ServiceExit lastExit;
    int descriptionWrites = 0;
    int recoveryWrites = 0;
    int stopRequests = 0;
  };
  // The installed service, or nothing.
  std::optional<Snapshot> installed();
  // Waits until the service thread (if any) has ended.
  void joinService();

  struct Registry;

 private:
  std::shared_ptr<Registry> registry_;
};

}  // namespace wardmere::platform::testing
