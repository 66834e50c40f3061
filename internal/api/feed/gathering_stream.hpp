// A stream under the feed's WebSocket that keeps finished frames and sends them ahead of its next write.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wardmere::api::feed {

// Appends one complete text frame carrying `payload`, unmasked, as a server
// sends it.
inline void appendTextFrame(std::string& out, std::string_view payload) {
  char header[10];
  std::size_t length = 2;
  header[0] = static_cast<char>(0x81);  // final fragment, text
  const std::size_t size = payload.size();
  if (size < 126) {
    header[1] = static_cast<char>(size);
  } else if (size <= 0xffff) {
    header[1] = static_cast<char>(126);
    header[2] = static_cast<char>(size >> 8);
    header[3] = static_cast<char>(size & 0xff);
    length = 4;
  } else {
    header[1] = static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) header[length++] = static_cast<char>((size >> shift) & 0xff);
  }
  out.append(header, length).append(payload);
}

// The layer under a feed's WebSocket. Whole text frames can be kept here
// instead of sent (unmasked, as a server sends them); the WebSocket's next
// write sends the kept bytes and its own in one system call. A snapshot's
// frames then cost one send instead of one each, and every byte still leaves
// inside one of the WebSocket's own writes, so its control frames never
// interleave with ours. One thread only.
template <typename NextLayer>
class GatheringStream {
 public:
  using executor_type = typename NextLayer::executor_type;

  explicit GatheringStream(NextLayer& next) : next_(next) {}

  executor_type get_executor() { return next_.get_executor(); }
  NextLayer& next_layer() { return next_; }
  const NextLayer& next_layer() const { return next_; }

  // Keeps one complete text frame carrying `payload`.
  void keepTextFrame(std::string_view payload) { appendTextFrame(kept_, payload); }

  // Keeps bytes that are whole text frames already (made with
  // appendTextFrame) and shared with other connections; they go out before
  // the frames kept one by one, and are never copied.
  void keepShared(std::shared_ptr<const std::string> frames) { keptShared_ = std::move(frames); }

  // The WebSocket's next close frame goes out carrying `code` instead of the
  // one it chose (it echoes codes it takes for valid).
  void closeWith(std::uint16_t code) {
    closeFrame_ = {static_cast<char>(0x88), 2, static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
  }

  void dropKept() {
    kept_.clear();
    keptShared_.reset();
  }

  template <typename Buffers, typename Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return next_.async_read_some(buffers, std::forward<Token>(token));
  }

  template <typename Buffers, typename Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto handler, const Buffers& buffers) {
          const std::size_t size = boost::asio::buffer_size(buffers);
          if (!closeFrame_.empty() && startsCloseFrame(buffers)) {
            sendAll(boost::asio::buffer(closeFrame_), std::move(handler), size);
            return;
          }
          if (kept_.empty() && !keptShared_) {
            sendAll(buffers, std::move(handler), size);
            return;
          }
          sendingShared_ = std::move(keptShared_);
          sending_ = std::move(kept_);
          kept_.clear();
          // Kept bytes go first; the caller learns only about its own.
          std::vector<boost::asio::const_buffer> all;
          if (sendingShared_) all.emplace_back(boost::asio::buffer(*sendingShared_));
          if (!sending_.empty()) all.emplace_back(boost::asio::buffer(sending_));
          for (const auto& piece : boost::beast::buffers_range_ref(buffers)) all.emplace_back(piece);
          sendAll(all, std::move(handler), size);
        },
        token, buffers);
  }

 private:
  template <typename Buffers>
  static bool startsCloseFrame(const Buffers& buffers) {
    for (const auto& piece : boost::beast::buffers_range_ref(buffers)) {
      if (piece.size() == 0) continue;
      return static_cast<const unsigned char*>(piece.data())[0] == 0x88;
    }
    return false;
  }

  template <typename Buffers, typename Handler>
  void sendAll(const Buffers& buffers, Handler handler, std::size_t own) {
    boost::asio::async_write(
        next_, buffers, [this, handler = std::move(handler), own](boost::beast::error_code error, std::size_t) mutable {
          sending_.clear();
          sendingShared_.reset();
          std::move(handler)(error, error ? 0 : own);
        });
  }

  NextLayer& next_;
  std::string kept_;
  std::string sending_;
  std::shared_ptr<const std::string> keptShared_;
  std::shared_ptr<const std::string> sendingShared_;
  std::string closeFrame_;
};

// Closing follows a close frame, after which no data frame may go out: what
// is still kept is dropped.
template <typename NextLayer, typename Handler>
void async_teardown(boost::beast::role_type role, GatheringStream<NextLayer>& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  stream.dropKept();
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace wardmere::api::feed
