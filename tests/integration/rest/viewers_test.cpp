// Integration test: who sees what, for every kind of viewer and player mode.
// Who sees what: every kind of viewer against players, deaths, safehouses,
// factions and markers, under each public player mode with player_see_all off
// and on, through bootstrap, the collections and /players/{id} alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "internal/api/models/decode.hpp"
#include "tests/integration/rest/rest_fixture.hpp"

namespace wardmere::rest_testing {
namespace {

namespace js = boost::json;

// The row order is username, role, linked player id, faction. red-user is linked to p-nobody,
// which no stored player has, so whatever it sees of p-alpha can only come from the shared
// faction. The anonymous viewer has no row, as it needs no account.
const std::vector<Account> accounts{
    {"admin-user", "admin", "", ""},
    {"alpha-user", "player", "p-alpha", ""},   // plays p-alpha, no faction
    {"red-user", "player", "p-nobody", "Red"},  // same faction as p-alpha
    {"blue-user", "player", "", "Blue"},        // p-beta's faction, not p-alpha's
    {"loner-user", "player", "", ""},           // no player, no faction
    {"__team_access", "player", "", ""},
};

// Each player as an administrator sees it: every member as stored.
const std::map<std::string, std::string> storedPlayers{
    {"p-alpha",
     R"({"id":"p-alpha","username":"Alpha","steamId":"steam-a","x":12000,"y":6800,"z":1,"alive":true,"health":80,)"
     R"("vehicle":true,"vehicleType":"Truck","faction":"Red","sessionStart":"2024-05-01T10:00:00Z",)"
     R"("updatedAt":"2024-05-01T12:00:37Z"})"},
    {"p-beta",
     R"({"id":"p-beta","username":"Beta","steamId":"steam-b","x":-10,"y":0,"z":0,"alive":false,"health":55,)"
     R"("vehicle":false,"faction":"Blue","sessionStart":"2024-05-01T11:00:00Z","updatedAt":"2024-05-01T12:00:00Z"})"},
    {"p-gamma",
     R"({"id":"p-gamma","username":"Gamma","x":300,"y":400,"z":2,"alive":true,"vehicle":false,)"
     R"("sessionStart":"2024-05-01T11:30:00Z","updatedAt":"2024-05-01T12:00:00Z"})"},
};

// From most to least detail. Each form drops more than the one before: full loses steamId, exact
// also loses health and faction, and fuzzy also loses vehicleType and gets a shifted position, a
// flat z and a coarser time.
enum class Form { stored, full, exact, fuzzy };

// `world` holds where the state service placed each player for viewers given
// approximate positions; the place itself is tested with the grid.
js::value shown(const std::string& id, Form form, const api::LiveWorld* world = nullptr) {
  // A fresh parse on each call, so the erasing below never touches the stored text. The early
  // returns let each form build on the previous one.
  js::object player = js::parse(storedPlayers.at(id)).as_object();
  if (form == Form::stored) return player;
  player.erase("steamId");
  if (form == Form::full) return player;
  player.erase("health");
  player.erase("faction");
  if (form == Form::exact) return player;
  player.erase("vehicleType");
  // Only the fuzzy form reads `world`, so a caller asking for that form must pass it; for the
  // other forms the null default is enough.
  const auto& place = world->players.at(id).Fuzzy;
  EXPECT_TRUE(place) << id;
  // EXPECT_TRUE records the failure but goes on, so this return keeps an empty place from being
  // read below.
  if (!place) return player;
  const double trueX = player["x"].to_number<double>();
  const double trueY = player["y"].to_number<double>();
  // The shifted place may lie at most 250 units from the true one, measured in the plane. For
  // p-gamma at (300, 400), a place of (450, 600) is off by 150 and 200, which is exactly 250 and
  // still passes.
  EXPECT_LE(std::hypot(place->X - trueX, place->Y - trueY), 250.0) << id;
  // As written and read back: the JSON reader here rounds some last digits its own way.
  const auto asRead = [](double value) {
    std::string text;
    JsonWriter(text).number(value);
    return js::parse(text);
  };
  player["x"] = asRead(place->X);
  player["y"] = asRead(place->Y);
  // The height is withheld rather than shifted: p-gamma is stored with z 2 and must still read 0.
  player["z"] = 0;
  player["approximate"] = true;
  // One literal fits all three players, since each was updated within the minute 12:00. Only
  // p-alpha, stored at 12:00:37, really changes; a new player with another minute would need its
  // own value.
  player["updatedAt"] = "2024-05-01T12:00:00Z";  // to the minute
  return player;
}

// One viewer and all it may see. Deaths, safehouses, factions and markers are expected to be the
// same in all six modes; the players alone depend on the mode and are worked out by
// expectedPlayers.
struct ViewerCase {
  std::string username;  // empty: anonymous
  // Players seen in full with player_see_all off, and whether steamId stays.
  std::set<std::string> fullSight;
  // Chooses between the stored and the full form in expectedPlayers. It is true for the
  // administrator only.
  bool seesSteamID;
  // Deaths, safehouses and factions are compared in order, so these lists must follow the order in
  // which fillState puts them into the world. Markers are compared without order.
  std::vector<std::string> deaths;
  std::vector<std::string> safehouses;
  std::vector<std::string> factions;
  std::set<std::string> markers;
};

// Must name the same ids as storedPlayers, since shown looks each one up there with at(), which
// throws on an unknown id.
const std::set<std::string> everyPlayer{"p-alpha", "p-beta", "p-gamma"};

// Three markers are expected for the administrator alone: m-red-empty, m-admin and m-odd. Owning a
// marker is not enough: loner-user owns m-red-empty and red-user owns m-odd, yet neither lists it.
const std::vector<ViewerCase> viewers{
    {"", {}, false, {}, {}, {}, {"m-public"}},
    {"admin-user",
     everyPlayer,
     true,
     {"d-alpha", "d-beta"},
     {"h-alpha", "h-member", "h-red", "h-other"},
     {"f-red", "Blue", "f-blue", "f-unnamed"},
     {"m-public", "m-red", "m-red-empty", "m-alpha", "m-team", "m-admin", "m-odd"}},
    {"alpha-user", {"p-alpha"}, false, {"d-alpha"}, {"h-alpha"}, {"f-unnamed"}, {"m-public", "m-alpha"}},
    {"red-user", {"p-alpha"}, false, {}, {"h-red"}, {"f-red"}, {"m-public", "m-red"}},
    // Faction "Blue" is the name of f-blue; the faction whose id is "Blue" is another.
    {"blue-user", {"p-beta"}, false, {}, {}, {"f-blue"}, {"m-public"}},
    // Without a faction: no sight of p-gamma (no faction either), no faction
    // safehouse, but the faction without a name.
    {"loner-user", {}, false, {}, {"h-member"}, {"f-unnamed"}, {"m-public"}},
    {"__team_access", {}, false, {}, {}, {"f-unnamed"}, {"m-public", "m-team"}},
};

// The two privacy settings under test. publicPlayers decides what an anonymous viewer gets, and
// seeAll widens what signed-in viewers get; neither affects the other group.
struct Mode {
  std::string publicPlayers;
  bool seeAll;
};

// The database, its markers and the session cookies are made once and shared by the tests. The
// live world is not: each test builds its own service on that database and fills it through
// fillState.
class ViewersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared = new SharedDatabase(accounts);
    // Writes the visibility twice, into the column and into the payload, so that both agree. The
    // owner is looked up by name, so its account must already be in the database.
    const auto marker = [](const std::string& id, const std::string& owner, const std::string& faction,
                           const std::string& visibility) {
      shared->exec("INSERT INTO markers(id,owner_id,faction,visibility,payload) VALUES('" + id + "','" +
                   shared->userID(owner) + "','" + faction + "','" + visibility + R"(','{"id":")" + id +
                   R"(","title":"T","description":"","x":1,"y":2,"z":0,"type":"pin","visibility":")" + visibility +
                   R"("}'))");
    };
    marker("m-public", "red-user", "Red", "public");
    marker("m-red", "red-user", "Red", "faction");
    // A faction marker without a faction, owned by a viewer without one. The two empty names must
    // not count as a match, unlike for f-unnamed, which viewers without a faction do get.
    marker("m-red-empty", "loner-user", "", "faction");
    marker("m-alpha", "alpha-user", "", "private");
    marker("m-team", "__team_access", "", "private");
    marker("m-admin", "admin-user", "", "admin-only");
    // A visibility that none of the other markers uses. The expected result is that it stays
    // hidden from all but the administrator, its owner included.
    marker("m-odd", "red-user", "Red", "secret");
    for (const Account& account : accounts) cookies[account.username] = shared->sessionCookie(account.username);
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }

  // Decodes the players from the same text that shown starts from, so the expected and the served
  // values share one source. Markers are missing here because they come from the database.
  static void fillState(api::StateService& service) {
    api::PlayerMap players;
    for (const auto& [id, text] : storedPlayers) {
      api::Player player;
      // A failed assertion leaves only this helper, not the calling test, which would then go on
      // with a world that was never filled.
      ASSERT_TRUE(api::decode(js::parse(text), player));
      players[id] = player;
    }
    service.update([&](api::LiveWorld& world) {
      world.players = players;
      world.deaths = {{.ID = "d-alpha", .PlayerID = "p-alpha", .Username = "Alpha", .Timestamp = "2024-05-01T09:00:00Z"},
                      {.ID = "d-beta", .PlayerID = "p-beta", .Username = "Beta", .Timestamp = "2024-05-01T08:00:00Z"}};
      world.houses = {{.ID = "h-alpha", .Owner = "alpha-user", .Width = 1, .Height = 1},
                      {.ID = "h-member", .Owner = "someone", .Width = 1, .Height = 1,
                       .Members = std::vector<std::string>{"x", "loner-user"}},
                      {.ID = "h-red", .Owner = "someone", .Faction = "Red", .Width = 1, .Height = 1},
                      {.ID = "h-other", .Owner = "someone", .Width = 1, .Height = 1}};
      world.factions = {{.ID = "f-red", .Name = "Red"},
                        {.ID = "Blue", .Name = "Navy"},
                        {.ID = "f-blue", .Name = "Blue"},
                        {.ID = "f-unnamed", .Name = ""}};
    });
  }

  static SharedDatabase* shared;
  static std::map<std::string, std::string> cookies;
};

