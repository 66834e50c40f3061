// The subprotocol and compression offers of a handshake, as clients write them, well and oddly.
#include <gtest/gtest.h>

#include "internal/api/feed/handshake_offers.hpp"

namespace wardmere::api::feed {
namespace {

TEST(HandshakeOffers, SubprotocolIsFoundAmongOthersAndInAnyHeader) {
  struct Case {
    std::vector<std::string_view> headers;
    bool offered;
  };
  const std::vector<Case> cases{{{}, false},
                                {{"wardmere.v2"}, true},
                                {{"chat,  wardmere.v2 "}, true},
                                {{"chat", "wardmere.v2"}, true},
                                {{"wardmere.v2x"}, false},
                                {{"Wardmere.V2"}, false},
                                {{"chat;wardmere.v2"}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(offersSubprotocol(c.headers, "wardmere.v2"), c.offered) << (c.headers.empty() ? "" : c.headers[0]);
  }
}

TEST(HandshakeOffers, CompressionIsTakenFromTheFirstOfferThatCanBeHonoured) {
  const std::string accepted = "permessage-deflate; server_no_context_takeover; client_no_context_takeover";
  struct Case {
    std::vector<std::string_view> headers;
    bool accepted;
  };
  const std::vector<Case> cases{
      {{}, false},
      {{"permessage-deflate"}, true},
      {{"permessage-deflate; client_max_window_bits"}, true},
      {{"permessage-deflate; client_max_window_bits=8"}, true},
      {{"permessage-deflate; client_max_window_bits=\"12\""}, true},
      {{"permessage-deflate;client_no_context_takeover;server_no_context_takeover"}, true},
      {{"permessage-deflate; server_max_window_bits=15"}, true},
      // A smaller server window cannot be kept: every message is made once with the full one.
      {{"permessage-deflate; server_max_window_bits=10"}, false},
      {{"permessage-deflate; server_max_window_bits"}, false},
      {{"permessage-deflate; client_max_window_bits=16"}, false},
      {{"permessage-deflate; client_max_window_bits=7"}, false},
      {{"permessage-deflate; client_max_window_bits=010"}, false},
      {{"permessage-deflate; client_max_window_bits=1x"}, false},
      {{"permessage-deflate; server_no_context_takeover=1"}, false},
      {{"permessage-deflate; mystery"}, false},
      {{"permessage-deflate;"}, false},
      {{"permessage-deflate; client_max_window_bits; client_max_window_bits"}, false},
      // Later offers, in the same header or another, stand in for a declined one.
      {{"permessage-deflate; server_max_window_bits=9, permessage-deflate"}, true},
      {{"x-webkit-deflate-frame", "permessage-deflate; client_max_window_bits"}, true},
      {{"x-webkit-deflate-frame; no_context_takeover"}, false},
      // A comma inside a quoted value does not start an offer.
      {{"permessage-deflate; mystery=\"a, permessage-deflate\""}, false},
      {{"permessage-deflate; mystery=\"\\\""}, false},
  };
  for (const Case& c : cases) {
    const auto answer = acceptDeflate(c.headers);
    SCOPED_TRACE(c.headers.empty() ? "" : c.headers.back());
    EXPECT_EQ(answer.has_value(), c.accepted);
    if (answer) EXPECT_EQ(*answer, accepted);
  }
}

}  // namespace
}  // namespace wardmere::api::feed
