// Which address a request's client has, with and without trusted proxies.
#include <gtest/gtest.h>

#include "internal/http/client_address.hpp"

namespace wardmere::http {
namespace {

// Gives clientAddress a peer, a set of headers and a list of trusted ranges, and checks which
// address it names as the client. Forwarding headers count only when the peer itself is in a
// trusted range, and their entries are then followed from the nearest hop back towards the client.
// ranges() builds the trusted list from texts that must parse.
std::vector<config::AddressRange> ranges(std::initializer_list<const char*> texts) {
  std::vector<config::AddressRange> out;
  for (const char* text : texts) out.push_back(*config::parseRange(text));
  return out;
}

TEST(ClientAddressTest, ForwardedAddressesAreBelievedOnlyFromTrustedPeers) {
  struct Case {
    const char* name;
    const char* peer;
    std::vector<std::pair<const char*, const char*>> headers;
    const char* client;
  };
  const auto trusted = ranges({"10.0.0.0/8", "::1"});
  const std::vector<Case> cases{
      {"untrusted peer, forged header", "198.51.100.4", {{"X-Forwarded-For", "1.2.3.4"}}, "198.51.100.4"},
      {"untrusted peer, forged Forwarded", "198.51.100.4", {{"Forwarded", "for=1.2.3.4"}}, "198.51.100.4"},
      {"trusted peer without header", "10.0.0.2", {}, "10.0.0.2"},
      {"trusted peer, one client", "10.0.0.2", {{"X-Forwarded-For", "203.0.113.5"}}, "203.0.113.5"},
      // What a client sent is to the left of what the proxy appended.
      {"client's own forgery before the proxy's entry", "10.0.0.2", {{"X-Forwarded-For", "1.2.3.4, 203.0.113.5"}},
       "203.0.113.5"},
      {"a chain of trusted proxies", "10.0.0.2", {{"X-Forwarded-For", "203.0.113.5, 10.1.1.1, 10.2.2.2"}},
       "203.0.113.5"},
      {"several header fields in order", "10.0.0.2",
       {{"X-Forwarded-For", "203.0.113.5"}, {"X-Forwarded-For", "10.9.9.9"}}, "203.0.113.5"},
      {"every hop trusted", "10.0.0.2", {{"X-Forwarded-For", "10.3.3.3, 10.4.4.4"}}, "10.3.3.3"},
      {"a garbage entry stops at the hop that sent it", "10.0.0.2",
       {{"X-Forwarded-For", "203.0.113.5, nonsense, 10.5.5.5"}}, "10.5.5.5"},
      {"an IPv4 entry with a port", "10.0.0.2", {{"X-Forwarded-For", "203.0.113.5:5000"}}, "203.0.113.5"},
      {"IPv6 peer and client", "::1", {{"X-Forwarded-For", "2001:db8::5"}}, "2001:db8::5"},
      {"Forwarded, quoted with brackets and port", "10.0.0.2",
       {{"Forwarded", R"(for="[2001:db8::1]:4711";proto=https;by=10.0.0.2)"}}, "2001:db8::1"},
      {"Forwarded, the last untrusted element", "10.0.0.2", {{"Forwarded", "for=1.2.3.4, FOR=203.0.113.9, for=10.7.7.7"}},
       "203.0.113.9"},
      {"Forwarded, an obfuscated hop", "10.0.0.2", {{"Forwarded", "for=203.0.113.9, for=_hidden"}}, "10.0.0.2"},
      {"X-Forwarded-For wins over Forwarded", "10.0.0.2",
       {{"Forwarded", "for=198.51.100.1"}, {"X-Forwarded-For", "203.0.113.5"}}, "203.0.113.5"},
      {"a mapped peer address counts as its IPv4 form", "::ffff:10.0.0.2", {{"X-Forwarded-For", "203.0.113.5"}},
       "203.0.113.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headers headers;
    // add() is called once per pair, in order, so a repeated name makes several fields that have
    // to be read as one list.
    for (const auto& [name, value] : c.headers) headers.add(name, value);
    EXPECT_EQ(clientAddress(c.peer, headers, trusted), c.client);
  }
  Headers forged;
  forged.add("X-Forwarded-For", "1.2.3.4");
  // The peer that was believed above is an ordinary client once the trusted list is empty.
  EXPECT_EQ(clientAddress("10.0.0.2", forged, {}), "10.0.0.2") << "nothing trusted by default";
}

}  // namespace
}  // namespace wardmere::http
