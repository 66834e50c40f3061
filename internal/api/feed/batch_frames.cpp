#include "internal/api/feed/batch_frames.hpp"

#include "internal/api/feed/gathering_stream.hpp"

namespace wardmere::api::feed {

std::shared_ptr<const std::string> BatchFrames::get(const Batch& batch) {
  return memo_.get(batch, true, [&batch] {
    auto frames = std::make_shared<std::string>();
    std::size_t size = 0;
    for (const auto& event : *batch) size += event->Frame.size() + 10;
    frames->reserve(size);
    for (std::size_t i = 0; i + 1 < batch->size(); ++i) appendTextFrame(*frames, (*batch)[i]->Frame);
    return std::shared_ptr<const std::string>(std::move(frames));
  });
}

}  // namespace wardmere::api::feed
