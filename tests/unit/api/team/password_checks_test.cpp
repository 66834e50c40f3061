// The bound on password checks running at once, counted with threads that hold their slot until the test lets them go.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "internal/api/team/password_checks.hpp"

namespace wardmere::api::team {
namespace {

using namespace std::chrono_literals;

// Threads that each try for a slot and, when they get one, hold it until
// released; the most that held a slot at once is kept.
class Checkers {
 public:
  explicit Checkers(PasswordChecks& checks) : checks_(checks) {}
  ~Checkers() {
    release();
    for (auto& thread : threads_) thread.join();
  }

  void start(int count) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        auto slot = checks_.enter();
        if (!slot) {
          ++refused_;
          return;
        }
        const int now = ++inside_;
        for (int seen = most_; now > seen && !most_.compare_exchange_weak(seen, now);) {
        }
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return free_; });
        --inside_;
        ++done_;
      });
    }
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      free_ = true;
    }
    released_.notify_all();
  }
  // Until `condition` holds; false after ten seconds.
  template <typename Condition>
  bool until(Condition condition) {
    for (int i = 0; i < 10000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
    return condition();
  }
  void join() {
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }

  std::atomic<int> refused_ = 0, inside_ = 0, most_ = 0, done_ = 0;

 private:
  PasswordChecks& checks_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
  std::vector<std::thread> threads_;
};

TEST(PasswordChecksTest, NoMoreThanTheSlotsRunAndOnlyTheWaitingPlacesWait) {
  PasswordChecks checks({3, 4, 60s});
  Checkers checkers(checks);
  checkers.start(3 + 4);
  ASSERT_TRUE(checkers.until([&] { return checks.running() == 3 && checks.waiting() == 4; }));
  // Every place taken: further attempts are turned away at once.
  checkers.start(20);
  ASSERT_TRUE(checkers.until([&] { return checkers.refused_ == 20; }));
  EXPECT_EQ(checks.running(), 3u);
  EXPECT_EQ(checks.waiting(), 4u);
  // Let go: the waiting ones get their turn, never more than three at once.
  checkers.release();
  checkers.join();
  EXPECT_EQ(checkers.done_, 7);
  EXPECT_EQ(checkers.most_, 3);
  EXPECT_EQ(checkers.refused_, 20);
  EXPECT_EQ(checks.running(), 0u);
  EXPECT_EQ(checks.waiting(), 0u);
  // Freed slots are there for the next ones.
  auto again = checks.enter();
  EXPECT_TRUE(again);
}

TEST(PasswordChecksTest, AWaitThatOutlastsItsPatienceIsTurnedAway) {
  PasswordChecks checks({1, 1, 0ms});
  auto held = checks.enter();
  ASSERT_TRUE(held);
  EXPECT_FALSE(checks.enter());
  EXPECT_EQ(checks.waiting(), 0u);
  { auto moved = std::move(held); }  // a moved-from slot frees nothing twice
  EXPECT_EQ(checks.running(), 0u);
  EXPECT_TRUE(checks.enter());
}

TEST(PasswordChecksTest, SlotsAreAQuarterOfTheProcessorsWithinOneAndFour) {
  struct Case {
    unsigned processors, slots;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {1, 1}, {4, 1}, {8, 2}, {15, 3}, {64, 4}}) {
    const auto limits = PasswordChecks::forProcessors(c.processors);
    EXPECT_EQ(limits.slots, c.slots) << c.processors;
    EXPECT_EQ(limits.waitingPlaces, 4 * c.slots) << c.processors;
  }
}

}  // namespace
}  // namespace wardmere::api::team
