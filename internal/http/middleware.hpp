// The middleware layers sites put around their routes, and the origin gate.
#pragma once

#include <cstddef>
#include <string>

#include "internal/http/pipeline.hpp"

namespace wardmere::http {

// Catches what the layers below throw: prints it with a stack trace to
// standard error and answers 500 with an empty body, unless the request
// asked for a connection upgrade. Nothing else is logged per request.
bool recoverer(Request& request, Response& response, const Next& next);

// Sets the security headers on every response ("Cache-Control: no-store"
// under /api/) before the layers below run, so that a handler may replace them.
bool secureHeaders(Request& request, Response& response, const Next& next);

// Compresses what the layers below answer on a handler thread (never on the
// I/O thread) when the client accepts it: a 200 of a compressible type and at
// least smallestCompressedBody bytes, not already encoded and not shared piece
// lists of largestCompressedLists bytes or more, for a request that asks for
// no byte range. Such answers carry "Vary: Accept-Encoding" whatever the size.
bool compressAnswers(Request& request, Response& response, const Next& next);
inline constexpr std::size_t largestCompressedLists = 1u << 20;

// Answers 403 to a state-changing request whose Origin is not exactly `origin`.
Gate originGate(std::string origin);

}  // namespace wardmere::http
