/*
 * Serves the internal listener: one route takes in world state, the other prints metrics. An
 * incoming state passes the key check, the body read, parsing, validation and the service's apply
 * step in that order, and the first failure ends the request. Each outcome is counted in the
 * metrics under its own reason as well as answered.
 */
#include <botan/mem_ops.h>

#include "internal/api/http/decode.hpp"
#include "internal/api/http/handler.hpp"
#include "internal/api/http/reply.hpp"
#include "internal/api/http/site.hpp"
#include "internal/api/models/decode.hpp"
#include "internal/api/service/service.hpp"
#include "internal/common/log.hpp"
#include "internal/metrics/metrics.hpp"

namespace wardmere::api::http {

namespace {

// Keys shorter than this are never accepted, so a forgotten key cannot open
// the endpoint.
constexpr std::size_t minimumKeyBytes = 32;

// The sizes must agree before the comparison, which reads expected.size() bytes from both sides. A
// configured key of 31 bytes refuses every caller, even one that sends exactly that key.
bool keyAccepted(std::string_view expected, std::string_view given) {
  if (expected.size() < minimumKeyBytes || given.size() != expected.size()) return false;
  return Botan::constant_time_compare(reinterpret_cast<const std::uint8_t*>(expected.data()),
                                      reinterpret_cast<const std::uint8_t*>(given.data()), expected.size());
}

void ok(Response& response) {
  std::string json;
  JsonWriter(json).beginObject().key("ok").boolean(true).endObject();
  writeEncoded(response, 200, std::move(json));
}

HandlerFunc ingest(Service& service) {
  return [&service](Request& request, Response& response) {
    // Counts and answers in one step, so no refusal goes out uncounted; the caller still has to
    // return afterwards.
    const auto refuse = [&](metrics::Refusal reason, unsigned status, std::string_view message) {
      service.Metrics.snapshotRefused(metrics::Road::ingest, reason);
      fail(response, status, message);
    };
    // Checked before the body is read: a caller without the key costs nothing.
    if (!keyAccepted(service.Config.Ingest.Key, request.headers.get("X-PZ-Server-Key"))) {
      refuse(metrics::Refusal::unauthorised, 401, "invalid server key");
      return;
    }
    auto body = request.readBody(maxBodyBytes);
    if (!body) {
      refuse(metrics::Refusal::invalidJson, 400, "invalid JSON payload");
      return;
    }
    auto state = parseState(*body);
    if (!state) {
      refuse(metrics::Refusal::invalidJson, 400, "invalid JSON payload");
      return;
    }
    // Unlike the two failures above, the sender is told the exact validation error, since the
    // payload was at least readable.
    if (auto valid = Validate(*state); !valid) {
      log::warn("invalid ingest payload", {{"error", valid.error().text()}});
      refuse(metrics::Refusal::validation, 400, valid.error().text());
      return;
    }
    // The state is moved away here, so nothing below may use it. The cause of a failure goes to
    // the log, and the sender gets only a general message.
    if (auto applied = service.apply(std::move(*state), true); !applied) {
      log::error("ingest failed", {{"error", applied.error().text()}});
      refuse(metrics::Refusal::persistence, 500, "ingest persistence failed");
      return;
    }
    // Counted only once the state has been applied, so accepted and refused never both rise for
    // one request.
    service.Metrics.snapshotAccepted(metrics::Road::ingest);
    ok(response);
  };
}

// Read-only and on the loopback listener, so it asks for no key.
HandlerFunc metricsPage(Service& service) {
  return [&service](Request&, Response& response) {
    response.status = 200;
    response.headers.set("Content-Type", metrics::contentType);
    // The figures are gathered anew for each request to the page.
    response.body = service.Metrics.expose(service.figures());
  };
}

}  // namespace

Site InternalHandler(Service& service) {
  auto routes = std::make_shared<Router>();
  routes->handle("POST", "/internal/pz/state", ingest(service));
  routes->handle("GET", "/metrics", metricsPage(service));
  // The lambda's shared pointer keeps the router alive for as long as the site uses the handler.
  HandlerFunc dispatch = [routes](Request& request, Response& response) { routes->serve(request, response); };
  return Site{countRequests(service.Metrics, *routes, std::move(dispatch)), nullptr};
}

}  // namespace wardmere::api::http
