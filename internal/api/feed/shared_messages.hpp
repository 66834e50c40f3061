// The second protocol's messages, made once per publication for the viewers that were sent the same so far, and compressed once for all of them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "internal/api/feed/batch_memo.hpp"
#include "internal/api/feed/v2_message.hpp"

namespace wardmere::api::feed {

// One connection's side of the second protocol.
struct MessageViewer {
  bool deflate = false;  // the connection agreed on permessage-deflate
  std::shared_ptr<const Bases> bases = std::make_shared<const Bases>();
  Unsent unsent;
};

class SharedMessages {
 public:
  // The whole WebSocket frame carrying `frames` as one message for `viewer`,
  // compressed when it agreed on it; null when there is nothing to send.
  // Viewers given the same `frames` (one pass shared by a sight class) who
  // hold the same bases share the bytes.
  std::shared_ptr<const std::string> frame(const Batch& batch, const std::string& sightClass,
                                           const std::shared_ptr<const std::vector<EventPtr>>& frames,
                                           MessageViewer& viewer);

  // The frame for a viewer of its own (its own pass, or its own bases).
  static std::shared_ptr<const std::string> ownFrame(const std::vector<EventPtr>& frames, MessageViewer& viewer);

 private:
  struct Step {
    std::shared_ptr<const std::vector<EventPtr>> frames;
    std::shared_ptr<const Bases> before;
    std::shared_ptr<const Bases> after;
    std::shared_ptr<const std::string> text;  // null: nothing to send
    std::shared_ptr<const std::string> plain;
    // Compressed only when a viewer that agreed on it takes the message.
    mutable std::once_flag deflating;
    mutable std::shared_ptr<const std::string> deflated;
  };

  // Takes on `before` when the viewer holds nothing else: what it holds is
  // in `before` alike, and what it lacks it records as unsent.
  static bool follow(const std::shared_ptr<const Bases>& before, MessageViewer& viewer);

  BatchMemo<std::shared_ptr<const Step>, std::pair<std::string, const void*>> steps_;
  // Per sight class, what viewers hold after the last step made: a viewer
  // that came later takes it on before it could make the next step from
  // what it alone holds, which the others could not follow.
  std::mutex latestMutex_;
  std::map<std::string, std::shared_ptr<const Bases>> latest_;
};

}  // namespace wardmere::api::feed
