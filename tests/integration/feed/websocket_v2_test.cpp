// Integration test: the feed's second protocol over real sockets.
// The feed's second protocol over real sockets: its negotiation, one message
// per publication, members left out and rebuilt, the same privacy as the
// per-event frames, compression shared and offered oddly, a slow viewer
// catching up, and the feed's own reading of client frames.
#include <gtest/gtest.h>

#include <boost/beast/core/string.hpp>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/integration/feed/feed_fixture.hpp"
#include "tests/support/decompress.hpp"
#include "tests/support/metrics_page.hpp"

namespace wardmere::feed_testing {
namespace {

constexpr std::string_view v2 = "wardmere.v2";

// The lines of one message, each without its line feed; fails the test when
// the message does not end in one.
std::vector<std::string> linesOf(const std::string& message) {
  EXPECT_TRUE(message.ends_with('\n')) << message;
  std::vector<std::string> lines;
  std::istringstream in(message);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a client holds of each player, rebuilt from the frames it is sent: a
// position or state frame about a player it holds brings only what changed,
// a member sent as null is gone.
class Rebuilt {
 public:
  js::object whole(const js::object& event) {
    js::object out = event;
    const std::string type(event.at("type").as_string());
    if (type == "player.left") players_.erase(std::string(event.at("data").at("id").as_string()));
    if (type != "player.joined" && type != "player.position" && type != "player.state") return out;
    js::object data = event.at("data").as_object();
    const std::string id(data.at("id").as_string());
    const auto held = players_.find(id);
    if (type != "player.joined" && held != players_.end()) {
      js::object merged = held->second;
      for (const auto& [key, value] : data) {
        if (value.is_null()) {
          merged.erase(key);
        } else {
          merged[key] = value;
        }
      }
      data = std::move(merged);
    }
    players_[id] = data;
    out["data"] = data;
    return out;
  }

 private:
  std::map<std::string, js::object> players_;
};

// A feed client that reads the frames as sent, byte by byte.
class RawFeed {
 public:
  struct Frame {
    unsigned char first;  // FIN, RSV1-3 and the opcode
    std::string payload;
  };

  RawFeed(const std::string& address, const std::string& protocols, const std::string& extensions) : raw_(address) {
    std::string request = "GET /ws HTTP/1.1\r\nHost: t\r\nOrigin: " + std::string(origin) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    if (!protocols.empty()) request += "Sec-WebSocket-Protocol: " + protocols + "\r\n";
    if (!extensions.empty()) request += "Sec-WebSocket-Extensions: " + extensions + "\r\n";
    raw_.send(request + "\r\n");
    while (!head_.ends_with("\r\n\r\n")) {
      const std::string byte = raw_.receive(1, 3s);
      if (byte.empty()) break;
      head_ += byte;
    }
  }

  bool upgraded() const { return head_.starts_with("HTTP/1.1 101"); }

  // A header of the answer; empty when absent.
  std::string answerHeader(std::string_view name) const {
    std::istringstream in(head_);
    for (std::string line; std::getline(in, line);) {
      const auto colon = line.find(':');
      if (colon == std::string::npos || !boost::beast::iequals(line.substr(0, colon), name)) continue;
      std::string value = line.substr(colon + 1);
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
      return value.substr(value.find_first_not_of(' '));
    }
    return {};
  }

  std::optional<Frame> next() {
    const std::string header = raw_.receive(2, 3s);
    if (header.size() < 2) return std::nullopt;
    std::size_t length = static_cast<unsigned char>(header[1]) & 0x7f;
    if (length >= 126) {
      const std::string extended = raw_.receive(length == 126 ? 2 : 8, 3s);
      length = 0;
      for (const char c : extended) length = (length << 8) | static_cast<unsigned char>(c);
    }
    Frame frame{static_cast<unsigned char>(header[0]), raw_.receive(length, 3s)};
    if (frame.payload.size() != length) return std::nullopt;
    return frame;
  }

  // One client frame, masked with a zero key so that the payload goes as it is.
  void send(unsigned char first, const std::string& payload) {
    std::string frame{static_cast<char>(first), static_cast<char>(0x80 | payload.size()), 0, 0, 0, 0};
    raw_.send(frame + payload);
  }

  bool closedWithin(std::chrono::milliseconds timeout) { return raw_.closedWithin(timeout); }

 private:
  testing::Client raw_;
  std::string head_;
};

class FeedV2Test : public FeedTest {
 protected:
  std::unique_ptr<RawFeed> connectRaw(const std::string& protocols, const std::string& extensions) {
    auto client = std::make_unique<RawFeed>(fast->address(), protocols, extensions);
    EXPECT_TRUE(client->upgraded());
    waitForSubscribers(served->service(), ++expectedSubscribers);
    return client;
  }
};

TEST_F(FeedV2Test, TheSecondProtocolIsAnsweredOnlyWhenAskedFor) {
  config::Config config;
  config.Privacy.PublicPlayers = "exact";
  serve(config);
  struct Case {
    std::string asked;
    bool messages;
  };
  const std::vector<Case> cases{
      {"", false}, {"wardmere.v3", false}, {"wardmere.v2", true}, {"chat, wardmere.v2", true}, {"wardmere.v2x", false}};
  std::vector<std::unique_ptr<FeedClient>> clients;
  for (const Case& c : cases) {
    clients.push_back(connect({}, true, c.asked));
    EXPECT_EQ(clients.back()->answerHeader("Sec-WebSocket-Protocol"), c.messages ? v2 : "") << c.asked;
  }
  publish(served->service(), {player("p-carl", 10), player("p-dana", 20)});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].asked);
    if (!cases[i].messages) {
      EXPECT_EQ(untilServerState(*clients[i]).size(), 2u);
      continue;
    }
    // The whole publication in one message, in the order of the frames.
    const auto message = clients[i]->next();
    ASSERT_TRUE(message);
    const auto lines = linesOf(*message);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with(R"({"type":"player.joined","data":{"id":"p-carl",)")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with(R"({"type":"player.joined","data":{"id":"p-dana",)")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with(R"({"type":"server.state")")) << lines[2];
  }
}

