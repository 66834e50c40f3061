// The server program's entry point: reads the options and runs the server.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cmd/server/check_config.hpp"
#include "cmd/server/options.hpp"
#include "cmd/server/run.hpp"
#include "internal/common/flags.hpp"
#include "internal/common/log.hpp"
#include "internal/platform/platform.hpp"
#include "internal/version/version.hpp"

using namespace wardmere;

// Parses the command line and takes the first road that applies: an exit status from parsing, the
// version line, the configuration check, a service command or the server itself. The version and
// the check write plain text to standard output, so they return before the logger is set up on
// that same stream. Service commands and the server report failures through the logger and turn
// them into exit status 1.
int main(int argc, char** argv) {
  server::Options options;
  FlagSet flags("server");
  server::defineOptions(flags, options);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto status = FlagSet::exitStatus(flags.parse(arguments))) return *status;
  if (options.version) {
    std::fputs(version::Line("server").c_str(), stdout);
    return 0;
  }

  if (options.checkConfig) return server::checkConfig(options.config, stdout);

  log::setDefault(std::make_shared<log::Logger>(log::streamSink(stdout)));

  if (!options.service.empty()) {
    if (auto controlled = platform::Control(options.service, options.config); !controlled) {
      log::error("service command failed", {{"error", controlled.error().text()}});
      return 1;
    }
    return 0;
  }

  platform::raiseDescriptorLimit();
  // The callback holds `options` by reference, which works because `options` lives in main until
  // the process ends.
  auto result = platform::Run([&options](std::stop_token stop) { return server::run(options, stop); });
  if (!result) {
    log::error("server failed", {{"error", result.error().text()}});
    return 1;
  }
  return 0;
}
