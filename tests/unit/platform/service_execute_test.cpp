// Tests of running as a service: control requests and status reports.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal/common/log.hpp"
#include "internal/platform/service_execute.hpp"

namespace wardmere::platform {
namespace {

// Checks how handler::Execute turns the end of a run and incoming control requests into status
// reports, an exit value and log lines. Execute blocks the test's own thread, so the tests that
// send requests do it from a second thread, which first waits for the reports StartPending and
// Running. The reporter therefore records under a mutex and wakes waiters on each report. Tests
// that check the log swap the process-wide logger for one that writes to a string.
class RecordingReporter final : public StatusReporter {
 public:
  void report(const ServiceStatus& status) override {
    std::lock_guard lock(mutex_);
    reports_.push_back(status);
    changed_.notify_all();
  }
  std::vector<ServiceStatus> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  // Has no time limit, so count must be a number that Execute does reach. More reports may arrive
  // before the waiter wakes, hence at least count and not exactly.
  void waitForReports(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reports_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ServiceStatus> reports_;
};

// Captures the process-wide log for one test.
class CapturedLog {
 public:
  CapturedLog() {
    log::setDefault(std::make_shared<log::Logger>([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      text_.append(line);
    }));
  }
  // The captured logger's sink points into this object, so it is replaced before the members go. A
  // new logger to stdout takes its place, not the one that was set before.
  ~CapturedLog() { log::setDefault(std::make_shared<log::Logger>(log::streamSink(stdout))); }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

const ServiceStatus kStartPending{ServiceState::StartPending, false};
const ServiceStatus kRunning{ServiceState::Running, true};
const ServiceStatus kStopPending{ServiceState::StopPending, false};

Status waitForStop(std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  wake.wait(lock, stop, [] { return false; });
  return {};
}

TEST(ServiceExecuteTest, RunEndingByItselfEndsTheService) {
  struct Case {
    Status result;
    ServiceExit exit;
    std::string logged;
  };
  for (const Case& c : std::vector<Case>{
           {{}, {false, 0}, ""},
           {fail("HTTP listener stopped"), {true, 1},
            R"("level":"ERROR","msg":"service stopped","error":"HTTP listener stopped"})"}}) {
    CapturedLog log;
    RecordingReporter reporter;
    ServiceRequests requests;
    handler service{[&c](std::stop_token) { return c.result; }};
    EXPECT_EQ(service.Execute({"ignored"}, requests, reporter), c.exit);
    // The run ended without a stop request, so StopPending must not appear, whether the run
    // succeeded or failed.
    EXPECT_EQ(reporter.reports(), (std::vector<ServiceStatus>{kStartPending, kRunning}));
    if (c.logged.empty()) {
      EXPECT_EQ(log.text(), "");
    } else {
      EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
  }
}

TEST(ServiceExecuteTest, StopAndShutdownCancelTheRunAndWaitForIt) {
  for (const ServiceCommand command : {ServiceCommand::Stop, ServiceCommand::Shutdown}) {
    RecordingReporter reporter;
    ServiceRequests requests;
    // A plain bool is enough because it is read only after Execute returns, and Execute must have
    // waited for the run by then.
    bool sawStop = false;
    handler service{[&sawStop](std::stop_token stop) {
      auto result = waitForStop(stop);
      sawStop = stop.stop_requested();
      return result;
    }};
    // Declared after the reporter and the queue, so its destructor joins the thread before they
    // are destroyed.
    std::jthread control([&] {
      // Waiting for Running fixes the order: an earlier Interrogate could repeat StartPending
      // instead.
      reporter.waitForReports(2);
      requests.push(ServiceCommand::Interrogate);
      requests.push(ServiceCommand::Other);
      requests.push(command);
    });
    EXPECT_EQ(service.Execute({}, requests, reporter), (ServiceExit{false, 0}));
    EXPECT_TRUE(sawStop);
    // Interrogate repeats the current status; an unknown request changes nothing.
    EXPECT_EQ(reporter.reports(), (std::vector<ServiceStatus>{kStartPending, kRunning, kRunning, kStopPending}));
  }
}

TEST(ServiceExecuteTest, AFailedShutdownIsLoggedAndReported) {
  CapturedLog log;
  RecordingReporter reporter;
  ServiceRequests requests;
  handler service{[](std::stop_token stop) -> Status {
    (void)waitForStop(stop);
    return fail("database: disk I/O error");
  }};
  std::jthread control([&] {
    reporter.waitForReports(2);
    requests.push(ServiceCommand::Stop);
  });
  EXPECT_EQ(service.Execute({}, requests, reporter), (ServiceExit{true, 1}));
  // A failure after a stop request is logged as a failed shutdown, while a run that fails by
  // itself is logged as "service stopped".
  EXPECT_NE(log.text().find(R"("msg":"service shutdown failed","error":"database: disk I/O error"})"),
            std::string::npos)
      << log.text();
}

}  // namespace
}  // namespace wardmere::platform
