// Crash recovery, the security headers and the origin gate.
#include "internal/http/middleware.hpp"

#include "internal/http/crash_report.hpp"
#include "internal/http/reply.hpp"

namespace wardmere::http {

bool recoverer(Request& request, Response& response, const Next& next) {
  try {
    return next(request, response);
  } catch (...) {
    // The exception can only be fetched inside the handler, so it is described here, before the
    // answer is changed.
    reportCrash(describe(std::current_exception()));
    // The client of an upgrade is not waiting for an HTTP answer.
    if (request.headers.get("Connection") == "Upgrade") {
      response.drop = true;
    } else {
      response.status = 500;
      response.body.clear();
    }
    return true;
  }
}

bool secureHeaders(Request& request, Response& response, const Next& next) {
  response.headers.set("X-Content-Type-Options", "nosniff");
  response.headers.set("Referrer-Policy", "same-origin");
  response.headers.set("X-Frame-Options", "DENY");
  if (request.path.starts_with("/api/")) response.headers.set("Cache-Control", "no-store");
  return next(request, response);
}

Gate originGate(std::string origin) {
  return [origin = std::move(origin)](const Request& request, Response& response) {
    const std::string_view method = request.method;
    if (method == "GET" || method == "HEAD" || method == "OPTIONS" || request.headers.get("Origin") == origin) {
      return true;
    }
    fail(response, 403, "origin rejected");
    return false;
  };
}

}  // namespace wardmere::http
