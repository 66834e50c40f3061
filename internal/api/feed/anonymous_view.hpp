#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/api/feed/batch_memo.hpp"
#include "internal/api/feed/filter.hpp"

namespace wardmere::api::feed {

// Viewers without a sign-in all see an event alike, so on a busy public map
// each batch goes through the privacy filter once for all of them instead of
// once per viewer (a copy and an encoding per player and viewer).
class AnonymousView {
 public:
  struct Seen {
    std::vector<Filter::Seen> events;
    // The frames of every event but the last, for a viewer sent all of them.
    std::string frames;
  };
  // Every event of `batch` as seen without a sign-in.
  std::shared_ptr<const Seen> get(const Batch& batch, const snapshot::Sight& sight);

 private:
  BatchMemo<std::shared_ptr<const Seen>> memo_;  // keyed by the demo flag of the sight
};

}  // namespace wardmere::api::feed
