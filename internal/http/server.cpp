#include "internal/http/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "internal/http/handler_pool.hpp"
#include "internal/http/middleware.hpp"
#include "internal/http/response_head.hpp"
#include "internal/http/upgrade.hpp"
#include "internal/http/url.hpp"
#include "internal/common/log.hpp"
#include "internal/common/timefmt.hpp"
#include "internal/config/address.hpp"

namespace wardmere::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using SteadyTime = std::chrono::steady_clock::time_point;

constexpr auto asTuple = asio::as_tuple(asio::use_awaitable);

// What a connection over a cap gets to read its 503.
constexpr std::chrono::milliseconds refusalTime{1000};

// One event loop per I/O thread: a connection stays on one loop, so its
// handlers are serialised without a strand and no loop wakes another.
struct Runtime::Impl {
  struct Loop {
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    // Made with the loop, so that its descriptors (epoll, its wake-up, its
    // timer) exist from the start, not from the loop's first connection.
    asio::steady_timer reactor{io};
    std::thread thread;
  };
  std::vector<std::unique_ptr<Loop>> loops;
  std::atomic<std::size_t> next = 0;
  const unsigned coreHandlers;
  const unsigned maximumHandlers;
  std::mutex poolsMutex;
  std::vector<std::unique_ptr<HandlerPool>> pools;

  Impl(unsigned coreHandlers, unsigned maximumHandlers)
      : coreHandlers(coreHandlers), maximumHandlers(maximumHandlers) {}

  // Each listener's own handler threads, so that one listener's clients can
  // never keep another's handlers waiting.
  HandlerPool& newPool() { return newPool(coreHandlers, maximumHandlers); }
  HandlerPool& newPool(unsigned core, unsigned maximum) {
    std::lock_guard lock(poolsMutex);
    pools.push_back(std::make_unique<HandlerPool>(core, maximum, std::chrono::milliseconds(20)));
    return *pools.back();
  }

  // The loop for the next connection, in turn.
  asio::io_context& pick() { return loops[next.fetch_add(1, std::memory_order_relaxed) % loops.size()]->io; }
};

Runtime::Runtime(unsigned ioThreads, unsigned coreHandlers, unsigned maximumHandlers)
    : impl_(std::make_unique<Impl>(coreHandlers, maximumHandlers)) {
  for (unsigned i = 0; i < std::max(ioThreads, 1u); ++i) {
    auto loop = std::make_unique<Impl::Loop>();
    loop->thread = std::thread([io = &loop->io] { io->run(); });
    impl_->loops.push_back(std::move(loop));
  }
}

Runtime::~Runtime() {
  for (auto& pool : impl_->pools) pool->join();
  for (auto& loop : impl_->loops) loop->io.stop();
  for (auto& loop : impl_->loops) loop->thread.join();
}

