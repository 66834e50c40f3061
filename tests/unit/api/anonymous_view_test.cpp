// Viewers without a sign-in share one pass of each batch through the privacy
// filter; what each of them is sent must stay what its own pass would send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/api/feed/anonymous_view.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::api::feed {
namespace {

Player at(std::string id, double x, double y, std::string steam = "") {
  return {.ID = std::move(id), .Username = "u", .SteamID = std::move(steam), .X = x, .Y = y, .Alive = true};
}

std::vector<std::string> framesOf(const std::vector<EventPtr>& events) {
  std::vector<std::string> frames;
  for (const auto& event : events) frames.push_back(event->Frame);
  return frames;
}

TEST(AnonymousViewTest, SharedPassSendsWhatEachViewersOwnPassWould) {
  for (const std::string mode : {"fuzzy", "exact", "hidden"}) {
    SCOPED_TRACE(mode);
    config::Config config;
    config.Privacy.PublicPlayers = mode;
    testing::ServiceFixture fixture(config);
    const snapshot::Sight sight{fixture.service->Config.Privacy, false};
    const std::vector<std::vector<EventPtr>> batches{
        {makeEvent("player.joined", at("p1", 1010, 1010, "7656")), makeEvent("player.joined", at("p2", 50, 50))},
        // A move inside the shown square, then one out of it.
        {makeEvent("player.position", at("p1", 1020, 1020, "7656"))},
        {makeEvent("player.position", at("p1", 4000, 4000, "7656")), makeEvent("player.left", PlayerRef{"p2"})},
        {makeEvent("player.left", PlayerRef{"p1"}), makeEvent("player.left", PlayerRef{"never-shown"})},
    };
    AnonymousView view;
    Filter shared, own, sharedLater, ownLater;
    for (std::size_t i = 0; i < batches.size(); ++i) {
      const Batch batch = std::make_shared<const std::vector<EventPtr>>(batches[i]);
      const auto seen = view.get(batch, sight);
      EXPECT_EQ(view.get(batch, sight), seen) << "worked out again for the same batch";
      const auto expected = framesOf(own.pass(*fixture.service, *batch, std::nullopt));
      EXPECT_EQ(framesOf(shared.pass(seen->events)), expected) << "batch " << i;
      // A viewer that arrives later has its own record of what it was shown.
      if (i >= 2) {
        EXPECT_EQ(framesOf(sharedLater.pass(seen->events)), framesOf(ownLater.pass(*fixture.service, *batch, std::nullopt)))
            << "batch " << i << ", later viewer";
      }
    }
  }
}

}  // namespace
}  // namespace wardmere::api::feed
