// An in-process service control manager with one service slot, for the tests.
#include "tests/unit/platform/fake_service_manager.hpp"

#include <condition_variable>

namespace wardmere::platform::testing {

// Plays the service control manager for one service, whose code runs on a thread of the test
// process. The manager, its handles, the reporter and the service thread share one Registry
// through shared_ptr, and its mutex guards the slot. create fills the slot, start makes a thread
// that waits until queryStatus or the destructor releases it, and the states reported from
// handler::Execute then become what queryStatus returns. stop only queues a request; the thread
// itself records Stopped and the exit as its last step. Since that step takes the mutex, nobody
// may hold the mutex while joining the thread.
struct FakeServiceManager::Registry {
  std::mutex mutex;
  RunFunction run;
  std::optional<Snapshot> service;
  std::unique_ptr<ServiceRequests> requests;
  std::jthread thread;
  // Like a real service process, a started service begins to run only after
  // the manager has answered a status query with StartPending.
  bool launchPending = false;
  std::condition_variable launched;

  // Both callers hold the mutex, so the flag cannot change between the service thread's check of
  // it and its wait.
  void releaseLaunch() {
    launchPending = false;
    launched.notify_all();
  }

  // Joins a finished service thread outside the lock (its last step locks).
  void join() {
    std::jthread finished;
    {
      std::lock_guard lock(mutex);
      // Moving the thread out under the lock hands it to one caller; a later call finds an empty
      // jthread and returns at once.
      finished = std::move(thread);
    }
    if (finished.joinable()) finished.join();
  }
};

namespace {

using Registry = FakeServiceManager::Registry;

ServiceFailure failure(std::uint32_t code, const char* text) { return ServiceFailure{code, text}; }

class Reporter final : public StatusReporter {
 public:
  explicit Reporter(std::shared_ptr<Registry> registry) : registry_(std::move(registry)) {}
  void report(const ServiceStatus& status) override {
    std::lock_guard lock(registry_->mutex);
    // Keeps only the state of a report, and drops the report if the slot is empty.
    if (registry_->service) registry_->service->state = status.state;
  }

 private:
  std::shared_ptr<Registry> registry_;
};

class FakeService final : public ServiceHandle {
 public:
  explicit FakeService(std::shared_ptr<Registry> registry) : registry_(std::move(registry)) {}

  ServiceResult<ServiceConfig> queryConfig() override {
    std::lock_guard lock(registry_->mutex);
    if (!registry_->service) return std::unexpected(failure(1072, "The specified service has been marked for deletion."));
    return registry_->service->config;
  }
  ServiceResult<void> changeConfig(const ServiceConfig& config) override {
    std::lock_guard lock(registry_->mutex);
    registry_->service->config = config;
    return {};
  }
  ServiceResult<void> setDescription(const std::string& description) override {
    std::lock_guard lock(registry_->mutex);
    registry_->service->description = description;
    ++registry_->service->descriptionWrites;
    return {};
  }
  ServiceResult<void> setRecovery(const RecoverySettings& recovery) override {
    std::lock_guard lock(registry_->mutex);
    registry_->service->recovery = recovery;
    ++registry_->service->recoveryWrites;
    return {};
  }
  ServiceResult<ServiceState> queryStatus() override {
    std::lock_guard lock(registry_->mutex);
    // The mutex holds the service thread back until this call ends, so the first query after start
    // gets StartPending however fast the run is.
    const ServiceState state = registry_->service->state;
    registry_->releaseLaunch();
    return state;
  }
  ServiceResult<void> start() override {
    {
      // The lock ends with this scope because join takes the same mutex, which is not recursive.
      std::lock_guard lock(registry_->mutex);
      if (registry_->service->state != ServiceState::Stopped) {
        return std::unexpected(failure(kServiceAlreadyRunning, "An instance of the service is already running."));
      }
    }
    registry_->join();  // the previous run's thread, already past its last step
    std::lock_guard lock(registry_->mutex);
    registry_->service->state = ServiceState::StartPending;
    // A new queue keeps requests left from the previous run away from this one. The old queue may
    // go only now that its thread, which used it through a raw pointer, has been joined.
    registry_->requests = std::make_unique<ServiceRequests>();
    registry_->launchPending = true;
    registry_->thread = std::jthread([registry = registry_, requests = registry_->requests.get()] {
      {
        std::unique_lock lock(registry->mutex);
        registry->launched.wait(lock, [&] { return !registry->launchPending; });
      }
      handler serviceHandler{registry->run};
      Reporter reporter(registry);
      const ServiceExit exit = serviceHandler.Execute({}, *requests, reporter);
      std::lock_guard lock(registry->mutex);
      // State and exit change under one lock, so whoever sees Stopped after a run also sees that
      // run's lastExit.
      registry->service->state = ServiceState::Stopped;
      registry->service->lastExit = exit;
    });
    return {};
  }
  ServiceResult<void> stop() override {
    std::lock_guard lock(registry_->mutex);
    if (registry_->service->state == ServiceState::Stopped) {
      return std::unexpected(failure(kServiceNotActive, "The service has not been started."));
    }
    ++registry_->service->stopRequests;
    registry_->requests->push(ServiceCommand::Stop);
    return {};
  }
  // Waits for the service thread before emptying the slot, because the thread's last step writes
  // into it. No stop is sent here, so a running service must be stopped first or the wait lasts
  // until it ends by itself.
  ServiceResult<void> remove() override {
    registry_->join();
    std::lock_guard lock(registry_->mutex);
    registry_->service.reset();
    return {};
  }

