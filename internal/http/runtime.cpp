// Starts the I/O threads and stops them after the handler pools have drained.
#include <algorithm>

#include "internal/common/log.hpp"
#include "internal/http/crash_report.hpp"
#include "internal/http/runtime_impl.hpp"

namespace wardmere::http {

namespace {

// What a handler throws is logged and the loop goes on: one connection's
// failure must not end every other connection on the loop, nor the process.
void runGuarded(boost::asio::io_context& io) {
  while (true) {
    try {
      io.run();
      return;
    } catch (...) {
      log::error("event loop handler failed", {{"error", describe(std::current_exception())}});
    }
  }
}

}  // namespace

Runtime::Runtime(unsigned ioThreads, unsigned coreHandlers, unsigned maximumHandlers)
    : impl_(std::make_unique<Impl>(coreHandlers, maximumHandlers)) {
  for (unsigned i = 0; i < std::max(ioThreads, 1u); ++i) {
    auto loop = std::make_unique<Impl::Loop>();
    loop->thread = std::thread([io = &loop->io] { runGuarded(*io); });
    impl_->loops.push_back(std::move(loop));
  }
}

Runtime::~Runtime() {
  for (auto& pool : impl_->pools) pool->join();
  for (auto& loop : impl_->loops) loop->io.stop();
  for (auto& loop : impl_->loops) loop->thread.join();
}

}  // namespace wardmere::http
