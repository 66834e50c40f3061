/*
 * Counts HTTP answers by route and status class. The constructor creates the children for every
 * pattern up front, and record only finds the route's entry and increments through the stored
 * pointers.
 */
#include "internal/metrics/http_requests.hpp"

#include <prometheus/counter.h>
#include <prometheus/family.h>

namespace wardmere::metrics {

namespace {

constexpr std::array<std::string_view, 4> classes{"2xx", "3xx", "4xx", "5xx"};

// Maps 204 to 204 / 100 - 2 = 0 and 404 to 2. The range check comes first because 100 would give 1
// - 2, which wraps in unsigned arithmetic and indexes far outside the array.
std::size_t classIndex(unsigned status) {
  if (status < 200 || status > 599) return 3;
  return status / 100 - 2;
}

}  // namespace

std::string_view statusClass(unsigned status) { return classes[classIndex(status)]; }

HttpRequests::Route HttpRequests::children(Metrics& metrics, std::string_view label) {
  Route route;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    route.byClass[i] = &metrics.httpRequests().Add({{"route", std::string(label)}, {"code", std::string(classes[i])}});
  }
  route.bytes = &metrics.httpResponseBytes().Add({{"route", std::string(label)}});
  return route;
}

HttpRequests::HttpRequests(Metrics& metrics, const std::vector<std::string>& patterns)
    : unmatched_(children(metrics, unmatchedRoute)) {
  for (const auto& pattern : patterns) routes_.emplace(pattern, children(metrics, pattern));
}

void HttpRequests::record(std::string_view route, unsigned status, std::size_t bodyBytes) const {
  // The map's transparent comparison lets a string_view be looked up without building a string.
  const auto found = routes_.find(route);
  const Route& counters = found == routes_.end() ? unmatched_ : found->second;
  counters.byClass[classIndex(status)]->Increment();
  counters.bytes->Increment(static_cast<double>(bodyBytes));
}

}  // namespace wardmere::metrics
