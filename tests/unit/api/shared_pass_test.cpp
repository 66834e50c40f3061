// Tests of viewers sharing one pass of a batch through the privacy filter.
// Viewers of one sight class share one pass of each batch through the privacy
// filter; what each of them is sent must stay what its own pass would send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/api/feed/gathering_stream.hpp"
#include "internal/api/feed/shared_pass.hpp"

namespace wardmere::api::feed {
namespace {

Player at(std::string id, double x, double y, std::string steam = "", std::string faction = "") {
  return {.ID = std::move(id),
          .Username = "u",
          .SteamID = std::move(steam),
          .X = x,
          .Y = y,
          .Alive = true,
          .Health = 0.5,
          .Faction = std::move(faction)};
}

// An administrator may also have a player and a faction, and a player account may have neither.
// Anonymous viewers are std::nullopt and do not come from here.
Viewer user(std::string role, std::string player = "", std::string faction = "") {
  return auth::User{.ID = "u-" + player, .Username = "n", .Role = std::move(role), .PlayerID = std::move(player),
                    .Faction = std::move(faction)};
}

// Frames are compared by their content, since two separate passes may hold different event objects
// for the same text.
std::vector<std::string> framesOf(const std::vector<EventPtr>& events) {
  std::vector<std::string> frames;
  for (const auto& event : events) frames.push_back(event->Frame);
  return frames;
}

// One viewer together with the privacy settings it is tested under; the name only labels failures.
struct Kind {
  std::string name;
  std::string publicPlayers;
  bool seeAll;
  Viewer viewer;
};

TEST(SharedPassTest, EachViewerIsSentWhatItsOwnPassWouldSend) {
  const std::vector<Kind> kinds{
      {"anonymous, fuzzy", "fuzzy", false, std::nullopt},
      {"anonymous, exact", "exact", false, std::nullopt},
      {"anonymous, hidden", "hidden", false, std::nullopt},
      {"administrator", "hidden", false, user("admin")},
      {"player, sees all", "hidden", true, user("player", "p9")},
      {"player of faction F", "hidden", false, user("player", "p2", "F")},
  };
  const std::vector<std::vector<EventPtr>> batches{
      {makeEvent("player.joined", at("p1", 1010, 1010, "7656", "F")), makeEvent("player.joined", at("p2", 50, 50))},
      // A move inside the shown square, then one out of it; p1 leaves the faction.
      {makeEvent("player.position", at("p1", 1020, 1020, "7656", "F"))},
      {makeEvent("player.position", at("p1", 4000, 4000, "7656")), makeEvent("player.left", PlayerRef{"p2"})},
      {makeEvent("player.state", at("p1", 4000, 4000, "7656", "F")), makeEvent("world.updated", RawJSON{"{}"})},
      {makeEvent("player.left", PlayerRef{"p1"}), makeEvent("player.left", PlayerRef{"never-shown"})},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    config::PrivacyConfig privacy;
    privacy.PublicPlayers = kind.publicPlayers;
    privacy.PlayerSeeAll = kind.seeAll;
    const privacy::Sight sight{privacy, false};
    SharedPass shared;
    // Two viewers from the start, one that comes in after the first batch;
    // each beside a viewer doing its own pass.
    Filter first, second, later, own, ownLater;
    for (std::size_t i = 0; i < batches.size(); ++i) {
      SCOPED_TRACE("batch " + std::to_string(i));
      const Batch batch = std::make_shared<const std::vector<EventPtr>>(batches[i]);
      const auto expected = framesOf(own.pass(sight, *batch, kind.viewer));
      const auto sentFirst = shared.pass(batch, sight, kind.viewer, first);
      const auto sentSecond = shared.pass(batch, sight, kind.viewer, second);
      EXPECT_EQ(framesOf(*sentFirst.frames), expected);
      EXPECT_EQ(sentSecond.frames, sentFirst.frames) << "worked out again for a viewer in step";
      if (sentFirst.frames->size() > 1) {
        ASSERT_NE(sentFirst.allButLast, nullptr);
        std::string encoded;
        for (std::size_t f = 0; f + 1 < expected.size(); ++f) appendTextFrame(encoded, expected[f]);
        EXPECT_EQ(*sentFirst.allButLast, encoded);
      }
      if (i >= 1) {
        EXPECT_EQ(framesOf(*shared.pass(batch, sight, kind.viewer, later).frames),
                  framesOf(ownLater.pass(sight, *batch, kind.viewer)));
      }
    }
  }
}

TEST(SharedPassTest, AViewerShownOtherwiseGetsItsOwnFramesAndJoinsTheOthersOnceItMatches) {
  config::PrivacyConfig privacy;
  privacy.PublicPlayers = "exact";
  const privacy::Sight sight{privacy, false};
  const auto batchOf = [](std::vector<EventPtr> events) {
    return std::make_shared<const std::vector<EventPtr>>(std::move(events));
  };
  SharedPass shared;
  Filter early, late;
  shared.pass(batchOf({makeEvent("player.joined", at("p1", 10, 10))}), sight, std::nullopt, early);

  // A report of p1 where it was: nothing new to the early viewer, news to the
  // late one, which was never shown p1. The late viewer works the batch out first.
  const Batch again = batchOf({makeEvent("player.state", at("p1", 10, 10))});
  EXPECT_EQ(shared.pass(again, sight, std::nullopt, late).frames->size(), 1u);
  EXPECT_EQ(shared.pass(again, sight, std::nullopt, early).frames->size(), 0u);

  // Both were now shown the same: one pass serves both again.
  const Batch next = batchOf({makeEvent("player.joined", at("p2", 5, 5))});
  const auto a = shared.pass(next, sight, std::nullopt, early);
  const auto b = shared.pass(next, sight, std::nullopt, late);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(early.known(), late.known());
}

TEST(SightClassTest, ViewersOfOneClassAreShownEveryPlayerAlike) {
  config::PrivacyConfig fuzzy;
  fuzzy.PublicPlayers = "fuzzy";
  config::PrivacyConfig seeAll;
  seeAll.PlayerSeeAll = true;
  const std::vector<Player> players{at("p1", 1010, 1010, "7656", "F"), at("p2", 50, 50, "", "G"), at("p3", 7, 7)};
  const std::vector<Viewer> viewers{std::nullopt,
                                    user("admin"),
                                    user("admin", "p1", "F"),
                                    user("player", "p1", "F"),
                                    user("player", "p2", "F"),
                                    user("player", "p1", "G"),
                                    user("player", "p1"),
                                    user("player", "p3"),
                                    user("player", "p", "3"),
                                    user("player")};
  for (const auto* privacy : {&fuzzy, &seeAll}) {
    for (const bool demo : {false, true}) {
      const privacy::Sight sight{*privacy, demo};
      for (std::size_t a = 0; a < viewers.size(); ++a) {
        for (std::size_t b = 0; b < viewers.size(); ++b) {
          bool alike = true;
          for (const Player& player : players) {
            alike = alike && privacy::visiblePlayer(sight, player, viewers[a]) ==
                                 privacy::visiblePlayer(sight, player, viewers[b]);
          }
          const bool sameClass = privacy::sightClass(sight, viewers[a]) == privacy::sightClass(sight, viewers[b]);
          // One class must never mix sights; telling alike viewers apart only costs sharing.
          if (sameClass) {
            EXPECT_TRUE(alike) << "viewers " << a << " and " << b << ", demo " << demo;
          }
          if (!sameClass && privacy == &seeAll && viewers[a] && viewers[b] && !demo) {
            EXPECT_NE(isAdministrator(viewers[a]), isAdministrator(viewers[b])) << a << " and " << b;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace wardmere::api::feed
