/*
 * Builds the handlers for signing in, asking who is signed in and signing out. Both sign-in
 * handlers take the same path: throttle, body, account service, then the cookies and the account
 * as the answer. Each failure answers and returns at once, so a sign-in sends cookies only when it
 * succeeds. The handlers hold the service by reference, so it must outlive them.
 */
#include "internal/api/team/handlers.hpp"

#include <optional>

#include "internal/http/decode.hpp"
#include "internal/http/reply.hpp"
#include "internal/api/service/service.hpp"
#include "internal/api/team/bodies.hpp"
#include "internal/api/team/session.hpp"
#include "internal/api/team/throttle.hpp"
#include "internal/common/log.hpp"

namespace wardmere::api::team {

namespace {

// bcrypt reads no more than 72 bytes; longer secrets are refused rather than
// silently cut.
constexpr std::size_t maxSecretBytes = 72;

void writeUser(http::Response& response, const auth::ResponseCookies& cookies, const auth::User& user) {
  setCookies(response, cookies);
  http::write(response, 200, user);
}

}  // namespace

http::HandlerFunc login(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    const auto attempt = allowLogin(service, request, response, metrics::SignIn::user);
    if (!attempt.allowed) return;
    Credentials body;
    // The size counts bytes, not characters: 72 ASCII characters pass, while 40 two-byte letters
    // make 80 bytes and are refused before the account service is asked.
    if (!http::decode(request, body) || body.Password.size() > maxSecretBytes) {
      http::fail(response, 400, "invalid login payload");
      return;
    }
    auth::ResponseCookies cookies;
    auto user = service.Auth.Login(cookies, body.Username, body.Password, std::nullopt);
    if (!user) {
      log::warn("authentication failed", {{"remote", attempt.key}});
      service.Metrics.signInRefused(metrics::SignIn::user);
      // Every refusal gives the same text, so the answer does not tell an unknown name from a
      // wrong password.
      http::fail(response, 401, "invalid credentials");
      return;
    }
    writeUser(response, cookies, *user);
  };
}

http::HandlerFunc teamLogin(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    const auto attempt = allowLogin(service, request, response, metrics::SignIn::team);
    if (!attempt.allowed) return;
    TeamAccess body;
    if (!http::decode(request, body) || body.Code.size() > maxSecretBytes) {
      http::fail(response, 400, "invalid team access payload");
      return;
    }
    auth::ResponseCookies cookies;
    // The team code is the password of one fixed account, which is why this form carries no user
    // name.
    auto user = service.Auth.Login(cookies, auth::teamUsername, body.Code, body.Remember);
    if (!user) {
      log::warn("team authentication failed", {{"remote", attempt.key}});
      service.Metrics.signInRefused(metrics::SignIn::team);
      http::fail(response, 401, "invalid team code");
      return;
    }
    writeUser(response, cookies, *user);
  };
}

http::HandlerFunc me(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    std::string json;
    JsonWriter writer(json);
    // Being anonymous is no error here: the status stays 200 and the body is a JSON null.
    writeViewer(writer, currentViewer(service, request));
    http::writeEncoded(response, 200, std::move(json));
  };
}

http::HandlerFunc logout(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    auth::ResponseCookies cookies;
    // Logout fills the cookies, so they can be copied to the response only after it.
    service.Auth.Logout(cookies, requestCookies(request));
    setCookies(response, cookies);
    std::string json;
    JsonWriter(json).beginObject().key("ok").boolean(true).endObject();
    http::writeEncoded(response, 200, std::move(json));
  };
}

}  // namespace wardmere::api::team
