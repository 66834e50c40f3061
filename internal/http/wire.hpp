// Small steps on a connection's stream: a fixed answer, a close that keeps it, error texts.
#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/status.hpp>
#include <chrono>
#include <string>

namespace wardmere::http {

// The names the transport's own files use for the network library.
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// Completion with the error as a value, never thrown.
inline constexpr auto asTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

using SteadyTime = std::chrono::steady_clock::time_point;

// A plain-text answer that closes the connection, written within `within`.
boost::asio::awaitable<void> writeSimple(boost::beast::tcp_stream& stream, boost::beast::http::status status,
                                         std::string body, std::chrono::milliseconds within);

// Closes without losing the answer: a close with unread request bytes would
// reset the connection before the client has read what was sent.
boost::asio::awaitable<void> lingeringClose(boost::beast::tcp_stream& stream);

// Errors read as the platform words them, starting in lower case.
std::string lowerFirst(std::string text);

// "ip:port", the IPv6 address in brackets.
std::string endpointText(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace wardmere::http
