// Route matching: precedence, parameters, the rest-of-path wildcard and the 405 answer with its Allow list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "internal/http/router.hpp"

namespace wardmere::http {
namespace {

// A table shaped like the public one: statics, parameters under statics, a
// path only PUT and DELETE serve, a prefix wildcard and the catch-all.
Router shapedRouter() {
  Router router;
  const auto named = [](std::string name) {
    return [name](Request& request, Response& response) {
      response.body = name;
      for (const auto& [key, value] : request.params) response.body += " " + key + "=" + value;
    };
  };
  router.handle("GET", "/healthz", named("health"));
  router.handle("GET", "/api/v1/players", named("players"));
  router.handle("GET", "/api/v1/players/{id}", named("player"));
  router.handle("GET", "/api/v1/players/{id}/history", named("history"));
  router.handle("GET", "/api/v1/loot/search", named("search"));
  router.handle("GET", "/api/v1/pois/{id}/loot", named("loot"));
  router.handle("GET", "/api/v1/markers", named("markers"));
  router.handle("POST", "/api/v1/markers", named("create"));
  router.handle("PUT", "/api/v1/markers/{id}", named("update"));
  router.handle("DELETE", "/api/v1/markers/{id}", named("delete"));
  router.handle("GET", "/tiles/*", named("tiles"));
  router.handle("GET", "/*", named("frontend"));
  return router;
}

struct Case {
  std::string method;
  std::string path;
  unsigned status;
  std::string body;                  // handler name and parameters, when dispatched
  std::vector<std::string> allowed;  // Allow headers, in order, on 405
};

TEST(RouterTest, DispatchesByPrecedenceAndAnswers405WithEveryAllowedMethod) {
  const Router router = shapedRouter();
  const std::vector<Case> cases{
      {"GET", "/healthz", 200, "health", {}},
      {"GET", "/api/v1/players", 200, "players", {}},
      {"GET", "/api/v1/players/p1", 200, "player id=p1", {}},
      {"GET", "/api/v1/players/p1/history", 200, "history id=p1", {}},
      // A static segment beats the parameter of a sibling route.
      {"GET", "/api/v1/loot/search", 200, "search", {}},
      {"GET", "/api/v1/pois/7/loot", 200, "loot id=7", {}},
      // An empty segment is no parameter: the catch-all takes it.
      {"GET", "/api/v1/players/", 200, "frontend *=api/v1/players/", {}},
      // Only PUT and DELETE serve this path; GET falls through to the catch-all.
      {"GET", "/api/v1/markers/abc", 200, "frontend *=api/v1/markers/abc", {}},
      {"PUT", "/api/v1/markers/abc", 200, "update id=abc", {}},
      {"POST", "/api/v1/markers/abc", 405, "", {"PUT", "DELETE", "GET"}},
      {"POST", "/api/v1/players", 405, "", {"GET"}},
      {"PATCH", "/api/v1/markers", 405, "", {"GET", "POST"}},
      {"HEAD", "/", 405, "", {"GET"}},
      {"OPTIONS", "/api/v1/markers", 405, "", {"GET", "POST"}},
      {"GET", "/tiles/12/3/4.png", 200, "tiles *=12/3/4.png", {}},
      {"GET", "/tiles/", 200, "tiles *=", {}},
      // "/tiles" itself is not below the tiles prefix.
      {"GET", "/tiles", 200, "frontend *=tiles", {}},
      {"GET", "/", 200, "frontend *=", {}},
      {"GET", "/some/client/route", 200, "frontend *=some/client/route", {}},
  };
  for (const Case& c : cases) {
    Request request;
    request.method = c.method;
    request.path = c.path;
    Response response;
    router.serve(request, response);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(response.body, c.body) << c.method << " " << c.path;
    std::vector<std::string> allowed;
    for (auto value : response.headers.values("Allow")) allowed.emplace_back(value);
    EXPECT_EQ(allowed, c.allowed) << c.method << " " << c.path;
  }
}

TEST(RouterTest, WithoutCatchAllAnUnknownPathIsPlainTextNotFound) {
  Router router;
  router.handle("POST", "/internal/pz/state", [](Request&, Response& response) { response.body = "ingest"; });
  Request request;
  request.method = "POST";
  request.path = "/internal/pz/other";
  Response response;
  router.serve(request, response);
  EXPECT_EQ(response.status, 404u);
  EXPECT_EQ(response.body, "404 page not found\n");
  EXPECT_EQ(response.headers.get("Content-Type"), "text/plain; charset=utf-8");

  request.method = "GET";
  request.path = "/internal/pz/state";
  Response wrongMethod;
  router.serve(request, wrongMethod);
  EXPECT_EQ(wrongMethod.status, 405u);
  EXPECT_EQ(wrongMethod.headers.get("Allow"), "POST");
  EXPECT_EQ(wrongMethod.body, "");
}

// Metrics label requests by route; a raw path in the label would make the
// label set as large as the set of paths clients send.
TEST(RouterTest, TheRequestCarriesThePatternOfTheRouteThatTookIt) {
  const Router router = shapedRouter();
  const std::vector<std::pair<std::string, std::string>> cases{
      {"GET /api/v1/players/p1", "/api/v1/players/{id}"},
      {"GET /api/v1/players/p2/history", "/api/v1/players/{id}/history"},
      {"DELETE /api/v1/markers/abc", "/api/v1/markers/{id}"},
      {"GET /tiles/12/3/4.png", "/tiles/*"},
      {"GET /some/client/route", "/*"},
      {"GET /healthz", "/healthz"},
      // Answered by the router itself: no route took them.
      {"POST /api/v1/markers/abc", ""},
      {"HEAD /", ""},
  };
  for (const auto& [line, route] : cases) {
    Request request;
    request.method = line.substr(0, line.find(' '));
    request.path = line.substr(line.find(' ') + 1);
    Response response;
    router.serve(request, response);
    EXPECT_EQ(request.route, route) << line;
    EXPECT_EQ(router.match(request.method, request.path).pattern, route) << line;
  }
}

TEST(RouterTest, ListsEachPatternOnceWhateverItsMethods) {
  auto patterns = shapedRouter().patterns();
  std::sort(patterns.begin(), patterns.end());
  EXPECT_EQ(patterns, (std::vector<std::string>{"/*", "/api/v1/loot/search", "/api/v1/markers", "/api/v1/markers/{id}",
                                                "/api/v1/players", "/api/v1/players/{id}",
                                                "/api/v1/players/{id}/history", "/api/v1/pois/{id}/loot", "/healthz",
                                                "/tiles/*"}));
}

TEST(RouterTest, RefusesAmbiguousTables) {
  Router router;
  router.handle("GET", "/a/{id}", [](Request&, Response&) {});
  EXPECT_THROW(router.handle("GET", "/a/{id}", [](Request&, Response&) {}), std::invalid_argument);
  EXPECT_THROW(router.handle("GET", "/a/{name}/x", [](Request&, Response&) {}), std::invalid_argument);
  EXPECT_THROW(router.handle("GET", "/a/*/x", [](Request&, Response&) {}), std::invalid_argument);
}

}  // namespace
}  // namespace wardmere::http
