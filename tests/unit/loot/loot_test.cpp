// The loot index: resolution of references, sorting into lists and rooms, scoring of a room set, levels and room-set keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "internal/loot/loot.hpp"
#include "internal/loot/lua.hpp"

namespace wardmere::loot {
namespace {

struct File {
  std::string source;
  std::string lua;
};

// Parses the files and merges them in the order given, which decides who wins when two define the
// same name. It does not call Resolve: tests that want the warnings do so themselves, and ForRooms
// gives its results without that call. Lua text that fails to parse is reported and skipped, so
// the other files still count.
Index indexOf(const std::vector<File>& files) {
  Index index = New();
  for (const File& file : files) {
    Result<ParsedTables> parsed = ParseTables(file.lua);
    EXPECT_TRUE(parsed.has_value()) << file.lua;
    if (!parsed) continue;
    EXPECT_EQ(parsed->warnings, std::vector<std::string>{}) << file.lua;
    index.Merge(std::move(parsed->tables), file.source);
  }
  return index;
}

// "item score level" per entry, in the order given.
std::vector<std::string> describe(const std::vector<catalog::Loot>& loot) {
  std::vector<std::string> out;
  for (const catalog::Loot& entry : loot) out.push_back(fmt::format("{} {} {}", entry.Item, entry.Score, entry.Level));
  return out;
}

std::vector<std::string> keysOf(const TableMap& tables) {
  std::vector<std::string> out;
  for (const auto& [name, t] : tables) out.push_back(name);
  return out;
}

TEST(Score, Examples) {
  // The figures fit 100 * (1 - e^-exposure), rounded to two places: 0.5 gives 39.35, and 10 gives
  // 99.9955, which rounds up to 100. A negative exposure gives 0 and not a negative score.
  const std::vector<std::pair<double, double>> cases = {
      {0.5, 39.35},  {1.5, 77.69}, {0.25, 22.12}, {0.75, 52.76}, {1, 63.21},
      {2, 86.47},    {3, 95.02},   {10, 100},     {0, 0},         {-1, 0},
      {1e-9, 0},     {std::numeric_limits<double>::infinity(), 100},
      // Chances too large to add up give NaN; it must not reach the catalog.
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& [exposure, score] : cases) EXPECT_EQ(Score(exposure), score) << exposure;
}

TEST(Level, ThresholdsAreInclusive) {
  // With scores of two places, 79.99 is the nearest one below the threshold of 80; the other pairs
  // do the same for 55, 30 and 10.
  const std::vector<std::pair<double, std::string>> cases = {
      {100, "Very High"}, {80, "Very High"}, {79.99, "High"}, {55, "High"}, {54.99, "Medium"},
      {30, "Medium"},     {29.99, "Low"},    {10, "Low"},     {9.99, "Very Low"}, {0, "Very Low"},
  };
  for (const auto& [score, level] : cases) EXPECT_EQ(Level(score), level) << score;
}

TEST(ForRooms, Scoring) {
  struct Case {
    std::string label;
    std::string lua;
    std::vector<std::string> rooms;
    std::vector<std::string> loot;
  };
  // Shared by the procList cases. On its own, X spreads 4 rolls over chances of 5 and 15, an
  // exposure of 1 for P and 3 for Q; Y gives Y1 an exposure of 1, as rolls count as 1 when left
  // out.
  const std::string lists =
      R"(ProceduralDistributions.list = {
           X = { rolls = 4, items = { "P", 5, "Q", 15 } },
           Y = { items = { "Y1", 1 } },
           J = { rolls = 1, items = { "P", 1 }, junk = { items = { "JunkItem", 1 } } },
         })";
  // An item's exposure is rolls * chance / sum of chances: with 2 rolls, A gets 2 * 10 / 40 = 0.5
  // and B 1.5. A procList multiplies this by the entry's share of the weights: X at 100 of 400
  // turns P's 1 into 0.25. In the odd-length case the number name 7 is not listed, yet its chance
  // of 2 counts in the sum, so A gets 1 / 4; the text and negative chances count as 0 and the
  // unpaired D is dropped.
  const std::vector<Case> cases = {
      {"chances share the rolls", R"(d = { r = { c = { rolls = 2, items = { "A", 10, "B", 30 } } } })", {"r"},
       {"B 77.69 High", "A 39.35 Medium"}},
      {"procList weights", lists + R"(d = { r = { c = { procList = { { name = "X", weightChance = 100 },
                                                                    { name = "Y", weightChance = 300 } } } } })",
       {"r"}, {"Q 52.76 Medium", "Y1 52.76 Medium", "P 22.12 Low"}},
      {"default weight 100; a missing list still weighs; a negative weight is 0",
       lists + R"(d = { r = { c = { procList = { { name = "X" }, { name = "Missing", weightChance = 100 },
                                                { name = "Y", weightChance = -5 }, "not an entry" } } } })",
       {"r"}, {"Q 77.69 High", "P 39.35 Medium", "Y1 0 Very Low"}},
      {"all weights 0 leave the procList out",
       lists + R"(d = { r = { c = { procList = { { name = "X", weightChance = 0 } } } } })", {"r"}, {}},
      {"list names are case-sensitive", lists + R"(d = { r = { c = { procList = { { name = "x" } } } } })", {"r"}, {}},
      {"a list's junk takes the same multiplier",
       lists + R"(d = { r = { c = { procList = { { name = "J" }, { name = "Missing" } } } } })", {"r"},
       {"JunkItem 39.35 Medium", "P 39.35 Medium"}},
      {"a container's own junk", R"(d = { r = { c = { items = { "A", 1 }, junk = { rolls = 2, items = { "K", 1, "J", 1 } } } } })",
       {"r"}, {"A 63.21 High", "J 63.21 High", "K 63.21 High"}},
      {"odd length, text chance, number name, negative chance",
       R"(d = { r = { c = { items = { "A", 1, "B", "3", 7, 2, "E", -3, "C", 1, "D" } } } })", {"r"},
       {"A 22.12 Low", "C 22.12 Low", "B 0 Very Low", "E 0 Very Low"}},
      {"rolls = 0 lists every item at 0", R"(d = { r = { c = { rolls = 0, items = { "B", 2, "A", 1 } } } })", {"r"},
       {"A 0 Very Low", "B 0 Very Low"}},
      {"a list whose chances are all 0 gives nothing", R"(d = { r = { c = { items = { "A", 0 } } } })", {"r"}, {}},
      {"containers add up; other fields are ignored",
       R"(d = { r = { isShop = true, a = { items = { "A", 1 } }, b = { rolls = 2, items = { "A", 1 } } } })", {"r"},
       {"A 95.02 Very High"}},
      {"room names once each, whatever their case",
       R"(d = { kitchen = { c = { items = { "A", 1 } } }, bedroom = { c = { items = { "A", 1 } } } })",
       {"Kitchen", "kitchen", "KITCHEN", "bedroom", "garage"}, {"A 86.47 Very High"}},
      {"unknown rooms give nothing; a top-level table is never a room",
       R"(r = { c = { items = { "A", 1 } } })", {"r", "c", "garage", ""}, {}},
  };
  for (const Case& c : cases) {
    Index index = indexOf({{"vanilla/d.lua", c.lua}});
    // The order is part of the check: higher scores first, and equal scores by item name, whatever
    // the order in the Lua text.
    EXPECT_EQ(describe(index.ForRooms(c.rooms)), c.loot) << c.label;
  }
}

