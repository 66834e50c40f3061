// The workers' ticker: a stop request ends the wait at once, and ticks missed while the worker was busy are not made up.
#include <gtest/gtest.h>

#include <thread>

#include "internal/common/ticker.hpp"

namespace wardmere {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TickerTest, AStopRequestEndsTheWaitAtOnce) {
  Ticker ticker(1h);
  std::stop_source stop;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
  });
  const auto before = Clock::now();
  EXPECT_FALSE(ticker.wait(stop.get_token()));
  EXPECT_LT(Clock::now() - before, 30min);
}

TEST(TickerTest, TicksMissedWhileBusyAreNotMadeUp) {
  Ticker ticker(20ms);
  std::stop_source stop;
  ASSERT_TRUE(ticker.wait(stop.get_token()));
  std::this_thread::sleep_for(300ms);  // fifteen ticks' worth of work

  // One late tick comes at once; a ticker making up the others would deliver
  // them all within the next few milliseconds.
  const auto before = Clock::now();
  ASSERT_TRUE(ticker.wait(stop.get_token()));
  ASSERT_TRUE(ticker.wait(stop.get_token()));
  ASSERT_TRUE(ticker.wait(stop.get_token()));
  EXPECT_GE(Clock::now() - before, 20ms);
}

}  // namespace
}  // namespace wardmere
