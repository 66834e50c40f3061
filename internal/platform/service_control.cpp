// Installing, starting, stopping and removing the Windows service.
#include "internal/platform/service_control.hpp"

#include <system_error>
#include <thread>

#include "internal/common/flags.hpp"

namespace wardmere::platform {
namespace {

// Carries out the service actions through the ServiceManager and ServiceHandle interfaces.
// controlService() checks the action, connects, tries to open the service and passes the outcome
// on, even a failed one, because each action reads it differently: install creates a service that
// does not exist, remove counts it as done, and start and stop report it. Starting and stopping
// then poll with waitFor() until the state is reached. A ServiceFailure's code steers these
// decisions, while its text becomes the returned Error.
Error toError(const ServiceFailure& failure) { return Error(failure.text); }

RecoverySettings recovery() { return RecoverySettings{10, 86400}; }

Status install(const ControlContext& context, ServiceManager& manager,
               ServiceResult<std::unique_ptr<ServiceHandle>>& opened, const std::string& configPath) {
  if (configPath.empty()) return fail("service installation requires -config");
  std::error_code problem;
  // The path is stored in the service's command line, and a service does not start in the
  // directory install was run from, so a relative path would no longer lead to the file.
  const std::filesystem::path absolute = std::filesystem::absolute(configPath, problem);
  if (problem) return fail(absolute.string() + ": " + problem.message());
  if (!std::filesystem::exists(absolute, problem)) {
    // exists() leaves `problem` clear when the file is simply absent, so that case needs a text of
    // its own.
    return fail(absolute.string() + ": " + (problem ? problem.message() : "no such file or directory"));
  }
  const std::string commandLine = serviceCommandLine(context.programPath, absolute.string());

  if (!opened) {
    // Only a missing service leads to creation; another failure to open it is reported as it is.
    if (opened.error().code != kServiceDoesNotExist) return fail(toError(opened.error()));
    auto created = manager.create(
        kServiceName, ServiceConfig{commandLine, kServiceDisplayName, StartType::Automatic});
    if (!created) return fail(toError(created.error()));
    if (auto described = (*created)->setDescription(kServiceDescription); !described) {
      return fail(toError(described.error()));
    }
    if (auto recovered = (*created)->setRecovery(recovery()); !recovered) return fail(toError(recovered.error()));
    return {};
  }

  // Already installed: point it at this program and configuration again and
  // leave the description and recovery as the operator may have changed them.
  auto current = (*opened)->queryConfig();
  if (!current) return fail(toError(current.error()));
  // Only these two fields change; the rest of the configuration goes back as it was queried.
  current->commandLine = commandLine;
  current->startType = StartType::Automatic;
  if (auto changed = (*opened)->changeConfig(*current); !changed) return fail(toError(changed.error()));
  return {};
}

Status start(const ControlContext& context, ServiceResult<std::unique_ptr<ServiceHandle>>& opened) {
  if (!opened) return fail(toError(opened.error()));
  // A service that already runs is no failure; the wait below then confirms its state.
  if (auto started = (*opened)->start(); !started && started.error().code != kServiceAlreadyRunning) {
    return fail(toError(started.error()));
  }
  return waitFor(**opened, ServiceState::Running, context.timing);
}

Status stopOrRemove(const ControlContext& context, ServiceResult<std::unique_ptr<ServiceHandle>>& opened,
                    bool remove) {
  if (!opened) {
    if (remove && opened.error().code == kServiceDoesNotExist) return {};
    return fail(toError(opened.error()));
  }
  auto state = (*opened)->queryStatus();
  if (!state) return fail(toError(state.error()));
  if (*state != ServiceState::Stopped) {
    // The service may stop by itself between the query and this call, so "not active" is accepted
    // and the wait settles the matter.
    if (auto stopped = (*opened)->stop(); !stopped && stopped.error().code != kServiceNotActive) {
      return fail(toError(stopped.error()));
    }
    // Removal is reached only once the service is seen stopped; a timeout returns here and leaves
    // it installed.
    if (auto waited = waitFor(**opened, ServiceState::Stopped, context.timing); !waited) return waited;
  }
  if (!remove) return {};
  if (auto removed = (*opened)->remove(); !removed) return fail(toError(removed.error()));
  return {};
}

}  // namespace

std::string escapeArgument(const std::string& argument) {
  if (argument.empty()) return "\"\"";
  if (argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // The run of backslashes before this quote is already in the output; as many again double
      // it, and one more escapes the quote. One backslash and a quote thus come out as three
      // backslashes and a quote.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted.push_back(c);
  }
  // Backslashes before the closing quote must not escape it.
  quoted.append(backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string serviceCommandLine(const std::string& program, const std::string& configPath) {
  return escapeArgument(program) + " -config " + escapeArgument(configPath);
}

// Queries before it sleeps, so a state already reached returns at once. The steady clock keeps the
// deadline unaffected by changes to the system time.
Status waitFor(ServiceHandle& service, ServiceState state, const WaitTiming& timing) {
  const auto deadline = std::chrono::steady_clock::now() + timing.timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto current = service.queryStatus();
    if (!current) return fail(toError(current.error()));
    if (*current == state) return {};
    if (state == ServiceState::Running && *current == ServiceState::Stopped) {
      return fail("service exited during startup; inspect logs/service.log");
    }
    std::this_thread::sleep_for(timing.poll);
  }
  return fail("timed out waiting for Windows service");
}

Status controlService(const ControlContext& context, const std::string& action, const std::string& configPath) {
  // Checked before connecting, so a mistyped action is reported even where no service manager can
  // be reached.
  if (action != "install" && action != "start" && action != "stop" && action != "remove") {
    return fail("unknown service action " + quote(action));
  }
  auto manager = context.connect();
  if (!manager) return fail(toError(manager.error()));
  // Declared after `manager`, so the handle is destroyed before the manager it came from.
  auto opened = (*manager)->open(kServiceName);
  if (action == "install") return install(context, **manager, opened, configPath);
  if (action == "start") return start(context, opened);
  return stopOrRemove(context, opened, action == "remove");
}

}  // namespace wardmere::platform
