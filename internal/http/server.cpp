#include "internal/http/server.hpp"

#include "internal/http/client_address.hpp"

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
#include <list>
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

namespace {

// What a handler throws is logged and the loop goes on: one connection's
// failure must not end every other connection on the loop, nor the process.
void runGuarded(asio::io_context& io) {
  while (true) {
    try {
      io.run();
      return;
    } catch (...) {
      log::error("event loop handler failed", {{"error", describe(std::current_exception())}});
    }
  }
}

}  // namespace

Runtime::Runtime(unsigned ioThreads, unsigned coreHandlers, unsigned maximumHandlers)
    : impl_(std::make_unique<Impl>(coreHandlers, maximumHandlers)) {
  for (unsigned i = 0; i < std::max(ioThreads, 1u); ++i) {
    auto loop = std::make_unique<Impl::Loop>();
    loop->thread = std::thread([io = &loop->io] { runGuarded(*io); });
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

enum class Place { refused, general, reserved };

struct Connection : std::enable_shared_from_this<Connection> {
  explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  std::string remote;
  std::string address;  // the peer's IP, what the per-address cap counts
  bool trustedProxy = false;  // held to the total cap only
  // Guarded by the server's mutex from here on.
  ConnectionState state = ConnectionState::idle;
  bool closing = false;
  // Counted by the caps until it ends or is closed to make room; a refused
  // one is only told so.
  Place place = Place::refused;
  std::list<Connection*>::iterator idlePlace;  // in the server's idle order while idle and general
  // Set before its session starts, never changed: `place` may change under it.
  bool reservedPlace = false;
};

// The end of the header block ("\r\n\r\n" included) in the first `size`
// bytes, searched from `from`; 0 when it has not come yet.
std::size_t headerEnd(std::string_view bytes, std::size_t from) {
  const auto found = bytes.find("\r\n\r\n", from < 3 ? 0 : from - 3);
  return found == std::string_view::npos ? 0 : found + 4;
}

// A field line continued on the next (obsolete line folding): a line that
// starts with a space or a tab.
bool foldedLine(std::string_view header) {
  for (std::size_t at = header.find('\n'); at != std::string_view::npos && at + 1 < header.size();
       at = header.find('\n', at + 1)) {
    if (header[at + 1] == ' ' || header[at + 1] == '\t') return true;
  }
  return false;
}

std::string_view bufferText(const beast::flat_buffer& buffer) {
  return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

// Why a parsed header is refused before anything else: 400 for a missing or
// doubled Host, 501 for a transfer coding other than chunked alone; none when
// it passes. Refused requests end their connection, so that no byte after
// them is read as a request of its own.
std::optional<bhttp::status> refusalOf(const bhttp::request_header<>& header) {
  const auto hosts =
      std::count_if(header.begin(), header.end(), [](const auto& field) { return field.name() == bhttp::field::host; });
  if (hosts > 1 || (hosts == 0 && header.version() >= 11)) return bhttp::status::bad_request;
  std::size_t codings = 0;
  bool chunkedAlone = true;
  for (const auto& field : header) {
    if (field.name() != bhttp::field::transfer_encoding) continue;
    ++codings;
    chunkedAlone = equalFold(trimBlanks(std::string_view(field.value())), "chunked");
  }
  if (codings > 1 || !chunkedAlone) return bhttp::status::not_implemented;
  return std::nullopt;
}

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
  std::size_t admittedCount = 0;  // in general places
  std::size_t reservedCount = 0;
  std::map<std::string, std::size_t, std::less<>> perAddress;  // in general places
  std::list<Connection*> idleOrder;  // general connections waiting for a request, longest first
  bool shuttingDown = false;
  bool serving = false;

  // With the mutex held.
  void leaveIdleOrder(Connection& connection) {
    if (connection.place == Place::general && connection.state == ConnectionState::idle) {
      idleOrder.erase(connection.idlePlace);
    }
  }
  void uncount(Connection& connection) {
    leaveIdleOrder(connection);
    if (connection.place == Place::general) {
      --admittedCount;
      const auto counted = perAddress.find(connection.address);
      if (--counted->second == 0) perAddress.erase(counted);
    } else if (connection.place == Place::reserved) {
      --reservedCount;
    }
    connection.place = Place::refused;
  }
  // A connection refused after its request was read (a reserved place asked
  // for something else) gives its place back before its lingering close, so
  // that the place is there for the next one at once.
  void release(Connection& connection) {
    std::lock_guard lock(mutex);
    uncount(connection);
  }
  bool underPressure() const { return admittedCount * 4 >= limits.maxConnections * 3; }
  bool underPressureNow() {
    std::lock_guard lock(mutex);
    return underPressure();
  }

  // False when the connection was closed meanwhile (to make room, or for the
  // stop), so that it starts nothing more.
  bool setState(const std::shared_ptr<Connection>& connection, ConnectionState state) {
    {
      std::lock_guard lock(mutex);
      if (connection->closing && state != ConnectionState::idle) return false;
      if (connection->state != state) {
        leaveIdleOrder(*connection);
        connection->state = state;
        if (state == ConnectionState::idle && connection->place == Place::general) {
          connection->idlePlace = idleOrder.insert(idleOrder.end(), connection.get());
        }
      }
    }
    changed.notify_all();
    return true;
  }

  // The place a new connection takes, with the mutex held: a general one
  // while its address is under its cap and one is free or can be freed by
  // closing the connection idle longest; else a reserved one if any is left.
  Place admit(Connection& connection) {
    const auto fromAddress = perAddress.find(connection.address);
    const std::size_t held = fromAddress == perAddress.end() ? 0 : fromAddress->second;
    if (held < limits.maxConnectionsPerAddress || connection.trustedProxy) {
      if (admittedCount >= limits.maxConnections && !idleOrder.empty()) {
        Connection& longest = *idleOrder.front();
        uncount(longest);
        longest.closing = true;
        closeLater(longest.shared_from_this());
      }
      if (admittedCount < limits.maxConnections) {
        ++admittedCount;
        ++perAddress[connection.address];
        return Place::general;
      }
    }
    if (reservedCount < limits.reservedConnections) {
      ++reservedCount;
      return Place::reserved;
    }
    return Place::refused;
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
      connection->trustedProxy = isTrusted(connection->address, limits.trustedProxies);
      bool admitted = false;
      {
        std::lock_guard lock(mutex);
        if (shuttingDown) continue;
        // Refused connections count for nothing, so that one address refused
        // over its own cap never takes the others' places.
        connection->place = admit(*connection);
        admitted = connection->place != Place::refused;
        connection->reservedPlace = connection->place == Place::reserved;
        if (connection->place == Place::general) {
          connection->idlePlace = idleOrder.insert(idleOrder.end(), connection.get());
        }
        connections.insert(connection);
      }
      asio::co_spawn(connection->stream.get_executor(), admitted ? session(connection) : refuse(connection),
                     [self, remote = connection->remote](const std::exception_ptr& failure) {
                       if (failure) self->sessionFailed(failure, remote);
                     });
    }
  }

  // A session that threw has been closed (its frame held the connection);
  // what it threw, an allocation failure included, is only logged.
  void sessionFailed(const std::exception_ptr& failure, const std::string& remote) {
    log::error("http session failed", {{"error", describe(failure)}, {"remote", remote}});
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
  bool passGate(const Request& request, Response& response, bool& crashed) {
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
        server.uncount(*connection);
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
    // Bounded by the header limit: a chunk header with its extensions, or a
    // trailer, longer than that fails the read instead of growing the buffer.
    beast::flat_buffer buffer(limits.maxHeaderBytes);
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
          const auto idle = first || !underPressureNow() ? limits.idle : std::min(limits.idle, limits.idleUnderPressure);
          stream.expires_at(first ? start + limits.readHeader : std::chrono::steady_clock::now() + idle);
          std::tie(error, read) = co_await stream.async_read_some(buffer.prepare(4096), asTuple);
        }
        if (error) co_return;
        buffer.commit(read);
      }
      if (!first) start = std::chrono::steady_clock::now();
      if (!setState(connection, ConnectionState::active)) co_return;

      // The header block whole before it is parsed, so that its lines can be
      // looked at as they came.
      std::size_t headerSize = headerEnd(bufferText(buffer), 0);
      bool tooLarge = false;
      while (headerSize == 0 && !tooLarge) {
        if (buffer.size() >= limits.maxHeaderBytes) {
          tooLarge = true;
          break;
        }
        const std::size_t searched = buffer.size();
        stream.expires_at(start + std::min(limits.readHeader, limits.read));
        auto [readError, read] =
            co_await stream.async_read_some(buffer.prepare(limits.maxHeaderBytes - buffer.size()), asTuple);
        if (readError) co_return;
        buffer.commit(read);
        headerSize = headerEnd(bufferText(buffer), searched);
      }

      // Made anew for each request (a parser reads one message), in place.
      auto& parser = parsing.emplace();
      parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
      parser.body_limit(boost::none);  // set when a handler reads the body
      beast::error_code error;
      if (tooLarge) {
        error = bhttp::error::header_limit;
      } else if (foldedLine(bufferText(buffer).substr(0, headerSize - 2))) {
        error = bhttp::error::bad_field;
      } else {
        buffer.consume(parser.put(asio::buffer(buffer.data().data(), headerSize), error));
        if (!error && !parser.is_header_done()) error = bhttp::error::bad_field;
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
      const auto refusal = target ? refusalOf(header) : bhttp::status::bad_request;
      if (refusal) {
        co_await writeSimple(stream, *refusal,
                             *refusal == bhttp::status::not_implemented ? "501 Not Implemented" : "400 Bad Request",
                             limits.write);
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
      // Forwarding headers count only from a trusted proxy; from anyone else
      // the peer's own address stands.
      request.client = clientAddress(connection->address, request.headers, limits.trustedProxies);

      std::size_t maxBody = 0;
      const QuickFunc* quick = nullptr;
      if (site.router) {
        auto match = site.router->match(request.method, request.path);
        if (match.upgrade != nullptr) {
          co_await takeOver(connection, *match.upgrade, parser.release(), std::move(request.client));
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

      // A reserved place serves only the requests it is kept for.
      if (connection->reservedPlace && !(site.reserved && site.reserved(request))) {
        release(*connection);
        co_await writeSimple(stream, bhttp::status::service_unavailable, "too many connections\n", limits.write);
        co_await lingeringClose(stream);
        co_return;
      }

      Response response;
      bool crashed = false;
      if (passGate(request, response, crashed)) {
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
                                 bhttp::request<bhttp::string_body> request, std::string client) {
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
                           },
                           std::move(client)};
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
