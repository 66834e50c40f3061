// The feed's own WebSocket frames: what it writes, and its checks of what a client sends.
#include <gtest/gtest.h>

#include <zlib.h>

#include "internal/api/feed/deflate.hpp"
#include "internal/api/feed/ws_frames.hpp"

namespace wardmere::api::feed::ws_frames {
namespace {

// A client frame, masked with `key`.
std::string clientFrame(unsigned char first, std::string_view payload, std::string key = "\x11\x22\x33\x44") {
  // The caller gives the whole first byte, final bit, reserved bits and opcode together, so that
  // illegal combinations can be written too.
  std::string out(1, static_cast<char>(first));
  if (payload.size() < 126) {
    out += static_cast<char>(0x80 | payload.size());
  } else {
    // 126 announces a two-byte length, high byte first: 1025 is sent as 04 01. There is no
    // eight-byte form here, so payloads must stay below 65536 bytes.
    out += static_cast<char>(0x80 | 126);
    out += static_cast<char>(payload.size() >> 8);
    out += static_cast<char>(payload.size() & 0xff);
  }
  out += key;
  // Masking is an XOR with the four key bytes in turn, and the reader undoes it with the same
  // operation.
  for (std::size_t i = 0; i < payload.size(); ++i) out += static_cast<char>(payload[i] ^ key[i % 4]);
  return out;
}

TEST(WsFrames, ServerFramesCarryTheirLengthInTheShortestForm) {
  struct Case {
    std::size_t size;
    std::string header;
  };
  // Sizes on both sides of each switch: 125 still fits the length byte, 126 needs two more bytes,
  // 65536 needs eight. Headers with zero bytes are given an explicit length, since a bare literal
  // would end at the first zero.
  const std::vector<Case> cases{{0, std::string("\x81\x00", 2)},
                                {125, "\x81\x7d"},
                                {126, std::string("\x81\x7e\x00\x7e", 4)},
                                {65535, "\x81\x7e\xff\xff"},
                                {65536, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)}};
  for (const Case& c : cases) {
    const std::string payload(c.size, 'p');
    EXPECT_EQ(frame(Opcode::Text, payload), c.header + payload) << c.size;
  }
  // The literal is split because "\x01a" would be read as the single byte 0x1a.
  EXPECT_EQ(frame(Opcode::Text, "a", true), "\xc1\x01" "a");
  EXPECT_EQ(frame(Opcode::Ping, ""), std::string("\x89\x00", 2));
}

TEST(WsFrames, CompressedMessagesInflateOnTheirOwn) {
  const std::string message = std::string(3000, 'a') + "{\"type\":\"player.position\"}\n";
  const std::string payload = deflateMessage(message);
  EXPECT_LT(payload.size(), 100u);
  // Inflated as a client does: the closing empty block appended back.
  std::string input = payload + std::string("\x00\x00\xff\xff", 4);
  // The spare 16 bytes let output that is too long show up in the comparison instead of being cut
  // at the expected size.
  std::string out(message.size() + 16, '\0');
  z_stream stream{};
  // Negative window bits mean raw deflate, without zlib's header and checksum, as WebSocket
  // compression sends it.
  ASSERT_EQ(inflateInit2(&stream, -15), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // Z_OK and not Z_STREAM_END: the appended empty block ends on a byte boundary but is not marked
  // as the last one.
  EXPECT_EQ(inflate(&stream, Z_SYNC_FLUSH), Z_OK);
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  EXPECT_EQ(out, message);
  // The same message twice gives the same bytes: no history is carried over.
  EXPECT_EQ(deflateMessage(message), payload);
}

TEST(WsFrames, ClientFramesAreCheckedAndDataDiscarded) {
  // One message exactly at the reader's limit of 1024 and one a byte past it. Both are tiny when
  // compressed, so only counting the inflated bytes can tell them apart.
  const std::string compressedSmall = deflateMessage(std::string(1024, 'a'));
  const std::string compressedLarge = deflateMessage(std::string(1025, 'a'));
  struct Case {
    std::string name;
    bool agreed;
    std::string bytes;
    std::vector<std::string> controls;  // opcode and payload of each control frame handed back
    std::optional<std::uint16_t> error;
  };
  // Data frames hand nothing back, so accepted text leaves controls empty. The limit holds for a
  // message across its fragments: 600 and 600 are each allowed, but their sum of 1200 is too big.
  const std::vector<Case> cases{
      {"ping", false, clientFrame(0x89, "hi"), {"9 hi"}, std::nullopt},
      {"pong and close", false, clientFrame(0x8a, "") + clientFrame(0x88, "\x03\xe8"), {"10 ", "8 \x03\xe8"},
       std::nullopt},
      {"text then ping", false, clientFrame(0x81, "hello") + clientFrame(0x89, ""), {"9 "}, std::nullopt},
      {"fragments with a ping between", false,
       clientFrame(0x01, "ab") + clientFrame(0x89, "x") + clientFrame(0x80, "cd"), {"9 x"}, std::nullopt},
      {"message at the limit", false, clientFrame(0x82, std::string(1024, 'b')), {}, std::nullopt},
      {"compressed when agreed", true, clientFrame(0xc1, compressedSmall), {}, std::nullopt},
      {"unmasked", false, std::string("\x89\x00", 2), {}, protocolError},
      {"reserved bit", false, clientFrame(0xa1, "x"), {}, protocolError},
      {"compressed when not agreed", false, clientFrame(0xc1, compressedSmall), {}, protocolError},
      {"compressed continuation", true, clientFrame(0x41, compressedSmall.substr(0, 2)) + clientFrame(0xc0, "x"), {},
       protocolError},
      {"compressed control", true, clientFrame(0xc9, ""), {}, protocolError},
      {"fragmented control", false, clientFrame(0x09, ""), {}, protocolError},
      {"long control", false, clientFrame(0x89, std::string(126, 'c')), {}, protocolError},
      {"unknown opcode", false, clientFrame(0x83, ""), {}, protocolError},
      {"continuation of nothing", false, clientFrame(0x80, "x"), {}, protocolError},
      {"new message inside one", false, clientFrame(0x01, "a") + clientFrame(0x81, "b"), {}, protocolError},
      {"not deflate", true, clientFrame(0xc1, "\xff\xff\xff"), {}, protocolError},
      {"frame over the limit", false, clientFrame(0x81, std::string(1025, 'b')), {}, tooBig},
      {"fragments over the limit", false, clientFrame(0x01, std::string(600, 'b')) + clientFrame(0x80, std::string(600, 'b')),
       {}, tooBig},
      {"inflates over the limit", true, clientFrame(0xc1, compressedLarge), {}, tooBig},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fed a byte at a time, so that every frame also arrives cut anywhere.
    ClientFrameReader reader(c.agreed, 1024);
    std::vector<std::string> controls;
    std::optional<std::uint16_t> error;
    for (const char byte : c.bytes) {
      reader.append(std::string_view(&byte, 1));
      // next() has three outcomes: an error code, an empty value when more bytes are needed, or a
      // control frame. It is asked again after each control frame until it has nothing more to
      // give.
      while (!error) {
        auto got = reader.next();
        if (!got) {
          error = got.error();
          break;
        }
        if (!*got) break;
        controls.push_back(std::to_string(static_cast<int>((*got)->opcode)) + " " + (*got)->payload);
      }
      // The first error ends the case, and the reader is given no further bytes.
      if (error) break;
    }
    EXPECT_EQ(controls, c.controls);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace wardmere::api::feed::ws_frames
