// The sign-in routes: user and team sign-in, who am I, sign-out.
#include "internal/api/team/sign_in_guards.hpp"
#include "internal/auth/auth.hpp"
#include "internal/api/team/handlers.hpp"

#include <chrono>
#include <optional>
#include <string_view>

#include "internal/http/decode.hpp"
#include "internal/http/reply.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/team/bodies.hpp"
#include "internal/api/team/session.hpp"
#include "internal/api/team/throttle.hpp"
#include "internal/common/log.hpp"

namespace wardmere::api::team {

namespace {

// bcrypt reads no more than 72 bytes; longer secrets are refused rather than
// silently cut.
constexpr std::size_t maxSecretBytes = 72;

// What tells the two sign-in forms apart once the body is read.
struct Form {
  metrics::SignIn metric;
  // The refusal goes to the client as the 401 text, the warning only to the log.
  std::string_view refusal;
  std::string_view warning;
};

constexpr Form userForm{metrics::SignIn::user, "invalid credentials", "authentication failed"};
constexpr Form teamForm{metrics::SignIn::team, "invalid team code", "team authentication failed"};

// The shared second half of both routes: admission by account and password slot, then the login,
// then one of three answers: 200 with cookies, 401 for a mismatch, 500 for a storage failure. The
// caller has already passed the address throttle and checked the secret's length.
void signIn(const HandlerDeps& deps, LoginAttempt& attempt, const Form& form, std::string_view username,
            std::string_view secret, std::optional<bool> remember, http::Response& response) {
  auth::ResponseCookies cookies;
  // Declared outside the block so that the result outlives the password slot.
  Result<auth::User> user;
  {
    // The slot lives only to the end of this block, so it is free for the next sign-in before
    // cookies, logs and the answer are dealt with.
    const auto slot = allowCheck(deps, attempt, username, response, form.metric);
    // allowCheck has already written the 429 answer, so nothing more may be written here.
    if (!slot) return;
    user = deps.accounts.Login(cookies, username, secret, remember);
  }
  if (user) {
    deps.signIn.accountAttempts.signedIn(username, attempt.key, std::chrono::steady_clock::now());
    setCookies(response, cookies);
    http::write(response, 200, *user);
    return;
  }
  // Login reports a wrong name and a wrong password with this one text. Any other text means
  // storage failed, so this comparison alone decides between 401 and 500.
  if (user.error().text() == auth::invalidCredentials) {
    log::warn(form.warning, {{"remote", attempt.key}});
    deps.metrics.signInRefused(form.metric);
    http::fail(response, 401, form.refusal);
    return;
  }
  // Nothing was learnt about the secret, so the attempt is not held against anyone.
  takeBack(deps, attempt);
  // The storage error's own text stays in the log; the client gets a general message.
  log::error("sign-in storage failed", {{"remote", attempt.key}, {"error", user.error().text()}});
  http::fail(response, 500, "database unavailable");
}

}  // namespace

http::HandlerFunc login(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    // The throttle runs before the body is decoded, and the attempt is not taken back when
    // decoding fails, so malformed bodies use up the address's ten attempts too.
    auto attempt = allowLogin(deps, request, response, metrics::SignIn::user);
    if (!attempt.allowed) return;
    Credentials body;
    // The limit counts bytes, not characters: 25 characters of three bytes each make 75 bytes and
    // are refused here, before the account throttle or a password slot is touched.
    if (!http::decode(request, body) || body.Password.size() > maxSecretBytes) {
      http::fail(response, 400, "invalid login payload");
      return;
    }
    signIn(deps, attempt, userForm, body.Username, body.Password, std::nullopt, response);
  };
}

http::HandlerFunc teamLogin(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    auto attempt = allowLogin(deps, request, response, metrics::SignIn::team);
    if (!attempt.allowed) return;
    TeamAccess body;
    if (!http::decode(request, body) || body.Code.size() > maxSecretBytes) {
      http::fail(response, 400, "invalid team access payload");
      return;
    }
    // The team form carries no name, so the fixed team account name stands in for it in the
    // account throttle as well as in the login.
    signIn(deps, attempt, teamForm, auth::teamUsername, body.Code, body.Remember, response);
  };
}

http::HandlerFunc me(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    std::string json;
    JsonWriter writer(json);
    // An anonymous viewer is an ordinary answer, sent with status 200 like a signed-in one.
    writeViewer(writer, currentViewer(deps, request));
    http::writeEncoded(response, 200, std::move(json));
  };
}

http::HandlerFunc logout(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    auth::ResponseCookies cookies;
    // Logout reports no result, so the answer is the same whether or not the request carried a
    // live session.
    deps.accounts.Logout(cookies, requestCookies(request));
    setCookies(response, cookies);
    std::string json;
    JsonWriter(json).beginObject().key("ok").boolean(true).endObject();
    http::writeEncoded(response, 200, std::move(json));
  };
}

}  // namespace wardmere::api::team
