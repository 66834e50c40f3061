// The per-viewer form of each feed event, through the privacy rules, and what a connection has shown so far.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/api/privacy/players.hpp"
#include "internal/api/state/live_world.hpp"
#include "internal/api/models/viewer.hpp"

namespace wardmere::api {
class StateService;
}

namespace wardmere::api::feed {

// What one connection has shown its viewer, and the per-viewer form of each
// event: player data through the privacy filter, "player.left" only for
// players that were shown, a shown player who turns hidden told once as gone,
// and a change the viewer cannot see not sent at all (a coarsened position
// that stays in its square, a health the viewer is not shown), so that the
// frames' timing tells nothing the data does not.
class Filter {
 public:
  // The members of a player as shown that its "player.position" and
  // "player.state" events report.
  struct Shown {
    double X = 0;
    double Y = 0;
    double Z = 0;
    bool Alive = false;
    std::optional<double> Health;
    bool Vehicle = false;
    std::string Faction;

    explicit Shown(const Player& player);
    bool operator==(const Shown&) const = default;
  };

  // Player id → as last shown, for the players shown and not yet told gone.
  // Looked up for every event and viewer: kept in one block, not a node each.
  // Never changed once made, so that viewers shown the same can share it.
  using Known = boost::unordered_flat_map<std::string, Shown>;

  // An event as one kind of viewer sees it, whatever that viewer was shown
  // before: the shared event, a copy with the data rewritten, or "player.left"
  // for a player it may not see; `shown` is set for player data it may see.
  struct Seen {
    EventPtr event;
    std::optional<Shown> shown;
  };
  static Seen see(const privacy::Sight& sight, const EventPtr& event, const Viewer& viewer);

  // The events as a viewer shown `known` gets them, in order: the shared one
  // where nothing changes, a copy where the data is rewritten, nothing where
  // nothing is to be sent. `known` becomes what the viewer was shown after.
  static std::vector<EventPtr> pass(Known& known, const privacy::Sight& sight, const std::vector<EventPtr>& events,
                                    const Viewer& viewer);

  // Records which players of `world` (the one the viewer's queue starts
  // from) the viewer sees.
  void prime(const StateService& service, const LiveWorld& world, const Viewer& viewer);

  // This viewer's own pass of `events`.
  std::vector<EventPtr> pass(const privacy::Sight& sight, const std::vector<EventPtr>& events, const Viewer& viewer);

  const std::shared_ptr<const Known>& known() const { return known_; }
  // Takes on what another pass found this viewer was shown.
  void follow(std::shared_ptr<const Known> known) { known_ = std::move(known); }

 private:
  static EventPtr passSeen(Known& known, Seen seen);

  std::shared_ptr<const Known> known_ = std::make_shared<const Known>();
};

}  // namespace wardmere::api::feed
