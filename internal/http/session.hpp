// One HTTP/1.1 connection's requests, read, served and answered one after the other.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/http/body_reader.hpp"
#include "internal/http/connection.hpp"
#include "internal/http/session_context.hpp"

namespace wardmere::http {

class Session {
 public:
  Session(std::shared_ptr<SessionContext> context, std::shared_ptr<Connection> connection);

  // Serves requests until the connection ends, is closed or is taken over.
  // The caller keeps the session until the awaitable completes.
  boost::asio::awaitable<void> run();

 private:
  // The wait for a request's first byte: up to the header time-out on a new
  // connection, the idle time-out between requests. False when the
  // connection ends instead.
  boost::asio::awaitable<bool> awaitRequest();
  // The header block read whole, parsed and held to the framing rules, into
  // `request`; false when the connection ended, or was answered and closed
  // for it.
  boost::asio::awaitable<bool> readRequest(Request& request);
  // The pipeline for the request: what the I/O thread may answer, else the
  // body and a handler thread. False when no answer is to be written.
  boost::asio::awaitable<bool> serve(Request& request, Response& response);
  // False when the connection ends after this answer.
  boost::asio::awaitable<bool> writeAnswer(Response& response);
  boost::asio::awaitable<bool> writeRest(std::size_t sent);

  std::shared_ptr<SessionContext> context_;
  std::shared_ptr<Connection> connection_;
  // Bounded by the header limit: a chunk header with its extensions, or a
  // trailer, longer than that fails the read instead of growing the buffer.
  boost::beast::flat_buffer buffer_;
  std::string head_;  // each answer's status line and fields, its memory kept for the next
  std::vector<boost::asio::const_buffer> out_;  // the head and the body's pieces, its memory kept likewise
  // Made anew for each request (a parser reads one message), in place.
  std::optional<RequestParser> parsing_;
  SteadyTime start_;
  bool first_ = true;
};

}  // namespace wardmere::http