 private:
  std::shared_ptr<Registry> registry_;
};

class FakeManager final : public ServiceManager {
 public:
  explicit FakeManager(std::shared_ptr<Registry> registry) : registry_(std::move(registry)) {}

  // The name is ignored, as there is only one slot to open.
  ServiceResult<std::unique_ptr<ServiceHandle>> open(const std::string&) override {
    std::lock_guard lock(registry_->mutex);
    if (!registry_->service) {
      return std::unexpected(failure(kServiceDoesNotExist, "The specified service does not exist as an installed service."));
    }
    return std::make_unique<FakeService>(registry_);
  }
  ServiceResult<std::unique_ptr<ServiceHandle>> create(const std::string&, const ServiceConfig& config) override {
    std::lock_guard lock(registry_->mutex);
    if (registry_->service) return std::unexpected(failure(1073, "The specified service already exists."));
    registry_->service = FakeServiceManager::Snapshot{};
    registry_->service->config = config;
    return std::make_unique<FakeService>(registry_);
  }

 private:
  std::shared_ptr<Registry> registry_;
};

}  // namespace

FakeServiceManager::FakeServiceManager(RunFunction serviceRun) : registry_(std::make_shared<Registry>()) {
  registry_->run = std::move(serviceRun);
}

FakeServiceManager::~FakeServiceManager() {
  {
    std::lock_guard lock(registry_->mutex);
    // A service that was started but never queried still waits for its launch; without this
    // release the join below would not return.
    registry_->releaseLaunch();
    if (registry_->requests && registry_->service && registry_->service->state != ServiceState::Stopped) {
      registry_->requests->push(ServiceCommand::Stop);
    }
  }
  registry_->join();
}

std::function<ServiceResult<std::unique_ptr<ServiceManager>>()> FakeServiceManager::connector() {
  // The lambda holds its own reference to the registry, so the connector and its managers may
  // outlive the FakeServiceManager.
  return [registry = registry_]() -> ServiceResult<std::unique_ptr<ServiceManager>> {
    return std::make_unique<FakeManager>(registry);
  };
}

std::optional<FakeServiceManager::Snapshot> FakeServiceManager::installed() {
  std::lock_guard lock(registry_->mutex);
  return registry_->service;
}

void FakeServiceManager::joinService() { registry_->join(); }

}  // namespace wardmere::platform::testing
