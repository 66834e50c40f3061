// WebSocket frames as the feed writes them for compressed connections, and its reading of client frames.
#include "internal/api/feed/ws_frames.hpp"

namespace wardmere::api::feed::ws_frames {

// Builds server frames and takes client frames apart. A written frame has the final bit set, the
// shortest length form that fits and an unmasked payload, so 300 bytes get the length bytes 126, 1
// and 44. On the reading side bytes gather in buffer_ and next() cuts whole frames off its front.
// Control frames go back to the caller, while data frames pass through takeData, which keeps only
// the state of the open message.
std::string frame(Opcode opcode, std::string_view payload, bool compressed) {
  std::string out;
  out.reserve(payload.size() + 10);
  out += static_cast<char>(0x80 | (compressed ? 0x40 : 0) | static_cast<std::uint8_t>(opcode));
  const std::size_t size = payload.size();
  if (size < 126) {
    out += static_cast<char>(size);
  } else if (size <= 0xffff) {
    out += static_cast<char>(126);
    out += static_cast<char>(size >> 8);
    out += static_cast<char>(size & 0xff);
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xff);
  }
  return out.append(payload);
}

std::expected<std::optional<ControlFrame>, std::uint16_t> ClientFrameReader::next() {
  while (true) {
    const auto byte = [this](std::size_t i) { return static_cast<std::uint8_t>(buffer_[i]); };
    if (buffer_.size() < 2) return std::nullopt;
    const bool final = (byte(0) & 0x80) != 0;
    const bool compressed = (byte(0) & 0x40) != 0;
    const auto opcode = static_cast<Opcode>(byte(0) & 0x0f);
    const bool control = (byte(0) & 0x08) != 0;
    if ((byte(0) & 0x30) != 0 || (byte(1) & 0x80) == 0) return std::unexpected(protocolError);  // RSV2/3, unmasked
    std::uint64_t length = byte(1) & 0x7f;
    std::size_t header = 2;
    if (length == 126) {
      header = 4;
    } else if (length == 127) {
      header = 10;
    }
    if (buffer_.size() < header) return std::nullopt;
    if (header > 2) {
      // The 126 or 127 only told how many length bytes follow, so the value starts again from
      // them, high byte first: 1 and 44 give 300.
      length = 0;
      for (std::size_t i = 2; i < header; ++i) length = (length << 8) | byte(i);
    }
    if (control) {
      const bool known = opcode == Opcode::Close || opcode == Opcode::Ping || opcode == Opcode::Pong;
      if (!known || !final || compressed || length > 125) return std::unexpected(protocolError);
    } else {
      const bool known = opcode == Opcode::Continuation || opcode == Opcode::Text || opcode == Opcode::Binary;
      if (!known) return std::unexpected(protocolError);
      // Checked before the payload has arrived, so a header that announces too much is refused
      // instead of letting buffer_ grow to hold it.
      if (length > largestMessage_) return std::unexpected(tooBig);
    }
    const std::size_t whole = header + 4 + static_cast<std::size_t>(length);
    if (buffer_.size() < whole) return std::nullopt;
    std::string payload = buffer_.substr(header + 4, static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ buffer_[header + i % 4]);
    buffer_.erase(0, whole);
    // A control frame may come between the frames of a fragmented message, so it leaves without
    // touching the message state.
    if (control) return ControlFrame{opcode, std::move(payload)};
    if (auto taken = takeData(final, compressed, opcode, payload); !taken) return std::unexpected(taken.error());
  }
}

std::expected<void, std::uint16_t> ClientFrameReader::takeData(bool final, bool compressed, Opcode opcode,
                                                               std::string_view payload) {
  const bool continuation = opcode == Opcode::Continuation;
  // A continuation needs a message to continue, a new message none open, and
  // only a message's first frame may say it is compressed.
  if (continuation != inMessage_) return std::unexpected(protocolError);
  if (compressed && (continuation || !compressionAgreed_)) return std::unexpected(protocolError);
  if (!continuation) {
    messageCompressed_ = compressed;
    messageSize_ = 0;
    if (compressed) inflater_.reset();
  }
  if (messageCompressed_) {
    const auto size = inflater_.add(payload, final, largestMessage_);
    if (!size) return std::unexpected(protocolError);
    // The inflater's figure replaces the total, whereas plain payloads are added up frame by
    // frame.
    messageSize_ = *size;
  } else {
    messageSize_ += payload.size();
  }
  // Bounds the message across its frames: with a limit of 1000, two plain frames of 600 each pass
  // the check in next(), but the second brings the total to 1200 and ends with 1009.
  if (messageSize_ > largestMessage_) return std::unexpected(tooBig);
  inMessage_ = !final;
  return {};
}

}  // namespace wardmere::api::feed::ws_frames