// Every kind of viewer the per-event frames are filtered for rebuilds, from
// the messages, exactly the frames a viewer of the same kind is sent one by
// one; and the messages do leave members out.
TEST_F(FeedV2Test, ViewersRebuildTheFramesOfThePerEventProtocolForEveryKindOfViewer) {
  const auto carl = [](double x, std::string faction, std::optional<double> health = std::nullopt,
                       bool alive = true) {
    auto moved = player("p-carl", x, std::move(faction));
    moved.Health = health;
    moved.Alive = alive;
    return moved;
  };
  const auto erin = [](double x, bool vehicle = false) {
    auto moved = player("p-erin", x, "Blue");
    moved.Vehicle = vehicle;
    return moved;
  };
  const std::vector<std::vector<api::Player>> steps{
      {carl(10, "Red"), erin(5)},
      {carl(11, "Red", 80), erin(5)},
      {carl(11, "Blue", 80), erin(6)},       // leaves the signed-in viewer's faction
      {carl(12, "Blue", 80), erin(6, true)},  // moves while hidden from it
      {carl(13, "Red", 80)},                  // back in the faction; erin gone
      {carl(13, "Red", std::nullopt, false)}, // dies, its health no longer reported
      {carl(40, "")},                         // alive again, in no faction
      {},
  };
  struct Kind {
    std::string name;
    std::string publicPlayers;
    std::string account;  // anonymous when empty
  };
  const std::vector<Kind> kinds{{"anonymous, hidden", "hidden", ""},
                                {"anonymous, exact", "exact", ""},
                                {"anonymous, approximate", "fuzzy", ""},
                                {"signed in, faction sight", "hidden", "alice"},
                                {"administrator", "hidden", "root"}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    config::Config config;
    config.Privacy.PublicPlayers = kind.publicPlayers;
    serve(config, {60s, 60s, 2s});
    expectedSubscribers = 1;
    const std::string cookie = kind.account.empty() ? "" : shared->sessionCookie(kind.account);
    auto legacy = connect(cookie);
    auto plain = connect(cookie, true, std::string(v2));
    auto compressed = connect(cookie, true, std::string(v2), true);
    ASSERT_FALSE(compressed->answerHeader("Sec-WebSocket-Extensions").empty());
    std::vector<Rebuilt> rebuilt(2);
    int leftOut = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      SCOPED_TRACE("step " + std::to_string(s));
      publish(served->service(), steps[s]);
      std::vector<js::value> expected;
      for (const std::string& frame : untilServerState(*legacy)) expected.push_back(js::parse(frame));
      for (std::size_t c = 0; c < 2; ++c) {
        const auto message = (c == 0 ? plain : compressed)->next();
        ASSERT_TRUE(message);
        auto lines = linesOf(*message);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back().starts_with(R"({"type":"server.state")")) << lines.back();
        lines.pop_back();
        std::vector<js::value> got;
        for (const std::string& line : lines) {
          if (line.find("\"username\"") == std::string::npos) ++leftOut;
          got.emplace_back(rebuilt[c].whole(js::parse(line).as_object()));
        }
        EXPECT_EQ(got, expected) << *message;
      }
    }
    if (kind.publicPlayers != "hidden" || !kind.account.empty()) EXPECT_GT(leftOut, 0);
  }
}

