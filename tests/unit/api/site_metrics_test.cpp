// The public pipeline's request counters: every answer counted once under the pattern of the route that took it, crashes and refusals included.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "internal/api/site/sites.hpp"
#include "internal/metrics/metrics.hpp"
#include "tests/support/metrics_page.hpp"

namespace wardmere::api::site {
namespace {

using testing::sampleOf;

constexpr const char* origin = "http://localhost:3000";

std::string series(std::string_view code, std::string_view route) {
  return "wardmere_http_requests_total{code=\"" + std::string(code) + "\",route=\"" + std::string(route) + "\"}";
}

TEST(SiteMetricsTest, CountsEachAnswerOnceUnderItsRoutePattern) {
  metrics::Metrics metrics;
  http::Router router;
  router.handle("GET", "/items/{id}", [](http::Request& request, http::Response& response) {
    if (request.param("id") == "missing") {
      response.status = 404;
      return;
    }
    response.body = "item";
  });
  router.handle("POST", "/items", [](http::Request&, http::Response& response) { response.status = 201; });
  router.handle("GET", "/crash", [](http::Request&, http::Response&) { throw std::runtime_error("handler fault"); });
  const http::Site site = publicPipeline(origin, std::move(router), metrics);

  const auto send = [&](std::string method, std::string path, std::string from = origin) {
    http::Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.headers.set("Origin", from);
    http::Response response;
    // The gate's run first, before any route is looked up; then the route's
    // answer, as a handler thread runs it.
    if (!site.pipeline.answerEarly(request, response)) {
      site.pipeline.route(request);
      site.pipeline.answer(request, response);
    }
    return response.status;
  };
  EXPECT_EQ(send("GET", "/items/1"), 200u);
  EXPECT_EQ(send("GET", "/items/2"), 200u);
  EXPECT_EQ(send("GET", "/items/missing"), 404u);
  EXPECT_EQ(send("POST", "/items"), 201u);
  EXPECT_EQ(send("GET", "/crash"), 500u);
  EXPECT_EQ(send("GET", "/nowhere/at/all"), 404u);
  EXPECT_EQ(send("DELETE", "/items/1"), 405u);
  // Refused by the origin check before any route is looked up.
  EXPECT_EQ(send("POST", "/items", "http://elsewhere"), 403u);

  const std::string page = metrics.expose({});
  EXPECT_EQ(sampleOf(page, series("2xx", "/items/{id}")), 2);
  EXPECT_EQ(sampleOf(page, series("4xx", "/items/{id}")), 1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_response_bytes_total{route="/items/{id}"})"), 8);
  EXPECT_EQ(sampleOf(page, series("2xx", "/items")), 1);
  // The crash is answered by the recovery inside the counters, so it counts.
  EXPECT_EQ(sampleOf(page, series("5xx", "/crash")), 1);
  EXPECT_EQ(sampleOf(page, series("4xx", "unmatched")), 3);
  EXPECT_EQ(page.find("/nowhere"), std::string::npos);
}

}  // namespace
}  // namespace wardmere::api::site
