// The throttle per account name, with times and addresses chosen by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/api/team/account_throttle.hpp"

namespace wardmere::api::team {
namespace {

using Clock = AccountThrottle::Clock;
using enum AccountAdmission;

const Clock::time_point start{};
Clock::time_point at(int seconds) { return start + std::chrono::seconds(seconds); }

struct Step {
  int second;
  std::string account;
  std::string address;
  int times;  // the same attempt this many times, each with the same outcome
  AccountAdmission expected;
};

void run(AccountThrottle& throttle, const std::vector<Step>& steps) {
  int address = 0;  // a fresh address for every attempt unless one is given
  for (const Step& step : steps) {
    for (int i = 0; i < step.times; ++i) {
      const std::string from = step.address.empty() ? "10.1." + std::to_string(address++) : step.address;
      EXPECT_EQ(throttle.admit(step.account, from, at(step.second)), step.expected)
          << step.account << " at " << step.second << " s, attempt " << i << " from " << from;
    }
  }
}

TEST(AccountThrottleTest, OneNameFromEveryAddressGetsTenThenOneEveryTenSecondsHoweverHardItIsPushed) {
  AccountThrottle throttle;
  run(throttle, {
                    {0, "admin", "", 10, counted},
                    {0, "admin", "", 1, refused},
                    // Another name, and the same name in other letters, are other accounts.
                    {0, "alice", "", 1, counted},
                    {0, "Admin", "", 1, counted},
                    // A flood of refused attempts takes nothing...
                    {5, "admin", "", 500, refused},
                    {9, "admin", "", 500, refused},
                    // ...so an attempt comes back every ten seconds all the same.
                    {10, "admin", "", 1, counted},
                    {10, "admin", "", 1, refused},
                    {19, "admin", "", 1, refused},
                    {20, "admin", "", 1, counted},
                    // A pause gives the whole burst back, and no more.
                    {200, "admin", "", 10, counted},
                    {200, "admin", "", 1, refused},
                });
}

TEST(AccountThrottleTest, AddressesTheAccountSignedInFromAreNotHeldByItsPace) {
  AccountThrottle throttle;
  throttle.signedIn("admin", "10.9.0.1", at(0));
  for (int i = 1; i <= 5; ++i) throttle.signedIn("admin", "10.9.0." + std::to_string(i + 1), at(i));
  throttle.signedIn("admin", "10.9.0.1", at(6));  // signed in again: the newest once more
  run(throttle, {
                    {7, "admin", "", 10, counted},
                    {7, "admin", "", 1, refused},
                    {7, "admin", "10.9.0.1", 3, known},
                    // Only the latest four addresses are kept: .1, .6, .5, .4.
                    {7, "admin", "10.9.0.6", 1, known},
                    {7, "admin", "10.9.0.4", 1, known},
                    {7, "admin", "10.9.0.3", 1, refused},
                    {7, "admin", "10.9.0.2", 1, refused},
                    // Known for this account only.
                    {7, "alice", "10.9.0.1", 1, counted},
                });
  // A month later the address is a stranger again.
  const int month = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(AccountThrottle::knownFor).count());
  EXPECT_EQ(throttle.admit("admin", "10.9.0.1", at(6 + month - 1)), known);
  EXPECT_EQ(throttle.admit("admin", "10.9.0.1", at(6 + month)), counted);
}

TEST(AccountThrottleTest, AnAttemptGivenBackIsAPlaceAgain) {
  AccountThrottle throttle;
  run(throttle, {{0, "admin", "", 10, counted}, {0, "admin", "", 1, refused}});
  throttle.giveBack("admin");
  run(throttle, {{0, "admin", "", 1, counted}, {0, "admin", "", 1, refused}});
  throttle.giveBack("nobody");  // never seen: nothing to give back
  EXPECT_FALSE(throttle.contains("nobody"));
}

TEST(AccountThrottleTest, ANewNameForgetsTheOneWithMostAttemptsLeftNeverAHeldBackOne) {
  AccountThrottle throttle;
  run(throttle, {{0, "victim", "", 10, counted}});
  for (std::size_t i = 1; i < AccountThrottle::maxAccounts; ++i) {
    ASSERT_EQ(throttle.admit("k" + std::to_string(i), "10.2.0.1", at(0)), counted);
  }
  ASSERT_EQ(throttle.size(), AccountThrottle::maxAccounts);
  // As many new names again: each forgets the least held name, the k names
  // first (one attempt each), then the newest ones; never the victim.
  for (std::size_t i = 0; i < AccountThrottle::maxAccounts; ++i) {
    ASSERT_EQ(throttle.admit("flood" + std::to_string(i), "10.2.0.2", at(1)), counted);
  }
  EXPECT_EQ(throttle.size(), AccountThrottle::maxAccounts);
  EXPECT_TRUE(throttle.contains("victim"));
  EXPECT_FALSE(throttle.contains("k1"));
  EXPECT_FALSE(throttle.contains("flood0"));
  EXPECT_TRUE(throttle.contains("flood" + std::to_string(AccountThrottle::maxAccounts - 1)));
  EXPECT_EQ(throttle.admit("victim", "10.2.0.3", at(2)), refused);
  // A name of a megabyte is held like any other.
  EXPECT_EQ(throttle.admit(std::string(1 << 20, 'n'), "10.2.0.4", at(3)), counted);
  EXPECT_EQ(throttle.size(), AccountThrottle::maxAccounts);
}

}  // namespace
}  // namespace wardmere::api::team