SharedDatabase* ViewersTest::shared = nullptr;
std::map<std::string, std::string> ViewersTest::cookies;

// For signed-in viewers publicPlayers is not consulted. Under "exact" with seeAll off, an
// anonymous viewer is expected to get all three players while loner-user, whose fullSight is
// empty, gets none. With seeAll on, loner-user gets all three in full form, still without steamId.
std::map<std::string, js::value> expectedPlayers(const ViewerCase& viewer, const Mode& mode, const api::LiveWorld& world) {
  std::map<std::string, js::value> out;
  if (viewer.username.empty()) {
    if (mode.publicPlayers == "hidden") return out;
    for (const auto& id : everyPlayer) {
      out[id] = shown(id, mode.publicPlayers == "exact" ? Form::exact : Form::fuzzy, &world);
    }
    return out;
  }
  for (const auto& id : mode.seeAll ? everyPlayer : viewer.fullSight) {
    out[id] = shown(id, viewer.seesSteamID ? Form::stored : Form::full);
  }
  return out;
}

// Keyed by id so that the order of the players does not matter. Two elements with the same id
// would become one, the later winning.
std::map<std::string, js::value> byID(const js::value& list) {
  std::map<std::string, js::value> out;
  for (const auto& element : list.as_array()) out[std::string(element.at("id").as_string())] = element;
  return out;
}

