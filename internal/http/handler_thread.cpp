// Hands work to a handler pool and resumes the coroutine on its own loop.
#include "internal/http/handler_thread.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <memory>

namespace wardmere::http {

namespace asio = boost::asio;

// Moves blocking work off a connection's loop: the coroutine suspends, a pool thread runs the
// work, and the completion is posted back. The references captured stay valid because the
// coroutine's frame waits until then.
asio::awaitable<void> onHandlerThread(HandlerPool& pool, const std::function<void()>& work) {
  std::exception_ptr thrown;
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [&pool, &work, &thrown](auto resume) {
        // std::function needs a copyable callable, while the completion handler can only be moved,
        // so a shared pointer carries it.
        auto pending = std::make_shared<decltype(resume)>(std::move(resume));
        pool.post([&work, &thrown, pending] {
          try {
            work();
          } catch (...) {
            thrown = std::current_exception();
          }
          asio::post(std::move(*pending));
        });
      },
      asio::use_awaitable);
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace wardmere::http
