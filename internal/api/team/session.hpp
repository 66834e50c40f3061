// The viewer of a request, from its session cookie.
#pragma once

#include "internal/http/message.hpp"
#include "internal/api/models/viewer.hpp"
#include "internal/auth/cookie.hpp"
#include "internal/api/deps/handler_deps.hpp"

namespace wardmere::api::team {

// The request's Cookie headers as the account service reads them.
auth::RequestCookies requestCookies(const http::Request& request);
// One Set-Cookie header per cookie, in order.
void setCookies(http::Response& response, const auth::ResponseCookies& cookies);

// The viewer of a request, from its session cookie; any failure reads as
// anonymous.
Viewer currentViewer(const HandlerDeps& deps, const http::Request& request);

}  // namespace wardmere::api::team
