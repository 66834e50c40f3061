// Binds the address, accepts connections into their places and starts their sessions.
#include "internal/http/listener.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "internal/common/log.hpp"
#include "internal/config/address.hpp"
#include "internal/http/client_address.hpp"
#include "internal/http/crash_report.hpp"
#include "internal/http/session.hpp"
#include "internal/http/wire.hpp"

namespace wardmere::http {

namespace {

// What a connection over a cap gets to read its 503.
constexpr std::chrono::milliseconds refusalTime{1000};

// Tries the cheap readings first: an empty host becomes the IPv6 wildcard, a literal address is
// used as it is, and only what is left goes to name lookup, which blocks the calling thread.
// Failures come back as text naming the address, never as an exception from the port parsing.
Result<tcp::endpoint> resolve(asio::io_context& io, const std::string& address) {
  const auto parts = config::splitHostPort(address);
  if (!parts) return fail("listen tcp " + address + ": missing port in address");
  unsigned port = 0;
  try {
    const unsigned long value = std::stoul(parts->port);
    // stoul stops at the first character it cannot use, so "80x" would pass as 80; printing the
    // number back and comparing rejects that, along with "+80" and "080". The range is checked
    // before the cast to unsigned. The throw lands in the same catch as stoul's own exceptions.
    if (value > 65535 || std::to_string(value) != parts->port) throw std::out_of_range("port");
    port = static_cast<unsigned>(value);
  } catch (const std::exception&) {
    return fail("listen tcp " + address + ": invalid port");
  }
  if (parts->host.empty()) return tcp::endpoint(tcp::v6(), static_cast<unsigned short>(port));
  beast::error_code error;
  const auto ip = asio::ip::make_address(parts->host, error);
  if (!error) return tcp::endpoint(ip, static_cast<unsigned short>(port));
  tcp::resolver resolver(io);
  const auto results = resolver.resolve(parts->host, parts->port, error);
  if (error || results.empty()) {
    return fail("listen tcp " + address + ": lookup " + parts->host + ": " + lowerFirst(error.message()));
  }
  // A name with several addresses is bound on the first one only.
  return results.begin()->endpoint();
}

}  // namespace

Listener::Listener(Runtime::Impl& runtime, Site site, Limits limits)
    : context_(std::make_shared<SessionContext>(runtime, std::move(site), std::move(limits))),
      acceptor_(runtime.loops.front()->io) {}

// Failures after the address is resolved go through `failed`, which closes the acceptor before
// reporting.
Status Listener::listen(const std::string& address) {
  if (context_->books.stopping()) return fail("http: Server closed");
  auto endpoint = resolve(context_->runtime.loops.front()->io, address);
  if (!endpoint) return fail(endpoint.error());
  beast::error_code error;
  const auto failed = [&](std::string_view step) {
    // Closing gets its own error variable, so that `error` still holds the step's failure when the
    // message is built.
    beast::error_code ignored;
    acceptor_.close(ignored);
    return fail("listen tcp " + address + ": " + std::string(step) + ": " + lowerFirst(error.message()));
  };
  acceptor_.open(endpoint->protocol(), error);
  if (error) return failed("socket");
  // This has to happen between open and bind: the option needs a socket and cannot be changed once
  // the socket is bound.
  if (endpoint->address().is_v6() && endpoint->address().is_unspecified()) {
    // Every interface, IPv4 included.
    acceptor_.set_option(asio::ip::v6_only(false), error);
  }
  acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
  acceptor_.bind(*endpoint, error);
  if (error) return failed("bind");
  acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) return failed("listen");
  // Asked of the socket rather than copied from the endpoint: with port 0 the system picks the
  // port, and only the socket knows which.
  bound_ = endpointText(acceptor_.local_endpoint(error));
  return {};
}

// Blocks the caller until the accept loop ends, so it must not run on the thread that drives the
// acceptor's loop.
Status Listener::serve() {
  auto done = std::make_shared<std::promise<Status>>();
  auto result = done->get_future();
  if (context_->books.stopping()) return fail("http: Server closed");
  asio::co_spawn(acceptor_.get_executor(), accept(done), asio::detached);
  return result.get();
}

asio::awaitable<void> Listener::accept(std::shared_ptr<std::promise<Status>> done) {
  const auto self = shared_from_this();
  const Limits& limits = context_->limits;
  while (true) {
    // The new socket belongs to the loop picked here, not to the acceptor's, so its session runs
    // there.
    auto [error, socket] = co_await acceptor_.async_accept(context_->runtime.pick(), asTuple);
    if (error) {
      // Checked before the kind of error, since shutdown marks the books as stopping before it
      // closes the acceptor: the aborted accept then reads as a stop, not as a failure.
      if (context_->books.stopping()) {
        done->set_value(fail("http: Server closed"));
        co_return;
      }
      if (error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
          error == asio::error::connection_aborted) {
        // Out of file descriptors or similar: wait a little and go on, as
        // the condition is usually passing.
        asio::steady_timer pause(acceptor_.get_executor(), std::chrono::milliseconds(50));
        co_await pause.async_wait(asTuple);
        continue;
      }
      done->set_value(fail("accept tcp " + bound_ + ": " + lowerFirst(error.message())));
      co_return;
    }
    socket.set_option(tcp::no_delay(true), error);
    auto connection = std::make_shared<Connection>(std::move(socket));
    const auto peer = connection->stream.socket().remote_endpoint(error);
    connection->remote = endpointText(peer);
    connection->address = peer.address().to_string();
    connection->trustedProxy = isTrusted(connection->address, limits.trustedProxies);
    if (!context_->books.enter(connection)) continue;
    // Captures the address text rather than the connection, so the handler does not prolong the
    // connection's life.
    const auto failed = [remote = connection->remote](const std::exception_ptr& failure) {
      // A session that threw has been closed (its frame held the connection);
      // what it threw, an allocation failure included, is only logged.
      if (failure) log::error("http session failed", {{"error", describe(failure)}, {"remote", remote}});
    };
    if (connection->place == Place::refused) {
      asio::co_spawn(connection->stream.get_executor(), refuse(connection), failed);
    } else {
      // Held by the spawned function, which lives as long as the coroutine:
      // the coroutine starts later, on the connection's loop.
      auto session = std::make_shared<Session>(context_, connection);
      asio::co_spawn(connection->stream.get_executor(), [session] { return session->run(); }, failed);
    }
  }
}

// The frame owns both the connection and a reference to the listener. `booked` is declared after
// `self` and so destroyed before it, while the books it refers to still exist.
asio::awaitable<void> Listener::refuse(std::shared_ptr<Connection> connection) {
  const auto self = shared_from_this();
  const BookedConnection booked{context_->books, connection};
  // Briefly: refused connections are not counted, so each must end soon.
  co_await writeSimple(connection->stream, bhttp::status::service_unavailable, "too many connections\n", refusalTime);
  co_await lingeringClose(connection->stream);
}

// The close is posted because the acceptor is in use on its own loop and is not safe to touch from
// another thread; the captured pointer keeps the listener alive until then. Winding down runs on
// each call, with that call's deadline.
void Listener::shutdown(std::chrono::steady_clock::time_point deadline) {
  if (context_->books.stop()) {
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->acceptor_.close(ignored);
    });
  }
  context_->books.windDown(deadline);
}

}  // namespace wardmere::http