// Keeps both order and duplicates, so comparing the result with a list checks the exact sequence.
std::vector<std::string> ids(const js::value& list) {
  std::vector<std::string> out;
  for (const auto& element : list.as_array()) out.emplace_back(element.at("id").as_string());
  return out;
}

TEST_F(ViewersTest, EachViewerSeesExactlyItsShareThroughEveryRoute) {
  const std::vector<Mode> modes{{"hidden", false}, {"fuzzy", false}, {"exact", false},
                                {"hidden", true},  {"fuzzy", true},  {"exact", true}};
  for (const Mode& mode : modes) {
    config::Config config;
    config.Privacy.PublicPlayers = mode.publicPlayers;
    config.Privacy.PlayerSeeAll = mode.seeAll;
    // The settings go in when the service is built, so each mode needs a service of its own.
    ServedService served(shared->db(), config);
    fillState(served.service());
    for (const ViewerCase& viewer : viewers) {
      SCOPED_TRACE("mode " + mode.publicPlayers + (mode.seeAll ? ", see all" : "") + ", viewer " +
                   (viewer.username.empty() ? "anonymous" : viewer.username));
      const std::string cookie = viewer.username.empty() ? "" : cookies.at(viewer.username);
      const auto reply = served.get("/api/v1/bootstrap", cookie);
      ASSERT_EQ(reply.status, 200u);
      const js::object bootstrap = parse(reply.body).as_object();

      // The shifted places are taken from the world of the very service that answered, because the
      // test cannot predict them.
      const auto players = expectedPlayers(viewer, mode, *served.service().world());
      EXPECT_EQ(byID(bootstrap.at("players")), players);
      EXPECT_EQ(ids(bootstrap.at("deaths")), viewer.deaths);
      EXPECT_EQ(ids(bootstrap.at("safehouses")), viewer.safehouses);
      EXPECT_EQ(ids(bootstrap.at("factions")), viewer.factions);
      const auto markers = ids(bootstrap.at("markers"));
      EXPECT_EQ(std::set<std::string>(markers.begin(), markers.end()), viewer.markers);
      // The set above would swallow a marker listed twice; the count catches it.
      EXPECT_EQ(markers.size(), viewer.markers.size());
      if (viewer.username.empty()) {
        EXPECT_TRUE(bootstrap.at("user").is_null());
      } else {
        EXPECT_EQ(bootstrap.at("user").at("username"), js::value(viewer.username));
      }

      // Each collection answers its key of the same snapshot.
      for (const std::string kind : {"deaths", "safehouses", "factions", "markers"}) {
        const auto collection = served.get("/api/v1/" + kind, cookie);
        EXPECT_EQ(collection.status, 200u) << kind;
        EXPECT_EQ(parse(collection.body), bootstrap.at(kind)) << kind;
      }
      EXPECT_EQ(byID(parse(served.get("/api/v1/players", cookie).body)), players);

      for (const auto& id : everyPlayer) {
        const auto one = served.get("/api/v1/players/" + id, cookie);
        if (players.contains(id)) {
          EXPECT_EQ(one.status, 200u) << id;
          EXPECT_EQ(parse(one.body), players.at(id)) << id;
        } else {
          // Hidden reads exactly like unknown.
          EXPECT_EQ(one.status, 404u) << id;
          EXPECT_EQ(one.body, "{\"error\":\"player not found\"}\n") << id;
        }
      }
    }
  }
  // This service never had its world filled, and the administrator asks, so nothing is being
  // withheld. The body must be the same as the one for a hidden player above.
  const auto unknown = ServedService(shared->db(), {}).get("/api/v1/players/p-nobody", cookies.at("admin-user"));
  EXPECT_EQ(unknown.status, 404u);
  EXPECT_EQ(unknown.body, "{\"error\":\"player not found\"}\n");
}

