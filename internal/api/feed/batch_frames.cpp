// The frames of a batch's events but its last, encoded once for the viewers that get them as published.
#include "internal/api/feed/batch_frames.hpp"

#include "internal/api/feed/gathering_stream.hpp"

namespace wardmere::api::feed {

std::string framesOfAllButLast(const std::vector<EventPtr>& events) {
  std::string frames;
  std::size_t size = 0;
  for (const auto& event : events) size += event->Frame.size() + 10;
  frames.reserve(size);
  // Compares i + 1 because size() - 1 would wrap around on an empty list.
  for (std::size_t i = 0; i + 1 < events.size(); ++i) appendTextFrame(frames, events[i]->Frame);
  return frames;
}

std::shared_ptr<const std::string> BatchFrames::get(const Batch& batch) {
  return memo_.get(batch, true, [&batch] { return std::make_shared<const std::string>(framesOfAllButLast(*batch)); });
}

}  // namespace wardmere::api::feed
