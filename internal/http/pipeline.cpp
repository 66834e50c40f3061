// Runs a site's middleware chain around the gate, a quick answer or a handler.
#include "internal/http/pipeline.hpp"

namespace wardmere::http {

namespace {

bool hasQuickAnswer(const Request& request) { return request.matched != nullptr && request.matched->quick; }

}  // namespace

// Each layer gets a Next one index deeper. With two layers, indexes 0 and 1 run them and index 2
// reaches the innermost step.
bool Next::operator()(Request& request, Response& response) const {
  if (below_ < pipeline_.layers_.size()) {
    return pipeline_.layers_[below_](request, response, Next(pipeline_, below_ + 1, innermost_));
  }
  if (innermost_ == Step::early) return pipeline_.early(request, response);
  http::answer(request, response);
  return true;
}

bool Pipeline::early(Request& request, Response& response) const {
  // A gate that returns false has already answered, so this reports true and the quick answer is
  // not tried.
  if (gate_ && !gate_(request, response)) return true;
  return hasQuickAnswer(request) && request.matched->quick(request, response);
}

bool Pipeline::answerEarly(Request& request, Response& response) const {
  if (!gate_ && !hasQuickAnswer(request)) return false;
  if (Next(*this, 0, Next::Step::early)(request, response)) return true;
  // The layers may have written into the response before the inner step declined, so the handler
  // run starts from a fresh one.
  response = Response();
  return false;
}

void Pipeline::answer(Request& request, Response& response) const {
  (void)Next(*this, 0, Next::Step::handler)(request, response);
}

}  // namespace wardmere::http
