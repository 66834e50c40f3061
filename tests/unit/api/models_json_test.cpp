// Reading and writing the game state records: key names, omitted members, absent versus empty lists and the raw server value.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "internal/api/models/decode.hpp"
#include "internal/api/models/models.hpp"
#include "internal/catalog/read.hpp"
#include "internal/common/json_read.hpp"

namespace wardmere::api {
namespace {

// Checks the record encoders and decoders against exact JSON texts and against the members they
// fill. Most reading tests go through decoded<T>, which parses one value, decodes it into a new
// record and reports a failure of either step. The tests of refused input call the parser and
// decoder themselves, and those of a whole state use parseState. Expected texts are compared
// character by character, so member order, number form and escaping count as much as the values
// do.
template <typename T>
T decoded(std::string_view text) {
  auto value = json::parseOne(text);
  EXPECT_TRUE(value) << text;
  T record;
  auto result = decode(*value, record);
  EXPECT_TRUE(result) << (result ? "" : result.error().text());
  return record;
}

TEST(ModelsJsonTest, RecordsWriteMembersInOrderAndOmitEmptyOnes) {
  // Health is set to 0 here and has to appear as "health":0. An encoder that took zero for "no
  // health" would fail this case.
  Player full{.Approximate = true,
              .ID = "p1",
              .Username = "Ann",
              .SteamID = "765",
              .X = 10.5,
              .Y = -3,
              .Z = 1,
              .Alive = true,
              .Health = 0,
              .Vehicle = true,
              .VehicleType = "Van",
              .Faction = "Crew",
              .SessionStart = "2024-05-01T11:00:00Z",
              .UpdatedAt = "2024-05-01T12:00:00Z"};
  // Leaves approximate, steamId, health, vehicleType and faction unset, and those five disappear
  // from the text. Coordinates, the two flags and both times are still written, as 0, false and
  // "".
  Player bare{.ID = "p2", .Username = "Bo"};
  Death death{.ID = "d1", .PlayerID = "p1", .Username = "Ann", .X = 1, .Y = 2, .Z = 0,
              .Timestamp = "2024-05-01T12:00:00Z", .Kind = "PvE"};
  Safehouse house{.ID = "s1", .Name = "Base", .Owner = "Ann", .X = 5, .Y = 6, .Z = 0, .Width = 10, .Height = 20};
  // Copied before the members are added, so house itself still has no member list and no faction:
  // it is written with "members":null and without a faction member.
  Safehouse withMembers = house;
  withMembers.Faction = "Crew";
  withMembers.Members = std::vector<std::string>{"Ann", "<b>"};
  // A list that is present but empty is written as [], while the Faction in the last case, whose
  // list was never set, gives null.
  Faction emptyMembers{.ID = "f1", .Name = "Crew", .Members = std::vector<std::string>{}};

  const struct {
    std::string got;
    std::string want;
  } cases[] = {
      {encode(full),
       R"({"approximate":true,"id":"p1","username":"Ann","steamId":"765","x":10.5,"y":-3,"z":1,"alive":true,)"
       R"("health":0,"vehicle":true,"vehicleType":"Van","faction":"Crew","sessionStart":"2024-05-01T11:00:00Z",)"
       R"("updatedAt":"2024-05-01T12:00:00Z"})"},
      {encode(bare),
       R"({"id":"p2","username":"Bo","x":0,"y":0,"z":0,"alive":false,"vehicle":false,"sessionStart":"","updatedAt":""})"},
      {encode(death),
       R"({"id":"d1","playerId":"p1","username":"Ann","x":1,"y":2,"z":0,"timestamp":"2024-05-01T12:00:00Z","kind":"PvE"})"},
      {encode(house),
       R"({"id":"s1","name":"Base","owner":"Ann","x":5,"y":6,"z":0,"width":10,"height":20,"members":null})"},
      {encode(withMembers),
       R"({"id":"s1","name":"Base","owner":"Ann","faction":"Crew","x":5,"y":6,"z":0,"width":10,"height":20,)"
       R"("members":["Ann","\u003cb\u003e"]})"},
      {encode(emptyMembers), R"({"id":"f1","name":"Crew","members":[]})"},
      {encode(Faction{.ID = "", .Name = "X"}), R"({"id":"","name":"X","members":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ModelsJsonTest, PlayerRoundTripsThroughItsJson) {
  // Lists its members in the order the encoder writes them and leaves out approximate and
  // vehicleType, which the encoder omits when unset; otherwise the text could not come back
  // identical. 10.25 and 42.5 are exact in binary, and the times "a" and "b" show that times pass
  // through as plain text.
  const std::string text =
      R"({"id":"p1","username":"Ann","steamId":"765","x":10.25,"y":-3,"z":1,"alive":true,"health":42.5,)"
      R"("vehicle":false,"faction":"Crew","sessionStart":"a","updatedAt":"b"})";
  EXPECT_EQ(encode(decoded<Player>(text)), text);
}

TEST(ModelsJsonTest, HealthKeepsAbsentNullAndZeroApart) {
  EXPECT_EQ(decoded<Player>(R"({"id":"a"})").Health, std::nullopt);
  EXPECT_EQ(decoded<Player>(R"({"id":"a","health":null})").Health, std::nullopt);
  // Zero has to arrive as a value that is present: an empty optional does not compare equal to
  // 0.0.
  EXPECT_EQ(decoded<Player>(R"({"id":"a","health":0})").Health, 0.0);
  EXPECT_EQ(decoded<Player>(R"({"id":"a","health":100})").Health, 100.0);
}

TEST(ModelsJsonTest, StateKeepsAbsentNullAndEmptyListsApart) {
  const auto absent = decoded<State>(R"({"players":[]})");
  ASSERT_TRUE(absent.Players);
  EXPECT_TRUE(absent.Players->empty());
  EXPECT_FALSE(absent.Safehouses);
  EXPECT_FALSE(absent.Factions);
  EXPECT_FALSE(absent.Deaths);

  // An explicit null reads the same as a missing member: the list stays unset instead of becoming
  // empty.
  const auto nulls = decoded<State>(R"({"players":null,"safehouses":null,"factions":null})");
  EXPECT_FALSE(nulls.Players);
  EXPECT_FALSE(nulls.Safehouses);
  EXPECT_FALSE(nulls.Factions);

  const auto empty = decoded<State>(R"({"players":[],"safehouses":[],"factions":[],"deaths":[]})");
  ASSERT_TRUE(empty.Safehouses);
  EXPECT_TRUE(empty.Safehouses->empty());
  ASSERT_TRUE(empty.Factions);
  EXPECT_TRUE(empty.Factions->empty());

  // Two factions in one list show that the distinction holds for each record: "f" has no members
  // key and stays unset, while "g" has [] and gets an empty list.
  const auto members = decoded<State>(R"({"players":[],"factions":[{"id":"f"},{"id":"g","members":[]}]})");
  ASSERT_EQ(members.Factions->size(), 2u);
  EXPECT_FALSE((*members.Factions)[0].Members);
  ASSERT_TRUE((*members.Factions)[1].Members);
  EXPECT_TRUE((*members.Factions)[1].Members->empty());
}

TEST(ModelsJsonTest, WrongJsonTypesFailTheDecode) {
  // Every text is valid JSON, so only the decoder can refuse it. The wrong type sits at different
  // depths: the top value, a list, a list element, a member of a record and an element of a member
  // list. "50" is not accepted as a number, nor 1 as a boolean.
  const char* cases[] = {
      R"({"players":{}})",
      R"({"players":[{"id":7}]})",
      R"({"players":[{"x":"1"}]})",
      R"({"players":[{"health":"50"}]})",
      R"({"players":[{"alive":1}]})",
      R"({"players":[7]})",
      R"({"safehouses":[{"members":"Ann"}]})",
      R"({"factions":[{"members":[1]}]})",
      R"({"deaths":[{"timestamp":1}]})",
      R"([])",
  };
  for (const char* text : cases) {
    auto value = json::parseOne(text);
    // Stops if the text does not parse, so that a typing mistake in a case cannot pass for a
    // refusal by the decoder.
    ASSERT_TRUE(value) << text;
    State state;
    EXPECT_FALSE(decode(*value, state)) << text;
  }
}

TEST(ModelsJsonTest, UnknownMembersAreIgnored) {
  // Unknown members stand both inside a player and at the top level, one of them with nested
  // content, and the known id beside them must still be read.
  const auto state = decoded<State>(R"({"players":[{"id":"a","extra":{"deep":[1]}}],"other":true})");
  ASSERT_EQ(state.Players->size(), 1u);
  EXPECT_EQ((*state.Players)[0].ID, "a");
}

TEST(ModelsJsonTest, ParseStateKeepsTheServerValueAsReceived) {
  // The server text must be cut out exactly: "1.0", "1e2" and "12.50" keep their spelling, and
  // inner spaces stay while those around the value go. Brackets and an escaped quote inside
  // strings must not end it early. A key spelled with an escape still matches, the "server" inside
  // a player does not count, and of two at the top level the last wins. A null gives the text
  // "null", a missing member an empty one.
  const struct {
    const char* text;
    const char* server;
  } cases[] = {
      {R"({"players":[],"server":{"b": 1.0, "a":"x\"}"} })", R"({"b": 1.0, "a":"x\"}"})"},
      {R"({"server":[1e2, {"k":"]"}],"players":[]})", R"([1e2, {"k":"]"}])"},
      {R"({"players":[] , "server" :  12.50 })", "12.50"},
      {R"({"players":[],"server":null})", "null"},
      {R"({"s\u0065rver":"escaped key","players":[]})", R"("escaped key")"},
      {R"({"server":1,"players":[{"server":2}],"server":"last"})", R"("last")"},
      {R"({"players":[]})", ""},
  };
  for (const auto& c : cases) {
    auto state = parseState(c.text);
    ASSERT_TRUE(state) << c.text;
    EXPECT_EQ(state->Server, c.server) << c.text;
  }
  // The way back: the stored server text is put in as it stands, so the space and "1.0" survive,
  // and the three lists left unset are written as null.
  State written;
  written.Players = std::vector<Player>{};
  written.Server = R"({"b": 1.0})";
  EXPECT_EQ(encode(written), R"({"players":[],"deaths":null,"safehouses":null,"factions":null,"server":{"b": 1.0}})");
}

