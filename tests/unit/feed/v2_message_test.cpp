// A second-protocol message: which members a frame leaves out, given the last frame about its player, and the sharing of a message's bytes.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "internal/api/feed/shared_messages.hpp"
#include "internal/api/feed/v2_message.hpp"
#include "internal/api/feed/ws_frames.hpp"

namespace wardmere::api::feed {
namespace {

namespace js = boost::json;

// Feeds hand-made player events to messageText and SharedMessages and compares the text or frames
// that come out, byte for byte. carl() is the baseline record and the other helpers vary it, so an
// expected delta holds the player's id and what differs from the record held before. messageText
// works on a Bases map of the last event per player ID and an Unsent set, both kept by the caller
// between calls, so the order of calls decides what is left out. SharedMessages is tried with the
// same state kept per viewer, and there equal pointers, not just equal text, show that work was
// shared.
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

// Keeps the order of the list. The tests compare entries of Bases with these very events, so they
// index the returned vector instead of building an equal event again.
std::vector<EventPtr> events(const std::vector<std::pair<std::string, EventData>>& list) {
  std::vector<EventPtr> out;
  for (const auto& [type, data] : list) out.push_back(makeEvent(type, data));
  return out;
}

TEST(V2Message, PositionsAndStatesLeaveOutWhatDidNotChangeAndAreRebuiltWhole) {
  struct Case {
    std::string name;
    // Applied to a fresh copy of carl, so whatever it leaves alone must be missing from the
    // expected line.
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
    // The join fills the empty bases with carl as he was, which gives the second event something
    // to be compared with.
    const auto frames = events({{"player.joined", carl()}, {c.type, after}});
    Bases bases;
    Unsent unsent;
    const std::string text = messageText(frames, bases, unsent);
    // An empty line stands for the event's own whole frame. The raw strings are written without
    // the newline that ends a delta, so it is added here.
    const std::string expected = c.line.empty() ? frames[1]->Frame : c.line + "\n";
    EXPECT_EQ(text, frames[0]->Frame + expected);
    ASSERT_EQ(bases.count("p-carl"), 1u);
    // The base becomes the second event in full, not the delta that was sent, so a third frame
    // would be compared with the player's latest state.
    EXPECT_EQ(bases.at("p-carl"), frames[1]);
    // Rebuilt: the first frame's data, the second's members over it, nulls gone.
    js::object whole = js::parse(frames[0]->Frame).at("data").as_object();
    const js::value sent = js::parse(expected);
    for (const auto& [key, value] : sent.at("data").as_object()) {
      // Null tells the client to drop a member. When carl dies, "health":null must remove the 80,
      // because the second event's own data has no health member to match it.
      if (value.is_null()) {
        whole.erase(key);
      } else {
        whole[key] = value;
      }
    }
    // A join replaces the record instead of being laid over it: a member it lacks is simply gone,
    // with no null to say so.
    if (c.type == "player.joined") whole = sent.at("data").as_object();
    EXPECT_EQ(js::value(whole), js::parse(frames[1]->Frame).at("data"));
  }
}

TEST(V2Message, APlayersFirstFrameAndTheOneAfterItLeftAreWhole) {
  Player moved = carl();
  moved.X = 99;
  // Only x differs from the first frame (10 to 99), so a state frame that is whole again shows
  // that player.left dropped carl's base.
  const auto frames = events({{"player.position", carl()},
                              {"world.updated", RawJSON{R"({"markers":true})"}},
                              {"player.left", PlayerRef{"p-carl"}},
                              {"player.state", moved}});
  Bases bases;
  Unsent unsent;
  std::string whole;
  for (const auto& event : frames) whole += event->Frame;
  EXPECT_EQ(messageText(frames, bases, unsent), whole);
  EXPECT_EQ(bases.at("p-carl"), frames[3]);
  EXPECT_EQ(messageText({}, bases, unsent), "");
  // Held but never told of: whole, and held as told after.
  unsent.insert("p-carl");
  // Bases still hold carl at 99, so without the mark in unsent this would be a delta with just id
  // and x.
  moved.X = 100;
  const auto again = events({{"player.position", moved}});
  EXPECT_EQ(messageText(again, bases, unsent), again[0]->Frame);
  // Sending the whole frame clears the mark, and later frames can be deltas again.
  EXPECT_TRUE(unsent.empty());
}

Batch batchOf(const std::vector<std::pair<std::string, EventData>>& list) {
  return std::make_shared<const std::vector<EventPtr>>(events(list));
}

Player dana(double x) {
  Player player = carl();
  player.ID = "p-dana";
  player.X = x;
  return player;
}

// UpdatedAt stays as in carl(), so a step from one x to another yields a delta of id and x alone.
Player carlAt(double x) {
  Player player = carl();
  player.X = x;
  return player;
}

TEST(V2Message, ViewersGivenTheSameFramesShareTheBytesAndLaterViewersJoinThem) {
  SharedMessages messages;
  MessageViewer plain, compressed{.deflate = true};
  const Batch joined = batchOf({{"player.joined", carl()}, {"player.joined", dana(1)}});
  const auto a = messages.frame(joined, "exact", joined, plain);
  const auto b = messages.frame(joined, "exact", joined, compressed);
  ASSERT_TRUE(a && b);
  // 0x81 is the final-fragment bit 0x80 plus the text opcode 1. 0xc1 adds 0x40, the bit that marks
  // a compressed message.
  EXPECT_EQ(static_cast<unsigned char>((*a)[0]), 0x81);
  EXPECT_EQ(static_cast<unsigned char>((*b)[0]), 0xc1);
  // Compression affects the bytes but not what is known of the players, so both viewers end up
  // with one Bases object.
  EXPECT_EQ(plain.bases, compressed.bases);
  // Another compressed viewer: the very bytes of the first.
  MessageViewer again{.deflate = true};
  EXPECT_EQ(messages.frame(joined, "exact", joined, again), b);

  // A viewer that came later holds nothing: carl comes whole to it, dana,
  // who does not move, stays unsent.
  MessageViewer late;
  const Batch moved = batchOf({{"player.position", carlAt(11)}});
  const auto own = messages.frame(moved, "exact", moved, late);
  const auto shared = messages.frame(moved, "exact", moved, plain);
  EXPECT_EQ(*own, ws_frames::frame(ws_frames::Opcode::Text, (*moved)[0]->Frame));
  EXPECT_EQ(*shared, ws_frames::frame(ws_frames::Opcode::Text,
                                      R"({"type":"player.position","data":{"id":"p-carl","x":11}})" "\n"));
  // The joins went out before this viewer came. Unsent records the debt, which lets it hold the
  // same bases as the others without taking dana as told.
  EXPECT_EQ(late.unsent, Unsent{"p-dana"});
  // From then on it shares with the others while dana keeps still...
  const Batch further = batchOf({{"player.position", carlAt(12)}});
  // Both go from x 11 to 12, and dana is not in the batch, so her mark does not keep the viewers
  // apart.
  EXPECT_EQ(messages.frame(further, "exact", further, late), messages.frame(further, "exact", further, plain));
  // ...and gets dana whole when she first moves, the others a change.
  const Batch danaMoves = batchOf({{"player.position", dana(2)}});
  const auto lateDana = messages.frame(danaMoves, "exact", danaMoves, late);
  const auto plainDana = messages.frame(danaMoves, "exact", danaMoves, plain);
  EXPECT_EQ(*lateDana, ws_frames::frame(ws_frames::Opcode::Text, (*danaMoves)[0]->Frame));
  EXPECT_EQ(*plainDana, ws_frames::frame(ws_frames::Opcode::Text,
                                         R"({"type":"player.position","data":{"id":"p-dana","x":2}})" "\n"));
  EXPECT_TRUE(late.unsent.empty());
  EXPECT_EQ(late.bases, plain.bases);

  // A viewer holding a record the others do not hold alike makes its own.
  MessageViewer apart{.bases = std::make_shared<const Bases>(Bases{{"p-carl", (*joined)[0]}})};
  const Batch last = batchOf({{"player.position", carlAt(13)}});
  const auto apartFrame = messages.frame(last, "exact", last, apart);
  EXPECT_EQ(*apartFrame, ws_frames::frame(ws_frames::Opcode::Text,
                                          R"({"type":"player.position","data":{"id":"p-carl","x":13}})" "\n"));
  // Both texts read x 13, one reached from 10 and the other from 12. The pointers differ because
  // the bases before the frame did.
  EXPECT_NE(apartFrame, messages.frame(last, "exact", last, plain));
  // carl's record is now the same event in both, but this viewer's bases have no dana.
  EXPECT_NE(apart.bases, plain.bases);
}

}  // namespace
}  // namespace wardmere::api::feed
