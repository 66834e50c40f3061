// The request counters' labels: route groups and status classes.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "internal/metrics/metrics.hpp"

namespace wardmere::metrics {

// The label of requests that no route took: raw paths never become labels.
inline constexpr std::string_view unmatchedRoute = "unmatched";

// "2xx", "3xx", "4xx" or "5xx". A status outside 200–599 is a fault of the
// server's own making (it never answers 1xx through the handlers) and counts
// as "5xx".
std::string_view statusClass(unsigned status);

// The group a route pattern's request time is counted under: "auth",
// "markers", "api" (the rest of /api/), "feed", "tiles", "ingest", "metrics",
// "health" or "web" (the web client's files); "unmatched" for no route.
std::string_view routeGroup(std::string_view pattern);

// The request counters of one route table: each pattern's children, and those
// of requests no route took, looked up once when the table is built.
class HttpRequests {
 public:
  HttpRequests(Metrics& metrics, const std::vector<std::string>& patterns);

  // One answer; `route` is the pattern of the route that took the request,
  // empty when none did.
  void record(std::string_view route, unsigned status, std::size_t bodyBytes,
              std::chrono::steady_clock::duration took) const;

 private:
  struct Route {
    std::array<prometheus::Counter*, 4> byClass{};
    prometheus::Counter* bytes = nullptr;
    prometheus::Histogram* duration = nullptr;
  };
  static Route children(Metrics& metrics, std::string_view label);

  std::map<std::string, Route, std::less<>> routes_;
  Route unmatched_;
};

}  // namespace wardmere::metrics
