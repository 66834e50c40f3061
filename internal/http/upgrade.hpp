// The interface of routes that take a connection over (the live feed).
#pragma once

// For the handlers that take a connection over (the live feed); includes the
// network library, so only they should include it.

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <string>

namespace wardmere::http {

// A request whose route takes the connection over. The stream has no time-outs
// set and stays valid until the handler's awaitable completes; the server
// closes it afterwards, and also when it shuts down (pending operations then
// fail). The request has its header only: an upgrade request has no body.
struct UpgradeRequest {
  boost::beast::tcp_stream& stream;
  boost::beast::http::request<boost::beast::http::string_body> request;
  std::string remoteAddress;
  // Runs the work on the server's handler threads and resumes on the
  // connection's loop, throwing there what the work threw; the work stays
  // valid until then. The server joins those threads before its loops go, so
  // nothing comes back to a loop that is gone.
  std::function<boost::asio::awaitable<void>(const std::function<void()>& work)> blocking;
  // The client's IP, as Request::client.
  std::string client;
};

struct UpgradeHandler {
  // Runs on the connection's event loop (one thread); it may start further
  // coroutines on stream.get_executor() and must not block (blocking work goes through `blocking`).
  // The request stays valid until the awaitable completes.
  std::function<boost::asio::awaitable<void>(UpgradeRequest&)> run;
};

}  // namespace wardmere::http
