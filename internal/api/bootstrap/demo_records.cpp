// The sample death, safehouse and faction every viewer sees while demo mode is on.
#include "internal/api/bootstrap/demo_records.hpp"

namespace wardmere::api::bootstrap {

// Builds fixed sample records whose names refer to each other: the safehouse's faction is the
// faction made last, its three members are among that faction's six, and the dead Ellis is one
// too. Only the death depends on its argument, 38 minutes before the epoch, so an epoch of 12:00
// gives 11:22 and the same epoch gives the same record again.
Death demoDeath(timefmt::Time demoEpoch) {
  return Death{.ID = "demo-death-ellis",
               .PlayerID = "demo-Ellis",
               .Username = "Ellis",
               .X = 12185,
               .Y = 6895,
               .Z = 0,
               .Timestamp = timefmt::formatSeconds(demoEpoch - std::chrono::minutes(38)),
               .Cause = "Sample encounter",
               .Kind = "PvE"};
}

Safehouse demoSafehouse() {
  return Safehouse{.ID = "demo-safehouse-riverside",
                   .Name = "Riverside refuge \u00b7 Sample",
                   .Owner = "Joran",
                   .Faction = "Tavrin",
                   .X = 11880,
                   .Y = 6660,
                   .Z = 0,
                   .Width = 95,
                   .Height = 70,
                   .Members = std::vector<std::string>{"Joran", "Raven", "Ash"}};
}

Faction demoFaction() {
  return Faction{.ID = "demo-faction-tavrin",
                 .Name = "Tavrin",
                 .Members = std::vector<std::string>{"Joran", "Raven", "Ash", "Marlow", "Scout", "Ellis"}};
}

}  // namespace wardmere::api::bootstrap
