// Installing, starting, stopping and removing the Windows service.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "internal/common/error.hpp"
#include "internal/platform/service_manager.hpp"

namespace wardmere::platform {

inline constexpr const char* kServiceName = "Wardmere";
inline constexpr const char* kServiceDisplayName = "Wardmere";
inline constexpr const char* kServiceDescription = "Wardmere and game state bridge";

struct WaitTiming {
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
  std::chrono::milliseconds poll = std::chrono::milliseconds(200);
};

// One argument quoted by the Windows command-line rules: left alone unless it
// is empty or holds a space, tab or quote; backslashes before a quote doubled.
std::string escapeArgument(const std::string& argument);

// The service's command line: the program and the configuration file, each
// quoted, joined by " -config ".
std::string serviceCommandLine(const std::string& program, const std::string& configPath);

// Polls the service until it reaches `state`.
Status waitFor(ServiceHandle& service, ServiceState state, const WaitTiming& timing = {});

// What the actions need to know about this program and its surroundings.
struct ControlContext {
  // Connects to the local service control manager.
  std::function<ServiceResult<std::unique_ptr<ServiceManager>>()> connect;
  std::string programPath;
  WaitTiming timing;
};

// The install, start, stop and remove actions: the action is checked, then the
// manager connected and the service opened, then the action carried out.
Status controlService(const ControlContext& context, const std::string& action, const std::string& configPath);

}  // namespace wardmere::platform