TEST(ModelsJsonTest, ALoneSurrogateEscapeIsRepairedNotRefused) {
  const auto state =
      parseState(R"({"players":[{"id":"p1","username":"\ud800x","x":1,"y":2,"z":0}],"server":"\udc00"})");
  ASSERT_TRUE(state) << state.error().text();
  EXPECT_EQ(state->Players->at(0).Username, "\xEF\xBF\xBDx");
  EXPECT_TRUE(Validate(*state));
}

TEST(ModelsJsonTest, ParseStateWantsOneValue) {
  // A second value after the first and a text that breaks off are both refused, while a newline at
  // the end is allowed.
  EXPECT_FALSE(parseState(R"({"players":[]} {})"));
  EXPECT_FALSE(parseState(R"({"players":[)"));
  EXPECT_TRUE(parseState("{\"players\":[]}\n"));
}

TEST(ModelsJsonTest, PoiWritesLootOnlyWhenItHasSome) {
  // With neither loot nor key set, both members are missing from the text, not written as null or
  // [].
  ServedPOI poi{.ID = "b1", .Name = "Shop", .Category = "Retail", .Subtype = "Grocery", .X = 1, .Y = 2, .Z = 0,
          .Source = "base", .Rooms = {"grocery"}};
  EXPECT_EQ(encode(poi),
            R"({"id":"b1","name":"Shop","category":"Retail","subtype":"Grocery","x":1,"y":2,"z":0,"source":"base",)"
            R"("rooms":["grocery"]})");
  // The served list holds shared pointers to constant items, yet they are written as plain objects
  // in an array.
  auto loot = std::make_shared<LootList>();
  loot->push_back(std::make_shared<const Loot>(Loot{"Base.Axe", "Weapons", 87.5, "Very High"}));
  poi.Loot = loot;
  poi.LootKey = "k1";
  EXPECT_EQ(encode(poi),
            R"({"id":"b1","name":"Shop","category":"Retail","subtype":"Grocery","x":1,"y":2,"z":0,"source":"base",)"
            R"("rooms":["grocery"],"loot":[{"item":"Base.Axe","category":"Weapons","score":87.5,"level":"Very High"}],)"
            R"("lootKey":"k1"})");

  // Reading uses catalog::POI, whose loot items are held by value, unlike the served record above.
  // Members left out of the text, such as name and the item's level, do not make the decode fail.
  const auto read = decoded<catalog::POI>(
      R"({"id":"b1","z":2,"rooms":["a"],"bounds":{"x":1},"loot":[{"item":"Base.Axe","score":3}],"lootKey":"k"})");
  EXPECT_EQ(read.Z, 2);
  ASSERT_EQ(read.Loot.size(), 1u);
  EXPECT_EQ(read.Loot[0].Score, 3.0);
}

TEST(ModelsJsonTest, EventFrameIsEncodedOnceWithItsData) {
  Player player{.ID = "p", .Username = "U"};
  // A frame is the type and data as one JSON object followed by a newline. The id "p<1>" is
  // escaped, std::monostate becomes null, raw JSON goes in unchanged, and a player's data is the
  // same text that encode gives.
  const struct {
    EventPtr event;
    std::string frame;
  } cases[] = {
      {makeEvent("player.left", PlayerRef{"p<1>"}), "{\"type\":\"player.left\",\"data\":{\"id\":\"p\\u003c1\\u003e\"}}\n"},
      {makeEvent("auth.changed", std::monostate{}), "{\"type\":\"auth.changed\",\"data\":null}\n"},
      {makeEvent("world.updated", RawJSON{R"({"deaths":true})"}),
       "{\"type\":\"world.updated\",\"data\":{\"deaths\":true}}\n"},
      {makeEvent("player.joined", player), "{\"type\":\"player.joined\",\"data\":" + encode(player) + "}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.event->Frame, c.frame);
}

}  // namespace
}  // namespace wardmere::api
