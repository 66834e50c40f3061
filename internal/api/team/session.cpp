// The viewer of a request, from its session cookie.
#include "internal/api/team/sign_in_guards.hpp"
#include "internal/auth/auth.hpp"
#include "internal/api/team/session.hpp"

#include "internal/api/state/state_service.hpp"

namespace wardmere::api::team {

auth::RequestCookies requestCookies(const http::Request& request) {
  auth::RequestCookies cookies;
  // Each header is copied into a string of its own, in arrival order, which decides which of two
  // cookies with the same name is found first.
  for (const std::string_view value : request.headers.values("Cookie")) cookies.Headers.emplace_back(value);
  return cookies;
}

void setCookies(http::Response& response, const auth::ResponseCookies& cookies) {
  // Cookies cannot share one comma-joined header, because an Expires date contains a comma itself.
  for (const auth::SetCookie& cookie : cookies.Set) response.headers.add("Set-Cookie", cookie.header());
}

Viewer currentViewer(const HandlerDeps& deps, const http::Request& request) {
  return deps.accounts.Current(requestCookies(request));
}

}  // namespace wardmere::api::team
