// The runtime's event loops and handler pools, as the listener and its sessions use them.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "internal/http/handler_pool.hpp"
#include "internal/http/server.hpp"

namespace wardmere::http {

// One event loop per I/O thread: a connection stays on one loop, so its
// handlers are serialised without a strand and no loop wakes another.
struct Runtime::Impl {
  struct Loop {
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
    // Made with the loop, so that its descriptors (epoll, its wake-up, its
    // timer) exist from the start, not from the loop's first connection.
    boost::asio::steady_timer reactor{io};
    std::thread thread;
  };
  std::vector<std::unique_ptr<Loop>> loops;
  std::atomic<std::size_t> next = 0;
  const unsigned coreHandlers;
  const unsigned maximumHandlers;
  std::mutex poolsMutex;
  std::vector<std::unique_ptr<HandlerPool>> pools;

  Impl(unsigned coreHandlers, unsigned maximumHandlers)
      : coreHandlers(coreHandlers), maximumHandlers(maximumHandlers) {}

  // Each listener's own handler threads, so that one listener's clients can
  // never keep another's handlers waiting.
  HandlerPool& newPool() { return newPool(coreHandlers, maximumHandlers); }
  HandlerPool& newPool(unsigned core, unsigned maximum) {
    std::lock_guard lock(poolsMutex);
    pools.push_back(std::make_unique<HandlerPool>(core, maximum, std::chrono::milliseconds(20)));
    return *pools.back();
  }

  // The loop for the next connection, in turn.
  boost::asio::io_context& pick() { return loops[next.fetch_add(1, std::memory_order_relaxed) % loops.size()]->io; }
};

}  // namespace wardmere::http
