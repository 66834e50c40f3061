// The request counters' labels: route groups and status classes.
#include "internal/metrics/http_requests.hpp"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/histogram.h>

namespace wardmere::metrics {

namespace {

// Turns each finished HTTP request into three updates: a count by route and status class, the body
// bytes by route, and the time by route group. The constructor obtains the children for each
// pattern from the Metrics families and keeps pointers to them, so record() only looks the pattern
// up and builds no labels. This array's order is also that of Route::byClass, and classIndex()
// yields positions in both.
constexpr std::array<std::string_view, 4> classes{"2xx", "3xx", "4xx", "5xx"};

// Most answers take a millisecond or less; the upper buckets catch a large
// bootstrap on a slow disk and a database waiting on a foreign lock.
const prometheus::Histogram::BucketBoundaries durationBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                               0.1,    0.25,  0.5,    1,     2.5,  5,     10};

// 404 gives 4 - 2 = 2, "4xx". The range check must come first: for 100 the unsigned subtraction 1
// - 2 would wrap to a huge index.
std::size_t classIndex(unsigned status) {
  if (status < 200 || status > 599) return 3;
  return status / 100 - 2;
}

}  // namespace

std::string_view statusClass(unsigned status) { return classes[classIndex(status)]; }

std::string_view routeGroup(std::string_view pattern) {
  if (pattern == unmatchedRoute || pattern.empty()) return unmatchedRoute;
  // The narrower /api/ prefixes must be tested before "/api/" itself, which would otherwise take
  // them.
  if (pattern.starts_with("/api/v1/auth/")) return "auth";
  if (pattern.starts_with("/api/v1/markers")) return "markers";
  if (pattern.starts_with("/api/")) return "api";
  if (pattern == "/ws") return "feed";
  if (pattern.starts_with("/tiles/")) return "tiles";
  if (pattern.starts_with("/internal/")) return "ingest";
  if (pattern == "/metrics") return "metrics";
  if (pattern == "/healthz") return "health";
  return "web";
}

HttpRequests::Route HttpRequests::children(Metrics& metrics, std::string_view label) {
  Route route;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    route.byClass[i] = &metrics.httpRequests().Add({{"route", std::string(label)}, {"code", std::string(classes[i])}});
  }
  route.bytes = &metrics.httpResponseBytes().Add({{"route", std::string(label)}});
  // Patterns of one group share a histogram, since Add returns the existing child for labels it
  // already has.
  route.duration = &metrics.httpRequestDuration().Add({{"group", std::string(routeGroup(label))}}, durationBuckets);
  return route;
}

// The stored pointers lead into families owned by the registry in `metrics`, so `metrics` must
// outlive this object.
HttpRequests::HttpRequests(Metrics& metrics, const std::vector<std::string>& patterns)
    : unmatched_(children(metrics, unmatchedRoute)) {
  for (const auto& pattern : patterns) routes_.emplace(pattern, children(metrics, pattern));
}

void HttpRequests::record(std::string_view route, unsigned status, std::size_t bodyBytes,
                          std::chrono::steady_clock::duration took) const {
  // An empty or unknown route falls back to the unmatched counters.
  const auto found = routes_.find(route);
  const Route& counters = found == routes_.end() ? unmatched_ : found->second;
  counters.byClass[classIndex(status)]->Increment();
  counters.bytes->Increment(static_cast<double>(bodyBytes));
  counters.duration->Observe(std::chrono::duration<double>(took).count());
}

}  // namespace wardmere::metrics
