// Fuzz target: arbitrary bytes sent to the real HTTP server over loopback.
// Arbitrary bytes sent to the real HTTP server over a loopback connection in
// this process: the session's reading, the router and a body-reading route
// must answer or close, never end the process; a session that fails with an
// exception is a finding too.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "internal/common/log.hpp"
#include "internal/http/middleware.hpp"
#include "internal/http/server.hpp"

namespace {

using namespace std::chrono_literals;
using namespace wardmere;

struct Listening {
  http::Runtime runtime{2, 2, 8};
  std::unique_ptr<http::Server> server;
  std::thread serving;
  sockaddr_in address{};
};

http::Site fuzzSite() {
  http::Router router;
  router.handle("GET", "/echo", [](http::Request& request, http::Response& response) {
    response.body = request.method + " " + request.path + " " + request.query("q");
  });
  router.handle("POST", "/body", [](http::Request& request, http::Response& response) {
    auto body = request.readBody(1 << 20);
    response.status = body ? 200 : 400;
    response.body = body ? std::to_string(body->size()) : body.error().text();
  }, 1 << 20);
  router.handleQuick("GET", "/quick", [](http::Request&, http::Response& response) {
    response.body = "quick";
    return true;
  }, [](http::Request&, http::Response& response) { response.body = "slow"; });
  return http::Site{http::Pipeline(std::make_shared<const http::Router>(std::move(router)), {http::recoverer})};
}

// Every line the server logs; a session that failed ends the run.
void watchLog() {
  log::setDefault(std::make_shared<log::Logger>([](std::string_view line) {
    if (line.find("\"level\":\"ERROR\"") != std::string_view::npos) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::abort();
    }
  }));
}

Listening& listening() {
  static Listening* made = [] {
    watchLog();
    auto* made = new Listening;
    http::Limits limits;
    limits.readHeader = 300ms;
    limits.read = 600ms;
    limits.write = 600ms;
    limits.idle = 300ms;
    made->server = std::make_unique<http::Server>(made->runtime, fuzzSite(), limits);
    if (!made->server->listen("127.0.0.1:0")) std::abort();
    const std::string bound = made->server->address();
    made->address.sin_family = AF_INET;
    made->address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(bound.substr(bound.rfind(':') + 1))));
    made->address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    made->serving = std::thread([server = made->server.get()] { (void)server->serve(); });
    return made;
  }();
  return *made;
}

// Sends every byte, then half-closes, while reading what comes back, until
// the server closes or two seconds pass.
void exchange(int socket, std::string_view bytes) {
  const auto until = std::chrono::steady_clock::now() + 2s;
  bool halfClosed = false;
  char sink[65536];
  while (std::chrono::steady_clock::now() < until) {
    if (bytes.empty() && !halfClosed) {
      ::shutdown(socket, SHUT_WR);
      halfClosed = true;
    }
    pollfd watched{socket, static_cast<short>(POLLIN | (bytes.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&watched, 1, 100) <= 0) continue;
    if (watched.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t read = ::recv(socket, sink, sizeof sink, 0);
      if (read <= 0) return;
    }
    if (!bytes.empty() && (watched.revents & POLLOUT)) {
      const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Listening& server = listening();
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) std::abort();
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&server.address), sizeof server.address) != 0) {
    // The server stopped taking connections: it is gone.
    std::abort();
  }
  exchange(socket, std::string_view(reinterpret_cast<const char*>(data), size));
  ::close(socket);
  return 0;
}
