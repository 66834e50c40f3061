// The sign-in throttle's bookkeeping with times chosen by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/api/team/login_throttle.hpp"
#include "internal/api/team/throttle.hpp"
#include "internal/api/team/sign_in_guards.hpp"

namespace wardmere::api::team {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ThrottleTest, RefusedAttemptsCountUntilTheAddressPausesForAMinute) {
  SignInGuards guards;
  const Clock::time_point start{};
  const auto at = [&](int seconds) { return recordAttempt(guards, "10.0.0.1", start + std::chrono::seconds(seconds)); };
  for (int second = 0; second < 10; ++second) EXPECT_TRUE(at(second)) << second;
  EXPECT_FALSE(at(30));
  for (int second = 31; second <= 38; ++second) EXPECT_FALSE(at(second)) << second;
  // The ten allowed attempts have nearly aged out, but the refused ones count.
  EXPECT_FALSE(at(61));
  // (35 s, 95 s] holds 36, 37, 38 and 61: fewer than ten.
  EXPECT_TRUE(at(95));
  // Another address was never limited.
  EXPECT_TRUE(recordAttempt(guards, "10.0.0.2", start + std::chrono::seconds(31)));
  // An attempt exactly one minute after another no longer counts it.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(recordAttempt(guards, "10.0.0.3", start));
  EXPECT_FALSE(recordAttempt(guards, "10.0.0.3", start + std::chrono::seconds(59)));
  EXPECT_TRUE(recordAttempt(guards, "10.0.0.3", start + std::chrono::seconds(60)));
}

TEST(ThrottleTest, AnAttemptTakenBackNoLongerCounts) {
  LoginThrottle throttle;
  const Clock::time_point start{};
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(throttle.record("a", start + std::chrono::seconds(i)));
  throttle.forget("a", start + std::chrono::seconds(3));
  EXPECT_TRUE(throttle.record("a", start + std::chrono::seconds(20)));
  EXPECT_FALSE(throttle.record("a", start + std::chrono::seconds(21)));
  // A time never recorded, or an unknown address, takes nothing back.
  throttle.forget("a", start + std::chrono::seconds(15));
  throttle.forget("b", start);
  EXPECT_FALSE(throttle.contains("b"));
  EXPECT_FALSE(throttle.record("a", start + std::chrono::seconds(22)));
}

TEST(ThrottleTest, ANewAddressForgetsTheOldestUnthrottledOneNeverAThrottledOne) {
  SignInGuards guards;
  const LoginThrottle& held = guards.loginAttempts;
  const Clock::time_point start{};
  const auto at = [&](const std::string& key, int seconds) {
    return recordAttempt(guards, key, start + std::chrono::seconds(seconds));
  };
  for (int i = 0; i < 10; ++i) at("victim", 0);
  EXPECT_FALSE(at("victim", 0));
  for (int i = 0; i < 9999; ++i) at("k" + std::to_string(i), 1);
  EXPECT_EQ(held.size(), LoginThrottle::maxAddresses);

  // Full: each new address forgets the oldest one not refused right now.
  for (int i = 0; i < 10001; ++i) EXPECT_TRUE(at("flood" + std::to_string(i), 2));
  EXPECT_EQ(held.size(), LoginThrottle::maxAddresses);
  EXPECT_TRUE(held.contains("victim"));
  EXPECT_FALSE(held.contains("k0"));
  EXPECT_FALSE(held.contains("flood0"));  // forgotten once every k was
  EXPECT_TRUE(held.contains("flood10000"));
  EXPECT_FALSE(at("victim", 30));
}

TEST(ThrottleTest, WhenEveryAddressIsThrottledTheLeastRecentOneGoes) {
  LoginThrottle throttle;
  const Clock::time_point start{};
  for (std::size_t key = 0; key < LoginThrottle::maxAddresses; ++key) {
    for (int i = 0; i < 11; ++i) throttle.record("t" + std::to_string(key), start + std::chrono::milliseconds(key));
  }
  EXPECT_TRUE(throttle.record("new", start + std::chrono::seconds(11)));
  EXPECT_EQ(throttle.size(), LoginThrottle::maxAddresses);
  EXPECT_FALSE(throttle.contains("t0"));
  EXPECT_TRUE(throttle.contains("t1"));
  EXPECT_FALSE(throttle.record("t1", start + std::chrono::seconds(12)));
}

TEST(ThrottleTest, TheKeyIsThePeersHostWithoutItsPort) {
  struct Case {
    std::string remote;
    std::string key;
  };
  for (const Case& c : std::vector<Case>{{"127.0.0.1:5000", "127.0.0.1"},
                                         {"[::1]:5000", "::1"},
                                         {"[fe80::1%eth0]:80", "fe80::1%eth0"},
                                         {"no-port", "no-port"},
                                         {"", ""}}) {
    EXPECT_EQ(addressKey(c.remote), c.key) << c.remote;
  }
}

}  // namespace
}  // namespace wardmere::api::team
