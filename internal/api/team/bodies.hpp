// The sign-in routes' request bodies.
#pragma once

#include <boost/json/fwd.hpp>
#include <string>

#include "internal/common/error.hpp"

namespace wardmere::api::team {

// POST /api/v1/auth/login.
struct Credentials {
  std::string Username;
  std::string Password;
};

// POST /api/v1/auth/team.
struct TeamAccess {
  std::string Code;
  bool Remember = false;
};

// Unknown members are ignored; a member of the wrong JSON type, or a value
// that is neither an object nor null, fails.
Status decode(const boost::json::value& value, Credentials& target);
Status decode(const boost::json::value& value, TeamAccess& target);

}  // namespace wardmere::api::team
