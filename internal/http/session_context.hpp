// What every session of one listener shares: the site, the limits, the handler threads and the books.
#pragma once

#include <algorithm>
#include <mutex>
#include <thread>

#include "internal/http/connection_books.hpp"
#include "internal/http/handler_pool.hpp"
#include "internal/http/runtime_impl.hpp"
#include "internal/http/server.hpp"

namespace wardmere::http {

struct SessionContext {
  SessionContext(Runtime::Impl& runtime, Site site, Limits limits)
      : runtime(runtime), handlers(runtime.newPool()), site(std::move(site)), limits(std::move(limits)), books(this->limits) {}

  Runtime::Impl& runtime;
  HandlerPool& handlers;
  const Site site;
  const Limits limits;
  ConnectionBooks books;

  // Upgraded connections (the live feed) have threads of their own, made
  // with the first: their work must not queue behind the slowest requests.
  // It waits on nothing slow, so their number is fixed: more threads would
  // only share the processors more thinly.
  HandlerPool& upgradedPool() {
    std::call_once(upgradedMade_, [this] {
      const unsigned threads = std::max(runtime.coreHandlers, std::thread::hardware_concurrency());
      upgradedHandlers_ = &runtime.newPool(threads, threads);
    });
    return *upgradedHandlers_;
  }

 private:
  std::once_flag upgradedMade_;
  HandlerPool* upgradedHandlers_ = nullptr;
};

}  // namespace wardmere::http
