// The handler pool: blocked handlers do not hold up the rest, and everything posted before join runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "internal/http/handler_pool.hpp"

namespace wardmere::http {
namespace {

using namespace std::chrono_literals;

TEST(HandlerPoolTest, AddsThreadsWhileTheCoreOnesAreBlockedAndDropsThemLater) {
  HandlerPool pool(2, 8, 10ms);
  std::latch release(1);
  std::latch blocked(2);
  for (int i = 0; i < 2; ++i) {
    pool.post([&] {
      blocked.count_down();
      release.wait();
    });
  }
  blocked.wait();
  std::promise<void> quick;
  pool.post([&] { quick.set_value(); });
  EXPECT_EQ(quick.get_future().wait_for(5s), std::future_status::ready) << "work waited behind blocked handlers";
  EXPECT_GT(pool.threads(), 2u);
  release.count_down();

  // The extra threads leave after a second without work.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (pool.threads() > 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pool.threads(), 2u);
}

// Threads that compute gain nothing from more threads beside them when every
// processor is taken: the queue waits, but the pool stays as it is.
#ifndef _WIN32  // Windows does not tell whether a thread runs: the pool grows, as when blocked.
TEST(HandlerPoolTest, AddsNoThreadsWhileTheBusyOnesTakeEveryProcessor) {
  HandlerPool pool(1, 8, 10ms, 1);
  std::atomic<int> done = 0;
  const auto spin = [&] {
    const auto until = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < until) {
    }
    ++done;
  };
  for (int i = 0; i < 5; ++i) pool.post(spin);
  unsigned most = 0;
  while (done < 5) {
    most = std::max(most, pool.threads());
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(most, 1u);
}
#endif

TEST(HandlerPoolTest, JoinRunsEverythingQueuedAndRefusesLaterWork) {
  std::atomic<int> done = 0;
  HandlerPool pool(1, 1, 10ms);
  for (int i = 0; i < 100; ++i) {
    pool.post([&] {
      std::this_thread::sleep_for(100us);
      ++done;
    });
  }
  pool.join();
  EXPECT_EQ(done, 100);
  pool.post([&] { ++done; });
  EXPECT_EQ(done, 100);
  EXPECT_EQ(pool.threads(), 0u);
}

}  // namespace
}  // namespace wardmere::http
