// The sign-in guards applied to one attempt, before and after its body is read.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "internal/api/team/password_checks.hpp"
#include "internal/http/message.hpp"
#include "internal/metrics/metrics.hpp"
#include "internal/api/deps/handler_deps.hpp"
#include "internal/api/team/sign_in_guards.hpp"

namespace wardmere::api::team {

// The throttle's key for a peer address: its host part, or the whole text
// when it does not split into host and port. Forwarding headers are never
// consulted.
std::string addressKey(std::string_view remoteAddress);

// Records one sign-in attempt of `key` at `now` and tells whether it may go
// on: fewer than 10 earlier attempts of the key in the minute before `now`.
// Every attempt is recorded, refused ones included.
bool recordAttempt(SignInGuards& guards, const std::string& key, std::chrono::steady_clock::time_point now);

struct LoginAttempt {
  std::string key;
  std::chrono::steady_clock::time_point at;
  bool allowed = false;
  // The account name, once it took one of the name's attempts.
  std::optional<std::string> countedAccount;
};

// The address throttle in front of both sign-in routes; when it refuses, the
// 429 answer is already written. It runs before the body is read, so a
// refused attempt costs no password hashing. Counts the attempt under `form`.
LoginAttempt allowLogin(const HandlerDeps& deps, const http::Request& request, http::Response& response,
                        metrics::SignIn form);

// Then, once the body names the account: the account's own throttle, and a
// slot among the password checks. When either refuses, the 429 answer is
// written and counted as throttled, and the account keeps its attempt.
std::optional<PasswordChecks::Slot> allowCheck(const HandlerDeps& deps, LoginAttempt& attempt, std::string_view account,
                                               http::Response& response, metrics::SignIn form);

// Takes the attempt back from both throttles: the server failed it, not the
// client.
void takeBack(const HandlerDeps& deps, const LoginAttempt& attempt);

}  // namespace wardmere::api::team
