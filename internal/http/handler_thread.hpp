// Runs blocking work on a handler pool from a connection's coroutine.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>

#include "internal/http/handler_pool.hpp"

namespace wardmere::http {

// Runs `work` on `pool` and resumes on the caller's loop, throwing there what
// the work threw: escaping a pool thread, it would end the process.
boost::asio::awaitable<void> onHandlerThread(HandlerPool& pool, const std::function<void()>& work);

}  // namespace wardmere::http
