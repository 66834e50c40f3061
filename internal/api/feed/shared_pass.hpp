// One pass of a batch through the privacy filter shared by the viewers of one sight class shown the same so far.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/api/feed/batch_frames.hpp"
#include "internal/api/feed/batch_memo.hpp"
#include "internal/api/feed/filter.hpp"

namespace wardmere::api::feed {

// Viewers of one sight class who were shown the same so far get a batch
// alike, so on a busy map the batch goes through the privacy filter once for
// all of them, and they share its frames and their bytes, instead of a pass,
// copies and an encoding per viewer. A viewer shown otherwise (one that came
// in at another moment and has not yet met the others) passes the batch on
// its own, so what each viewer is sent is always what its own pass would send.
class SharedPass {
 public:
  struct Sent {
    std::shared_ptr<const std::vector<EventPtr>> frames;
    // The frames of all but the last, encoded back to back, when shared;
    // otherwise the connection encodes them as it sends.
    std::shared_ptr<const std::string> allButLast;
  };
  // The batch as the viewer gets it; the viewer's filter moves past it.
  Sent pass(const Batch& batch, const privacy::Sight& sight, const Viewer& viewer, Filter& filter);

 private:
  struct Step {
    std::shared_ptr<const Filter::Known> before;
    std::shared_ptr<const Filter::Known> after;
    Sent sent;
  };

  // The bytes every viewer sent the batch as published shares, when `frames` is that.
  std::shared_ptr<const std::string> publishedBytes(const Batch& batch, const std::vector<EventPtr>& frames);

  BatchMemo<std::shared_ptr<const Step>, std::string> steps_;  // keyed by sight class
  BatchFrames published_;
};

}  // namespace wardmere::api::feed
