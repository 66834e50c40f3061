// What a client's WebSocket handshake offers beyond the plain protocol: the subprotocols it asks for and the permessage-deflate offers it makes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wardmere::api::feed {

// True when one of the Sec-WebSocket-Protocol header values lists `name`.
bool offersSubprotocol(const std::vector<std::string_view>& headerValues, std::string_view name);

// The Sec-WebSocket-Extensions answer taking the first permessage-deflate
// offer the feed can honour, or nothing when it can honour none (the
// connection then goes uncompressed, the handshake never fails for it).
// Every message is compressed on its own with the full window, so an offer
// is honoured when its parameters are well-formed, none is repeated or
// unknown, and it does not bound the server's window below that.
std::optional<std::string> acceptDeflate(const std::vector<std::string_view>& headerValues);

}  // namespace wardmere::api::feed
