#include "internal/api/team/throttle.hpp"

#include "internal/http/reply.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/config/address.hpp"

namespace wardmere::api::team {

namespace {

void refuse(StateService& service, http::Response& response, metrics::SignIn form) {
  service.Metrics.signInThrottled(form);
  http::fail(response, 429, "too many attempts; retry in one minute");
}

}  // namespace

std::string addressKey(std::string_view remoteAddress) {
  if (auto parts = config::splitHostPort(remoteAddress)) return std::move(parts->host);
  return std::string(remoteAddress);
}

bool recordAttempt(StateService& service, const std::string& key, std::chrono::steady_clock::time_point now) {
  return service.loginAttempts.record(key, now);
}

LoginAttempt allowLogin(StateService& service, const http::Request& request, http::Response& response,
                        metrics::SignIn form) {
  service.Metrics.signInAttempted(form);
  // The client's address, a trusted proxy's forwarded one included.
  const std::string key = request.client.empty() ? addressKey(request.remoteAddress) : request.client;
  LoginAttempt attempt{key, std::chrono::steady_clock::now(), false, std::nullopt};
  attempt.allowed = recordAttempt(service, attempt.key, attempt.at);
  if (!attempt.allowed) refuse(service, response, form);
  return attempt;
}

std::optional<PasswordChecks::Slot> allowCheck(StateService& service, LoginAttempt& attempt, std::string_view account,
                                               http::Response& response, metrics::SignIn form) {
  const auto admission = service.accountAttempts.admit(account, attempt.key, std::chrono::steady_clock::now());
  if (admission == AccountAdmission::refused) {
    refuse(service, response, form);
    return std::nullopt;
  }
  if (admission == AccountAdmission::counted) attempt.countedAccount = std::string(account);
  auto slot = service.passwordChecks.enter();
  if (!slot) {
    // Turned away for the server's load, not for the name: it keeps its attempt.
    if (attempt.countedAccount) service.accountAttempts.giveBack(*attempt.countedAccount);
    attempt.countedAccount.reset();
    refuse(service, response, form);
  }
  return slot;
}

void takeBack(StateService& service, const LoginAttempt& attempt) {
  service.loginAttempts.forget(attempt.key, attempt.at);
  if (attempt.countedAccount) service.accountAttempts.giveBack(*attempt.countedAccount);
}

}  // namespace wardmere::api::team
