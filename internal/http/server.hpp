// An HTTP/1.1 listener, the threads that serve it, its limits and what it serves.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/http/pipeline.hpp"
#include "internal/common/error.hpp"
#include "internal/config/address_range.hpp"

namespace wardmere::http {

// Per-listener limits.
struct Limits {
  std::chrono::milliseconds readHeader{5000};  // from the request's first byte
  std::chrono::milliseconds read{15000};       // header and body
  // The longest an answer's write may go without the client taking a byte;
  // an answer is never cut while its client keeps reading.
  std::chrono::milliseconds write{30000};
  std::chrono::milliseconds idle{90000};       // keep-alive wait for the next request
  // The header block, and also each chunk header and the trailer of a
  // chunked body, which the parser holds whole before it takes them.
  std::size_t maxHeaderBytes = 16384;
  // Open connections; one more is answered 503 "too many connections" and
  // closed, unless an idle connection can be closed to make room: the one idle
  // longest goes first.
  std::size_t maxConnections = 1000;
  std::size_t maxConnectionsPerAddress = 256;
  // With three quarters of the places held, a connection that falls idle
  // waits this long for its next request instead of `idle`.
  std::chrono::milliseconds idleUnderPressure{5000};
  // Places beyond `maxConnections`, for connections that the others left no
  // room for (the per-address cap included) and whose every request is one
  // the site reserves them for; none when the site reserves none.
  std::size_t reservedConnections = 0;
  // Reverse proxies whose forwarded client address is believed. Their
  // connections count for the total cap only, since each carries many clients.
  std::vector<config::AddressRange> trustedProxies{};
};

// What a listener serves: the pipeline, whose routes say how much body to
// read, which take connections over and which may be answered on the I/O
// thread; and the requests that may use the listener's reserved places (none
// when empty).
struct Site {
  Pipeline pipeline;
  std::function<bool(const Request&)> reserved = {};
};

// The threads that serve HTTP: a few run every connection's network I/O, and
// each listener has a pool of its own that runs its handlers, so that blocking
// work never stalls I/O. A pool keeps `coreHandlers` threads and grows to
// `maximumHandlers` while handlers block.
class Runtime {
 public:
  explicit Runtime(unsigned ioThreads = 2, unsigned coreHandlers = 2, unsigned maximumHandlers = 64);
  // Waits for the running handlers, then stops the I/O threads. Shut the
  // servers down first.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class Listener;

// One HTTP/1.1 listener.
class Server {
 public:
  Server(Runtime& runtime, Site site, Limits limits);
  // Shuts down at once if that has not happened.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds "host:port" (an empty host: every interface; port 0: any free one).
  Status listen(const std::string& address);
  // The bound address as "ip:port".
  std::string address() const;
  // Accepts connections until shut down, then returns the error
  // "http: Server closed"; or the error that stopped accepting.
  Status serve();

  // Stops accepting, closes idle connections and those taken over, waits
  // until every session has ended or `deadline`, then closes what remains.
  void shutdown(std::chrono::steady_clock::time_point deadline);

 private:
  std::shared_ptr<Listener> listener_;
};

}  // namespace wardmere::http