TEST(ForRooms, AnIndexMovedAfterScoringScoresTheSame) {
  Index first = indexOf({{"vanilla/d.lua", R"(ProceduralDistributions.list = { X = { items = { "P", 1 } } }
                                             d = { r = { c = { procList = { { name = "X" } } } } })"}});
  const std::vector<std::string> rooms{"r"};
  ASSERT_EQ(describe(first.ForRooms(rooms)), std::vector<std::string>{"P 63.21 High"});
  // The first scoring has already worked out the references of the index, so this moves resolved
  // tables along with the parsed ones. A reference that still led into the old object could show
  // in the second scoring.
  Index moved = std::move(first);
  EXPECT_EQ(describe(moved.ForRooms(rooms)), std::vector<std::string>{"P 63.21 High"});
}

TEST(ForRooms, EntriesCarryTheItemCategory) {
  Index index = indexOf({{"vanilla/d.lua", R"(d = { r = { c = { items = { "Base.Axe", 1, "Base.Pen", 3 } } } })"}});
  const std::vector<catalog::Loot> loot = index.ForRooms(std::vector<std::string>{"r"});
  // The chances 1 and 3 give 0.25 and 0.75 of one roll, so the pen comes first although the axe is
  // written first.
  ASSERT_EQ(loot.size(), 2u);
  EXPECT_EQ(loot[0], (catalog::Loot{"Base.Pen", "Stationery & household", 52.76, "Medium"}));
  EXPECT_EQ(loot[1], (catalog::Loot{"Base.Axe", "Tools", 22.12, "Low"}));
}

TEST(Resolve, Warnings) {
  struct Case {
    std::string label;
    std::vector<File> files;
    std::vector<std::string> warnings;
  };
  std::string chain;
  // Forty links are more than the limit lets through. Two digits keep the names in link order even
  // when sorted, so T00 comes first, where the expected path starts.
  for (int link = 0; link < 40; ++link) chain += fmt::format("T{:02} = {{ n = T{:02} }}\n", link, link + 1);
  chain += "T40 = { }\n";
  // Each table is two levels below the one before (its field, then the hop),
  // so the field n of T32 is the first value past 64.
  std::string deepPath = "src:T00.n";
  for (int link = 1; link <= 32; ++link) deepPath += fmt::format(" -> T{:02}.n", link);

  // A warning reads source, path, then the problem; [] stands for an array element and an arrow
  // for a reference followed. In the cycle, B is reached by way of A, so the loop is reported once
  // and not again from B. In the sorting case file b is merged first, yet the warnings of a lead.
  const std::vector<Case> cases = {
      {"unresolved", {{"src", "t = { a = { c = Missing.thing } }"}}, {"src:t.a.c: unresolved static table Missing.thing"}},
      {"unresolved inside an array",
       {{"src", "t = { Missing, { Gone } }"}},
       {"src:t[]: unresolved static table Missing", "src:t[][]: unresolved static table Gone"}},
      {"cycle, reported where it closes; the copy made along the way is shared",
       {{"src", "A = { b = B } B = { a = A }"}},
       {"src:A.b -> B.a -> A: cyclic static table reference"}},
      {"a table referring to itself", {{"src", "S = { self = S }"}}, {"src:S.self -> S: cyclic static table reference"}},
      {"too deep", {{"src", chain}}, {deepPath + ": shared table nesting limit exceeded"}},
      {"each text once, sorted",
       {{"b", "t = { x = Zed, y = Zed }"}, {"a", "u = { Zed } v = { Zed }"}},
       {"a:u[]: unresolved static table Zed", "a:v[]: unresolved static table Zed", "b:t.x: unresolved static table Zed",
        "b:t.y: unresolved static table Zed"}},
      {"a later file defines what an earlier one refers to",
       {{"first", "t = { c = Later }"}, {"second", "Later = { }"}}, {}},
  };
  for (const Case& c : cases) {
    Index index = indexOf(c.files);
    EXPECT_EQ(index.Resolve(), c.warnings) << c.label;
  }
}

TEST(Resolve, ProblemValuesBecomeNilInPlace) {
  Index index = indexOf({{"src", R"(d = { room = { c = { items = { "A", 1, Missing, 2, "B", 1 }, junk = Missing } } })"}});
  EXPECT_EQ(index.Resolve().size(), 2u);
  const Table& container = *fieldTable(*index.Rooms.at("room"), "c");
  const Value* junk = field(container, "junk");
  ASSERT_NE(junk, nullptr);  // the key stays, holding nil
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*junk));
  const std::vector<Value>& items = fieldTable(container, "items")->Array;
  ASSERT_EQ(items.size(), 6u);  // positions keep their pairs
  EXPECT_TRUE(std::holds_alternative<std::monostate>(items[2]));
  // The nil at index 2 keeps its chance of 2 in the sum, so A and B get 1 / 4 each. Had the
  // element been removed, 2 would have moved into the place of a name and shifted the pairs after
  // it.
  EXPECT_EQ(describe(index.ForRooms(std::vector<std::string>{"room"})), (std::vector<std::string>{"A 22.12 Low", "B 22.12 Low"}));
}

