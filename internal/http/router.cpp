// Route matching: the tree of patterns, the walk of one path, the 405 list.
#include "internal/http/router.hpp"

#include <algorithm>
#include <stdexcept>

#include "internal/http/reply.hpp"

namespace wardmere::http {

// One position in the pattern tree, reached by the segments before it: "/a/{id}" ends at the
// root's static child "a", then that node's `param`. A node without endpoints is only a step on
// the way to longer patterns.
struct Router::Node {
  std::map<std::string, std::unique_ptr<Node>, std::less<>> statics;
  // One name serves every pattern that passes through `param`, which is why add() refuses a second
  // name at the same position.
  std::string paramName;
  std::unique_ptr<Node> param;
  std::unique_ptr<Node> rest;  // the endpoints of a final "*"
  // At most one per method. Matches point into this vector, and adding a route here may move its
  // elements, so register every route before matching requests.
  std::vector<Route> endpoints;

  const Route* find(std::string_view method) const {
    for (const Route& endpoint : endpoints) {
      if (endpoint.method == method) return &endpoint;
    }
    return nullptr;
  }
};

namespace {

// Empty segments are kept: "/a/" gives "a" and "", and "/" gives a single "". A pattern with a
// trailing slash is therefore a different route from the one without it.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> segments;
  if (path.starts_with('/')) path.remove_prefix(1);
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    segments.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

// The state of one depth-first walk with backtracking. It writes straight into the caller's match:
// parameters are set on the way down and erased when their branch fails.
struct Search {
  std::string_view method;
  std::string_view path;
  Router::Match& match;
  const void* found = nullptr;

  // Several branches can match the same path, so a method already listed by another one is not
  // added again.
  void remember(const std::vector<Route>& endpoints) {
    for (const auto& endpoint : endpoints) {
      if (std::find(match.allowed.begin(), match.allowed.end(), endpoint.method) == match.allowed.end()) {
        match.allowed.push_back(endpoint.method);
      }
    }
  }

  bool take(const Router::Node& node) {
    const auto* endpoint = node.find(method);
    if (endpoint == nullptr) {
      remember(node.endpoints);
      return false;
    }
    match.route = endpoint;
    match.pattern = endpoint->pattern;
    // Branches that failed earlier may have left their methods here, and these must not remain
    // once a route is found.
    match.allowed.clear();
    return true;
  }

  // `rest` starts at the next segment, which there is none of once `ended`;
  // the path is walked in place, without a list of its segments.
  bool walk(const Router::Node& node, std::string_view rest, bool ended) {
    // `ended` differs from an empty `rest`: "/a" ends at node "a", while "/a/" still has one empty
    // segment to match below it.
    if (ended) return take(node);
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    const std::string_view after = last ? std::string_view() : rest.substr(slash + 1);
    if (const auto child = node.statics.find(segment); child != node.statics.end()) {
      // A static child that fails does not settle the matter. With POST "/users/me" and GET
      // "/users/{id}", a GET of "/users/me" notes POST in the static branch, then matches the
      // parameter with id "me".
      if (walk(*child->second, after, last)) return true;
    }
    if (node.param && !segment.empty()) {
      match.params[node.paramName] = std::string(segment);
      if (walk(*node.param, after, last)) return true;
      match.params.erase(node.paramName);
    }
    if (node.rest) {
      // The rest of the path from this segment on, as received.
      const std::size_t offset = static_cast<std::size_t>(segment.data() - path.data());
      match.params["*"] = std::string(path.substr(offset));
      if (take(*node.rest)) return true;
      match.params.erase("*");
    }
    return false;
  }
};

}  // namespace

// The constructor, destructor and moves are defined here because the header only declares Node,
// and unique_ptr needs the complete type to destroy it.
Router::Router() : root_(std::make_unique<Node>()) {}
Router::~Router() = default;
Router::Router(Router&&) noexcept = default;
Router& Router::operator=(Router&&) noexcept = default;

namespace {

// Walks the pattern from the root, creating the nodes it lacks, and puts the endpoint on the last
// one. Callers leave the method and pattern empty in `endpoint`, as they are filled in here.
void add(Router::Node& root, std::string_view method, std::string_view pattern, Route endpoint) {
  if (!pattern.starts_with('/')) throw std::invalid_argument("route pattern must start with /");
  Router::Node* node = &root;
  const auto segments = split(pattern);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string_view segment = segments[i];
    if (segment == "*") {
      if (i + 1 != segments.size()) throw std::invalid_argument("* must end a route pattern");
      if (!node->rest) node->rest = std::make_unique<Router::Node>();
      node = node->rest.get();
    } else if (segment.starts_with('{') && segment.ends_with('}')) {
      const std::string name(segment.substr(1, segment.size() - 2));
      if (!node->param) {
        node->param = std::make_unique<Router::Node>();
        node->paramName = name;
      } else if (node->paramName != name) {
        throw std::invalid_argument("conflicting parameter names in route patterns");
      }
      node = node->param.get();
    } else {
      auto& child = node->statics[std::string(segment)];
      if (!child) child = std::make_unique<Router::Node>();
      node = child.get();
    }
  }
  // Only the same method at the same node is a duplicate; GET and POST on one pattern share the
  // node.
  if (node->find(method) != nullptr) throw std::invalid_argument("route registered twice");
  endpoint.method = std::string(method);
  endpoint.pattern = std::string(pattern);
  node->endpoints.push_back(std::move(endpoint));
}

}  // namespace

