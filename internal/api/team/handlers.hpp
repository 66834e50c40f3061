// The sign-in routes: user and team sign-in, who am I, sign-out.
#pragma once

#include "internal/http/router.hpp"
#include "internal/api/deps/handler_deps.hpp"

namespace wardmere::api::team {

// POST /api/v1/auth/login: a 24-hour session for a user name and password.
http::HandlerFunc login(const HandlerDeps& deps);
// POST /api/v1/auth/team: the team account's session for the team code; 30
// days when asked to remember.
http::HandlerFunc teamLogin(const HandlerDeps& deps);
// GET /api/v1/auth/me: the viewer's account, or null.
http::HandlerFunc me(const HandlerDeps& deps);
// POST /api/v1/auth/logout: ends the session and clears the cookie.
http::HandlerFunc logout(const HandlerDeps& deps);

}  // namespace wardmere::api::team
