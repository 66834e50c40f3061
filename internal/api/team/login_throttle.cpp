// The sign-in throttle per client address.
#include "internal/api/team/login_throttle.hpp"

#include <algorithm>

namespace wardmere::api::team {

// A time exactly 60 seconds old no longer counts, the same boundary at which record drops it.
std::size_t LoginThrottle::recent(const Times& times, Clock::time_point now) {
  return static_cast<std::size_t>(std::ranges::count_if(times, [now](auto time) { return now - time < window; }));
}

// Expects the mutex to be held and at least one address to be present; record calls it only when
// the map is full.
void LoginThrottle::forgetOne(Clock::time_point now) {
  auto victim = std::ranges::find_if(
      byAge_, [&](const std::string& key) { return recent(addresses_.at(key).times, now) < attemptsPerWindow; });
  if (victim == byAge_.end()) victim = byAge_.begin();
  // The map entry goes first because its key is read from the list node, which the next line
  // destroys.
  addresses_.erase(*victim);
  byAge_.erase(victim);
}

bool LoginThrottle::record(std::string_view key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto held = addresses_.find(std::string(key));
  if (held == addresses_.end()) {
    if (addresses_.size() >= maxAddresses) forgetOne(now);
    byAge_.emplace_back(key);
    // The new address keeps an iterator to its own list node, so its place in the age order is
    // found later without a search.
    held = addresses_.emplace(byAge_.back(), Address{{}, std::prev(byAge_.end())}).first;
  } else {
    // Splicing relinks the node without copying it, so the stored iterator stays valid. Refused
    // attempts move the address to the newest end as well.
    byAge_.splice(byAge_.end(), byAge_, held->second.age);
  }
  Times& times = held->second.times;
  std::erase_if(times, [now](auto time) { return now - time >= window; });
  // Decided before the new time is added: with nine recent times the attempt is allowed and
  // becomes the tenth, with ten it is refused.
  const bool allowed = times.size() < attemptsPerWindow;
  // Only the newest ten times can decide a later attempt, so older ones are
  // dropped: a key costs little however fast it keeps trying.
  if (!allowed) times.erase(std::ranges::min_element(times));
  // Refused attempts are stored too, so a client that keeps trying every second stays refused
  // until it slows down.
  times.push_back(now);
  return allowed;
}

void LoginThrottle::forget(std::string_view key, Clock::time_point at) {
  std::lock_guard lock(mutex_);
  const auto held = addresses_.find(std::string(key));
  if (held == addresses_.end()) return;
  Times& times = held->second.times;
  // The time must equal the recorded one exactly, and only one match is removed. The address
  // itself stays, even with no times left.
  if (const auto recorded = std::ranges::find(times, at); recorded != times.end()) times.erase(recorded);
}

std::size_t LoginThrottle::size() const {
  std::lock_guard lock(mutex_);
  return addresses_.size();
}

bool LoginThrottle::contains(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return addresses_.contains(std::string(key));
}

}  // namespace wardmere::api::team
