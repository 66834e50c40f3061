// One pass of a batch through the privacy filter shared by the viewers of one sight class shown the same so far.
#include "internal/api/feed/shared_pass.hpp"

#include <algorithm>

namespace wardmere::api::feed {

std::shared_ptr<const std::string> SharedPass::publishedBytes(const Batch& batch, const std::vector<EventPtr>& frames) {
  return std::ranges::equal(frames, *batch) ? published_.get(batch) : nullptr;
}

SharedPass::Sent SharedPass::pass(const Batch& batch, const privacy::Sight& sight, const Viewer& viewer,
                                  Filter& filter) {
  const auto step = steps_.get(batch, privacy::sightClass(sight, viewer), [&] {
    auto after = std::make_shared<Filter::Known>(*filter.known());
    auto frames = std::make_shared<const std::vector<EventPtr>>(Filter::pass(*after, sight, *batch, viewer));
    auto allButLast = publishedBytes(batch, *frames);
    if (!allButLast && frames->size() > 1) allButLast = std::make_shared<const std::string>(framesOfAllButLast(*frames));
    return std::make_shared<const Step>(Step{filter.known(), std::move(after), {std::move(frames), std::move(allButLast)}});
  });
  // The same record, or an equal one made apart (a viewer that joined later).
  if (step->before == filter.known() || *step->before == *filter.known()) {
    filter.follow(step->after);
    return step->sent;
  }
  auto frames = std::make_shared<const std::vector<EventPtr>>(filter.pass(sight, *batch, viewer));
  auto allButLast = publishedBytes(batch, *frames);
  return {std::move(frames), std::move(allButLast)};
}

}  // namespace wardmere::api::feed
