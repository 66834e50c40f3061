// The upgrade hand-over: the raw stream, its blocking helper and the crash guard.
#include "internal/http/upgrade_handover.hpp"

#include "internal/http/crash_report.hpp"
#include "internal/http/handler_thread.hpp"

namespace wardmere::http {

boost::asio::awaitable<void> handOver(SessionContext& context, std::shared_ptr<Connection> connection,
                                      const UpgradeHandler& handler,
                                      boost::beast::http::request<boost::beast::http::string_body> request,
                                      std::string client) {
  context.books.setState(connection, ConnectionState::upgraded);
  if (context.books.stopping()) co_return;
  connection->stream.expires_never();
  boost::beast::error_code ignored;
  connection->stream.socket().non_blocking(false, ignored);
  try {
    // Held here, not passed by value: the handler's frame refers to it.
    UpgradeRequest taken{connection->stream, std::move(request), connection->remote,
                         [&pool = context.upgradedPool()](const std::function<void()>& work) {
                           return onHandlerThread(pool, work);
                         },
                         std::move(client)};
    co_await handler.run(taken);
  } catch (...) {
    reportCrash(describe(std::current_exception()));
  }
}

}  // namespace wardmere::http