namespace {

std::string endpointText(const tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return host + ":" + std::to_string(endpoint.port());
}

// Errors read as the platform words them, starting in lower case.
std::string lowerFirst(std::string text) {
  if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') text.front() = static_cast<char>(text.front() - 'A' + 'a');
  return text;
}

// The Date header, formatted once per second per thread.
const std::string& dateHeader() {
  thread_local std::chrono::sys_seconds formattedFor{};
  thread_local std::string text;
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  if (now != formattedFor) {
    formattedFor = now;
    text = timefmt::formatHttpDate(now);
  }
  return text;
}

enum class ConnectionState { idle, active, upgraded };

struct Connection {
  explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  std::string remote;
  std::string address;  // the peer's IP, what the per-address cap counts
  ConnectionState state = ConnectionState::idle;  // guarded by the server's mutex
  bool closing = false;                           // guarded by the server's mutex
  bool admitted = false;  // counted by the caps; a refused one is only told so
};

using RequestParser = bhttp::request_parser<bhttp::string_body>;

}  // namespace

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  Impl(Runtime::Impl& runtime, Site site, Limits limits)
      : runtime(runtime),
        handlers(runtime.newPool()),
        site(std::move(site)),
        limits(limits),
        acceptor(runtime.loops.front()->io) {}

  Runtime::Impl& runtime;
  HandlerPool& handlers;
  // Upgraded connections (the live feed) have threads of their own, made
  // with the first: their work must not queue behind the slowest requests.
  // It waits on nothing slow, so their number is fixed: more threads would
  // only share the processors more thinly.
  std::once_flag upgradedMade;
  HandlerPool* upgradedHandlers = nullptr;
  const Site site;
  const Limits limits;
  tcp::acceptor acceptor;
  std::string bound;

  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::shared_ptr<Connection>> connections;  // admitted and refused
  std::size_t admittedCount = 0;
  std::map<std::string, std::size_t, std::less<>> perAddress;  // admitted ones
  bool shuttingDown = false;
  bool serving = false;

  void setState(const std::shared_ptr<Connection>& connection, ConnectionState state) {
    {
      std::lock_guard lock(mutex);
      connection->state = state;
    }
    changed.notify_all();
  }

  bool closingNow() {
    std::lock_guard lock(mutex);
    return shuttingDown;
  }

  // Closes the socket on its own loop; pending operations then fail.
  static void closeLater(const std::shared_ptr<Connection>& connection) {
    asio::post(connection->stream.get_executor(), [connection] {
      beast::error_code ignored;
      connection->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
      connection->stream.close();
    });
  }

  asio::awaitable<void> accept(std::shared_ptr<std::promise<Status>> done) {
    auto self = shared_from_this();
    while (true) {
      auto [error, socket] = co_await acceptor.async_accept(runtime.pick(), asTuple);
      if (error) {
        if (closingNow()) {
          done->set_value(fail("http: Server closed"));
          co_return;
        }
        if (error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
            error == asio::error::connection_aborted) {
          // Out of file descriptors or similar: wait a little and go on, as
          // the condition is usually passing.
          asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(50));
          co_await pause.async_wait(asTuple);
          continue;
        }
        done->set_value(fail("accept tcp " + bound + ": " + lowerFirst(error.message())));
        co_return;
      }
      socket.set_option(tcp::no_delay(true), error);
      auto connection = std::make_shared<Connection>(std::move(socket));
      const auto peer = connection->stream.socket().remote_endpoint(error);
      connection->remote = endpointText(peer);
      connection->address = peer.address().to_string();
      {
        std::lock_guard lock(mutex);
        if (shuttingDown) continue;
        // Refused connections count for nothing, so that one address refused
        // over its own cap never takes the others' places.
        const auto fromAddress = perAddress.find(connection->address);
        const std::size_t held = fromAddress == perAddress.end() ? 0 : fromAddress->second;
        connection->admitted = admittedCount < limits.maxConnections && held < limits.maxConnectionsPerAddress;
        if (connection->admitted) {
          ++admittedCount;
          ++perAddress[connection->address];
        }
        connections.insert(connection);
      }
      asio::co_spawn(connection->stream.get_executor(),
                     connection->admitted ? session(connection) : refuse(connection), asio::detached);
    }
  }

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

  // Reads the rest of the body before dispatch, at most `limit` bytes.
  asio::awaitable<Result<std::string>> readBody(std::shared_ptr<Connection> connection, RequestParser& parser,
                                                beast::flat_buffer& buffer, std::size_t limit, SteadyTime deadline) {
    auto& stream = connection->stream;
    if (parser.is_done()) co_return std::move(parser.get().body());
    if (const auto length = parser.content_length(); length && *length > limit) {
      co_return fail("http: request body too large");
    }
    if (equalFold(std::string_view(parser.get()[bhttp::field::expect]), "100-continue")) {
      bhttp::response<bhttp::empty_body> proceed{bhttp::status::continue_, 11};
      stream.expires_at(deadline);
      auto [error, written] = co_await bhttp::async_write(stream, proceed, asTuple);
      if (error) co_return fail(lowerFirst(error.message()));
    }
    parser.body_limit(limit);
    stream.expires_at(deadline);
    auto [error, read] = co_await bhttp::async_read(stream, buffer, parser, asTuple);
    if (error == bhttp::error::body_limit) co_return fail("http: request body too large");
    if (error == bhttp::error::partial_message || error == bhttp::error::end_of_stream) co_return fail("unexpected EOF");
    if (error) co_return fail(lowerFirst(error.message()));
    co_return std::move(parser.get().body());
  }

  // The site's gate, on this thread; true when the request goes on.
  bool admit(const Request& request, Response& response, bool& crashed) {
    if (!site.gate) return true;
    try {
      return site.gate(request, response);
    } catch (...) {
      reportCrash(describe(std::current_exception()));
      crashed = true;
      return false;
    }
  }

  // The site's quick answer, on this thread; false leaves the request, and an
  // untouched response, to the handler pool.
  bool answerQuickly(Request& request, Response& response, const QuickFunc& answer, bool& crashed) {
    try {
      if (site.quick(request, response, answer)) return true;
    } catch (...) {
      reportCrash(describe(std::current_exception()));
      crashed = true;
      return true;
    }
    response = Response();
    return false;
  }

  HandlerPool& upgradedPool() {
    std::call_once(upgradedMade, [this] {
      const unsigned threads = std::max(runtime.coreHandlers, std::thread::hardware_concurrency());
      upgradedHandlers = &runtime.newPool(threads, threads);
    });
    return *upgradedHandlers;
  }

  // Runs `work` on a handler pool and resumes on the connection's loop.
  asio::awaitable<void> onHandlerThread(HandlerPool& pool, const std::function<void()>& work) {
    // What the work throws is thrown again here, in the caller's coroutine:
    // escaping a pool thread, it would end the process.
    std::exception_ptr thrown;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&pool, &work, &thrown](auto resume) {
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

  // Closes without losing the answer: a close with unread request bytes would
  // reset the connection before the client has read what was sent.
  asio::awaitable<void> lingeringClose(beast::tcp_stream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(std::chrono::milliseconds(500));
    std::array<char, 8192> sink;
    while (true) {
      auto [error, read] = co_await stream.async_read_some(asio::buffer(sink), asTuple);
      if (error) break;
    }
    stream.close();
  }

  // The rest of an answer, however long it takes while the client reads:
  // the deadline is on progress, not on the whole, so a large answer to a
  // slow reader arrives whole. One that the deadline ends is logged, as its
  // client sees a declared length cut short.
  asio::awaitable<bool> writeRest(const std::shared_ptr<Connection>& connection,
                                  const std::vector<asio::const_buffer>& out, std::size_t sent) {
    beast::buffers_suffix<std::vector<asio::const_buffer>> rest(out);
    rest.consume(sent);
    const std::size_t total = asio::buffer_size(out);
    while (sent < total) {
      connection->stream.expires_after(limits.write);
      auto [error, written] = co_await connection->stream.async_write_some(rest, asTuple);
      rest.consume(written);
      sent += written;
      if (!error) continue;
      if (error == beast::error::timeout) {
        log::warn("answer cut off: the client took nothing within the write time-out",
                  {{"remote", connection->remote},
                   {"sentBytes", std::to_string(sent)},
                   {"answerBytes", std::to_string(total)},
                   {"timeoutMs", std::to_string(limits.write.count())}});
      }
      co_return false;
    }
    co_return true;
  }

  // Leaves the server's books on every way out of a connection's coroutine.
  struct Forget {
    Impl& server;
    std::shared_ptr<Connection> connection;
    ~Forget() {
      {
        std::lock_guard lock(server.mutex);
        server.connections.erase(connection);
        if (connection->admitted) {
          --server.admittedCount;
          const auto counted = server.perAddress.find(connection->address);
          if (--counted->second == 0) server.perAddress.erase(counted);
        }
      }
      server.changed.notify_all();
    }
  };

  // One connection over a cap: told so, then closed.
  asio::awaitable<void> refuse(std::shared_ptr<Connection> connection) {
    auto self = shared_from_this();
    const Forget forget{*this, connection};
    // Briefly: refused connections are not counted, so each must end soon.
    co_await writeSimple(connection->stream, bhttp::status::service_unavailable, "too many connections\n",
                         refusalTime);
    co_await lingeringClose(connection->stream);
  }

  asio::awaitable<void> session(std::shared_ptr<Connection> connection) {
    auto self = shared_from_this();
    const Forget forget{*this, connection};
    auto& stream = connection->stream;
    // Reads and writes on the session's own path never block: they take or
    // send what they can and leave the rest to the loop.
    beast::error_code ignored;
    stream.socket().non_blocking(true, ignored);
    beast::flat_buffer buffer;
    std::string head;  // each answer's status line and fields, its memory kept for the next
    std::vector<asio::const_buffer> out;  // the head and the body's pieces, its memory kept likewise
    std::optional<RequestParser> parsing;
    SteadyTime start = std::chrono::steady_clock::now();
    bool first = true;
    while (true) {
      // The wait for a request's first byte: up to the header time-out on a
      // new connection, the idle time-out between requests.
      if (buffer.size() == 0) {
        // What has come already is taken at once: the timed wait on the loop
        // is for when nothing has.
        beast::error_code error;
        std::size_t read = stream.socket().read_some(buffer.prepare(4096), error);
        if (error == asio::error::would_block) {
          stream.expires_at(first ? start + limits.readHeader : std::chrono::steady_clock::now() + limits.idle);
          std::tie(error, read) = co_await stream.async_read_some(buffer.prepare(4096), asTuple);
        }
        if (error) co_return;
        buffer.commit(read);
      }
      if (!first) start = std::chrono::steady_clock::now();
      setState(connection, ConnectionState::active);

      // Made anew for each request (a parser reads one message), in place.
      auto& parser = parsing.emplace();
      parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
      parser.body_limit(boost::none);  // set when a handler reads the body
      // A header already read whole is parsed here and now: Beast's read
      // would only hand it over on the loop's next turn.
      beast::error_code error;
      buffer.consume(parser.put(buffer.data(), error));
      if (error == bhttp::error::need_more) error = {};
      if (!error && !parser.is_header_done()) {
        stream.expires_at(start + std::min(limits.readHeader, limits.read));
        auto [readError, read] = co_await bhttp::async_read_header(stream, buffer, parser, asTuple);
        error = readError;
      }
      if (error == bhttp::error::header_limit) {
        co_await writeSimple(stream, bhttp::status::request_header_fields_too_large,
                             "431 Request Header Fields Too Large", limits.write);
        co_await lingeringClose(stream);
        co_return;
      }
      if (error == bhttp::error::end_of_stream || error == beast::error::timeout ||
          error == asio::error::operation_aborted || error == asio::error::connection_reset ||
          error == asio::error::eof) {
        co_return;
      }
      if (error) {
        co_await writeSimple(stream, bhttp::status::bad_request, "400 Bad Request", limits.write);
        co_await lingeringClose(stream);
        co_return;
      }
      const auto& header = parser.get();
      const auto target = parseTarget(std::string_view(header.target()));
      if (!target) {
        co_await writeSimple(stream, bhttp::status::bad_request, "400 Bad Request", limits.write);
        co_await lingeringClose(stream);
        co_return;
      }

      Request request;
      request.method = std::string(header.method_string());
      request.target = std::string(header.target());
      request.path = target->path;
      request.rawQuery = target->rawQuery;
      request.remoteAddress = connection->remote;
      for (const auto& field : header) request.headers.add(field.name_string(), field.value());

      std::size_t maxBody = 0;
      const QuickFunc* quick = nullptr;
      if (site.router) {
        auto match = site.router->match(request.method, request.path);
        if (match.upgrade != nullptr) {
          co_await takeOver(connection, *match.upgrade, parser.release());
          co_return;
        }
        maxBody = match.maxBody;
        request.route = match.pattern;
        if (match.quick != nullptr && site.quick) {
          // Matched once: the quick answer runs on this match.
          quick = match.quick;
          request.params = std::move(match.params);
        }
      }

      Response response;
      bool crashed = false;
      if (admit(request, response, crashed)) {
        if (maxBody > 0) request.body = co_await readBody(connection, parser, buffer, maxBody, start + limits.read);
        if (quick == nullptr || !answerQuickly(request, response, *quick, crashed)) {
          co_await onHandlerThread(handlers, [&] {
            try {
              site.serve(request, response);
            } catch (...) {
              reportCrash(describe(std::current_exception()));
              crashed = true;
            }
          });
        }
      }
      // A crash that no middleware caught, or a handler's own choice, ends the
      // connection without an answer.
      if (crashed || response.drop) co_return;

      const bool bodyRead = parser.is_done();
      const bool keepAlive = header.keep_alive() && bodyRead && !closingNow();
      head.clear();
      if (!writeHead(head, header.version(), response, dateHeader(), keepAlive)) {
        reportCrash("http: a header field holds CR, LF or NUL");
        co_return;
      }
      // The head and the body's pieces, shared or owned by the response, in
      // one write, at once as far as the socket takes them; the timed write on
      // the loop is for what it does not.
      out.clear();
      out.push_back(asio::buffer(head));
      if (carriesBody(response.status)) {
        response.eachPiece([&](std::string_view piece) { out.push_back(asio::buffer(piece.data(), piece.size())); });
      }
      beast::error_code writeError;
      const std::size_t sent = stream.socket().write_some(out, writeError);
      if (writeError && writeError != asio::error::would_block) co_return;
      if (sent < asio::buffer_size(out)) {
        if (!co_await writeRest(connection, out, sent)) co_return;
      }
      if (!keepAlive) {
        if (!bodyRead) {
          co_await lingeringClose(stream);
        } else {
          beast::error_code ignored;
          stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
        co_return;
      }
      parsing.reset();  // a body read stays no longer than its request
      first = false;
      setState(connection, ConnectionState::idle);
    }
  }

  asio::awaitable<void> takeOver(std::shared_ptr<Connection> connection, const UpgradeHandler& handler,
                                 bhttp::request<bhttp::string_body> request) {
    setState(connection, ConnectionState::upgraded);
    {
      std::lock_guard lock(mutex);
      if (shuttingDown) co_return;
    }
    connection->stream.expires_never();
    beast::error_code ignored;
    connection->stream.socket().non_blocking(false, ignored);
    try {
      // Held here, not passed by value: the handler's frame refers to it.
      UpgradeRequest taken{connection->stream, std::move(request), connection->remote,
                           [this, &pool = upgradedPool()](const std::function<void()>& work) {
                             return onHandlerThread(pool, work);
                           }};
      co_await handler.run(taken);
    } catch (...) {
      reportCrash(describe(std::current_exception()));
    }
  }
};

Server::Server(Runtime& runtime, Site site, Limits limits)
    : impl_(std::make_shared<Impl>(runtime.impl(), std::move(site), limits)) {}

Server::~Server() { shutdown(std::chrono::steady_clock::now()); }

namespace {

Result<tcp::endpoint> resolve(asio::io_context& io, const std::string& address) {
  const auto parts = config::splitHostPort(address);
  if (!parts) return fail("listen tcp " + address + ": missing port in address");
  unsigned port = 0;
  try {
    const unsigned long value = std::stoul(parts->port);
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
  return results.begin()->endpoint();
}

}  // namespace

Status Server::listen(const std::string& address) {
  if (impl_->closingNow()) return fail("http: Server closed");
  auto endpoint = resolve(impl_->runtime.loops.front()->io, address);
  if (!endpoint) return fail(endpoint.error());
  auto& acceptor = impl_->acceptor;
  beast::error_code error;
  const auto failed = [&](std::string_view step) {
    beast::error_code ignored;
    acceptor.close(ignored);
    return fail("listen tcp " + address + ": " + std::string(step) + ": " + lowerFirst(error.message()));
  };
  acceptor.open(endpoint->protocol(), error);
  if (error) return failed("socket");
  if (endpoint->address().is_v6() && endpoint->address().is_unspecified()) {
    // Every interface, IPv4 included.
    acceptor.set_option(asio::ip::v6_only(false), error);
  }
  acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  acceptor.bind(*endpoint, error);
  if (error) return failed("bind");
  acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return failed("listen");
  impl_->bound = endpointText(acceptor.local_endpoint(error));
  return {};
}

std::string Server::address() const { return impl_->bound; }

Status Server::serve() {
  auto done = std::make_shared<std::promise<Status>>();
  auto result = done->get_future();
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->shuttingDown) return fail("http: Server closed");
    impl_->serving = true;
  }
  asio::co_spawn(impl_->acceptor.get_executor(), impl_->accept(done), asio::detached);
  return result.get();
}

void Server::shutdown(std::chrono::steady_clock::time_point deadline) {
  auto& impl = *impl_;
  std::unique_lock lock(impl.mutex);
  if (!impl.shuttingDown) {
    impl.shuttingDown = true;
    asio::post(impl.acceptor.get_executor(), [server = impl_] {
      beast::error_code ignored;
      server->acceptor.close(ignored);
    });
  }
  const auto closeIf = [&](auto&& wanted) {
    bool active = false;
    for (const auto& connection : impl.connections) {
      if (!wanted(*connection)) {
        active = true;
        continue;
      }
      if (!connection->closing) {
        connection->closing = true;
        Impl::closeLater(connection);
      }
    }
    return active;
  };
  // Every session ends before the runtime may go: answers in flight finish,
  // idle and taken-over connections are closed at once and wound down.
  while (!impl.connections.empty()) {
    closeIf([](const Connection& connection) { return connection.state != ConnectionState::active; });
    if (impl.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
      closeIf([](const Connection&) { return true; });
      return;
    }
  }
}

}  // namespace wardmere::http
