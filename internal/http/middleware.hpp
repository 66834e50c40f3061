#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "internal/http/router.hpp"
#include "internal/http/server.hpp"

namespace wardmere::http {

// Catches what a handler throws: prints it with a stack trace to standard
// error and answers 500 with an empty body, unless the request asked for a
// connection upgrade. Nothing else is logged per request.
HandlerFunc recoverer(HandlerFunc next);

// Sets the security headers on every response ("Cache-Control: no-store"
// under /api/).
HandlerFunc secureHeaders(HandlerFunc next);
void setSecurityHeaders(const Request& request, Response& response);

// Compresses what `next` answers when the client accepts it: a 200 of a
// compressible type and at least smallestCompressedBody bytes, not already
// encoded and not shared piece lists of largestCompressedLists bytes or more,
// for a request that asks for no byte range. Such answers carry
// "Vary: Accept-Encoding" whatever the size.
HandlerFunc compressAnswers(HandlerFunc next);
inline constexpr std::size_t largestCompressedLists = 1u << 20;

// Answers 403, with the security headers, to a state-changing request whose
// Origin is not exactly `origin`.
Gate originGate(std::string origin);

// Prints "panic: <what>" and the current stack to standard error.
void reportCrash(std::string_view what);
std::string describe(const std::exception_ptr& error);

}  // namespace wardmere::http
