// The sign-in guards applied to one attempt, before and after its body is read.
#include "internal/api/team/throttle.hpp"

#include "internal/http/reply.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/config/address.hpp"

namespace wardmere::api::team {

namespace {

// Both throttles and the bound on password checks refuse through here, so the client sees the same
// 429 whichever one turned it away.
void refuse(const HandlerDeps& deps, http::Response& response, metrics::SignIn form) {
  deps.metrics.signInThrottled(form);
  http::fail(response, 429, "too many attempts; retry in one minute");
}

}  // namespace

std::string addressKey(std::string_view remoteAddress) {
  // Dropping the port keeps a client on one count when it reconnects from another port.
  if (auto parts = config::splitHostPort(remoteAddress)) return std::move(parts->host);
  return std::string(remoteAddress);
}

bool recordAttempt(SignInGuards& guards, const std::string& key, std::chrono::steady_clock::time_point now) {
  return guards.loginAttempts.record(key, now);
}

LoginAttempt allowLogin(const HandlerDeps& deps, const http::Request& request, http::Response& response,
                        metrics::SignIn form) {
  // Counted before the decision, so the attempted count includes the throttled ones.
  deps.metrics.signInAttempted(form);
  // The client's address, a trusted proxy's forwarded one included.
  const std::string key = request.client.empty() ? addressKey(request.remoteAddress) : request.client;
  // The time is read once and kept in the attempt: takeBack later finds the record by exactly this
  // value.
  LoginAttempt attempt{key, std::chrono::steady_clock::now(), false, std::nullopt};
  attempt.allowed = recordAttempt(deps.signIn, attempt.key, attempt.at);
  if (!attempt.allowed) refuse(deps, response, form);
  return attempt;
}

std::optional<PasswordChecks::Slot> allowCheck(const HandlerDeps& deps, LoginAttempt& attempt, std::string_view account,
                                               http::Response& response, metrics::SignIn form) {
  // The clock is read again because the body was read since the address throttle ran.
  const auto admission = deps.signIn.accountAttempts.admit(account, attempt.key, std::chrono::steady_clock::now());
  if (admission == AccountAdmission::refused) {
    refuse(deps, response, form);
    return std::nullopt;
  }
  // Only an admission that used up one of the name's attempts is noted, so that no attempt is
  // given back that was not taken.
  if (admission == AccountAdmission::counted) attempt.countedAccount = std::string(account);
  // This may block the thread for the whole patience, so it comes after the throttle, which
  // refuses without waiting.
  auto slot = deps.signIn.passwordChecks.enter();
  if (!slot) {
    // Turned away for the server's load, not for the name: it keeps its attempt.
    if (attempt.countedAccount) deps.signIn.accountAttempts.giveBack(*attempt.countedAccount);
    // Cleared once given back, so that a later takeBack cannot return the same attempt twice. The
    // address's attempt stays counted.
    attempt.countedAccount.reset();
    refuse(deps, response, form);
  }
  return slot;
}

void takeBack(const HandlerDeps& deps, const LoginAttempt& attempt) {
  // Does nothing when the address has been forgotten meanwhile to make room for a new one.
  deps.signIn.loginAttempts.forget(attempt.key, attempt.at);
  if (attempt.countedAccount) deps.signIn.accountAttempts.giveBack(*attempt.countedAccount);
}

}  // namespace wardmere::api::team
