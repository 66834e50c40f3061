// The sign-in throttle per account name, whatever address the attempts come from.
#include "internal/api/team/account_throttle.hpp"

#include <algorithm>

#include "internal/auth/auth.hpp"

namespace wardmere::api::team {

// The caller holds `mutex_`. An entry past `knownFor` is not removed here, it just stops counting.
bool AccountThrottle::isKnown(const std::string& key, std::string_view address, Clock::time_point now) const {
  const auto held = known_.find(key);
  if (held == known_.end()) return false;
  return std::ranges::any_of(held->second.addresses,
                             [&](const auto& known) { return known.first == address && now - known.second < knownFor; });
}

// A map key cannot be changed in place, so the node is taken out, given its new time and put back.
// `index` and `busyUntil` must change together with it, or later moves and evictions would hit the
// wrong entry.
void AccountThrottle::moveOn(Pace& pace, Clock::time_point busyUntil) {
  auto node = byPace_.extract(pace.index);
  node.key() = busyUntil;
  pace.index = byPace_.insert(std::move(node));
  pace.busyUntil = busyUntil;
}

AccountAdmission AccountThrottle::admit(std::string_view account, std::string_view address, Clock::time_point now) {
  const std::string key = auth::Hash(account);
  std::lock_guard lock(mutex_);
  if (isKnown(key, address, now)) return AccountAdmission::known;
  auto held = paces_.find(key);
  if (held == paces_.end()) {
    if (paces_.size() >= maxAccounts) {
      // The first entry of `byPace_` has the earliest `busyUntil`. Its string is the key for
      // `paces_`, so it is erased second.
      paces_.erase(byPace_.begin()->second);
      byPace_.erase(byPace_.begin());
    }
    held = paces_.emplace(key, Pace{now, byPace_.emplace(now, key)}).first;
  }
  Pace& pace = held->second;
  const auto from = std::max(pace.busyUntil, now);
  // Ten attempts at one instant find `from - now` at 0, 10, up to 90 seconds and pass; the
  // eleventh finds 100, over the limit of 90, and is refused. Ten seconds later it is 90 again and
  // one more passes.
  if (from - now > spacing * static_cast<long>(burst - 1)) return AccountAdmission::refused;
  moveOn(pace, from + spacing);
  return AccountAdmission::counted;
}

void AccountThrottle::giveBack(std::string_view account) {
  std::lock_guard lock(mutex_);
  // The name may have been forgotten since it was admitted; then there is nothing to give back.
  if (const auto held = paces_.find(auth::Hash(account)); held != paces_.end()) {
    moveOn(held->second, held->second.busyUntil - spacing);
  }
}

void AccountThrottle::signedIn(std::string_view account, std::string_view address, Clock::time_point now) {
  const std::string key = auth::Hash(account);
  std::lock_guard lock(mutex_);
  auto held = known_.find(key);
  if (held == known_.end()) {
    if (known_.size() >= maxAccounts) {
      known_.erase(knownByAge_.front());
      knownByAge_.pop_front();
    }
    knownByAge_.push_back(key);
    held = known_.emplace(key, Known{{}, std::prev(knownByAge_.end())}).first;
  } else {
    // Splicing moves the node without invalidating `age`, so the stored iterator stays good.
    knownByAge_.splice(knownByAge_.end(), knownByAge_, held->second.age);
  }
  auto& addresses = held->second.addresses;
  // Removed first, so that a repeated address moves to the end and takes one place only. From A,
  // B, C, D a sign-in from A gives B, C, D, A, and one from E then drops B.
  std::erase_if(addresses, [&](const auto& known) { return known.first == address; });
  if (addresses.size() >= knownPerAccount) addresses.erase(addresses.begin());
  addresses.emplace_back(address, now);
}

std::size_t AccountThrottle::size() const {
  std::lock_guard lock(mutex_);
  return paces_.size();
}

bool AccountThrottle::contains(std::string_view account) const {
  const std::string key = auth::Hash(account);
  std::lock_guard lock(mutex_);
  return paces_.contains(key);
}

}  // namespace wardmere::api::team
