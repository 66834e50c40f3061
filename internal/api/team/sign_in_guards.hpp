// The sign-in routes' throttles and the bound on concurrent password checks, shared by both routes.
#pragma once

#include <thread>

#include "internal/api/team/account_throttle.hpp"
#include "internal/api/team/login_throttle.hpp"
#include "internal/api/team/password_checks.hpp"

namespace wardmere::api::team {

// Each has its own lock.
struct SignInGuards {
  LoginThrottle loginAttempts;
  AccountThrottle accountAttempts;
  PasswordChecks passwordChecks{PasswordChecks::forProcessors(std::thread::hardware_concurrency())};
};

}  // namespace wardmere::api::team
