// Fixed answers, the lingering close and the texts of socket errors.
#include "internal/http/wire.hpp"

#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <array>

#include "internal/common/ascii.hpp"

namespace wardmere::http {

// Sends short fixed answers, closes streams gently and words endpoints for messages. writeSimple
// drops the result of its write, so a client that has gone away raises nothing; it announces the
// close but leaves closing to a later step such as lingeringClose.
asio::awaitable<void> writeSimple(beast::tcp_stream& stream, bhttp::status status, std::string body,
                                  std::chrono::milliseconds within) {
  bhttp::response<bhttp::string_body> response{status, 11};
  response.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  response.set(bhttp::field::connection, "close");
  response.body() = std::move(body);
  response.prepare_payload();
  stream.expires_after(within);
  co_await bhttp::async_write(stream, response, asTuple);
}

asio::awaitable<void> lingeringClose(beast::tcp_stream& stream) {
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  // Set once before the loop, the deadline covers all the reads together, so a client that keeps
  // sending cannot hold the connection longer.
  stream.expires_after(std::chrono::milliseconds(500));
  std::array<char, 8192> sink;
  while (true) {
    auto [error, read] = co_await stream.async_read_some(asio::buffer(sink), asTuple);
    if (error) break;
  }
  stream.close();
}

std::string lowerFirst(std::string text) {
  if (!text.empty()) text.front() = ascii::lower(text.front());
  return text;
}

std::string endpointText(const tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  // The brackets keep the port's colon apart from those of the address, as in "[::1]:8080".
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return host + ":" + std::to_string(endpoint.port());
}

}  // namespace wardmere::http
