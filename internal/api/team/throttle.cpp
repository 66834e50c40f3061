/*
 * Puts the per-address attempt limit in front of sign-in: the peer address becomes a key, the
 * attempt is recorded in the throttle the service holds, and a refusal is answered here.
 */
#include "internal/api/team/throttle.hpp"

#include "internal/http/reply.hpp"
#include "internal/api/service/service.hpp"
#include "internal/config/address.hpp"

namespace wardmere::api::team {

std::string addressKey(std::string_view remoteAddress) {
  // The port is dropped because a client's new connections usually come from new ports, and each
  // would otherwise start a fresh count.
  if (auto parts = config::splitHostPort(remoteAddress)) return std::move(parts->host);
  return std::string(remoteAddress);
}

bool recordAttempt(Service& service, const std::string& key, std::chrono::steady_clock::time_point now) {
  return service.loginAttempts.record(key, now);
}

LoginAttempt allowLogin(Service& service, const http::Request& request, http::Response& response,
                        metrics::SignIn form) {
  service.Metrics.signInAttempted(form);
  LoginAttempt attempt{addressKey(request.remoteAddress)};
  attempt.allowed = recordAttempt(service, attempt.key, std::chrono::steady_clock::now());
  if (!attempt.allowed) {
    service.Metrics.signInThrottled(form);
    http::fail(response, 429, "too many attempts; retry in one minute");
  }
  return attempt;
}

}  // namespace wardmere::api::team
