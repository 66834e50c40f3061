// One object per event loop, shared by the connections of one handler on that loop.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution/context.hpp>
#include <map>
#include <memory>
#include <mutex>

namespace wardmere::api::feed {

template <typename PerLoop>
class ByLoop {
 public:
  std::shared_ptr<PerLoop> of(const boost::asio::any_io_executor& loop) {
    const void* context = &boost::asio::query(loop, boost::asio::execution::context);
    std::lock_guard lock(mutex_);
    auto& made = loops_[context];
    if (!made) made = std::make_shared<PerLoop>(loop);
    return made;
  }

 private:
  std::mutex mutex_;
  std::map<const void*, std::shared_ptr<PerLoop>> loops_;
};

}  // namespace wardmere::api::feed
