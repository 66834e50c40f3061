// A small HTTP client for the tests, over loopback.
#include "tests/integration/serving/client.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <algorithm>
#include <stdexcept>

#include "internal/common/ascii.hpp"
#include "internal/http/message.hpp"
#include "internal/config/address.hpp"

namespace wardmere::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Talks HTTP over one blocking socket, so that tests control the exact bytes sent and can watch
// how a connection ends. Requests are built as text, while replies are parsed by Beast and copied
// into a Reply, which keeps repeated headers in order and compares names without regard to case.
// Parsed and raw reads share one buffer, because Beast may take in more than one reply needs. The
// last part runs a server inside the test process, on its own thread from construction to
// destruction.
std::string Reply::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii::equalsIgnoringCase(key, name)) return value;
  }
  return {};
}

// Repeated headers stay separate: two Set-Cookie lines give two values, in the order received.
std::vector<std::string> Reply::all(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (ascii::equalsIgnoringCase(key, name)) values.push_back(value);
  }
  return values;
}

// Tells an absent header from one with an empty value, for which header() gives the same empty
// string.
bool Reply::has(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii::equalsIgnoringCase(key, name)) return true;
  }
  return false;
}

// The socket is built on the io_context, so it must be declared after it and is thereby destroyed
// before it.
struct Client::Impl {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
  // Keeps bytes received beyond the end of one reply for the next read or receive, so it must live
  // as long as the connection.
  beast::flat_buffer buffer;

  void timeout(std::chrono::milliseconds limit) {
    // Splits the limit into seconds and microseconds: 1500 ms gives 1 and 500000. To the socket
    // option, zero means no limit at all.
    timeval value{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  }
};

Client::Client(const std::string& address, const std::string& from) : impl_(std::make_unique<Impl>()) {
  const auto parts = config::splitHostPort(address);
  if (!parts) throw std::invalid_argument("bad address " + address);
  // make_address takes numeric IPs only and throws on a host name.
  const asio::ip::tcp::endpoint server{asio::ip::make_address(parts->host),
                                       static_cast<unsigned short>(std::stoi(parts->port))};
  if (!from.empty()) {
    // bind needs an open socket, whereas connect would open one by itself. Port 0 leaves the
    // choice of local port to the system.
    impl_->socket.open(server.protocol());
    impl_->socket.bind({asio::ip::make_address(from), 0});
  }
  // This overload throws on failure, so a constructed Client has been connected.
  impl_->socket.connect(server);
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Client::~Client() = default;

void Client::send(std::string_view bytes) {
  beast::error_code error;
  // A failed write is not reported: the server may rightly have closed already, and tests look at
  // what they can read afterwards.
  asio::write(impl_->socket, asio::buffer(bytes.data(), bytes.size()), error);
}

std::optional<Reply> Client::read(std::chrono::milliseconds timeout) {
  impl_->timeout(timeout);
  bhttp::response_parser<bhttp::string_body> parser;
  // Lifts Beast's default cap on body size, so a large reply is not taken for an error.
  parser.body_limit(boost::none);
  beast::error_code error;
  bhttp::read(impl_->socket, impl_->buffer, parser, error);
  if (error) return std::nullopt;
  Reply reply;
  const auto& message = parser.get();
  reply.status = message.result_int();
  // Appended one by one, since a map would lose repeated headers and their order.
  for (const auto& field : message) reply.headers.emplace_back(field.name_string(), field.value());
  reply.body = message.body();
  return reply;
}

std::string Client::receive(std::size_t count, std::chrono::milliseconds timeout) {
  impl_->timeout(timeout);
  auto& buffer = impl_->buffer;
  // Bytes left over from an earlier read come first. With 30 buffered and a count of 100, 30 are
  // copied here and 70 are asked of the socket.
  const std::size_t buffered = std::min(count, buffer.size());
  std::string bytes(static_cast<const char*>(buffer.data().data()), buffered);
  buffer.consume(buffered);
  bytes.resize(count);
  beast::error_code error;
  const std::size_t read = asio::read(impl_->socket, asio::buffer(bytes.data() + buffered, count - buffered), error);
  // asio::read returns how much arrived even when it ends in an error, so this cuts off the
  // unfilled tail.
  bytes.resize(buffered + read);
  return bytes;
}

bool Client::closedWithin(std::chrono::milliseconds timeout) {
  impl_->timeout(timeout);
  char byte;
  beast::error_code error;
  while (true) {
    // Data still on its way is read and dropped, so bytes sent before the close don't hide it.
    impl_->socket.read_some(asio::buffer(&byte, 1), error);
    // A reset counts as closed too: a server that closes with unread input pending can cause one.
    if (error == asio::error::eof || error == asio::error::connection_reset) return true;
    if (error) return false;  // time-out
  }
}

std::optional<Reply> Client::request(std::string_view method, std::string_view target,
                                     const std::vector<std::pair<std::string, std::string>>& headers,
                                     std::string_view body) {
  std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: test\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  // An empty POST or PUT still states a length of 0, while a GET without a body states none.
  // Callers shouldn't pass this header themselves, or it would be sent twice.
  if (!body.empty() || method == "POST" || method == "PUT") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "\r\n";
  text += body;
  send(text);
  return read();
}

Reply fetch(const std::string& address, std::string_view method, std::string_view target,
            const std::vector<std::pair<std::string, std::string>>& headers, std::string_view body) {
  Client client(address);
  auto reply = client.request(method, target, headers, body);
  EXPECT_TRUE(reply.has_value()) << method << " " << target << ": no reply";
  // Without a reply the status is 0, so the caller's own checks fail too instead of reading an
  // empty optional.
  return reply.value_or(Reply{});
}

RunningServer::RunningServer(http::Site site, http::Limits limits)
    : server_(runtime_, std::move(site), limits) {
  // Listening comes before the thread starts, so the address is known and clients can connect once
  // the constructor returns.
  if (auto listening = server_.listen("127.0.0.1:0"); !listening) throw std::runtime_error(listening.error().text());
  address_ = server_.address();
  loop_ = std::thread([this] { (void)server_.serve(); });
}

RunningServer::~RunningServer() {
  server_.shutdown(std::chrono::steady_clock::now() + std::chrono::seconds(1));
  // The thread uses server_, so it must end before the members are destroyed; destroying a
  // joinable thread would also terminate the program.
  loop_.join();
}

}  // namespace wardmere::testing
