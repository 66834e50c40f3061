// Merging a slow viewer's backlog into the fewest events that bring it to the latest state.
#include "internal/api/feed/coalesce.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <optional>
#include <string>

namespace wardmere::api::feed {

std::vector<EventPtr> coalesce(const std::vector<Batch>& batches) {
  std::vector<EventPtr> kept;
  // Per player, the index in `kept` of its latest position or state since its
  // last join or leave, and whether a state was among them.
  struct Run {
    std::size_t index;
    bool state;
  };
  boost::unordered_flat_map<std::string, Run> runs;
  std::optional<std::size_t> serverState;
  const auto endRun = [&kept](const Run& run) {
    EventPtr& last = kept[run.index];
    if (run.state && last->Type != "player.state") last = makeEvent("player.state", last->Data);
  };
  const auto endRunOf = [&](const std::string& id) {
    if (const auto run = runs.find(id); run != runs.end()) {
      endRun(run->second);
      runs.erase(run);
    }
  };
  for (const Batch& batch : batches) {
    for (const EventPtr& event : *batch) {
      if (event->Type == "server.state") {
        if (serverState) kept[*serverState] = nullptr;
        serverState = kept.size();
      } else if (event->Type == "player.position" || event->Type == "player.state") {
        const std::string& id = std::get<Player>(event->Data).ID;
        const bool state = event->Type == "player.state";
        const auto [run, fresh] = runs.try_emplace(id, Run{kept.size(), state});
        if (!fresh) {
          kept[run->second.index] = nullptr;
          run->second = {kept.size(), run->second.state || state};
        }
      } else if (const auto* player = std::get_if<Player>(&event->Data)) {
        endRunOf(player->ID);
      } else if (const auto* gone = std::get_if<PlayerRef>(&event->Data)) {
        endRunOf(gone->ID);
      }
      kept.push_back(event);
    }
  }
  for (const auto& [id, run] : runs) endRun(run);
  std::erase(kept, nullptr);
  return kept;
}

}  // namespace wardmere::api::feed
