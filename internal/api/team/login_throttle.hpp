// The sign-in throttle per client address.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wardmere::api::team {

// The recent sign-in attempts of each client address, for at most
// `maxAddresses` addresses. When a new address finds it full, one address is
// forgotten: the one whose last attempt is oldest among those not refused
// right now, so that a stream of new addresses cannot free a throttled one.
// Only when every address is throttled does the least recent one go.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t maxAddresses = 10000;
  static constexpr auto window = std::chrono::seconds(60);
  static constexpr std::size_t attemptsPerWindow = 10;

  // Records one attempt of `key` at `now`; true when fewer than 10 earlier
  // attempts of the key lie in the minute before `now`.
  bool record(std::string_view key, Clock::time_point now);
  // Takes back the attempt that `record` allowed at `at`, for an attempt that
  // the server could not process.
  void forget(std::string_view key, Clock::time_point at);

  std::size_t size() const;
  bool contains(std::string_view key) const;

 private:
  using Times = std::vector<Clock::time_point>;
  struct Address {
    Times times;  // the newest ten at most
    std::list<std::string>::iterator age;
  };

  static std::size_t recent(const Times& times, Clock::time_point now);
  void forgetOne(Clock::time_point now);

  mutable std::mutex mutex_;
  std::list<std::string> byAge_;  // least recent attempt first
  std::unordered_map<std::string, Address> addresses_;
};

}  // namespace wardmere::api::team