TEST(Resolve, SharedTablesAreCopiedOnce) {
  Index index = indexOf({
      {"vanilla/a.lua", R"(Shared = { rolls = 1, items = { "A", 1 } }
                           rooms = { r1 = { c = Shared }, r2 = { c = Shared, d = Shared, e = Shared } })"},
      {"vanilla/b.lua", "more = { r3 = { c = Shared } }"},
  });
  EXPECT_EQ(index.Resolve(), std::vector<std::string>{});
  const Table* copy = fieldTable(*index.Rooms.at("r1"), "c");
  ASSERT_NE(copy, nullptr);
  // Pointers are compared, not contents: equal but separate copies would fail. Sharing must not
  // merge the containers when scoring, so c, d and e of r2 add an exposure of 1 each, and 3 gives
  // the 95.02 below.
  EXPECT_EQ(fieldTable(*index.Rooms.at("r2"), "c"), copy);
  EXPECT_EQ(fieldTable(*index.Rooms.at("r2"), "d"), copy);
  EXPECT_EQ(fieldTable(*index.Rooms.at("r2"), "e"), copy);
  EXPECT_EQ(fieldTable(*index.Rooms.at("r3"), "c"), copy);  // across files too
  // A copy, not the parsed table: the copy's items table is a copy as well.
  EXPECT_EQ(fieldTable(*copy, "items")->Array.size(), 2u);
  // Three containers of r2 hold the one table; each still counts.
  EXPECT_EQ(describe(index.ForRooms(std::vector<std::string>{"r2"})), std::vector<std::string>{"A 95.02 Very High"});
}

