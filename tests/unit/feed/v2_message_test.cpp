// A second-protocol message: which members a frame leaves out, given the last
// frame about its player, and the sharing of a message's bytes.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "internal/api/feed/shared_messages.hpp"
#include "internal/api/feed/v2_message.hpp"
#include "internal/api/feed/ws_frames.hpp"

namespace wardmere::api::feed {
namespace {

namespace js = boost::json;

Player carl() {
  return {.ID = "p-carl",
          .Username = "carl",
          .SteamID = "7656",
          .X = 10,
          .Y = 20,
          .Z = 0,
          .Alive = true,
          .Health = 80,
          .Faction = "Red",
          .SessionStart = "2026-01-01T10:00:00Z",
          .UpdatedAt = "2026-01-01T10:00:05Z"};
}

std::vector<EventPtr> events(const std::vector<std::pair<std::string, EventData>>& list) {
  std::vector<EventPtr> out;
  for (const auto& [type, data] : list) out.push_back(makeEvent(type, data));
  return out;
}

TEST(V2Message, PositionsAndStatesLeaveOutWhatDidNotChangeAndAreRebuiltWhole) {
  struct Case {
    std::string name;
    std::function<void(Player&)> change;
    std::string type;
    std::string line;  // the second frame, after one whole frame about the player
  };
  const std::vector<Case> cases{
      {"moved", [](Player& p) { p.X = 11; p.UpdatedAt = "t2"; }, "player.position",
       R"({"type":"player.position","data":{"id":"p-carl","x":11,"updatedAt":"t2"}})"},
      {"nothing changed", [](Player&) {}, "player.position", R"({"type":"player.position","data":{"id":"p-carl"}})"},
      {"every coordinate", [](Player& p) { p.X = 1; p.Y = 2; p.Z = 3; }, "player.position",
       R"({"type":"player.position","data":{"id":"p-carl","x":1,"y":2,"z":3}})"},
      {"died, health no longer known", [](Player& p) { p.Alive = false; p.Health.reset(); }, "player.state",
       R"({"type":"player.state","data":{"id":"p-carl","alive":false,"health":null}})"},
      {"left the faction", [](Player& p) { p.Faction.clear(); }, "player.state",
       R"({"type":"player.state","data":{"id":"p-carl","faction":null}})"},
      {"in a vehicle", [](Player& p) { p.Vehicle = true; p.VehicleType = "Van"; }, "player.state",
       R"({"type":"player.state","data":{"id":"p-carl","vehicle":true,"vehicleType":"Van"}})"},
      {"coarsened", [](Player& p) { p.Approximate = true; p.SteamID.clear(); }, "player.position",
       R"({"type":"player.position","data":{"approximate":true,"id":"p-carl","steamId":null}})"},
      {"new session", [](Player& p) { p.SessionStart = "s2"; p.Username = "carl2"; }, "player.state",
       R"({"type":"player.state","data":{"id":"p-carl","username":"carl2","sessionStart":"s2"}})"},
      // Joins are whole whatever came before.
      {"joined again", [](Player& p) { p.X = 5; }, "player.joined", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player after = carl();
    c.change(after);
    const auto frames = events({{"player.joined", carl()}, {c.type, after}});
    Bases bases;
    const std::string text = messageText(frames, bases);
    const std::string expected = c.line.empty() ? frames[1]->Frame : c.line + "\n";
    EXPECT_EQ(text, frames[0]->Frame + expected);
    ASSERT_EQ(bases.count("p-carl"), 1u);
    EXPECT_EQ(bases.at("p-carl"), frames[1]);
    // Rebuilt: the first frame's data, the second's members over it, nulls gone.
    js::object whole = js::parse(frames[0]->Frame).at("data").as_object();
    const js::value sent = js::parse(expected);
    for (const auto& [key, value] : sent.at("data").as_object()) {
      if (value.is_null()) {
        whole.erase(key);
      } else {
        whole[key] = value;
      }
    }
    if (c.type == "player.joined") whole = sent.at("data").as_object();
    EXPECT_EQ(js::value(whole), js::parse(frames[1]->Frame).at("data"));
  }
}

TEST(V2Message, APlayersFirstFrameAndTheOneAfterItLeftAreWhole) {
  Player moved = carl();
  moved.X = 99;
  const auto frames = events({{"player.position", carl()},
                              {"world.updated", RawJSON{R"({"markers":true})"}},
                              {"player.left", PlayerRef{"p-carl"}},
                              {"player.state", moved}});
  Bases bases;
  std::string whole;
  for (const auto& event : frames) whole += event->Frame;
  EXPECT_EQ(messageText(frames, bases), whole);
  EXPECT_EQ(bases.at("p-carl"), frames[3]);
  EXPECT_EQ(messageText({}, bases), "");
}

TEST(V2Message, ViewersGivenTheSameFramesShareTheBytesUntilTheirBasesDiffer) {
  const Batch batch = std::make_shared<const std::vector<EventPtr>>(events({{"player.joined", carl()}}));
  Player moved = carl();
  moved.X = 11;
  const Batch next = std::make_shared<const std::vector<EventPtr>>(events({{"player.position", moved}}));
  SharedMessages messages;
  MessageViewer plain, compressed{.deflate = true}, late;
  const auto a = messages.frame(batch, "exact", batch, plain);
  const auto b = messages.frame(batch, "exact", batch, compressed);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(static_cast<unsigned char>((*a)[0]), 0x81);
  EXPECT_EQ(static_cast<unsigned char>((*b)[0]), 0xc1);
  EXPECT_EQ(plain.bases, compressed.bases);
  // Two more compressed viewers: the very bytes of the first.
  MessageViewer again{.deflate = true};
  EXPECT_EQ(messages.frame(batch, "exact", batch, again), b);

  // A viewer that came later holds nothing of carl: its message is its own, whole.
  const auto own = messages.frame(next, "exact", next, late);
  const auto shared = messages.frame(next, "exact", next, plain);
  EXPECT_EQ(*own, ws_frames::frame(ws_frames::Opcode::Text, (*next)[0]->Frame));
  EXPECT_NE(own, shared);
  EXPECT_LT(shared->size(), own->size());
  // Once it holds what the others hold, it shares with them again.
  Player further = moved;
  further.X = 12;
  const Batch third = std::make_shared<const std::vector<EventPtr>>(events({{"player.position", further}}));
  EXPECT_EQ(messages.frame(third, "exact", third, plain), messages.frame(third, "exact", third, late));
}

}  // namespace
}  // namespace wardmere::api::feed
