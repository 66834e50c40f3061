// The sample death, safehouse and faction every viewer sees while demo mode is on.
#pragma once

#include "internal/api/models/models.hpp"
#include "internal/common/timefmt.hpp"

namespace wardmere::api::bootstrap {

// The sample records every viewer sees beside the demo players while demo
// mode is on; they are never stored.
Death demoDeath(timefmt::Time demoEpoch);
Safehouse demoSafehouse();
Faction demoFaction();

}  // namespace wardmere::api::bootstrap