TEST(Resolve, LookupTakesTheLongestDefinedPrefix) {
  struct Case {
    std::string label;
    std::string lua;
    std::vector<std::string> loot;
    std::vector<std::string> warnings;
  };
  const std::string room = "\nd = { r = { c = A.b.c } }";
  // The same name A.b.c is defined at three depths; the items differ, so the loot shows which
  // definition was used.
  const std::string a = R"(A = { b = { c = { items = { "FromA", 1 } } } })";
  const std::string ab = R"(A.b = { c = { items = { "FromAb", 1 } } })";
  const std::string abc = R"(A.b.c = { items = { "FromAbc", 1 } })";
  // The lookup tries a table defined as A.b.c, then A.b, then A, and steps through fields for the
  // rest of the name. The first prefix found decides: in the last case the empty A.b is taken, and
  // the c inside A is not tried.
  const std::vector<Case> cases = {
      {"whole name", a + ab + abc + room, {"FromAbc 63.21 High"}, {}},
      {"a prefix and one field", a + ab + room, {"FromAb 63.21 High"}, {}},
      {"the first part and two fields", a + room, {"FromA 63.21 High"}, {}},
      {"a step that is a reference gives nothing",
       R"(A = { b = Other } Other = { c = { items = { "X", 1 } } })" + room, {},
       {"src:d.r.c: unresolved static table A.b.c"}},
      {"a step that is not a table gives nothing", R"(A = { b = "text" })" + room, {},
       {"src:d.r.c: unresolved static table A.b.c"}},
      {"a longer prefix that fails is not retried shorter", R"(A.b = { } A = { b = { c = { items = { "X", 1 } } } })" + room,
       {}, {"src:d.r.c: unresolved static table A.b.c"}},
  };
  for (const Case& c : cases) {
    Index index = indexOf({{"src", c.lua}});
    EXPECT_EQ(index.Resolve(), c.warnings) << c.label;
    EXPECT_EQ(describe(index.ForRooms(std::vector<std::string>{"r"})), c.loot) << c.label;
  }
}

TEST(Resolve, LaterFilesWinAndMergeStartsOver) {
  Index index = indexOf({
      {"vanilla/first.lua", R"(T = { items = { "Old", 1 } }
                               x = { kitchen = { c = T }, bedroom = { c = { items = { "Bed", 1 } } } }
                               ProceduralDistributions.list.L = { items = { "OldList", 1 } }
                               y = { hall = { c = { items = { "H", 1 } }, d = Undefined } })"},
      {"vanilla/second.lua", R"(T = { items = { "New", 1 } }
                                z = { kitchen = { c = { items = { "Kitchen2", 1 } } } }
                                ProceduralDistributions.list.L = { items = { "NewList", 1 } })"},
  });
  EXPECT_EQ(index.Resolve(), std::vector<std::string>{"vanilla/first.lua:y.hall.d: unresolved static table Undefined"});
  // The kitchen is replaced as a whole: the container from the first file is gone and Kitchen2 is
  // alone in it. Bedroom and hall, which the second file does not name, stay.
  EXPECT_EQ(index.Sources, (std::map<std::string, std::string>{{"list:L", "vanilla/second.lua"},
                                                              {"room:bedroom", "vanilla/first.lua"},
                                                              {"room:hall", "vanilla/first.lua"},
                                                              {"room:kitchen", "vanilla/second.lua"}}));
  EXPECT_EQ(describe(index.ForRooms(std::vector<std::string>{"kitchen"})), std::vector<std::string>{"Kitchen2 63.21 High"});
  EXPECT_EQ(str(fieldTable(*index.Lists.at("L"), "items")->Array.at(0)), "NewList");

  // The earlier file's reference to T took the later definition.
  Index references = indexOf({{"vanilla/first.lua", "T = { items = { \"Old\", 1 } } x = { r = { c = T } }"},
                              {"vanilla/second.lua", "T = { items = { \"New\", 1 } }"}});
  EXPECT_EQ(describe(references.ForRooms(std::vector<std::string>{"r"})), std::vector<std::string>{"New 63.21 High"});

  // A merge after resolution: the next resolution starts from scratch.
  Result<ParsedTables> more = ParseTables(R"(Undefined = { items = { "Found", 1 } } w = { kitchen = { c = Undefined } })");
  ASSERT_TRUE(more.has_value());
  // The third file supplies the Undefined that the hall of the first file asks for, so the earlier
  // warning must not return and the nil left by the earlier resolution must not be kept.
  index.Merge(std::move(more->tables), "mod/third.lua");
  EXPECT_EQ(index.Resolve(), std::vector<std::string>{});
  EXPECT_EQ(index.Sources.at("room:kitchen"), "mod/third.lua");
  // Found is in the kitchen's c and in the hall's d, now that this resolves: exposure 2 gives
  // 86.47, against 1 and 63.21 for H.
  EXPECT_EQ(describe(index.ForRooms(std::vector<std::string>{"kitchen", "hall"})),
            (std::vector<std::string>{"Found 86.47 Very High", "H 63.21 High"}));
}

