// Serving: both listeners and the workers beside them, and their orderly stop.
#include "cmd/server/serve.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>

#include "internal/api/state/state_service.hpp"
#include "internal/api/site/sites.hpp"
#include "internal/http/server.hpp"
#include "internal/common/log.hpp"
#include "internal/version/version.hpp"

namespace wardmere::server {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t gameSidePlaces = 8;

// The deadlines of each listener; the connection caps from the configuration.
http::Limits listenerLimits(const config::Config& config, bool ingest) {
  http::Limits limits = ingest ? http::Limits{5s, 10s, 15s, 30s, 16384} : http::Limits{5s, 15s, 30s, 90s, 16384};
  limits.maxConnections = static_cast<std::size_t>(config.Limits.Connections);
  limits.maxConnectionsPerAddress = static_cast<std::size_t>(config.Limits.ConnectionsPerAddress);
  // Room for the game side's snapshots however many local clients hold the
  // ingest listener: it needs one connection, a few while one is replaced.
  if (ingest) limits.reservedConnections = gameSidePlaces;
  // Only the public listener sits behind a proxy; the ingest one is loopback-only.
  if (!ingest) {
    for (const auto& entry : config.HTTP.TrustedProxies) {
      if (auto range = config::parseRange(entry)) limits.trustedProxies.push_back(*range);
    }
  }
  return limits;
}
constexpr auto shutdownBudget = 5s;

// Twice as many event loops as processors, at least four: a loop writing a
// large answer holds every connection on it, and with more loops than
// processors the system shares the time among them, so live feed frames do
// not wait behind a reader's bootstrap.
unsigned eventLoops() { return std::clamp(2 * std::thread::hardware_concurrency(), 4u, 16u); }

// The errors the listeners end with; the first one ends serving.
class Outcomes {
 public:
  void put(Status status) {
    {
      std::lock_guard lock(mutex_);
      errors_.push_back(status ? Error("http: Server closed") : status.error());
    }
    ready_.notify_all();
  }

  // The first error, or nothing when `stop` came first.
  std::optional<Error> first(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait(lock, stop, [this] { return !errors_.empty(); })) return std::nullopt;
    return errors_.front();
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::vector<Error> errors_;
};

}  // namespace

Status serve(const config::Config& config, const api::HandlerDeps& deps, std::vector<Worker> workers, std::stop_token stop) {
  std::stop_source cancel;
  const std::stop_callback forward(stop, [&cancel] { cancel.request_stop(); });

  std::vector<std::jthread> running;
  for (auto& worker : workers) {
    running.emplace_back([worker = std::move(worker), token = cancel.get_token()] { worker(token); });
  }

  std::optional<Error> failure;
  {
    http::Runtime runtime(eventLoops());
    http::Server pub(runtime, api::site::publicSite(deps), listenerLimits(config, false));
    http::Server ing(runtime, api::site::ingestSite(deps), listenerLimits(config, true));
    Outcomes outcomes;
    std::latch bound(2);
    std::atomic<bool> bindFailed = false;
    const auto run = [&](http::Server& server, const std::string& address) {
      auto listening = server.listen(address);
      if (!listening) bindFailed = true;
      bound.count_down();
      outcomes.put(listening ? server.serve() : listening);
    };
    std::jthread pubLoop([&] { run(pub, config.HTTP.Listen); });
    std::jthread ingLoop([&] { run(ing, config.Ingest.Listen); });
    // Said once both addresses take connections; a failed bind is reported below instead.
    bound.wait();
    if (!bindFailed) {
      // Everything an operator checks after an upgrade or a restart, in one line;
      // the catalog loads behind it and says so in its own line.
      log::info("server listening",
                {{"http", config.HTTP.Listen},
                 {"ingest", config.Ingest.Listen},
                 {"demo", config.Demo},
                 {"version", std::string(version::Number())},
                 {"commit", std::string(version::Commit())},
                 {"build", config.Server.Build},
                 {"catalog", config.Catalog},
                 {"trusted_proxies", static_cast<std::int64_t>(config.HTTP.TrustedProxies.size())}});
    }

    failure = outcomes.first(cancel.get_token());
    if (failure) log::error("listener stopped", {{"error", failure->text()}});

    cancel.request_stop();
    const auto deadline = std::chrono::steady_clock::now() + shutdownBudget;
    pub.shutdown(deadline);
    ing.shutdown(deadline);
    // Leaving the block ends both serve loops and waits for the handlers
    // still running, so none of them outlives the database.
  }

  cancel.request_stop();
  running.clear();  // joins the workers
  if (failure) return wardmere::fail("HTTP listener stopped");
  return {};
}

}  // namespace wardmere::server
