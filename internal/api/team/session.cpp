#include "internal/api/team/session.hpp"

#include "internal/api/state/state_service.hpp"

namespace wardmere::api::team {

auth::RequestCookies requestCookies(const http::Request& request) {
  auth::RequestCookies cookies;
  for (const std::string_view value : request.headers.values("Cookie")) cookies.Headers.emplace_back(value);
  return cookies;
}

void setCookies(http::Response& response, const auth::ResponseCookies& cookies) {
  for (const auth::SetCookie& cookie : cookies.Set) response.headers.add("Set-Cookie", cookie.header());
}

Viewer currentViewer(StateService& service, const http::Request& request) {
  return service.Auth.Current(requestCookies(request));
}

}  // namespace wardmere::api::team