// Demo mode lifts the limits on players only: even an anonymous viewer gets the stored form with
// steamId, while the fixture's deaths stay subject to the usual sight.
TEST_F(ViewersTest, DemoModeShowsEveryPlayerAsStoredAndTheSamplesToEveryone) {
  config::Config config;
  config.Demo = true;
  ServedService served(shared->db(), config);
  fillState(served.service());
  for (const std::string username : {"", "loner-user", "admin-user"}) {
    SCOPED_TRACE(username.empty() ? "anonymous" : username);
    const std::string cookie = username.empty() ? "" : cookies.at(username);
    const js::object bootstrap = parse(served.get("/api/v1/bootstrap", cookie).body).as_object();
    std::map<std::string, js::value> all;
    for (const auto& id : everyPlayer) all[id] = shown(id, Form::stored);
    EXPECT_EQ(byID(bootstrap.at("players")), all);
    // The samples come after the entries the viewer may see anyway, so only the last one is looked
    // at. The administrator, for one, also has d-alpha and d-beta in this list.
    EXPECT_EQ(ids(bootstrap.at("deaths")).back(), "demo-death-ellis");
    EXPECT_EQ(ids(bootstrap.at("safehouses")).back(), "demo-safehouse-riverside");
    EXPECT_EQ(ids(bootstrap.at("factions")).back(), "demo-faction-tavrin");
    EXPECT_EQ(bootstrap.at("server").at("online"), js::value(true));
    EXPECT_EQ(bootstrap.at("server").at("demo"), js::value(true));
    EXPECT_EQ(parse(served.get("/api/v1/players/p-alpha", cookie).body), shown("p-alpha", Form::stored));
  }
  const js::object anonymous = parse(served.get("/api/v1/bootstrap").body).as_object();
  // An exact list: the deaths set by fillState must not show up for an anonymous viewer, demo mode
  // or not.
  EXPECT_EQ(ids(anonymous.at("deaths")), std::vector<std::string>{"demo-death-ellis"});
  // The sample death is placed 38 minutes before the service's own epoch, so the text is computed:
  // an epoch of 12:00:00 gives 11:22:00.
  const std::string died = timefmt::formatSeconds(served.service().demoEpoch - std::chrono::minutes(38));
  // Comparing the serialized text also fixes the order of the members, which comparing parsed
  // values would ignore.
  EXPECT_EQ(js::serialize(anonymous.at("deaths").at(0)),
            R"({"id":"demo-death-ellis","playerId":"demo-Ellis","username":"Ellis","x":12185,"y":6895,"z":0,)"
            R"("timestamp":")" + died + R"(","cause":"Sample encounter","kind":"PvE"})");
  EXPECT_EQ(js::serialize(anonymous.at("factions").at(0)),
            R"({"id":"demo-faction-tavrin","name":"Tavrin","members":["Joran","Raven","Ash","Marlow","Scout","Ellis"]})");
  const auto& safehouse = anonymous.at("safehouses").as_array().at(0);
  // The two escaped bytes form one UTF-8 character. They stand in an ordinary literal because a
  // raw string would keep the backslashes as typed.
  EXPECT_EQ(js::serialize(safehouse),
            R"({"id":"demo-safehouse-riverside","name":"Riverside refuge )"
            "\xC2\xB7"
            R"( Sample","owner":"Joran","faction":"Tavrin","x":11880,"y":6660,"z":0,"width":95,"height":70,)"
            R"("members":["Joran","Raven","Ash"]})");
}

}  // namespace
}  // namespace wardmere::rest_testing
