// RefreshClassification: which catalog names count as generated and follow the server's own table.
#include <gtest/gtest.h>

#include <vector>

#include "internal/world/classify.hpp"
#include "internal/world/refresh.hpp"

namespace wardmere::world {
namespace {

TEST(RefreshClassificationTest, OnlyGeneratedNamesWithRoomsAreClassifiedAgain) {
  struct Case {
    Refreshed given;
    std::vector<std::string> rooms;
    Refreshed expected;
  };
  const std::vector<Case> cases = {
      {{"Building", "Other", "Building"}, {"pharmacy", "kitchen"}, {"Medical Facility", "Medical", "Medical Facility"}},
      // Any row's subtype, and the fall-backs no row holds, are generated names.
      {{"Police Station", "Police", "Police Station"}, {"bedroom"}, {"Residence", "Residential", "Residence"}},
      {{"Weapons Storage", "Weapons", "Weapons Storage"}, {"huntingstorage"},
       {"Hunting Supplies", "Weapons", "Hunting Supplies"}},
      {{"Hunting Supplies", "Weapons", "Hunting Supplies"}, {"kitchen"}, {"Building", "Other", "Building"}},
      // A name of its own, a name that differs from the subtype, no rooms: unchanged.
      {{"Doc's Place", "Other", "Building"}, {"pharmacy"}, {"Doc's Place", "Other", "Building"}},
      {{"Residence", "Other", "Building"}, {"pharmacy"}, {"Residence", "Other", "Building"}},
      {{"Shared Building Rooms", "Other", "Shared Building Rooms"}, {"pharmacy"},
       {"Shared Building Rooms", "Other", "Shared Building Rooms"}},
      {{"Building", "Other", "Building"}, {}, {"Building", "Other", "Building"}},
  };
  ClassificationCache cache;
  for (const auto& c : cases) {
    const auto& g = c.given;
    EXPECT_EQ(RefreshClassification(g.name, g.category, g.subtype, c.rooms), c.expected) << g.name;
    EXPECT_EQ(RefreshClassification(g.name, g.category, g.subtype, c.rooms, &cache), c.expected) << g.name;
  }
}

}  // namespace
}  // namespace wardmere::world
