// The state service's approximate places: kept from one snapshot to the next, and made with a secret that only this server's database holds.
#include <gtest/gtest.h>

#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::api {
namespace {

using testing::player;
using testing::ServiceFixture;
using testing::snapshot;

config::Config publicPlayers(std::string mode) {
  config::Config config;
  config.Privacy.PublicPlayers = std::move(mode);
  return config;
}

std::optional<FuzzyPlace> placeOf(const StateService& service, const std::string& id) {
  return service.world()->players.at(id).Fuzzy;
}

TEST(FuzzyPlacesTest, TheSecretSurvivesARestartAndDiffersBetweenServers) {
  ServiceFixture first(publicPlayers("fuzzy"));
  ASSERT_TRUE(first.service->apply(snapshot({player("p1", 12000, 6800)}), true));
  const auto place = placeOf(*first.service, "p1");
  ASSERT_TRUE(place);
  const auto secret = first.rows("SELECT value FROM server_secrets WHERE name='fuzzy grid'");
  ASSERT_EQ(secret.size(), 1u);
  EXPECT_EQ(secret[0].size(), 64u);

  auto again = StateService::New(*first.db, publicPlayers("fuzzy"), first.metrics);
  ASSERT_TRUE(again) << again.error().text();
  ASSERT_TRUE((*again)->apply(snapshot({player("p1", 12000, 6800)}), true));
  EXPECT_EQ(placeOf(**again, "p1"), place);
  EXPECT_EQ(first.rows("SELECT value FROM server_secrets"), secret);

  ServiceFixture other(publicPlayers("fuzzy"));
  ASSERT_TRUE(other.service->apply(snapshot({player("p1", 12000, 6800)}), true));
  EXPECT_NE(placeOf(*other.service, "p1")->OffsetX, place->OffsetX);

  // A secret that is not what the server wrote is refused, not used.
  first.exec("UPDATE server_secrets SET value='not hex'");
  auto refused = StateService::New(*first.db, publicPlayers("fuzzy"), first.metrics);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "server secret unreadable");
}

TEST(FuzzyPlacesTest, APlayerKeepsItsPlaceFromSnapshotToSnapshot) {
  ServiceFixture f(publicPlayers("fuzzy"));
  ASSERT_TRUE(f.service->apply(snapshot({player("p1", 12000, 6800), player("p2", 12000, 6800)}), true));
  const FuzzyPlace start = *placeOf(*f.service, "p1");
  EXPECT_NE(placeOf(*f.service, "p2")->X, start.X);
  // The first move is measured from the edge the dance straddles.
  const double step = privacy::FuzzyGrid(250, {}).step();
  const double edge = start.OffsetX + (start.Column + 1) * step;
  for (const double x : {edge - 0.6, edge + 0.6, edge - 0.6, edge + 0.6}) {
    ASSERT_TRUE(f.service->apply(snapshot({player("p1", x, 6800)}), true));
    EXPECT_EQ(placeOf(*f.service, "p1"), start) << x;
  }
  // A world set up apart from the game's data is placed too, from where it was.
  f.service->update([&](LiveWorld& world) { world.players.at("p1").X = edge + step / 2; });
  EXPECT_EQ(placeOf(*f.service, "p1")->Column, start.Column + 1);

  // Only approximate positions need a place; nor is a secret made for the others.
  for (const std::string mode : {"hidden", "exact"}) {
    ServiceFixture plain(publicPlayers(mode));
    ASSERT_TRUE(plain.service->apply(snapshot({player("p1", 12000, 6800)}), true));
    EXPECT_FALSE(placeOf(*plain.service, "p1")) << mode;
    EXPECT_EQ(plain.rows("SELECT count(*) FROM server_secrets"), std::vector<std::string>{"0"}) << mode;
  }
}

}  // namespace
}  // namespace wardmere::api
