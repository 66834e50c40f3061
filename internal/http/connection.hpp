// One accepted connection as the listener's books and its session see it.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <list>
#include <memory>
#include <string>

namespace wardmere::http {

enum class ConnectionState { idle, active, upgraded };

enum class Place { refused, general, reserved };

struct Connection : std::enable_shared_from_this<Connection> {
  explicit Connection(boost::asio::ip::tcp::socket socket) : stream(std::move(socket)) {}
  boost::beast::tcp_stream stream;
  std::string remote;
  std::string address;  // the peer's IP, what the per-address cap counts
  bool trustedProxy = false;  // held to the total cap only
  // Guarded by the books' mutex from here on.
  ConnectionState state = ConnectionState::idle;
  bool closing = false;
  // Counted by the caps until it ends or is closed to make room; a refused
  // one is only told so.
  Place place = Place::refused;
  std::list<Connection*>::iterator idlePlace;  // in the books' idle order while idle and general
  // Set before its session starts, never changed: `place` may change under it.
  bool reservedPlace = false;

  // Closes the socket on its own loop; pending operations then fail.
  void closeLater() {
    boost::asio::post(stream.get_executor(), [self = shared_from_this()] {
      boost::beast::error_code ignored;
      self->stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
      self->stream.close();
    });
  }
};

}  // namespace wardmere::http
