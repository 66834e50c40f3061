// A loopback WebSocket client for the feed's tests, reading in a thread of its own as a browser does.
#include "tests/integration/feed/feed_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace wardmere::feed_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;

// Shared between the test's thread and the reader: the mutex guards messages and closed, and
// arrived signals a change to either. The io context is never run, as the calls on the stream here
// are blocking ones.
struct FeedClient::Impl {
  asio::io_context io;
  ws::stream<tcp::socket> stream{io};
  std::thread reader;
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::string> messages;
  bool closed = false;

  void read() {
    beast::flat_buffer buffer;
    while (true) {
      beast::error_code error;
      // Blocks without holding the mutex, so next can take queued messages meanwhile. Beast
      // answers pings from inside this call, which is why a client that does not read answers
      // none.
      stream.read(buffer, error);
      std::lock_guard lock(mutex);
      if (error) {
        closed = true;
        arrived.notify_all();
        return;
      }
      messages.push_back(beast::buffers_to_string(buffer.data()));
      // Without this the next message would be appended to the one just queued.
      buffer.consume(buffer.size());
      arrived.notify_all();
    }
  }
};

// Connects, shakes hands and keeps the answer even when it is a refusal, so that a test can look
// at status, body and headers. The reader starts only after a successful upgrade.
FeedClient::FeedClient(const std::string& address, const Handshake& handshake, bool reading)
    : impl_(std::make_unique<Impl>()) {
  const auto colon = address.rfind(':');
  tcp::endpoint endpoint(asio::ip::make_address(address.substr(0, colon)),
                         static_cast<unsigned short>(std::stoi(address.substr(colon + 1))));
  auto& socket = impl_->stream.next_layer();
  // Opened by hand, because the buffer size below has to be set before the connection is made.
  socket.open(endpoint.protocol());
  // A client that does not read fills its small buffer soon, so the server's writes stop.
  if (!reading) socket.set_option(asio::socket_base::receive_buffer_size(4096));
  socket.connect(endpoint);
  impl_->stream.set_option(ws::stream_base::decorator([handshake](ws::request_type& request) {
    if (handshake.origin) request.set(beast::http::field::origin, *handshake.origin);
    if (!handshake.cookie.empty()) request.set(beast::http::field::cookie, handshake.cookie);
    if (!handshake.protocols.empty()) request.set(beast::http::field::sec_websocket_protocol, handshake.protocols);
  }));
  if (handshake.deflate) {
    ws::permessage_deflate offer;
    offer.client_enable = true;
    impl_->stream.set_option(offer);
  }
  ws::response_type response;
  beast::error_code error;
  // A refused upgrade sets the error but still fills in the response, so the answer is stored
  // before the error is looked at.
  impl_->stream.handshake(response, address, "/ws", error);
  status_ = response.result_int();
  refusalBody_ = response.body();
  for (const auto& field : response) answerHeaders_.emplace_back(field.name_string(), field.value());
  if (error) return;
  if (reading) startReading();
}

// The order matters: the shutdown wakes a reader blocked in its read, the join waits for it to
// finish, and only then is the socket closed and Impl freed.
FeedClient::~FeedClient() {
  beast::error_code ignored;
  impl_->stream.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
  if (impl_->reader.joinable()) impl_->reader.join();
  impl_->stream.next_layer().close(ignored);
}

std::string FeedClient::answerHeader(const std::string& name) const {
  for (const auto& [key, value] : answerHeaders_) {
    if (beast::iequals(key, name)) return value;
  }
  return {};
}

// The thread works on Impl through a plain pointer, which stays good because the destructor joins
// first. Call it once at most, and not after construction with reading on: assigning over a
// running thread ends the program.
void FeedClient::startReading() {
  impl_->reader = std::thread([impl = impl_.get()] { impl->read(); });
}

void FeedClient::send(const std::string& text) {
  beast::error_code ignored;
  impl_->stream.write(asio::buffer(text), ignored);
}

// Looks at the queue before the closed flag, so messages that came before the end are still handed
// out one by one.
std::optional<std::string> FeedClient::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  impl_->arrived.wait_for(lock, timeout, [this] { return !impl_->messages.empty() || impl_->closed; });
  if (impl_->messages.empty()) return std::nullopt;
  std::string message = std::move(impl_->messages.front());
  impl_->messages.pop_front();
  return message;
}

// Only the reader sets closed, so a client that is not reading gets false here. The queue is left
// alone, and next can still take what arrived.
bool FeedClient::closedWithin(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, timeout, [this] { return impl_->closed; });
}

}  // namespace wardmere::feed_testing
