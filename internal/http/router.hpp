// The route table: patterns with parameters and a rest-of-path wildcard, matched once per request.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/http/message.hpp"

namespace wardmere::http {

using HandlerFunc = std::function<void(Request&, Response&)>;

// Answers on the I/O thread when it can do so without blocking (a file held in
// memory, a fixed answer); false leaves the request to the route's handler on
// the handler pool. Must never block.
using QuickFunc = std::function<bool(Request&, Response&)>;

// Takes a connection over (WebSocket); defined in upgrade.hpp so that only its
// users see the network library.
struct UpgradeHandler;

// One registered route: what runs for its method and pattern, and how much
// body the server reads before it runs.
struct Route {
  std::string method;
  std::string pattern;
  HandlerFunc handler;
  // Takes the connection over instead (WebSocket); null for other routes.
  std::shared_ptr<const UpgradeHandler> upgrade;
  std::size_t maxBody = 0;
  QuickFunc quick;
};

// Routes by method and path. Patterns are "/"-separated segments: a static
// text, "{name}" for one non-empty segment, or a final "*" for the rest of the
// path. Static segments win over parameters, parameters over "*"; a path that a
// route matches under another method only is remembered for the 405 answer.
class Router {
 public:
  Router();
  ~Router();
  Router(Router&&) noexcept;
  Router& operator=(Router&&) noexcept;

  // `maxBody`: the bytes of request body the server reads before the handler
  // runs; a route that takes no body leaves it at 0.
  void handle(std::string_view method, std::string_view pattern, HandlerFunc handler, std::size_t maxBody = 0);
  // A route tried with `quick` on the I/O thread first, `handler` otherwise.
  void handleQuick(std::string_view method, std::string_view pattern, QuickFunc quick, HandlerFunc handler);
  // A GET route whose handler takes the connection over.
  void upgrade(std::string_view pattern, std::shared_ptr<const UpgradeHandler> handler);

  struct Match {
    // Null when no route takes the method.
    const Route* route = nullptr;
    // The pattern of the matched route, as registered; empty with no match.
    std::string_view pattern;
    std::map<std::string, std::string, std::less<>> params;
    // With no route for the method: the methods the matching paths accept.
    std::vector<std::string> allowed;
  };
  Match match(std::string_view method, std::string_view path) const;

  // Matches the request's method and path once, for the whole of its way:
  // sets its route, pattern, parameters and, with no route, the methods its
  // path takes.
  void route(Request& request) const;

  // route(), then answer().
  void serve(Request& request, Response& response) const;

  // Every registered pattern once, for labels that must stay few.
  std::vector<std::string> patterns() const;

  // The matching tree; internal.
  struct Node;

 private:
  std::unique_ptr<Node> root_;
};

// Runs the handler of the route matched for the request; with none, 405 with
// the Allow list, or 404.
void answer(Request& request, Response& response);

}  // namespace wardmere::http
