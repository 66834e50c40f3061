// Tests of installing, starting, stopping and removing the service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "internal/platform/platform.hpp"
#include "internal/platform/service_control.hpp"
#include "tests/support/temp_files.hpp"
#include "tests/unit/platform/fake_service_manager.hpp"

namespace wardmere::platform {
namespace {

using namespace std::chrono_literals;
using testing::FakeServiceManager;

// Works until asked to stop, like the server's run function.
Status serveUntilStopped(std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // The predicate is constantly false and nobody notifies, so only a stop request ends this wait.
  // The overload that takes a stop_token exists on condition_variable_any, not on the plain
  // condition_variable.
  wake.wait(lock, stop, [] { return false; });
  return {};
}

// Runs control actions against a fake manager that each test creates itself, so the test chooses
// the run function and can look into the slot afterwards. The folder for configuration files lasts
// as long as the test.
class ServiceControlTest : public ::testing::Test {
 protected:
  // Goes through controlService with a connector to the fake. The program path contains a space,
  // so the command line has to quote it, and the wait is limited to two seconds with a look every
  // 10 ms.
  Status control(FakeServiceManager& manager, const std::string& action, const std::string& config = "") {
    const ControlContext context{manager.connector(), R"(C:\Program Files\Wardmere\server.exe)",
                                 WaitTiming{2000ms, 10ms}};
    return controlService(context, action, config);
  }

  // Writes a real file, because install refuses a path where no file exists.
  std::string configFile(const std::string& name = "config.yaml") {
    const std::string path = folder_.file(name);
    wardmere::testing::writeTextFile(path, "demo: true\n");
    return path;
  }

  wardmere::testing::TempDir folder_;
};

TEST_F(ServiceControlTest, InstallCreatesTheServiceOnceAndLaterOnlyMovesItsCommandLine) {
  FakeServiceManager manager(serveUntilStopped);
  const std::string first = configFile("first config.yaml");
  ASSERT_TRUE(control(manager, "install", first));
  auto installed = manager.installed();
  ASSERT_TRUE(installed);
  // Both paths contain a space here, so both are quoted, while the flag between them stays bare.
  EXPECT_EQ(installed->config.commandLine, "\"C:\\Program Files\\Wardmere\\server.exe\" -config \"" + first + "\"");
  EXPECT_EQ(installed->config.displayName, "Wardmere");
  EXPECT_EQ(installed->config.startType, StartType::Automatic);
  EXPECT_EQ(installed->description, "Wardmere and game state bridge");
  EXPECT_EQ(installed->recovery.restartDelaySeconds, 10u);
  EXPECT_EQ(installed->recovery.resetPeriodSeconds, 86400u);

  const std::string second = configFile("second.yaml");
  ASSERT_TRUE(control(manager, "install", second));
  installed = manager.installed();
  // This name has no space, so the path is expected without quotes; that holds as long as the
  // temporary folder's path needs none either.
  EXPECT_EQ(installed->config.commandLine, "\"C:\\Program Files\\Wardmere\\server.exe\" -config " + second);
  // The fake counts every write, even of an equal value, so a count still at 1 shows that the
  // second install left description and recovery alone.
  EXPECT_EQ(installed->descriptionWrites, 1);
  EXPECT_EQ(installed->recoveryWrites, 1);
}

TEST_F(ServiceControlTest, InstallChecksItsConfiguration) {
  FakeServiceManager manager(serveUntilStopped);
  auto missing = control(manager, "install");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "service installation requires -config");

