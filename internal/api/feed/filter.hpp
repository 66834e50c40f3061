#pragma once

#include <map>
#include <string>

#include "internal/api/models/models.hpp"
#include "internal/api/team/viewer.hpp"

namespace wardmere::api {
class Service;
}

namespace wardmere::api::feed {

// What one connection has shown its viewer, and the per-viewer form of each
// event: player data through the privacy filter, "player.left" only for
// players that were shown, a shown player who turns hidden told once as gone.
class Filter {
 public:
  // Records which players online now the viewer sees.
  void prime(const Service& service, const Viewer& viewer);

  // The event as this viewer gets it: the shared one when nothing changes, a
  // copy when the data is rewritten, null when nothing is to be sent.
  EventPtr pass(const Service& service, EventPtr event, const Viewer& viewer);

 private:
  // Player id → shown and not yet told gone.
  std::map<std::string, bool, std::less<>> known_;
};

}  // namespace wardmere::api::feed
