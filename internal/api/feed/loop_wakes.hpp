// Wake-ups from other threads for the connections of one event loop, posted once for all.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace wardmere::api::feed {

// A publication wakes every viewer at once; a post each would take the
// loop's lock and interrupt its wait once per viewer. The wake-ups asked
// before the loop gets to them go in one post.
class LoopWakes : public std::enable_shared_from_this<LoopWakes> {
 public:
  explicit LoopWakes(boost::asio::any_io_executor loop) : loop_(std::move(loop)) {}

  // From any thread: runs `wake` on the loop soon, in the order asked.
  void post(std::function<void()> wake);

 private:
  void runDue();

  const boost::asio::any_io_executor loop_;
  std::mutex mutex_;
  std::vector<std::function<void()>> due_;  // guarded by `mutex_`
  std::vector<std::function<void()>> running_;  // used on the loop only
};

}  // namespace wardmere::api::feed