  auto absent = control(manager, "install", folder_.file("absent.yaml"));
  ASSERT_FALSE(absent);
  EXPECT_NE(absent.error().text().find("absent.yaml"), std::string::npos);
  // A refused install must leave the slot empty, not a half-made service.
  EXPECT_FALSE(manager.installed());
}

TEST_F(ServiceControlTest, StartRunsTheServiceAndStopAndRemoveEndIt) {
  FakeServiceManager manager(serveUntilStopped);
  ASSERT_TRUE(control(manager, "install", configFile()));
  // The first status query answers StartPending and releases the service thread, so start has to
  // query again before it can see Running.
  ASSERT_TRUE(control(manager, "start"));
  EXPECT_EQ(manager.installed()->state, ServiceState::Running);

  // Starting again is fine once it runs.
  ASSERT_TRUE(control(manager, "start"));

  ASSERT_TRUE(control(manager, "stop"));
  EXPECT_EQ(manager.installed()->state, ServiceState::Stopped);
  // A run that returns an empty Status after the stop request gives this exit, with no error and
  // code 0.
  EXPECT_EQ(manager.installed()->lastExit, (ServiceExit{false, 0}));

  // Stopping a stopped service sends nothing and succeeds.
  ASSERT_TRUE(control(manager, "stop"));
  EXPECT_EQ(manager.installed()->stopRequests, 1);

  ASSERT_TRUE(control(manager, "remove"));
  EXPECT_FALSE(manager.installed());
  EXPECT_TRUE(control(manager, "remove")) << "nothing to remove is success";
}

TEST_F(ServiceControlTest, RemoveStopsARunningServiceFirst) {
  FakeServiceManager manager(serveUntilStopped);
  ASSERT_TRUE(control(manager, "install", configFile()));
  ASSERT_TRUE(control(manager, "start"));
  // The fake's remove waits for the service thread without asking it to stop. If the action did
  // not send a stop first, this call would hang instead of failing.
  ASSERT_TRUE(control(manager, "remove"));
  EXPECT_FALSE(manager.installed());
}

TEST_F(ServiceControlTest, AServiceThatFailsAtStartMakesStartFail) {
  FakeServiceManager manager([](std::stop_token) -> Status { return fail("configuration: invalid public_players"); });
  ASSERT_TRUE(control(manager, "install", configFile()));
  // The poll is long enough for the failing run to be over by the second look.
  const ControlContext patient{manager.connector(), "server.exe", WaitTiming{5000ms, 500ms}};
  // The first look returns StartPending and lets the run go. At the next, 500 ms later, the failed
  // run has already set Stopped, which start turns into its error.
  auto started = controlService(patient, "start", "");
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), "service exited during startup; inspect logs/service.log");
  manager.joinService();
  EXPECT_EQ(manager.installed()->lastExit, (ServiceExit{true, 1}));
}

TEST_F(ServiceControlTest, StopGivesUpAfterTheWaitingTime) {
  // Declared before the manager, so it is destroyed after it; the service thread reads this flag
  // until the manager's destructor has joined it.
  std::atomic<bool> release{false};
  FakeServiceManager manager([&release](std::stop_token) -> Status {
    while (!release) std::this_thread::sleep_for(5ms);
    return {};
  });
  ASSERT_TRUE(control(manager, "install", configFile()));
  // The run ignores its stop token, so the state cannot reach Stopped within these 100 ms.
  const ControlContext quick{manager.connector(), "server.exe", WaitTiming{100ms, 10ms}};
  ASSERT_TRUE(controlService(quick, "start", ""));
  auto stopped = controlService(quick, "stop", "");
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text(), "timed out waiting for Windows service");
  // The manager's destructor joins the service thread, and this run ends only once the flag is
  // set.
  release = true;
}

TEST_F(ServiceControlTest, ActionsFailWithoutAServiceOrWithAnUnknownName) {
  FakeServiceManager manager(serveUntilStopped);
  for (const char* action : {"start", "stop"}) {
    auto result = control(manager, action);
    ASSERT_FALSE(result) << action;
    // The manager's own error text must come through unchanged.
    EXPECT_EQ(result.error().text(), "The specified service does not exist as an installed service.");
  }
  // The quote inside the name shows that the message escapes what it repeats: the text reads
  // re\"start between its outer quotes.
  auto unknown = control(manager, "re\"start");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "unknown service action \"re\\\"start\"");
}

TEST(ServiceCommandLineTest, QuotesByTheWindowsRules) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  // An argument is quoted when it is empty or holds a space or a quote. Backslashes double only in
  // front of a quote: in a\"b the one backslash becomes two, and a third escapes the quote. The
  // last case doubles its final backslash so that it does not escape the closing quote.
  for (const Case& c : std::vector<Case>{{R"(C:\w\server.exe)", R"(C:\w\server.exe)"},
                                         {"", R"("")"},
                                         {R"(C:\Program Files\w.exe)", R"("C:\Program Files\w.exe")"},
                                         {R"(a "b")", R"("a \"b\"")"},
                                         {R"(a\"b)", R"("a\\\"b")"},
                                         {R"(C:\my dir\)", R"("C:\my dir\\")"}}) {
    EXPECT_EQ(escapeArgument(c.argument), c.quoted) << c.argument;
  }
  EXPECT_EQ(serviceCommandLine(R"(C:\a b\s.exe)", R"(C:\c.yaml)"), R"("C:\a b\s.exe" -config C:\c.yaml)");
}

#ifndef _WIN32  // On Windows the actions are the service manager's (tested there under Wine).
TEST(ServiceHostTest, ActionsElsewhereSayServicesAreMissing) {
  auto result = Control("install", "config.yaml");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "Windows services are not available on this system");
  // An unknown name gets its own error even here, so the name is checked before the answer that
  // services are missing.
  auto unknown = Control("restart", "");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "unknown service action \"restart\"");
}
#endif

}  // namespace
}  // namespace wardmere::platform
