// Shared runs of answer text with their deflated forms.
#include "internal/http/shared_runs.hpp"

namespace wardmere::http {

// Builds each deflated form at most once and stores it for later answers, a whole value being
// joined from its runs' stored parts. Should the making throw, call_once leaves its flag unset and
// the next caller tries again.
std::shared_ptr<const DeflatedPart> SharedText::deflated() const {
  std::call_once(once_, [this] { deflated_ = std::make_shared<const DeflatedPart>(deflatePart(text_)); });
  return deflated_;
}

SharedRuns::SharedRuns(std::vector<std::shared_ptr<const SharedText>> runs) : runs_(std::move(runs)) {
  auto pieces = std::make_shared<Response::Pieces>();
  pieces->reserve(runs_.size());
  for (const auto& run : runs_) {
    if (run->text().empty()) continue;
    pieces->push_back({run->text(), run});
    size_ += run->text().size();
  }
  plain_ = std::move(pieces);
}

const DeflatedRuns& SharedRuns::deflated() const {
  std::call_once(once_, [this] {
    std::vector<std::shared_ptr<const DeflatedPart>> parts;
    parts.reserve(runs_.size());
    // Empty runs count here, unlike in the plain list. A run standing in two places is deflated
    // once and its part listed twice.
    for (const auto& run : runs_) parts.push_back(run->deflated());
    deflated_ = joinDeflated(parts);
  });
  return deflated_;
}

}  // namespace wardmere::http
