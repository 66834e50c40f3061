#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "internal/api/http/router.hpp"

namespace wardmere::api::http {

// Catches what a handler throws: prints it with a stack trace to standard
// error and answers 500 with an empty body, unless the request asked for a
// connection upgrade. Nothing else is logged per request.
HandlerFunc recoverer(HandlerFunc next);

// Sets the security headers on every response ("Cache-Control: no-store"
// under /api/) and answers 403 to a state-changing request whose Origin is not
// exactly `origin`.
HandlerFunc secureHeaders(std::string origin, HandlerFunc next);

// Prints "panic: <what>" and the current stack to standard error.
void reportCrash(std::string_view what);
std::string describe(const std::exception_ptr& error);

}  // namespace wardmere::api::http
