// Raw deflate of whole WebSocket messages without context takeover, and the bounded inflating of a client's compressed messages.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wardmere::api::feed {

// The window every message is compressed with; a client that bounds the
// server's window below it is not offered compression.
constexpr int deflateWindowBits = 15;

// `message` compressed on its own, as a permessage-deflate payload: the
// stream's closing empty block (00 00 ff ff) left off, and no history kept,
// so that the same bytes can be sent to any number of connections.
std::string deflateMessage(std::string_view message);

// Inflates one compressed client message piece by piece, only to learn its
// size: what the client says is discarded, so nothing is kept but the count.
class MessageInflater {
 public:
  MessageInflater();
  ~MessageInflater();
  MessageInflater(const MessageInflater&) = delete;
  MessageInflater& operator=(const MessageInflater&) = delete;

  // Starts a message.
  void reset();
  // Adds one frame's payload; `last` for the message's final one. The size
  // inflated so far, or nothing when the data is not valid deflate. Stops
  // counting past `limit`.
  std::optional<std::size_t> add(std::string_view payload, bool last, std::size_t limit);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::size_t size_ = 0;
};

}  // namespace wardmere::api::feed
