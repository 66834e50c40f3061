// Fuzz target: a feed client's compression offers and client frames.
// What a feed client sends before and after the upgrade: the first byte picks
// the compression offers (the rest as header values) or the client frames
// (the rest as bytes, cut where the second byte says). Neither may crash, a
// reader may hand back only well-formed control frames, and an accepted
// offer is always answered the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/api/feed/handshake_offers.hpp"
#include "internal/api/feed/ws_frames.hpp"

namespace feed = wardmere::api::feed;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (data[0] % 2 == 0) {
    std::vector<std::string_view> headers;
    for (std::size_t start = 0; start <= input.size();) {
      const auto end = std::min(input.find('\n', start), input.size());
      headers.push_back(input.substr(start, end - start));
      start = end + 1;
    }
    const auto answer = feed::acceptDeflate(headers);
    if (answer && *answer != "permessage-deflate; server_no_context_takeover; client_no_context_takeover") __builtin_trap();
    feed::offersSubprotocol(headers, "wardmere.v2");
    return 0;
  }
  feed::ws_frames::ClientFrameReader reader(data[0] % 4 == 1, 1024);
  const std::size_t cut = data[1] == 0 ? 1 : data[1];
  for (std::size_t at = 0; at < input.size(); at += cut) {
    reader.append(input.substr(at, cut));
    while (true) {
      auto got = reader.next();
      if (!got || !*got) break;
      using feed::ws_frames::Opcode;
      const auto& control = **got;
      const bool known = control.opcode == Opcode::Close || control.opcode == Opcode::Ping || control.opcode == Opcode::Pong;
      if (!known || control.payload.size() > 125) __builtin_trap();
    }
  }
  return 0;
}
