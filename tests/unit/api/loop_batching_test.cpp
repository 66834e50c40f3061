// The viewers of one event loop woken at once share one post to the loop,
// and those asking for a blocking step at once share one handler-thread job,
// each getting back its own outcome on its loop.
#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "internal/api/feed/loop_hops.hpp"
#include "internal/api/feed/loop_wakes.hpp"

namespace wardmere::api::feed {
namespace {

namespace asio = boost::asio;

class LoopHopsTest : public ::testing::Test {
 protected:
  asio::io_context loop{1};
  asio::thread_pool handlers{2};
  int jobs = 0;
  std::thread::id loopThread;

  // As the server's: the work on a handler thread, then back to the loop.
  LoopHops::Runner runner = [this](const std::function<void()>& work) -> asio::awaitable<void> {
    ++jobs;
    asio::steady_timer back(loop, std::chrono::steady_clock::time_point::max());
    std::exception_ptr failure;
    asio::post(handlers, [&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      asio::post(loop, [&] { back.cancel(); });
    });
    co_await back.async_wait(asio::as_tuple(asio::use_awaitable));
    if (failure) std::rethrow_exception(failure);
  };

  void runLoop() {
    loopThread = std::this_thread::get_id();
    loop.run_for(std::chrono::seconds(10));
  }
};

TEST_F(LoopHopsTest, ViewersAskingAtOnceShareOneJobInTheOrderAsked) {
  LoopHops hops(loop.get_executor());
  std::vector<int> ran;  // written on the handler thread, read after the loop
  std::vector<std::string> outcomes(4);
  std::vector<bool> onHandlerThread(4, false);
  for (int i = 0; i < 4; ++i) {
    asio::co_spawn(
        loop,
        [&, i]() -> asio::awaitable<void> {
          try {
            co_await hops.run(runner, [&, i] {
              ran.push_back(i);
              onHandlerThread[i] = std::this_thread::get_id() != loopThread;
              if (i == 2) throw std::runtime_error("lookup failed");
            });
            outcomes[i] = "done";
          } catch (const std::runtime_error& error) {
            outcomes[i] = error.what();
          }
          EXPECT_EQ(std::this_thread::get_id(), loopThread) << "viewer " << i << " resumed off its loop";
        },
        asio::detached);
  }
  runLoop();

  EXPECT_EQ(jobs, 1);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(outcomes, (std::vector<std::string>{"done", "done", "lookup failed", "done"}));
  EXPECT_EQ(onHandlerThread, std::vector<bool>(4, true));
}

TEST_F(LoopHopsTest, AskingAfterAJobLeftTakesTheNextJob) {
  LoopHops hops(loop.get_executor());
  std::map<std::string, int> jobOf;  // which job each work ran in
  asio::co_spawn(
      loop,
      [&]() -> asio::awaitable<void> {
        co_await hops.run(runner, [&] {
          jobOf["first"] = jobs;
          // Asked on the loop while this job is out: it cannot join it.
          asio::post(loop, [&] {
            asio::co_spawn(
                loop, [&]() -> asio::awaitable<void> { co_await hops.run(runner, [&] { jobOf["later"] = jobs; }); },
                asio::detached);
          });
        });
        co_await hops.run(runner, [&] { jobOf["again"] = jobs; });
      },
      asio::detached);
  runLoop();

  // The two asked after the first job left may share one.
  ASSERT_EQ(jobOf.size(), 3u);
  EXPECT_EQ(jobOf["first"], 1);
  EXPECT_GE(jobOf["later"], 2);
  EXPECT_GE(jobOf["again"], 2);
}

TEST(LoopWakesTest, WakeUpsAskedBeforeTheLoopRunsShareOnePostInOrder) {
  asio::io_context loop{1};
  const auto wakes = std::make_shared<LoopWakes>(loop.get_executor());
  std::vector<int> woken;
  std::thread publisher([&] {
    for (int i = 0; i < 3; ++i) wakes->post([&, i] { woken.push_back(i); });
  });
  publisher.join();
  EXPECT_EQ(loop.run_for(std::chrono::seconds(10)), 1u) << "handlers the loop ran";
  EXPECT_EQ(woken, (std::vector<int>{0, 1, 2}));

  // Once those ran, the next wake-up is a post of its own.
  loop.restart();
  wakes->post([&] { woken.push_back(3); });
  EXPECT_EQ(loop.run_for(std::chrono::seconds(10)), 1u);
  EXPECT_EQ(woken, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace wardmere::api::feed
