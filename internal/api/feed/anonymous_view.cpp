#include "internal/api/feed/anonymous_view.hpp"

namespace wardmere::api::feed {

AnonymousView::Seen AnonymousView::get(const Batch& batch, const snapshot::Sight& sight) {
  return memo_.get(batch, sight.demo, [&] {
    auto seen = std::make_shared<std::vector<Filter::Seen>>();
    seen->reserve(batch->size());
    for (const EventPtr& event : *batch) seen->push_back(Filter::see(sight, event, std::nullopt));
    return Seen(std::move(seen));
  });
}

}  // namespace wardmere::api::feed
