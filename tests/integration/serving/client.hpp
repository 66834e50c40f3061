// A small HTTP client for the tests, over loopback.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "internal/http/server.hpp"

namespace wardmere::testing {

struct Reply {
  unsigned status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header (name in any letter case), empty when absent.
  std::string header(std::string_view name) const;
  std::vector<std::string> all(std::string_view name) const;
  bool has(std::string_view name) const;
};

// A blocking HTTP/1.1 client over one loopback connection, reading replies
// with Beast. Raw bytes can be sent, to build requests no library would.
class Client {
 public:
  // Connects to "ip:port", from the local IP `from` when one is given.
  explicit Client(const std::string& address, const std::string& from = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void send(std::string_view bytes);
  // The next reply; nullopt when the connection closed or nothing came in time.
  std::optional<Reply> read(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The next `count` bytes as sent, unparsed; fewer when the connection closed
  // or nothing more came in time.
  std::string receive(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when the server closes the connection within `timeout`.
  bool closedWithin(std::chrono::milliseconds timeout);

  // Sends one request (Host and Content-Length added) and reads its reply.
  std::optional<Reply> request(std::string_view method, std::string_view target,
                               const std::vector<std::pair<std::string, std::string>>& headers = {},
                               std::string_view body = {});

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// One request on a fresh connection; fails the test when no reply comes.
Reply fetch(const std::string& address, std::string_view method, std::string_view target,
            const std::vector<std::pair<std::string, std::string>>& headers = {}, std::string_view body = {});

// A server on 127.0.0.1 with an ephemeral port, serving on a thread of its own.
class RunningServer {
 public:
  explicit RunningServer(http::Site site, http::Limits limits = {});
  ~RunningServer();

  const std::string& address() const { return address_; }
  http::Server& server() { return server_; }

 private:
  http::Runtime runtime_;
  http::Server server_;
  std::string address_;
  std::thread loop_;
};

}  // namespace wardmere::testing
