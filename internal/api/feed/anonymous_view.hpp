#pragma once

#include <memory>
#include <vector>

#include "internal/api/feed/batch_memo.hpp"
#include "internal/api/feed/filter.hpp"

namespace wardmere::api::feed {

// Viewers without a sign-in all see an event alike, so on a busy public map
// each batch goes through the privacy filter once for all of them instead of
// once per viewer (a copy and an encoding per player and viewer).
class AnonymousView {
 public:
  using Seen = std::shared_ptr<const std::vector<Filter::Seen>>;
  // Every event of `batch` as seen without a sign-in.
  Seen get(const Batch& batch, const snapshot::Sight& sight);

 private:
  BatchMemo<Seen> memo_;  // keyed by the demo flag of the sight
};

}  // namespace wardmere::api::feed
