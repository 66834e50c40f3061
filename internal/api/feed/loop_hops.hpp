// The blocking steps of the viewers on one event loop, run as one handler-thread job.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <exception>
#include <functional>
#include <vector>

namespace wardmere::api::feed {

// A publication wakes every viewer at once. Each hopping to a handler thread
// and back on its own costs two thread wake-ups per viewer, far more than the
// step itself when its result is shared; so the viewers of a loop that ask
// while the loop runs its queued handlers go together, one job for all, one
// wake-up back. Used on its loop only.
class LoopHops {
 public:
  // Runs `work` on a handler thread and comes back to the loop.
  using Runner = std::function<boost::asio::awaitable<void>(const std::function<void()>& work)>;

  explicit LoopHops(boost::asio::any_io_executor loop) : loop_(std::move(loop)) {}

  // Runs `work` with the others asked for on this loop meanwhile, in the
  // order asked, and throws here what it threw.
  boost::asio::awaitable<void> run(const Runner& runner, const std::function<void()>& work);

 private:
  struct Waiting {
    const std::function<void()>* work;
    boost::asio::steady_timer resumed;  // cancelled once the work ran
    bool done = false;
    std::exception_ptr failure;
  };

  boost::asio::awaitable<void> runPending(Runner runner);

  boost::asio::any_io_executor loop_;
  std::vector<Waiting*> pending_;  // each lives in a suspended caller's frame
  bool jobDue_ = false;
};

}  // namespace wardmere::api::feed
