// The sign-in throttle per account name, whatever address the attempts come from.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wardmere::api::team {

enum class AccountAdmission {
  counted,  // allowed, and it took one of the account's attempts
  known,    // allowed without counting: from an address the account signed in from
  refused,
};

// The attempts at each account name, for at most `maxAccounts` names (a name
// is held by its hash, so a long one costs no more than a short one). Each
// name may have `burst` attempts at once, then one more every `spacing`: a
// flood from many addresses slows to that pace and then waits. Refused
// attempts take nothing, so however hard the name is hammered it gets an
// attempt back every `spacing`: nobody is locked out for good. An address
// from which the account signed in during the last `knownFor` (the latest
// `knownPerAccount` of them) is not held by the name's pace at all, only by
// its own address limit, so its owner gets in while others hammer the name.
//
// When a new name finds the map full, the name with the most attempts left
// is forgotten: forgetting it changes least, and holding a name back from
// its pace takes real password checks, which are scarce.
class AccountThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t maxAccounts = 10000;
  static constexpr std::size_t burst = 10;
  static constexpr auto spacing = std::chrono::seconds(10);
  static constexpr std::size_t knownPerAccount = 4;
  static constexpr auto knownFor = std::chrono::hours(24 * 30);

  AccountAdmission admit(std::string_view account, std::string_view address, Clock::time_point now);
  // Gives back the attempt of a `counted` admission that was not processed.
  void giveBack(std::string_view account);
  // Remembers `address` as one the account signed in from.
  void signedIn(std::string_view account, std::string_view address, Clock::time_point now);

  // Names held, and whether one is; for tests.
  std::size_t size() const;
  bool contains(std::string_view account) const;

 private:
  using ByPace = std::multimap<Clock::time_point, std::string>;
  struct Pace {
    // Every counted attempt moves this on by `spacing` from now or from where
    // it stood, whichever is later; it stays within `burst` spacings of now.
    Clock::time_point busyUntil;
    ByPace::iterator index;
  };
  struct Known {
    std::vector<std::pair<std::string, Clock::time_point>> addresses;  // oldest first
    std::list<std::string>::iterator age;
  };

  bool isKnown(const std::string& key, std::string_view address, Clock::time_point now) const;
  void moveOn(Pace& pace, Clock::time_point busyUntil);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Pace> paces_;
  ByPace byPace_;  // least busy first
  std::unordered_map<std::string, Known> known_;
  std::list<std::string> knownByAge_;  // least recent sign-in first
};

}  // namespace wardmere::api::team
