/*
 * Wraps handlers so that a throw becomes a 500 or a dropped connection, and puts the security
 * headers on answers. The wrappers own the handler they call and work on the same request and
 * response. The origin gate runs ahead of the handlers and answers a refusal itself.
 */
#include "internal/http/middleware.hpp"

#ifndef _WIN32
#include <execinfo.h>
#endif

#include <cstdio>
#include <exception>

#include "internal/http/reply.hpp"

namespace wardmere::http {

void reportCrash(std::string_view what) {
  // The precision bounds the print, as a view need not end in NUL.
  std::fprintf(stderr, "panic: %.*s\n\n", static_cast<int>(what.size()), what.data());
  // Windows' C runtime has no stack trace to print; the message stands alone.
#ifndef _WIN32
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, 2);
#endif
  std::fflush(stderr);
}

// Throwing the error again is how its type is found. `error` must not be null.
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
        response.body.clear();
      }
    }
  };
}

void setSecurityHeaders(const Request& request, Response& response) {
  response.headers.set("X-Content-Type-Options", "nosniff");
  response.headers.set("Referrer-Policy", "same-origin");
  response.headers.set("X-Frame-Options", "DENY");
  if (request.path.starts_with("/api/")) response.headers.set("Cache-Control", "no-store");
}

HandlerFunc secureHeaders(HandlerFunc next) {
  return [next = std::move(next)](Request& request, Response& response) {
    // Set before the handler runs, so it can replace them, and they stay on the response if it
    // throws.
    setSecurityHeaders(request, response);
    next(request, response);
  };
}

Gate originGate(std::string origin) {
  return [origin = std::move(origin)](const Request& request, Response& response) {
    const std::string_view method = request.method;
    if (method == "GET" || method == "HEAD" || method == "OPTIONS" || request.headers.get("Origin") == origin) {
      return true;
    }
    // A refused request never reaches the handler wrapped by secureHeaders, so the headers are set
    // here.
    setSecurityHeaders(request, response);
    fail(response, 403, "origin rejected");
    return false;
  };
}

}  // namespace wardmere::http
