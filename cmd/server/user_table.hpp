// The account list that -list-users prints.
#pragma once

#include <string>
#include <vector>

#include "internal/auth/auth.hpp"

namespace wardmere::server {

// A header line, then one line per account: name, role, player, faction and
// last sign-in (RFC 3339, or "never"), separated by tabs. An empty field reads
// "-"; a field holding a tab, a control character or a leading "-" or quote is
// written quoted, so every line splits the same way.
std::string userTable(const std::vector<auth::Account>& accounts);

}  // namespace wardmere::server
