#include "internal/api/team/throttle.hpp"

#include <algorithm>

#include "internal/api/http/reply.hpp"
#include "internal/api/service/service.hpp"
#include "internal/config/address.hpp"

namespace wardmere::api::team {

namespace {

constexpr auto window = std::chrono::seconds(60);
constexpr std::size_t attemptsPerWindow = 10;
// Past this many addresses the whole map is forgotten, so that a stream of
// new addresses cannot grow it without bound.
constexpr std::size_t maxAddresses = 10000;

}  // namespace

std::string addressKey(std::string_view remoteAddress) {
  if (auto parts = config::splitHostPort(remoteAddress)) return std::move(parts->host);
  return std::string(remoteAddress);
}

bool recordAttempt(Service& service, const std::string& key, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(service.loginMu);
  auto& attempts = service.loginAttempts;
  std::vector<std::chrono::steady_clock::time_point> kept;
  if (const auto held = attempts.find(key); held != attempts.end()) {
    kept = std::move(held->second);
    std::erase_if(kept, [now](auto time) { return now - time >= window; });
  }
  if (attempts.size() > maxAddresses) attempts.clear();
  const bool allowed = kept.size() < attemptsPerWindow;
  // Only the newest ten times can decide a later attempt, so older ones are
  // dropped: a key costs little however fast it keeps trying.
  if (!allowed) kept.erase(std::min_element(kept.begin(), kept.end()));
  kept.push_back(now);
  attempts[key] = std::move(kept);
  return allowed;
}

LoginAttempt allowLogin(Service& service, const http::Request& request, http::Response& response) {
  LoginAttempt attempt{addressKey(request.remoteAddress)};
  attempt.allowed = recordAttempt(service, attempt.key, std::chrono::steady_clock::now());
  if (!attempt.allowed) http::fail(response, 429, "too many attempts; retry in one minute");
  return attempt;
}

}  // namespace wardmere::api::team
