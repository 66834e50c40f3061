// The snapshot rules: their order, their bounds and their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "internal/api/models/decode.hpp"
#include "internal/api/models/models.hpp"

namespace wardmere::api {
namespace {

// The extra text goes after the standard fields, so it may repeat a key. With ,"z":64.5 the object
// holds z twice, and the cases below rely on the later value winning over the 0.
std::string player(std::string id, std::string extra = "") {
  return R"({"id":")" + id + R"(","username":"u","x":1,"y":2,"z":0)" + extra + "}";
}

// An empty result means the snapshot was accepted. The "decode: " prefix keeps a parse failure
// from passing for a broken rule, so a case with a typo in its JSON cannot match a rule's message
// by accident.
std::string validateText(const std::string& text) {
  auto state = parseState(text);
  if (!state) return "decode: " + state.error().text();
  auto valid = Validate(*state);
  return valid ? "" : valid.error().text();
}

// Puts a comma before each element but the first: "{}" three times gives {},{},{}. The elements
// are identical, so this does not suit players, whose ids must differ.
std::string many(const std::string& element, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + element;
  return out;
}

// Runs each text through the parser and the rules together and compares the exact message. Only
// the first broken rule is reported, which is what makes the order of the rules visible.
TEST(ValidateTest, RulesAndMessages) {
  const std::string collection = "invalid collection sizes or missing players";
  // Repeated 5000 times with the same id and still accepted: unlike players, safehouses are not
  // checked for duplicates.
  const std::string house = R"({"id":"s","x":1,"y":1,"z":0,"width":10,"height":10})";
  std::string players1000;
  // Ids run from p0 to p999, since a repeated one would be refused as an invalid player.
  for (int i = 0; i < 1000; ++i) players1000 += (i ? "," : "") + player("p" + std::to_string(i));

  // Bounds come mostly in pairs, the last value accepted and the first one refused, such as z 64
  // and 64.5. An empty want means accepted. The 1001 deaths are all empty objects that would each
  // be invalid, so getting the collection message shows that sizes are checked first. A death
  // lacking its player is reported as such even when its time is bad too. Coordinates may be left
  // out, as the accepted death with an offset does.
  const struct {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"empty players", R"({"players":[]})", ""},
      {"no players", "{}", collection},
      {"null players", R"({"players":null})", collection},
      {"1000 players", "{\"players\":[" + players1000 + "]}", ""},
      // Counted before any player is looked at.
      {"1001 players", "{\"players\":[" + players1000 + R"(,{"id":""}]})", collection},
      {"5000 safehouses", "{\"players\":[],\"safehouses\":[" + many(house, 5000) + "]}", ""},
      {"5001 safehouses", "{\"players\":[],\"safehouses\":[" + many(house, 5001) + "]}", collection},
      {"1001 deaths", "{\"players\":[],\"deaths\":[" + many("{}", 1001) + "]}", collection},
      {"1001 factions", "{\"players\":[],\"factions\":[" + many("{}", 1001) + "]}", collection},
      {"id of 128 bytes", "{\"players\":[" + player(std::string(128, 'a')) + "]}", ""},
      {"id of 129 bytes", "{\"players\":[" + player(std::string(129, 'a')) + "]}", "invalid player"},
      {"empty id", "{\"players\":[" + player("") + "]}", "invalid player"},
      {"empty username", R"({"players":[{"id":"a","username":""}]})", "invalid player"},
      {"duplicate id", "{\"players\":[" + player("a") + "," + player("a") + "]}", "invalid player"},
      {"z -32", "{\"players\":[" + player("a", R"(,"z":-32)") + "]}", ""},
      {"z 64", "{\"players\":[" + player("a", R"(,"z":64)") + "]}", ""},
      {"z 64.5", "{\"players\":[" + player("a", R"(,"z":64.5)") + "]}", "invalid player"},
      {"x 1e6", "{\"players\":[" + player("a", R"(,"x":1000000)") + "]}", ""},
      {"x above 1e6", "{\"players\":[" + player("a", R"(,"x":1000000.01)") + "]}", "invalid player"},
      {"y below -1e6", "{\"players\":[" + player("a", R"(,"y":-1000001)") + "]}", "invalid player"},
      {"health null", "{\"players\":[" + player("a", R"(,"health":null)") + "]}", ""},
      {"health 0", "{\"players\":[" + player("a", R"(,"health":0)") + "]}", ""},
      {"health 100", "{\"players\":[" + player("a", R"(,"health":100)") + "]}", ""},
      {"health -0.1", "{\"players\":[" + player("a", R"(,"health":-0.1)") + "]}", "invalid player"},
      {"health 100.1", "{\"players\":[" + player("a", R"(,"health":100.1)") + "]}", "invalid player"},
      {"death without player, bad time", R"({"players":[],"deaths":[{"id":"d","timestamp":"nope"}]})",
       "invalid death"},
      {"death without id", R"({"players":[],"deaths":[{"playerId":"p","timestamp":"2024-05-01T12:00:00Z"}]})",
       "invalid death"},
      {"death off the map", R"({"players":[],"deaths":[{"id":"d","playerId":"p","z":65,"timestamp":"2024-05-01T12:00:00Z"}]})",
       "invalid death"},
      {"death time with a space", R"({"players":[],"deaths":[{"id":"d","playerId":"p","timestamp":"2024-05-01 12:00:00Z"}]})",
       "invalid death timestamp"},
      {"death time without zone", R"({"players":[],"deaths":[{"id":"d","playerId":"p","timestamp":"2024-05-01T12:00:00"}]})",
       "invalid death timestamp"},
      {"death time with fraction and offset",
       R"({"players":[],"deaths":[{"id":"d","playerId":"p","timestamp":"2024-05-01T12:00:00.123+02:00"}]})", ""},
      // The first death is examined fully before the second.
      {"bad time before bad death",
       R"({"players":[],"deaths":[{"id":"d","playerId":"p","timestamp":"x"},{"id":""}]})",
       "invalid death timestamp"},
      {"safehouse width 0", R"({"players":[],"safehouses":[{"id":"s","width":0,"height":1}]})", "invalid safehouse"},
      {"safehouse width 10000", R"({"players":[],"safehouses":[{"id":"s","width":10000,"height":1}]})", ""},
      {"safehouse width above 10000", R"({"players":[],"safehouses":[{"id":"s","width":10000.5,"height":1}]})",
       "invalid safehouse"},
      {"safehouse height 0", R"({"players":[],"safehouses":[{"id":"s","width":1,"height":0}]})",
       "invalid safehouse"},
      {"safehouse without id", R"({"players":[],"safehouses":[{"width":1,"height":1}]})", "invalid safehouse"},
      {"faction with empty id", R"({"players":[],"factions":[{"id":""}]})", ""},
      // Players are checked before deaths, deaths before safehouses.
      {"order", "{\"players\":[" + player("") +
                    R"(],"deaths":[{"id":""}],"safehouses":[{"id":""}]})",
       "invalid player"},
      {"order deaths first", R"({"players":[],"deaths":[{"id":""}],"safehouses":[{"id":""}]})", "invalid death"},
  };
  // EXPECT lets the remaining cases run after a failure, and the name tells which one it was.
  for (const auto& c : cases) EXPECT_EQ(validateText(c.text), c.want) << c.name;
}

// JSON has no way to write NaN or infinity, so these values are passed in directly instead of
// through the parser.
TEST(ValidateTest, CoordinatesMustBeFinite) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // All three values sit exactly on a bound, and the bounds are included.
  EXPECT_TRUE(validCoord(-1000000, 1000000, -32));
  // Each ordered comparison with NaN is false, so a check that only asked whether a value is below
  // the minimum or above the maximum would let it through.
  EXPECT_FALSE(validCoord(nan, 0, 0));
  EXPECT_FALSE(validCoord(0, infinity, 0));
  EXPECT_FALSE(validCoord(0, 0, -infinity));
  State state;
  // Id and username are filled in so that neither can be the reason for the refusal. A health of
  // NaN is not the same as an absent one, which is accepted.
  state.Players = std::vector<Player>{Player{.ID = "a", .Username = "u", .Health = nan}};
  EXPECT_FALSE(Validate(state));
}

}  // namespace
}  // namespace wardmere::api
