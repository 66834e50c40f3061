// Integration test: frames gathered under the feed's WebSocket arrive whole and in order.
// Frames kept under the feed's WebSocket (shared bytes first, then frames
// kept one by one) and sent with its next write arrive as separate messages,
// whole and in order, for every length encoding.
#include "internal/api/feed/gathering_stream.hpp"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace wardmere::api::feed {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;

// Lengths on both sides of the 7-bit, 16-bit and 64-bit length forms.
const std::vector<std::size_t> lengths{0, 1, 125, 126, 127, 65535, 65536, 70000};

std::string payload(std::size_t length, char fill) { return std::string(length, fill); }

TEST(GatheringStream, KeptFramesArriveWholeAndInOrderBeforeTheWrittenOne) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto endpoint = acceptor.local_endpoint();

  std::vector<std::string> expected;
  for (std::size_t i = 0; i < lengths.size(); ++i) expected.push_back(payload(lengths[i], static_cast<char>('a' + i)));
  expected.push_back("last\n");

  std::vector<std::string> received;
  std::atomic<bool> clientDone = false;
  std::thread client([&] {
    asio::io_context clientIo;
    ws::stream<tcp::socket> link(clientIo);
    link.next_layer().connect(endpoint);
    link.handshake("127.0.0.1", "/ws");
    beast::flat_buffer buffer;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      beast::error_code error;
      link.read(buffer, error);
      if (error) break;
      EXPECT_TRUE(link.got_text());
      received.push_back(beast::buffers_to_string(buffer.data()));
      buffer.consume(buffer.size());
    }
    clientDone = true;
  });

  beast::error_code writeError = asio::error::would_block;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        beast::tcp_stream stream(co_await acceptor.async_accept(asio::use_awaitable));
        GatheringStream<beast::tcp_stream> gather(stream);
        ws::stream<GatheringStream<beast::tcp_stream>&> link(gather);
        link.text(true);
        co_await link.async_accept(asio::use_awaitable);
        // The first half as shared bytes, the rest kept one by one.
        const std::size_t half = expected.size() / 2;
        auto shared = std::make_shared<std::string>();
        for (std::size_t i = 0; i < half; ++i) appendTextFrame(*shared, expected[i]);
        gather.keepShared(shared);
        for (std::size_t i = half; i + 1 < expected.size(); ++i) gather.keepTextFrame(expected[i]);
        auto [error, written] = co_await link.async_write(asio::buffer(expected.back()), asio::as_tuple(asio::use_awaitable));
        writeError = error;
        EXPECT_EQ(written, expected.back().size());
        // A wrong length leaves the client waiting for bytes that never come: end it.
        asio::steady_timer pause(io);
        for (int i = 0; i < 100 && !clientDone; ++i) {
          pause.expires_after(std::chrono::milliseconds(20));
          co_await pause.async_wait(asio::use_awaitable);
        }
        stream.socket().shutdown(tcp::socket::shutdown_both);
        client.join();
      },
      asio::detached);
  io.run();

  EXPECT_FALSE(writeError) << writeError.message();
  ASSERT_EQ(received.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(received[i].size(), expected[i].size()) << "message " << i;
    EXPECT_EQ(received[i], expected[i]) << "message " << i;
  }
}

}  // namespace
}  // namespace wardmere::api::feed
