// Building POIs: one per level, shop splits, bounds, labels and ids, built from header bytes as the reader hands them over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/world/building.hpp"
#include "internal/world/header.hpp"
#include "tests/unit/world/header_builder.hpp"

namespace wardmere::world {
namespace {

using testing::Header;
using testing::HeaderRoom;

// Encodes the header to bytes and parses them back, so each test runs the reader as well as the
// building code. The file argument must be a cell name such as 2_3.lotheader, because the match is
// dereferenced directly, and its two numbers place the cell in the world.
std::vector<catalog::POI> cellPOIs(const Header& header, const std::string& file = "0_0.lotheader",
                          const std::string& source = "vanilla") {
  // Version 0 is parsed as build 41 and other versions as build 42, which decides the cell size
  // behind world coordinates: 300 squares or 256.
  const Result<std::vector<catalog::POI>> pois =
      parseHeader(testing::buildHeader(header), *matchCellName(file), source, header.version == 0 ? 41 : 42);
  EXPECT_TRUE(pois.has_value()) << pois.error().text();
  // A failed parse has been recorded above and yields an empty list, so callers must assert the
  // size before they index into the result.
  return pois.value_or(std::vector<catalog::POI>{});
}

// One building on level 0 whose rooms each have one 2×2 rectangle, side by side.
Header oneLevel(const std::vector<std::string>& names) {
  // A building refers to its rooms by index, so the index is taken before the push. It also spaces
  // the rectangles: room 2 starts at x = 4 and they never overlap.
  Header header;
  std::vector<std::int32_t> references;
  for (const std::string& name : names) {
    const auto index = static_cast<std::int32_t>(header.rooms.size());
    header.rooms.push_back({name, 0, {{index * 2, 0, 2, 2}}});
    references.push_back(index);
  }
  header.buildings = {references};
  return header;
}

// The expected name has no field of its own, because in these cases it equals the subtype.
struct Expected {
  std::string id;
  std::string category;
  std::string subtype;
  std::vector<std::string> rooms;
};

// Compares by position, so the expected list must be in the order the POIs are returned. The size
// assertion comes first because the loop indexes both lists; when it fails it leaves only this
// helper, and the caller goes on to its next case.
void expectPOIs(const std::vector<catalog::POI>& pois, const std::vector<Expected>& expected) {
  ASSERT_EQ(pois.size(), expected.size());
  for (std::size_t index = 0; index < pois.size(); ++index) {
    SCOPED_TRACE(expected[index].id);
    EXPECT_EQ(pois[index].ID, expected[index].id);
    EXPECT_EQ(pois[index].Category, expected[index].category);
    EXPECT_EQ(pois[index].Subtype, expected[index].subtype);
    EXPECT_EQ(pois[index].Name, expected[index].subtype);
    EXPECT_EQ(pois[index].Rooms, expected[index].rooms);
  }
}

// The id reads source:cell x:cell y:building:level, with a suffix for a split-off part. The rooms
// of a level together decide its main subtype, and the shop of that subtype keeps the bare id.
// With policeoffice present the main subtype belongs to no shop, so no POI has the bare id.
// Expected entries are in id order: bare, then shared, then shop-.
TEST(BuildingPOIs, ShopSplits) {
  struct Case {
    std::string label;
    std::vector<std::string> rooms;
    std::vector<Expected> pois;
  };
  const std::vector<Case> cases = {
      {"two shop kinds, the main one keeps the bare id",
       {"grocery", "grocerystorage", "pharmacy", "bedroom"},
       {{"vanilla:0:0:0:0", "Medical", "Medical Facility", {"pharmacy"}},
        {"vanilla:0:0:0:0:shared", "Other", "Shared Building Rooms", {"bedroom"}},
        {"vanilla:0:0:0:0:shop-food-supplies", "Food", "Food Supplies", {"grocery", "grocerystorage"}}}},
      {"one shop kind stays whole",
       {"grocery", "supermarket", "office"},
       {{"vanilla:0:0:0:0", "Food", "Food Supplies", {"grocery", "office", "supermarket"}}}},
      {"main subtype of no shop: every shop gets a key",
       {"grocery", "pharmacy", "policeoffice"},
       {{"vanilla:0:0:0:0:shared", "Other", "Shared Building Rooms", {"policeoffice"}},
        {"vanilla:0:0:0:0:shop-food-supplies", "Food", "Food Supplies", {"grocery"}},
        {"vanilla:0:0:0:0:shop-medical-facility", "Medical", "Medical Facility", {"pharmacy"}}}},
      {"storage of a shop kind without a bucket is shared",
       {"grocery", "gunstore", "pharmacystorage", "gunstorestorage"},
       {{"vanilla:0:0:0:0", "Weapons", "Gun Store", {"gunstore", "gunstorestorage"}},
        {"vanilla:0:0:0:0:shared", "Other", "Shared Building Rooms", {"pharmacystorage"}},
        {"vanilla:0:0:0:0:shop-food-supplies", "Food", "Food Supplies", {"grocery"}}}},
      {"retail names in any case; rooms keep theirs (trimmed when read), sorted by bytes",
       {"GROCERY", "Pharmacy", "grocery", " Grocery "},
       {{"vanilla:0:0:0:0", "Medical", "Medical Facility", {"Pharmacy"}},
        {"vanilla:0:0:0:0:shop-food-supplies", "Food", "Food Supplies", {"GROCERY", "Grocery", "grocery"}}}},
      {"' / ' in a subtype becomes one dash",
       {"gardenstore", "grocery", "livingroom"},
       {{"vanilla:0:0:0:0", "Food", "Food Supplies", {"grocery"}},
        {"vanilla:0:0:0:0:shared", "Other", "Shared Building Rooms", {"livingroom"}},
        {"vanilla:0:0:0:0:shop-farm-garden-supply", "Farm", "Farm / Garden Supply", {"gardenstore"}}}},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.label);
    expectPOIs(cellPOIs(oneLevel(example.rooms)), example.pois);
  }
}

// Calls the split directly, without header bytes. The groups point at the caller's rooms instead
// of copying them, so these locals must outlive the groups. The order here is that of the shops in
// the input, with shared last, not the id order seen in the parsed POIs.
TEST(BuildingPOIs, BookstoreLibraryKey) {
  ClassificationCache cache;
  const room book{"bookstore", 0, {}};
  const room gun{"gunstore", 0, {}};
  const room bed{"bedroom", 0, {}};
  const std::vector<const room*> rooms{&book, &gun, &bed};
  const std::vector<roomGroup> groups = splitShopRooms(rooms, cache);
  // The whole level is a gun store (row 1 before row 4), so the bookstore gets a key.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].key, "shop-bookstore-library");
  EXPECT_EQ(groups[1].key, "");
  EXPECT_EQ(groups[2].key, "shared");
  EXPECT_EQ(groups[2].rooms, (std::vector<const room*>{&bed}));
}

TEST(BuildingPOIs, LevelsRectanglelessLevelsAndBuildingIndex) {
  Header header;
  header.rooms = {{"kitchen", 0, {{0, 0, 4, 4}}},
                  {"bedroom", 1, {{0, 0, 3, 3}}},
                  {"hall", 0, {}},
                  {"garage", -1, {{5, 5, 2, 2}}}};
  // Building 0 has no rectangle at all; building 1 spans levels -1, 0 and 1
  // and refers to the kitchen twice.
  header.buildings = {{2}, {0, 1, 3, 0}};
  // Three levels of building 1 give three POIs, lowest level first. The ids keep building index 1
  // although building 0 yields nothing, so an empty building does not renumber those after it.
  const std::vector<catalog::POI> pois = cellPOIs(header, "-1_2.lotheader", "vanilla/A/B");
  ASSERT_EQ(pois.size(), 3u);
  EXPECT_EQ(pois[0].ID, "vanilla/A/B:-1:2:1:-1");
  EXPECT_EQ(pois[0].Z, -1);
  EXPECT_EQ(pois[1].ID, "vanilla/A/B:-1:2:1:0");
  // A room referenced twice is listed twice; references are not deduplicated.
  EXPECT_EQ(pois[1].Rooms, (std::vector<std::string>{"kitchen", "kitchen"}));
  EXPECT_EQ(pois[2].ID, "vanilla/A/B:-1:2:1:1");
  EXPECT_EQ(pois[2].Category, "Residential");
  EXPECT_EQ(pois[2].Source, "vanilla/A/B");
}

// The game keeps a building's outside and roof area apart from its rooms, and
// a nameless room carries nothing to show.
TEST(BuildingPOIs, OutsideAreasAndNamelessRoomsAreNotRooms) {
  // The nameless rooms cover an empty name, NUL bytes only, and NULs mixed with spaces. The
  // explicit length of 4 is needed because a plain literal would end at its first NUL.
  Header header;
  header.version = 0;
  header.rooms = {{"emptyoutside", 1, {{0, 0, 30, 30}}},
                  {"EmptyOutside", 0, {{0, 0, 30, 30}}},
                  {"bedroom", 0, {{2, 2, 3, 3}}},
                  {std::string("\0\0\0\0", 4), 0, {{40, 40, 9, 9}}},
                  {"", 0, {{50, 50, 9, 9}}},
                  {std::string(" \0 \0", 4), 2, {{0, 0, 1, 1}}},
                  {"pharmacy", 0, {{60, 60, 2, 2}}},
                  {"emptyoutsidestorage", 0, {{70, 70, 1, 1}}}};
  // Building 0 is only roof and nameless rooms; building 1 has a bedroom
  // among them on level 0 and nothing real above it.
  header.buildings = {{0, 3, 4}, {0, 1, 2, 3, 4, 5}, {6, 1, 7}};
  const std::vector<catalog::POI> pois = cellPOIs(header, "1_1.lotheader");
  // Building 0 disappears, and so do levels 1 and 2 of building 1, since dropping the outside and
  // nameless rooms leaves them without any room.
  ASSERT_EQ(pois.size(), 2u);
  EXPECT_EQ(pois[0].ID, "vanilla:1:1:1:0");
  EXPECT_EQ(pois[0].Rooms, std::vector<std::string>{"bedroom"});
  EXPECT_EQ(pois[0].Category, "Residential");
  // Only the bedroom counts: 300 + 2 = 302 to 302 + 3 = 305 on both axes. The 30×30 outside area
  // or the nameless room at 40 would have widened this.
  EXPECT_EQ(pois[0].Bounds, (std::array<double, 4>{302, 302, 305, 305}));
  // Only the exact name counts: a longer one is an ordinary room.
  EXPECT_EQ(pois[1].ID, "vanilla:1:1:2:0");
  EXPECT_EQ(pois[1].Rooms, (std::vector<std::string>{"emptyoutsidestorage", "pharmacy"}));
  EXPECT_EQ(pois[1].Subtype, "Medical Facility");
}

TEST(BuildingPOIs, BoundsAndLabels) {
  {
    SCOPED_TRACE("cell 2_3 of build 41");
    Header header;
    header.version = 0;
    header.rooms = {{"bedroom", 0, {{10, 20, 5, 4}}}};
    header.buildings = {{0}};
    const std::vector<catalog::POI> pois = cellPOIs(header, "2_3.lotheader");
    ASSERT_EQ(pois.size(), 1u);
    // Cell 2_3 starts at (600, 900) in build 41, so the room at (10, 20) sized 5×4 spans 610 to
    // 615 and 920 to 924. The label is its centre.
    EXPECT_EQ(pois[0].Bounds, (std::array<double, 4>{610, 920, 615, 924}));
    EXPECT_EQ(pois[0].X, 612.5);
    EXPECT_EQ(pois[0].Y, 922);
  }
  {
    SCOPED_TRACE("largest rectangle of a room of the POI's own kind, first on ties");
    Header header;
    header.rooms = {{"kitchen", 0, {{0, 0, 10, 10}}},                // not a residence room on its own
                    {"bedroom", 0, {{20, 0, 2, 3}, {30, 0, 3, 2}}},  // equal areas: the first wins
                    {"bathroom", 0, {{40, 0, 1, 1}}}};
    header.buildings = {{0, 1, 2}};
    const std::vector<catalog::POI> pois = cellPOIs(header, "1_0.lotheader");
    ASSERT_EQ(pois.size(), 1u);
    EXPECT_EQ(pois[0].Subtype, "Residence");
    // The kitchen has area 100 but is passed over for the label. Both bedroom rectangles have area
    // 6, and the first has its centre at x = 20 + 2 / 2 = 21 and y = 3 / 2 = 1.5. The bounds still
    // take in every room, kitchen included.
    EXPECT_EQ(pois[0].X, 256 + 21);
    EXPECT_EQ(pois[0].Y, 1.5);
    EXPECT_EQ(pois[0].Bounds, (std::array<double, 4>{256, 0, 256 + 41, 10}));
  }
  {
    SCOPED_TRACE("shared POI: every room takes part");
    Header header;
    header.rooms = {{"grocery", 0, {{0, 0, 1, 1}}},
                    {"pharmacy", 0, {{1, 0, 1, 1}}},
                    {"bedroom", 0, {{0, 5, 2, 2}}},
                    {"kitchen", 0, {{0, 9, 4, 6}}}};
    header.buildings = {{0, 1, 2, 3}};
    const std::vector<catalog::POI> pois = cellPOIs(header);
    ASSERT_EQ(pois.size(), 3u);
    EXPECT_EQ(pois[1].ID, "vanilla:0:0:0:0:shared");
    // The kitchen, passed over in the block above, wins here with area 24 against the bedroom's 4.
    // Its centre is (0 + 4 / 2, 9 + 6 / 2) = (2, 12).
    EXPECT_EQ(pois[1].X, 2);
    EXPECT_EQ(pois[1].Y, 12);
  }
  {
    SCOPED_TRACE("only zero-area rectangles of the own kind: centre of the bounds");
    Header header;
    header.rooms = {{"bedroom", 0, {{0, 0, 0, 5}, {4, 1, 3, 0}}}, {"kitchen", 0, {{1, 1, 2, 2}}}};
    header.buildings = {{0, 1}};
    const std::vector<catalog::POI> pois = cellPOIs(header);
    ASSERT_EQ(pois.size(), 1u);
    // Rectangles without area cannot carry the label but still stretch the bounds: the first
    // reaches y = 5, the second x = 4 + 3 = 7. The label falls back to (3.5, 2.5), not to the
    // kitchen's centre at (2, 2).
    EXPECT_EQ(pois[0].Bounds, (std::array<double, 4>{0, 0, 7, 5}));
    EXPECT_EQ(pois[0].X, 3.5);
    EXPECT_EQ(pois[0].Y, 2.5);
  }
}

}  // namespace
}  // namespace wardmere::world
