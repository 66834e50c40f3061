// The sign-in throttle's bookkeeping with times chosen by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/api/team/throttle.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::api::team {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ThrottleTest, RefusedAttemptsCountUntilTheAddressPausesForAMinute) {
  api::testing::ServiceFixture f;
  const Clock::time_point start{};
  const auto at = [&](int seconds) { return recordAttempt(*f.service, "10.0.0.1", start + std::chrono::seconds(seconds)); };
  for (int second = 0; second < 10; ++second) EXPECT_TRUE(at(second)) << second;
  EXPECT_FALSE(at(30));
  for (int second = 31; second <= 38; ++second) EXPECT_FALSE(at(second)) << second;
  // The ten allowed attempts have nearly aged out, but the refused ones count.
  EXPECT_FALSE(at(61));
  // (35 s, 95 s] holds 36, 37, 38 and 61: fewer than ten.
  EXPECT_TRUE(at(95));
  // Another address was never limited.
  EXPECT_TRUE(recordAttempt(*f.service, "10.0.0.2", start + std::chrono::seconds(31)));
  // An attempt exactly one minute after another no longer counts it.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(recordAttempt(*f.service, "10.0.0.3", start));
  EXPECT_FALSE(recordAttempt(*f.service, "10.0.0.3", start + std::chrono::seconds(59)));
  EXPECT_TRUE(recordAttempt(*f.service, "10.0.0.3", start + std::chrono::seconds(60)));
}

TEST(ThrottleTest, TheMapIsForgottenOncePastTenThousandAddresses) {
  api::testing::ServiceFixture f;
  const Clock::time_point now{};
  for (int i = 0; i < 10; ++i) recordAttempt(*f.service, "victim", now);
  EXPECT_FALSE(recordAttempt(*f.service, "victim", now));
  for (int i = 0; i < 9999; ++i) recordAttempt(*f.service, "k" + std::to_string(i), now);
  EXPECT_EQ(f.service->loginAttempts.size(), 10000u);
  // Ten thousand addresses are kept: the next new one makes 10,001.
  EXPECT_TRUE(recordAttempt(*f.service, "one-more", now));
  EXPECT_EQ(f.service->loginAttempts.size(), 10001u);
  // Past ten thousand, the next attempt starts from an empty map.
  EXPECT_TRUE(recordAttempt(*f.service, "next", now));
  EXPECT_EQ(f.service->loginAttempts.size(), 1u);
  EXPECT_TRUE(recordAttempt(*f.service, "victim", now));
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