TEST_F(FeedV2Test, ViewersOfOneSightShareOneCompressedMessage) {
  config::Config config;
  config.Privacy.PublicPlayers = "exact";
  serve(config, {60s, 60s, 2s});
  const std::string offer = "permessage-deflate; client_max_window_bits";
  auto first = connectRaw(std::string(v2), offer);
  auto second = connectRaw(std::string(v2), offer);
  auto plain = connectRaw(std::string(v2), "");
  EXPECT_EQ(first->answerHeader("Sec-WebSocket-Extensions"),
            "permessage-deflate; server_no_context_takeover; client_no_context_takeover");
  EXPECT_EQ(plain->answerHeader("Sec-WebSocket-Extensions"), "");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    publish(served->service(), {player("p-carl", 10 + i), player("p-dana", 20)});
    const auto a = first->next();
    const auto b = second->next();
    const auto uncompressed = plain->next();
    ASSERT_TRUE(a && b && uncompressed);
    EXPECT_EQ(a->first, 0xc1);  // final, compressed, text
    EXPECT_EQ(uncompressed->first, 0x81);
    EXPECT_EQ(a->payload, b->payload);
    // No history: each message inflates on its own.
    EXPECT_EQ(testing::inflateMessage(a->payload), uncompressed->payload);
    EXPECT_LT(a->payload.size(), uncompressed->payload.size());
  }
}

TEST_F(FeedV2Test, OddCompressionOffersAreDeclinedWithoutFailingTheHandshake) {
  serve({}, {60s, 60s, 2s});
  const std::string accepted = "permessage-deflate; server_no_context_takeover; client_no_context_takeover";
  struct Case {
    std::string protocols;
    std::string offer;
    bool compressed;
  };
  const std::vector<Case> cases{
      {"wardmere.v2", "permessage-deflate", true},
      {"wardmere.v2", "permessage-deflate; client_max_window_bits=10", true},
      {"wardmere.v2", "permessage-deflate; server_max_window_bits=10", false},
      {"wardmere.v2", "permessage-deflate; server_max_window_bits=10, permessage-deflate; client_max_window_bits", true},
      {"wardmere.v2", "permessage-deflate; mystery=1", false},
      {"wardmere.v2", "permessage-deflate; server_no_context_takeover; server_no_context_takeover", false},
      {"wardmere.v2", "x-webkit-deflate-frame", false},
      // The per-event frames stay as they were: never compressed.
      {"", "permessage-deflate", false},
  };
  std::vector<std::unique_ptr<RawFeed>> clients;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocols + " / " + c.offer);
    auto& client = clients.emplace_back(connectRaw(c.protocols, c.offer));
    EXPECT_EQ(client->answerHeader("Sec-WebSocket-Extensions"), c.compressed ? accepted : "");
    publish(served->service(), {});
    const auto frame = client->next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->first, c.compressed ? 0xc1 : 0x81);
    const std::string text = c.compressed ? testing::inflateMessage(frame->payload) : frame->payload;
    EXPECT_TRUE(text.starts_with(R"({"type":"server.state")")) << text;
  }
}

