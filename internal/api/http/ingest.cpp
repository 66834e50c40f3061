#include <botan/mem_ops.h>

#include "internal/api/http/decode.hpp"
#include "internal/api/http/handler.hpp"
#include "internal/api/http/reply.hpp"
#include "internal/api/models/decode.hpp"
#include "internal/api/service/service.hpp"
#include "internal/common/log.hpp"

namespace wardmere::api::http {

namespace {

// Keys shorter than this are never accepted, so a forgotten key cannot open
// the endpoint.
constexpr std::size_t minimumKeyBytes = 32;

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
    // Checked before the body is read: a caller without the key costs nothing.
    if (!keyAccepted(service.Config.Ingest.Key, request.headers.get("X-PZ-Server-Key"))) {
      fail(response, 401, "invalid server key");
      return;
    }
    auto body = request.readBody(maxBodyBytes);
    if (!body) {
      fail(response, 400, "invalid JSON payload");
      return;
    }
    auto state = parseState(*body);
    if (!state) {
      fail(response, 400, "invalid JSON payload");
      return;
    }
    if (auto valid = Validate(*state); !valid) {
      log::warn("invalid ingest payload", {{"error", valid.error().text()}});
      fail(response, 400, valid.error().text());
      return;
    }
    if (auto applied = service.apply(std::move(*state), true); !applied) {
      log::error("ingest failed", {{"error", applied.error().text()}});
      fail(response, 500, "ingest persistence failed");
      return;
    }
    ok(response);
  };
}

}  // namespace

Site InternalHandler(Service& service) {
  auto routes = std::make_shared<Router>();
  routes->handle("POST", "/internal/pz/state", ingest(service));
  return Site{[routes](Request& request, Response& response) { routes->serve(request, response); }, nullptr};
}

}  // namespace wardmere::api::http
