/*
 * Runs a whole batch through the privacy filter as a viewer without a sign-in and keeps the events
 * and their frames, once per batch and demo flag.
 */
#include "internal/api/feed/anonymous_view.hpp"

#include "internal/api/feed/batch_frames.hpp"

namespace wardmere::api::feed {

std::shared_ptr<const AnonymousView::Seen> AnonymousView::get(const Batch& batch, const snapshot::Sight& sight) {
  return memo_.get(batch, sight.demo, [&] {
    auto seen = std::make_shared<Seen>();
    seen->events.reserve(batch->size());
    std::vector<EventPtr> events;
    events.reserve(batch->size());
    for (const EventPtr& event : *batch) {
      seen->events.push_back(Filter::see(sight, event, std::nullopt));
      events.push_back(seen->events.back().event);
    }
    // Made from the filtered events, as the batch's own frames would show what the filter hid.
    seen->frames = framesOfAllButLast(events);
    return std::shared_ptr<const Seen>(std::move(seen));
  });
}

}  // namespace wardmere::api::feed
