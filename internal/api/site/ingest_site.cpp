// The ingest listener's site: the game side's snapshots and the metrics page, behind the server key.
#include <botan/mem_ops.h>

#include "internal/http/decode.hpp"
#include "internal/api/site/count_requests.hpp"
#include "internal/api/site/sites.hpp"
#include "internal/http/reply.hpp"
#include "internal/api/models/decode.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/common/log.hpp"
#include "internal/metrics/metrics.hpp"

namespace wardmere::api::site {

namespace {

// Keys shorter than this are never accepted, so a forgotten key cannot open
// the endpoint.
constexpr std::size_t minimumKeyBytes = 32;

bool keyAccepted(std::string_view expected, std::string_view given) {
  // The lengths must match before the comparison, which reads expected.size() bytes from both
  // sides. A configured key of 31 bytes is refused even when the caller sends the same 31 bytes.
  if (expected.size() < minimumKeyBytes || given.size() != expected.size()) return false;
  return Botan::constant_time_compare(reinterpret_cast<const std::uint8_t*>(expected.data()),
                                      reinterpret_cast<const std::uint8_t*>(given.data()), expected.size());
}

void ok(http::Response& response) {
  std::string json;
  JsonWriter(json).beginObject().key("ok").boolean(true).endObject();
  http::writeEncoded(response, 200, std::move(json));
}

void refuse(const HandlerDeps& deps, http::Response& response, metrics::Refusal reason, unsigned status,
            std::string_view message) {
  deps.metrics.snapshotRefused(metrics::Road::ingest, reason);
  http::fail(response, status, message);
}

http::HandlerFunc ingest(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    auto body = request.readBody(http::maxBodyBytes);
    if (!body) {
      refuse(deps, response, metrics::Refusal::invalidJson, 400, "invalid JSON payload");
      return;
    }
    auto state = parseState(*body);
    if (!state) {
      refuse(deps, response, metrics::Refusal::invalidJson, 400, "invalid JSON payload");
      return;
    }
    if (auto valid = Validate(*state); !valid) {
      log::warn("invalid ingest payload", {{"error", valid.error().text()}});
      refuse(deps, response, metrics::Refusal::validation, 400, valid.error().text());
      return;
    }
    if (auto applied = deps.state.apply(std::move(*state), true); !applied) {
      log::error("ingest failed", {{"error", applied.error().text()}});
      refuse(deps, response, metrics::Refusal::persistence, 500, "ingest persistence failed");
      return;
    }
    deps.metrics.snapshotAccepted(metrics::Road::ingest);
    ok(response);
  };
}

// Read-only and on the loopback listener, so it asks for no key.
http::HandlerFunc metricsPage(const HandlerDeps& deps) {
  return [deps](http::Request&, http::Response& response) {
    response.status = 200;
    response.headers.set("Content-Type", metrics::contentType);
    response.body = deps.metrics.expose(deps.state.figures());
  };
}

constexpr std::string_view statePath = "/internal/pz/state";

// Checked before the body is read: a caller without the key costs nothing.
http::Gate keyGate(const HandlerDeps& deps) {
  return [deps](const http::Request& request, http::Response& response) {
    if (request.method != "POST" || request.path != statePath) return true;
    if (keyAccepted(deps.config.Ingest.Key, request.headers.get("X-PZ-Server-Key"))) return true;
    refuse(deps, response, metrics::Refusal::unauthorised, 401, "invalid server key");
    return false;
  };
}

}  // namespace

http::Site ingestSite(const HandlerDeps& deps) {
  http::Router router;
  router.handle("POST", statePath, ingest(deps), http::maxBodyBytes);
  router.handle("GET", "/metrics", metricsPage(deps));
  auto routes = std::make_shared<const http::Router>(std::move(router));
  auto counted = countRequests(deps.metrics, *routes);
  // Snapshots from the game side may use the listener's reserved places,
  // which scrapers and other local clients cannot take.
  const auto fromGame = [](const http::Request& request) { return request.method == "POST" && request.path == statePath; };
  return http::Site{http::Pipeline(std::move(routes), {std::move(counted)}, keyGate(deps)), fromGame};
}

}  // namespace wardmere::api::site
