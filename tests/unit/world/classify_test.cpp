// Room classification: row order, the storage pass, the fall-backs, and the challenge-map path test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/world/classify.hpp"
#include "internal/world/sources.hpp"

namespace wardmere::world {
namespace {

struct ClassifyCase {
  std::vector<std::string> rooms;
  Classification expected;
};

TEST(Classify, Table) {
  const std::vector<ClassifyCase> cases = {
      // Any room without "storage" outranks every storage room.
      {{"Bedroom", "  KITCHEN  ", "gunstorestorage"}, {"Residential", "Residence"}},
      {{"gunstorestorage"}, {"Weapons", "Weapons Storage"}},
      {{"huntingstorage"}, {"Weapons", "Hunting Supplies"}},
      {{"hunting"}, {"Weapons", "Hunting Supplies"}},
      {{"kitchenstorage"}, {"Storage", "Warehouse / Storage"}},
      {{"kitchen"}, {"Other", "Building"}},
      {{}, {"Other", "Building"}},
      // gunstore counts only as the whole name.
      {{"gunstore"}, {"Weapons", "Gun Store"}},
      {{" GunStore\t"}, {"Weapons", "Gun Store"}},
      {{"gunstorefront"}, {"Other", "Building"}},
      {{"gunstore2", "bedroom"}, {"Residential", "Residence"}},
      // Substrings match inside longer names; row order decides, not room order.
      {{"barn"}, {"Farm", "Farm"}},
      {{"bar"}, {"Entertainment", "Entertainment"}},
      {{"bar", "police"}, {"Police", "Police Station"}},
      {{"sportstorestorage"}, {"Other", "Sporting Goods Store"}},
      {{"grocerystorage", "livingroom"}, {"Residential", "Residence"}},
      {{"closet", "pharmacystorage"}, {"Medical", "Medical Facility"}},
      {{"gardenstore", "grocery"}, {"Food", "Food Supplies"}},
      // The first fall-back room in list order decides.
      {{"huntingstorage", "gunstorestorage"}, {"Weapons", "Hunting Supplies"}},
      {{"gunstorestorage", "hunting"}, {"Weapons", "Weapons Storage"}},
      {{"closetstorage", "kitchen"}, {"Storage", "Warehouse / Storage"}},
      {{"armyhangar"}, {"Military", "Military Site"}},
      {{"schoolgym", "library"}, {"Books", "Bookstore / Library"}},
      {{"motelroom"}, {"Hospitality", "Accommodation"}},
      {{"governmentoffice"}, {"Government", "Office"}},
      // Outside areas and nameless rooms count for nothing, storage included.
      {{"emptyoutside", " EMPTYOUTSIDE "}, {"Other", "Building"}},
      {{std::string("\0\0\0\0", 4), "kitchenstorage"}, {"Storage", "Warehouse / Storage"}},
      {{std::string("\0\0\0\0", 4), "  "}, {"Other", "Building"}},
      // Unicode white space around a name is removed too (U+00A0, U+3000).
      {{"\xc2\xa0police\xe3\x80\x80"}, {"Police", "Police Station"}},
  };
  for (const ClassifyCase& example : cases) {
    std::string label;
    for (const std::string& room : example.rooms) label += "[" + room + "]";
    EXPECT_EQ(Classify(example.rooms), example.expected) << label;
    ClassificationCache cache;
    EXPECT_EQ(cache.classify(example.rooms), example.expected) << label << " (cached)";
  }
}

// The game's own room names for kinds of place, and how they meet the rows
// that come before them.
TEST(Classify, TheGamesRoomVocabulary) {
  const std::vector<ClassifyCase> cases = {
      {{"fossoil"}, {"Fuel", "Fuel Station"}},
      {{"gasstore"}, {"Fuel", "Fuel Station"}},
      {{"fossoilstorage", "hall"}, {"Fuel", "Fuel Station"}},
      {{"conveniencestore"}, {"Food", "Convenience Store"}},
      {{"cornerstore"}, {"Food", "Convenience Store"}},
      {{"generalstore", "generalstorestorage"}, {"Food", "Convenience Store"}},
      {{"zippeestore"}, {"Food", "Convenience Store"}},
      {{"gigamart", "gigamartkitchen"}, {"Food", "Food Supplies"}},
      {{"spiffoskitchen", "spiffo_dining"}, {"Food", "Restaurant"}},
      {{"pizzakitchen", "kitchen"}, {"Food", "Restaurant"}},
      {{"pizzawhirled"}, {"Food", "Restaurant"}},
      {{"burgerkitchen"}, {"Food", "Restaurant"}},
      {{"jayschicken"}, {"Food", "Restaurant"}},
      {{"cafe"}, {"Food", "Café / Bakery"}},
      {{"bakery"}, {"Food", "Café / Bakery"}},
      {{"cafeteria", "cafeteriakitchen"}, {"Food", "Cafeteria"}},
      {{"icecreamkitchen"}, {"Food", "Ice Cream / Candy"}},
      {{"candystore"}, {"Food", "Ice Cream / Candy"}},
      {{"liquorstore"}, {"Food", "Liquor Store"}},
      {{"post", "poststorage"}, {"Government", "Post Office"}},
      {{"bank"}, {"Other", "Bank"}},
      {{"church"}, {"Other", "Church"}},
      {{"security"}, {"Police", "Security Office"}},
      {{"construction"}, {"Tools", "Construction / Lumber"}},
      {{"electronicsstore"}, {"Other", "Electronics Store"}},
      {{"movierental"}, {"Entertainment", "Video Rental"}},
      {{"stripclub"}, {"Entertainment", "Entertainment"}},
      {{"laundry"}, {"Other", "Laundromat"}},
      {{"aesthetic"}, {"Other", "Salon / Beauty"}},
      {{"optometrist"}, {"Medical", "Medical Facility"}},
      {{"carsupply"}, {"Vehicles", "Vehicle Services"}},
      {{"jewelrystore"}, {"Other", "Jewelry Store"}},
      {{"plazastore1"}, {"Other", "Shop"}},
      {{"plantnursery"}, {"Farm", "Farm / Garden Supply"}},
      {{"nursery"}, {"Residential", "Residence"}},
      // The rows before keep every building they classify.
      {{"fossoil", "bathroom"}, {"Residential", "Residence"}},
      {{"cafe", "bar"}, {"Entertainment", "Entertainment"}},
      {{"post", "office"}, {"Government", "Office"}},
      {{"security", "police"}, {"Police", "Police Station"}},
      // A non-storage room of the vocabulary outranks every storage room.
      {{"gunstorestorage", "laundry"}, {"Other", "Laundromat"}},
      {{"kitchen", "policestorage", "post"}, {"Government", "Post Office"}},
      // Rooms that only say where in a building they lie carry no kind.
      {{"hall", "room1", "foyer", "lobby", "shed", "garage", "kitchen", "diningroom", "corridor"}, {"Other", "Building"}},
  };
  for (const ClassifyCase& example : cases) {
    std::string label;
    for (const std::string& room : example.rooms) label += "[" + room + "]";
    EXPECT_EQ(Classify(example.rooms), example.expected) << label;
  }
}

TEST(Classify, EverySubtypeOfTheTableIsReachable) {
  // Each row's first substring on its own lands on that row, so no row is
  // shadowed by an earlier one.
  for (const rule& row : rules) {
    const std::string first(row.match.substr(0, row.match.find('|')));
    EXPECT_EQ(Classify(std::vector<std::string>{first}), (Classification{row.category, row.subtype})) << first;
  }
}

TEST(IsChallengeMap, WholePathElementsInAnyCase) {
  EXPECT_TRUE(IsChallengeMap("C:\\pz\\media\\maps\\ChallengeMaps\\Kingsmouth"));
  EXPECT_TRUE(IsChallengeMap("vanilla/challengemaps"));
  EXPECT_TRUE(IsChallengeMap("CHALLENGEMAPS"));
  EXPECT_TRUE(IsChallengeMap("maps/ChallengeMaps/"));
  EXPECT_FALSE(IsChallengeMap("vanilla/Muldraugh, KY"));
  EXPECT_FALSE(IsChallengeMap("vanilla/mychallengemaps"));
  EXPECT_FALSE(IsChallengeMap("vanilla/challengemaps2/x"));
  EXPECT_FALSE(IsChallengeMap(""));
}

}  // namespace
}  // namespace wardmere::world
