/*
 * Wraps handlers with crash recovery and with the security headers and origin check. Each wrapper
 * takes the next handler and returns a new one, so the order of nesting decides what is covered:
 * recovery only catches what is thrown inside it.
 */
#include "internal/api/http/middleware.hpp"

#ifndef _WIN32
#include <execinfo.h>
#endif

#include <cstdio>
#include <exception>

#include "internal/api/http/reply.hpp"

namespace wardmere::api::http {

void reportCrash(std::string_view what) {
  std::fprintf(stderr, "panic: %.*s\n\n", static_cast<int>(what.size()), what.data());
  // Windows' C runtime has no stack trace to print; the message stands alone.
#ifndef _WIN32
  void* frames[64];
  const int count = backtrace(frames, 64);
  // Writes straight to descriptor 2 without allocating, so it can still work when memory is short.
  backtrace_symbols_fd(frames, count, 2);
#endif
  std::fflush(stderr);
}

// Rethrowing is the way to get at the exception behind the pointer, which must not be null.
std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "unknown exception";
  }
}

HandlerFunc recoverer(HandlerFunc next) {
  return [next = std::move(next)](Request& request, Response& response) {
    try {
      next(request, response);
    } catch (...) {
      reportCrash(describe(std::current_exception()));
      // The client of an upgrade is not waiting for an HTTP answer.
      if (request.headers.get("Connection") == "Upgrade") {
        response.drop = true;
      } else {
        response.status = 500;
        // The handler may have thrown halfway through its answer, so what it had written is
        // discarded.
        response.body.clear();
      }
    }
  };
}

HandlerFunc secureHeaders(std::string origin, HandlerFunc next) {
  return [origin = std::move(origin), next = std::move(next)](Request& request, Response& response) {
    // Set before the next handler runs, so a handler can still replace them.
    response.headers.set("X-Content-Type-Options", "nosniff");
    response.headers.set("Referrer-Policy", "same-origin");
    response.headers.set("X-Frame-Options", "DENY");
    if (request.path.starts_with("/api/")) response.headers.set("Cache-Control", "no-store");
    const std::string_view method = request.method;
    // GET, HEAD and OPTIONS pass whatever their origin; for other methods a mismatch ends the
    // request before the router sees it.
    if (method != "GET" && method != "HEAD" && method != "OPTIONS" && request.headers.get("Origin") != origin) {
      fail(response, 403, "origin rejected");
      return;
    }
    next(request, response);
  };
}

}  // namespace wardmere::api::http
