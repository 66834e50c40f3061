// WebSocket frames as the feed writes them itself (server frames) and reads them (client frames), for connections whose messages the feed compresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "internal/api/feed/deflate.hpp"

namespace wardmere::api::feed::ws_frames {

enum class Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// One whole unmasked frame, as a server sends it; `compressed` marks a
// permessage-deflate payload.
std::string frame(Opcode opcode, std::string_view payload, bool compressed = false);

// Close codes the feed answers with.
constexpr std::uint16_t protocolError = 1002;
constexpr std::uint16_t tooBig = 1009;

struct ControlFrame {
  Opcode opcode;
  std::string payload;  // unmasked
};

// Reads a client's frames: checks each against the protocol, discards data
// messages (inflating compressed ones only to bound their size) and hands
// back the control frames. Holds at most one frame, of a bounded size.
class ClientFrameReader {
 public:
  ClientFrameReader(bool compressionAgreed, std::size_t largestMessage)
      : compressionAgreed_(compressionAgreed), largestMessage_(largestMessage) {}

  void append(std::string_view bytes) { buffer_.append(bytes); }

  // The next control frame; nothing until more bytes come; the close code to
  // end with when the client broke the protocol or sent too large a message.
  std::expected<std::optional<ControlFrame>, std::uint16_t> next();

 private:
  std::expected<void, std::uint16_t> takeData(bool final, bool compressed, Opcode opcode, std::string_view payload);

  const bool compressionAgreed_;
  const std::size_t largestMessage_;
  std::string buffer_;
  bool inMessage_ = false;
  bool messageCompressed_ = false;
  std::size_t messageSize_ = 0;
  MessageInflater inflater_;
};

}  // namespace wardmere::api::feed::ws_frames
