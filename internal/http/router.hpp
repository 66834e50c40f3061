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
    const HandlerFunc* handler = nullptr;
    const UpgradeHandler* upgrade = nullptr;
    const QuickFunc* quick = nullptr;
    std::size_t maxBody = 0;
    // The pattern of the matched route, as registered; empty with no match.
    std::string_view pattern;
    std::map<std::string, std::string, std::less<>> params;
    // With no route for the method: the methods the matching paths accept.
    std::vector<std::string> allowed;
  };
  Match match(std::string_view method, std::string_view path) const;

  // Dispatches to the matched handler, with the route's pattern in
  // `request.route`: 405 with the Allow list, or 404.
  void serve(Request& request, Response& response) const;

  // Every registered pattern once, for labels that must stay few.
  std::vector<std::string> patterns() const;

  // The matching tree; internal.
  struct Node;

 private:
  std::unique_ptr<Node> root_;
};

}  // namespace wardmere::http