TEST(Resolve, ListsAndRooms) {
  // A table is a room when one of its fields is a table with items or procList set: items = false
  // is enough, procList = nil is not. outer is no room, because its field inner has neither, but
  // inner is one. Unnamed array elements are passed through on the way to arrayRoom. deep8 and
  // deep9 mark the depth limit: a room is found with eight tables between it and Distributions,
  // not with nine. Among the lists, notATable and E hold no table and are left out, while the
  // empty D counts.
  Index index = indexOf({{"vanilla/p.lua", R"(
      ProceduralDistributions = { list = { A = { items = { "a", 1 } }, notATable = 5 } }
      ProceduralDistributions.list = { B = { items = { "b", 1 } } }
      ProceduralDistributions.list.C = { items = { "c", 1 } }
      ProceduralDistributionsExtra = { D = { }, E = "x" }
      ProceduralDistributions.other = { kitchen = { c = { items = { "k", 1 } } } }
      Distributions = {
        KitchenX = { c = { items = { "x", 1 } } },
        notRoom = { c = { procList = nil } },
        falseItems = { c = { items = false } },
        outer = { inner = { c = { procList = { } } } },
        { { arrayRoom = { c = { items = { } } } } },
        L1 = { L2 = { L3 = { L4 = { L5 = { L6 = { L7 = { L8 = { deep8 = { c = { items = { } } } } } } } } } } },
        M1 = { M2 = { M3 = { M4 = { M5 = { M6 = { M7 = { M8 = { M9 = { deep9 = { c = { items = { } } } } } } } } } } } },
      })"}});
  index.Resolve();
  // Any name beginning with ProceduralDistributions holds lists, never rooms.
  EXPECT_EQ(keysOf(index.Lists), (std::vector<std::string>{"A", "B", "C", "D", "kitchen"}));
  // Room names are stored in lower case, list names as written. Above, the second assignment to
  // ProceduralDistributions.list added B without removing A.
  EXPECT_EQ(keysOf(index.Rooms), (std::vector<std::string>{"arrayroom", "deep8", "falseitems", "inner", "kitchenx"}));
  EXPECT_EQ(index.Sources.at("room:kitchenx"), "vanilla/p.lua");
  EXPECT_EQ(index.Sources.at("list:D"), "vanilla/p.lua");
  // Five lists and five rooms, so nothing that was left out has a source either.
  EXPECT_EQ(index.Sources.size(), 10u);
}

TEST(RoomKey, SetOfLowerCasedNames) {
  const std::string bedroomKitchen = "9cb8e759df8b40d1810e155585253410e8e73f0235be1457268d0525296a354e";
  // Case, order and repetition do not change the key: three names that lower to two match the same
  // two in another order. No rooms still gives a key. The literal for the accented name is split
  // because C is a hex digit and would otherwise be read as part of the escape before it.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"kitchen", "Kitchen", "bedroom"}, bedroomKitchen},
      {{"BEDROOM", "kitchen"}, bedroomKitchen},
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {{"kitchen"}, "3171d89ad00530ffa19a244f040e9401a657903cbbbca724996b90a56df2c189"},
      // Unicode lower case; an invalid byte counts as U+FFFD.
      {{"\xC3\x89" "COLE"}, "f0f772e182a4941e6fdef31116540b17be18ab0be3290d2d1df760251f859b24"},
      {{"A\xFF"}, "51d277510ba4bf97b25f12d38513c1b620a2a33fc83b3beeeb0dd971bf429e6d"},
  };
  for (const auto& [rooms, key] : cases) EXPECT_EQ(RoomKey(rooms), key) << rooms.size() << " rooms, first " << (rooms.empty() ? "" : rooms[0]);
}

}  // namespace
}  // namespace wardmere::loot
