// The middleware chain of a site, composed once around the matched route's answer.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "internal/http/message.hpp"
#include "internal/http/router.hpp"

namespace wardmere::http {

class Next;
class Pipeline;

// One layer around a route's answer, outermost first: it does its part
// around next(request, response), or answers alone without calling it. It
// returns what `next` returned: false when the innermost step declined (a
// quick answer that needs a handler thread, a gate that lets the request on),
// which leaves the response to be thrown away.
using Middleware = std::function<bool(Request&, Response&, const Next& next)>;

// Looks at a request on the I/O thread before its body is read, so that a
// refused caller costs neither a read nor a handler thread: answers into the
// response and returns false to stop there. Must not block.
using Gate = std::function<bool(const Request&, Response&)>;

// The layers below one layer, and the step they end in.
class Next {
 public:
  bool operator()(Request& request, Response& response) const;
  // Whether this is the run on the I/O thread, where a layer must neither
  // block nor spend long on the processor.
  bool onIoThread() const { return innermost_ == Step::early; }

 private:
  friend class Pipeline;
  enum class Step { early, handler };
  Next(const Pipeline& pipeline, std::size_t below, Step innermost)
      : pipeline_(pipeline), below_(below), innermost_(innermost) {}
  const Pipeline& pipeline_;
  std::size_t below_;
  Step innermost_;
};

// A site's routes, its middleware and its gate. The same chain runs on the
// I/O thread for what may be answered there (the gate's refusal, a route's
// quick answer) and on a handler thread for the route's handler.
class Pipeline {
 public:
  Pipeline(std::shared_ptr<const Router> routes, std::vector<Middleware> outermostFirst, Gate gate = {})
      : routes_(std::move(routes)), layers_(std::move(outermostFirst)), gate_(std::move(gate)) {}

  const Router& router() const { return *routes_; }

  // Matches the request's route, once for its whole way.
  void route(Request& request) const { routes_->route(request); }

  // On the I/O thread, before the body is read: the gate, then the matched
  // route's quick answer when it has one. True when either answered; false
  // when the request goes on to a handler thread, its response untouched.
  bool answerEarly(Request& request, Response& response) const;

  // On a handler thread, with the body read: the matched route's handler, or
  // 405 or 404.
  void answer(Request& request, Response& response) const;

 private:
  friend class Next;
  // The innermost step on the I/O thread: true when the gate or the quick
  // answer answered.
  bool early(Request& request, Response& response) const;

  std::shared_ptr<const Router> routes_;
  std::vector<Middleware> layers_;
  Gate gate_;
};

}  // namespace wardmere::http