// The feed reads a second-protocol client's frames itself: pings answered,
// closes answered as the per-event feed answers them, compressed client
// messages taken when agreed on and bounded by their inflated size.
TEST_F(FeedV2Test, ClientFramesAreReadAsTheWebSocketLayerWould) {
  serve({}, {60s, 60s, 2s});
  auto pinging = connectRaw(std::string(v2), "");
  pinging->send(0x89, "hello");
  auto pong = pinging->next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->first, 0x8a);
  EXPECT_EQ(pong->payload, "hello");

  struct Close {
    unsigned sent;
    unsigned answered;
  };
  for (const Close& c : std::vector<Close>{{1000, 1000}, {4999, 4999}, {5000, 1002}, {1005, 1002}}) {
    auto closing = connectRaw(std::string(v2), "");
    closing->send(0x88, {static_cast<char>(c.sent >> 8), static_cast<char>(c.sent & 0xff)});
    const auto answer = closing->next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, 0x88);
    ASSERT_EQ(answer->payload.size(), 2u);
    EXPECT_EQ(static_cast<unsigned>(static_cast<unsigned char>(answer->payload[0]) << 8 |
                                    static_cast<unsigned char>(answer->payload[1])),
              c.answered);
    EXPECT_TRUE(closing->closedWithin(2s));
    --expectedSubscribers;
  }
  waitForSubscribers(served->service(), expectedSubscribers);

  // A client that compresses what it sends: small messages are taken, one
  // that inflates past the limit ends the feed.
  auto small = connect({}, true, std::string(v2), true);
  auto large = connect({}, true, std::string(v2), true);
  small->send(std::string(1024, 'a'));
  large->send(std::string(2000, 'a'));
  EXPECT_TRUE(large->closedWithin(2s));
  publish(served->service(), {});
  const auto message = small->next();
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->starts_with(R"({"type":"server.state")")) << *message;
}

// A second-protocol viewer that stops reading is kept: once it reads again,
// what it missed comes merged to the latest state, in a few messages.
TEST_F(FeedV2Test, SlowViewerIsNotDroppedAndCatchesUpMerged) {
  config::Config config;
  config.Privacy.PublicPlayers = "exact";
  serve(config, {60s, 60s, 30s});
  auto slow = connect({}, false, std::string(v2));
  // A name that changes each time keeps every message large, so the
  // connection's writes stop while the client does not read.
  const std::string padding(60000, 'x');
  constexpr int snapshots = 400;  // more than a queue holds, beyond what the sockets take
  for (int i = 0; i < snapshots; ++i) {
    auto moving = player("p-carl", i);
    moving.Username = padding + std::to_string(i);
    publish(served->service(), {moving, player("p-dana", 5)});
  }
  // The fixture's recorder, which never reads, was dropped; the slow viewer was not.
  EXPECT_EQ(subscribers(served->service()), 1u);
  EXPECT_EQ(wardmere::testing::sampleOf(served->metrics().expose({}), "wardmere_feed_viewers_dropped_total"), 1);
  slow->startReading();
  Rebuilt rebuilt;
  std::optional<js::object> carl;
  int messages = 0;
  while (auto message = slow->next(2s)) {
    ++messages;
    for (const std::string& line : linesOf(*message)) {
      const js::object event = rebuilt.whole(js::parse(line).as_object());
      if (event.at("type") != "server.state" && event.at("data").at("id") == "p-carl") carl = event.at("data").as_object();
    }
    if (carl && carl->at("x").to_number<int>() == snapshots - 1) break;
  }
  ASSERT_TRUE(carl);
  EXPECT_EQ(carl->at("x").to_number<int>(), snapshots - 1);
  EXPECT_EQ(carl->at("username").as_string(), padding + std::to_string(snapshots - 1));
  EXPECT_LT(messages, snapshots / 4);
}

}  // namespace
}  // namespace wardmere::feed_testing