void Router::handle(std::string_view method, std::string_view pattern, HandlerFunc handler, std::size_t maxBody) {
  // The braces follow Route's field order: method, pattern, handler, upgrade, maxBody, quick.
  add(*root_, method, pattern, {{}, {}, std::move(handler), nullptr, maxBody, {}});
}

void Router::handleQuick(std::string_view method, std::string_view pattern, QuickFunc quick, HandlerFunc handler) {
  add(*root_, method, pattern, {{}, {}, std::move(handler), nullptr, 0, std::move(quick)});
}

void Router::upgrade(std::string_view pattern, std::shared_ptr<const UpgradeHandler> handler) {
  add(*root_, "GET", pattern, {{}, {}, nullptr, std::move(handler), 0, {}});
}

Router::Match Router::match(std::string_view method, std::string_view path) const {
  Match match;
  Search search{method, path, match};
  const std::string_view rest = path.starts_with('/') ? path.substr(1) : path;
  // `allowed` is kept when the walk fails, as it is what tells a 405 from a 404.
  if (!search.walk(*root_, rest, false)) match.params.clear();
  return match;
}

void Router::route(Request& request) const {
  Match found = match(request.method, request.path);
  request.matched = found.route;
  request.route = found.pattern;
  request.params = std::move(found.params);
  request.allowed = std::move(found.allowed);
}

void Router::serve(Request& request, Response& response) const {
  route(request);
  answer(request, response);
}

void answer(Request& request, Response& response) {
  // An upgrade route has no handler, and its match left `allowed` empty, so a request for one that
  // arrives here ends in the 404 below.
  if (request.matched != nullptr && request.matched->handler) {
    request.matched->handler(request, response);
    return;
  }
  if (!request.allowed.empty()) {
    // Each method goes out as an Allow field of its own, so this needs add(), one call per method.
    for (const auto& method : request.allowed) response.headers.add("Allow", method);
    response.status = 405;
    response.body.clear();
    return;
  }
  notFound(response);
}

namespace {

// Goes depth first: a node's own patterns, then its static children in sorted order, the parameter
// and the wildcard. A pattern registered for GET and POST has two endpoints but is listed once.
void collect(const Router::Node& node, std::vector<std::string>& patterns) {
  for (const auto& endpoint : node.endpoints) {
    if (std::find(patterns.begin(), patterns.end(), endpoint.pattern) == patterns.end()) {
      patterns.push_back(endpoint.pattern);
    }
  }
  for (const auto& [segment, child] : node.statics) collect(*child, patterns);
  if (node.param) collect(*node.param, patterns);
  if (node.rest) collect(*node.rest, patterns);
}

}  // namespace

std::vector<std::string> Router::patterns() const {
  std::vector<std::string> patterns;
  collect(*root_, patterns);
  return patterns;
}

}  // namespace wardmere::http
