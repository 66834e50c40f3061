// Who sees a stored marker: the one audience it belongs to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/api/models/viewer.hpp"

namespace wardmere::api::privacy {

// Who sees a stored marker, told as the one audience it belongs to: "public"
// markers everybody; "faction" ones the signed-in viewers of the row's
// non-empty faction; "private" ones their owner; the rest (admin-only, an
// unknown visibility, a faction marker stored without a faction) nobody but
// administrators, who see every audience.
std::string audienceOf(std::string_view visibility, std::string_view ownerID, std::string_view faction);

// The audiences a viewer who is not an administrator belongs to.
std::vector<std::string> audiencesOf(const Viewer& viewer);

}  // namespace wardmere::api::privacy
