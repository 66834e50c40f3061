// The listening socket: binding, the accept loop, admission and the stop.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "internal/common/error.hpp"
#include "internal/http/session_context.hpp"

namespace wardmere::http {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(Runtime::Impl& runtime, Site site, Limits limits);

  Status listen(const std::string& address);
  std::string address() const { return bound_; }
  Status serve();
  void shutdown(std::chrono::steady_clock::time_point deadline);

 private:
  boost::asio::awaitable<void> accept(std::shared_ptr<std::promise<Status>> done);
  // One connection over a cap: told so, then closed.
  boost::asio::awaitable<void> refuse(std::shared_ptr<Connection> connection);

  std::shared_ptr<SessionContext> context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::string bound_;
};

}  // namespace wardmere::http
