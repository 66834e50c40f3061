#include "internal/api/feed/batch_frames.hpp"

#include "internal/api/feed/gathering_stream.hpp"

namespace wardmere::api::feed {

std::shared_ptr<const std::string> BatchFrames::get(const Batch& batch) {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : recent_) {
    if (entry.batch.lock() == batch) return entry.frames;
  }
  auto frames = std::make_shared<std::string>();
  std::size_t size = 0;
  for (const auto& event : *batch) size += event->Frame.size() + 10;
  frames->reserve(size);
  for (std::size_t i = 0; i + 1 < batch->size(); ++i) appendTextFrame(*frames, (*batch)[i]->Frame);
  recent_[next_] = {batch, frames};
  next_ = (next_ + 1) % recent_.size();
  return frames;
}

}  // namespace wardmere::api::feed
