// Running as a Windows service: the control requests and the status reports.
#include "internal/platform/service_execute.hpp"

#include <stop_token>
#include <thread>
#include <utility>
#include <variant>

#include "internal/common/log.hpp"

namespace wardmere::platform {

// Runs the service's work on a thread of its own while the calling thread answers control
// requests; both wake the loop through one mutex and condition variable. Execute builds an inbox
// over the requests, the worker delivers its final Status there, and the loop takes whichever is
// ready. A result ends the loop, while Stop or Shutdown signals the worker and then waits for that
// result.
void ServiceRequests::push(ServiceCommand command) {
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
  }
  changed_.notify_all();
}

// Waits on the requests and on the run function's one-slot result together.
class ServiceInbox {
 public:
  explicit ServiceInbox(ServiceRequests& requests) : requests_(requests) {}

  void deliver(Status result) {
    {
      std::lock_guard lock(requests_.mutex_);
      result_ = std::move(result);
    }
    requests_.changed_.notify_all();
  }

  // The run result once it is there, else the next request.
  std::variant<Status, ServiceCommand> next() {
    std::unique_lock lock(requests_.mutex_);
    requests_.changed_.wait(lock, [this] { return result_.has_value() || !requests_.commands_.empty(); });
    // A finished run wins over queued requests: a Stop waiting behind it is not taken out, and
    // Execute returns on the result alone.
    if (result_) return *std::exchange(result_, std::nullopt);
    const ServiceCommand command = requests_.commands_.front();
    requests_.commands_.pop_front();
    return command;
  }

  Status awaitResult() {
    std::unique_lock lock(requests_.mutex_);
    requests_.changed_.wait(lock, [this] { return result_.has_value(); });
    return *std::exchange(result_, std::nullopt);
  }

 private:
  ServiceRequests& requests_;
  std::optional<Status> result_;
};

ServiceExit handler::Execute(const std::vector<std::string>&, ServiceRequests& requests, StatusReporter& status) {
  status.report({ServiceState::StartPending, false});

  ServiceInbox inbox(requests);
  std::stop_source stop;
  // Declared after `inbox` and `stop`, so each return joins the thread before destroying what it
  // uses. The jthread's own stop token is not passed to `run`; only `stop` reaches it, hence the
  // explicit request_stop calls.
  std::jthread task([this, &inbox, token = stop.get_token()] { inbox.deliver(run(token)); });

  const ServiceStatus running{ServiceState::Running, true};
  status.report(running);

  for (;;) {
    auto next = inbox.next();
    if (auto* result = std::get_if<Status>(&next)) {
      stop.request_stop();
      if (!*result) {
        log::error("service stopped", {{"error", result->error().text()}});
        return {true, 1};
      }
      return {false, 0};
    }
    switch (std::get<ServiceCommand>(next)) {
      case ServiceCommand::Interrogate:
        status.report(running);
        break;
      case ServiceCommand::Stop:
      case ServiceCommand::Shutdown: {
        status.report({ServiceState::StopPending, false});
        stop.request_stop();
        // Only the result ends this wait; requests arriving meanwhile stay queued.
        Status result = inbox.awaitResult();
        if (!result) {
          log::error("service shutdown failed", {{"error", result.error().text()}});
          return {true, 1};
        }
        return {false, 0};
      }
      case ServiceCommand::Other:
        break;
    }
  }
}

}  // namespace wardmere::platform
