// The frames of a batch's events but its last, encoded once for the viewers that get them as published.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/api/feed/batch_memo.hpp"

namespace wardmere::api::feed {

// The WebSocket text frames of every event but the last, back to back: the
// last one is written by the WebSocket itself, which sends these bytes first.
std::string framesOfAllButLast(const std::vector<EventPtr>& events);

// Most viewers get a snapshot's events exactly as published. Their frames,
// all but the last, are encoded once per batch and the same bytes are sent to
// each of those viewers.
class BatchFrames {
 public:
  // The frames of every event of `batch` but its last.
  std::shared_ptr<const std::string> get(const Batch& batch);

 private:
  BatchMemo<std::shared_ptr<const std::string>> memo_;
};

}  // namespace wardmere::api::feed
