// A slow viewer's backlog merged to the latest state.
#include <gtest/gtest.h>

#include "internal/api/feed/coalesce.hpp"

namespace wardmere::api::feed {
namespace {

// Checks how a backlog of published batches is merged for a viewer that fell behind, and what a
// Subscriber's queue does once it is full. Events are built by hand, grouped into batches, merged
// by coalesce and turned into short strings, so that content and order are compared together.
EventPtr playerEvent(const std::string& type, const std::string& id, double x) {
  return makeEvent(type, Player{.ID = id, .X = x});
}

// Type, id and x of each event, as one line.
std::string summary(const EventPtr& event) {
  // Data holds one of several types; whatever is neither a Player nor a PlayerRef must be RawJSON,
  // or std::get throws.
  if (const auto* player = std::get_if<Player>(&event->Data)) {
    return event->Type + " " + player->ID + " " + std::to_string(static_cast<int>(player->X));
  }
  if (const auto* gone = std::get_if<PlayerRef>(&event->Data)) return event->Type + " " + gone->ID;
  return event->Type + " " + std::get<RawJSON>(event->Data).Text;
}

// A join or leave ends the player's run, so frames are not merged across it: b's frames 1, 2 and 3
// become one at 3 before the leave, and 5 stays after the new join. Server state has a single run,
// so only "3" is left.
TEST(Coalesce, OnlyTheLatestOfEachRunIsKeptAndJoinsAndLeavesStayInOrder) {
  const auto batch = [](std::vector<EventPtr> events) {
    return std::make_shared<const std::vector<EventPtr>>(std::move(events));
  };
  const std::vector<Batch> backlog{
      batch({playerEvent("player.joined", "a", 1), playerEvent("player.position", "b", 1),
             makeEvent("server.state", RawJSON{"1"})}),
      batch({playerEvent("player.position", "a", 2), playerEvent("player.state", "b", 2),
             makeEvent("world.updated", RawJSON{R"({"markers":true})"}), makeEvent("server.state", RawJSON{"2"})}),
      batch({playerEvent("player.position", "a", 3), playerEvent("player.position", "b", 3),
             makeEvent("player.left", PlayerRef{"b"}), playerEvent("player.joined", "b", 4),
             playerEvent("player.position", "b", 5), makeEvent("server.state", RawJSON{"3"})}),
  };
  std::vector<std::string> got;
  for (const auto& event : coalesce(backlog)) got.push_back(summary(event));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "player.joined a 1",
                     "world.updated {\"markers\":true}",
                     "player.position a 3",
                     // b's run held a state change: its last frame reports it as one.
                     "player.state b 3",
                     "player.left b",
                     "player.joined b 4",
                     "player.position b 5",
                     "server.state 3",
                 }));
}

TEST(Subscriber, AQueueKeptForMergingTakesPublicationsBeyondItsBound) {
  // The first subscriber uses the default policy and refuses when full.
  Subscriber refusing, merging({}, Subscriber::WhenFull::KeepForMerging);
  const auto one = std::make_shared<const std::vector<EventPtr>>(1, makeEvent("server.state", RawJSON{"1"}));
  for (std::size_t i = 0; i < Subscriber::capacity; ++i) {
    ASSERT_TRUE(refusing.tryPush(one));
    ASSERT_TRUE(merging.tryPush(one));
  }
  EXPECT_FALSE(refusing.tryPush(one));
  EXPECT_TRUE(merging.tryPush(one));
  EXPECT_TRUE(merging.tryPush(one));
  const auto all = merging.takeAll();
  // The two pushes past the bound are kept as well, and taking them empties the queue.
  EXPECT_EQ(all.batches.size(), Subscriber::capacity + 2);
  EXPECT_TRUE(all.whole);
  EXPECT_FALSE(all.closed);
  EXPECT_TRUE(merging.takeAll().batches.empty());
}

}  // namespace
}  // namespace wardmere::api::feed
