#pragma once

#include "internal/http/router.hpp"

namespace wardmere::api {
class StateService;
}

namespace wardmere::api::team {

// POST /api/v1/auth/login: a 24-hour session for a user name and password.
http::HandlerFunc login(StateService& service);
// POST /api/v1/auth/team: the team account's session for the team code; 30
// days when asked to remember.
http::HandlerFunc teamLogin(StateService& service);
// GET /api/v1/auth/me: the viewer's account, or null.
http::HandlerFunc me(StateService& service);
// POST /api/v1/auth/logout: ends the session and clears the cookie.
http::HandlerFunc logout(StateService& service);

}  // namespace wardmere::api::team
