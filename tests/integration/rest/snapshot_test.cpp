// Integration test: the bootstrap and the collections over real sockets.
// Bootstrap and the collections over real sockets: the shape of the
// snapshot, the map object, the compact catalog form, the catalog following
// its changes, and the answer when markers cannot be listed.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "internal/api/bootstrap/handlers.hpp"
#include "tests/integration/rest/rest_fixture.hpp"
#include "tests/support/decompress.hpp"

namespace wardmere::rest_testing {
namespace {

namespace js = boost::json;
using wardmere::testing::Reply;

// The parser keeps an object's members in the order they were written, so comparing this list with
// an expected one checks the order of the keys as well as their presence. The value must be an
// object.
std::vector<std::string> keys(const js::value& value) {
  std::vector<std::string> out;
  for (const auto& member : value.as_object()) out.emplace_back(member.key());
  return out;
}

// Both lists are alphabetical, the order the snapshot is expected to be written in. Whole vectors
// are compared, so a missing, extra or misplaced key fails; a new member belongs in its sorted
// place here.
const std::vector<std::string> plainKeys{"deaths",  "factions", "map",    "markers", "players",
                                         "pois",    "safehouses", "server", "user"};
// The plain keys plus lootEntries and lootTables, which the compact form adds.
const std::vector<std::string> compactKeys{"deaths",  "factions", "lootEntries", "lootTables", "map",    "markers",
                                           "players", "pois",     "safehouses",  "server",     "user"};

// IDs are the prefix followed by the index: prefix "b" with the default count gives b0, b1 and b2.
// With loot, each POI gets a list of its own, but all the lists point at the same entry; without
// it, Loot and LootKey keep their defaults.
std::vector<api::ServedPOI> pois(const std::string& prefix, bool withLoot, int count = 3) {
  auto entry = std::make_shared<const api::Loot>(api::Loot{"Base.Axe", "Weapon", 40, "Medium"});
  std::vector<api::ServedPOI> list;
  for (int i = 0; i < count; ++i) {
    api::ServedPOI poi{.ID = prefix + std::to_string(i), .Name = "N", .Category = "C", .Subtype = "S", .Rooms = {"r"}};
    if (withLoot) {
      poi.Loot = std::make_shared<const api::LootList>(api::LootList{entry});
      poi.LootKey = "k";
    }
    list.push_back(poi);
  }
  return list;
}

// Builds both forms of one catalog and publishes it, replacing any earlier one whole. The count
// must be at least 1, because the loot entry is taken from the first POI.
void loadCatalog(api::StateService& service, const std::string& prefix, int count = 3) {
  auto full = pois(prefix, true, count);
  auto compact = full;
  // The copies share their loot lists with the full form. Resetting the pointer detaches only the
  // copy, which keeps its LootKey to name a table instead.
  for (auto& poi : compact) poi.Loot = nullptr;
  // Has to be read before the next statement moves the full list away.
  auto entry = full[0].Loot->front();
  // Table "k" holds index 0, the position of the only entry in the entry list that follows it.
  auto catalog = std::make_shared<const api::ServedCatalog>(std::move(full), std::move(compact), api::LootTables{{"k", {0}}},
                                                      api::LootList{entry}, timefmt::now());
  service.update([&](api::LiveWorld& world) { world.catalog = catalog; });
}

class SnapshotTest : public ::testing::Test {
 protected:
  // Not static, so each test gets a fresh database without accounts and may damage it, as the one
  // that drops a table does.
  SharedDatabase shared{{}};
};

// Where each run of an answer's bytes lies: equal for answers sharing them.
std::vector<const char*> pieceAddresses(const http::Response& response) {
  std::vector<const char*> out;
  // Only start addresses are kept. Both responses must still be alive when their addresses are
  // compared, or a freed buffer's address could turn up again in the other one.
  response.eachPiece([&](std::string_view piece) { out.push_back(piece.data()); });
  return out;
}

// Anonymous answers are the same for every anonymous viewer until the world
// changes: encoded once and shared, so a client that never reads holds no copy.
// A signed-in viewer's answer is its own.
TEST(SharedAnswersTest, AnonymousAnswersShareOneBufferUntilTheWorldChanges) {
  SharedDatabase shared{{{"ann", "player", "p-ann", ""}}};
  config::Config config;
  // The last check of each round looks for a player's ID in an anonymous answer, so the anonymous
  // view has to include players.
  config.Privacy.PublicPlayers = "exact";
  ServedService served(shared.db(), config);
  auto& service = served.service();
  // Calls the handler directly rather than through the served port: bytes read from a socket would
  // be copies, and their addresses would say nothing about sharing.
  const auto get = [](const http::HandlerFunc& handler, const std::string& cookie = "") {
    http::Request request;
    request.method = "GET";
    if (!cookie.empty()) request.headers.set("Cookie", cookie);
    http::Response response;
    handler(request, response);
    EXPECT_EQ(response.status, 200u);
    return response;
  };
  const std::string ann = shared.sessionCookie("ann");
  for (const std::string route : {"bootstrap", "players", "pois"}) {
    SCOPED_TRACE(route);
    const auto handler =
        route == "bootstrap" ? api::bootstrap::bootstrap(served.deps()) : api::bootstrap::collection(served.deps(), route);
    api::State state;
    state.Players = {api::Player{.ID = "p-" + route, .Username = "U"}};
    ASSERT_TRUE(service.apply(std::move(state), true));
    auto first = get(handler);
    auto second = get(handler);
    EXPECT_EQ(pieceAddresses(first), pieceAddresses(second));
    EXPECT_TRUE(first.content().ends_with('\n'));
    EXPECT_EQ(second.headers.get("Content-Type"), "application/json");

    // Equal text at different addresses: each signed-in answer is encoded for itself, even when
    // the same viewer repeats the request.
    auto signedIn = get(handler, ann);
    auto again = get(handler, ann);
    EXPECT_NE(pieceAddresses(signedIn), pieceAddresses(again));
    EXPECT_EQ(signedIn.content(), again.content());
    // No catalog is loaded here, so the POI list is empty for every viewer and its text cannot
    // differ.
    if (route != "pois") {
      EXPECT_NE(signedIn.content(), first.content());
    }

    // A published change is in the next answer.
    api::State next;
    // "p-next-players" does not occur in a body holding only the earlier "p-players", so finding
    // it shows that the new state was encoded.
    next.Players = {api::Player{.ID = "p-next-" + route, .Username = "U"}};
    ASSERT_TRUE(service.apply(std::move(next), true));
    auto changed = get(handler);
    // Holds for pois too, whose text stays the same. The first answer is still held, so its
    // address cannot have been reused.
    EXPECT_NE(pieceAddresses(changed), pieceAddresses(first));
    if (route != "pois") {
      EXPECT_NE(changed.content().find("p-next-" + route), std::string::npos) << changed.content();
    }
  }
}

// A signed-in viewer's answer is its own, but the catalog's bytes in it are
// the ones every answer sends, plain or gzip: many such clients that do not
// read hold their own small parts, not copies of the catalog.
TEST(SharedAnswersTest, SignedInAnswersCarryTheCatalogsBytesWithoutACopy) {
  SharedDatabase shared{{{"ann", "player", "p-ann", ""}}};
  ServedService served(shared.db(), {});
  // Two thousand POIs, a0 to a1999, make the catalog outweigh the viewer's own part, which the
  // two-thirds check below relies on.
  loadCatalog(served.service(), "a", 2000);
  const auto handler = api::bootstrap::bootstrap(served.deps());
  const std::string ann = shared.sessionCookie("ann");
  for (const std::string coding : {"identity", "gzip"}) {
    SCOPED_TRACE(coding);
    const auto get = [&] {
      http::Request request;
      request.method = "GET";
      request.headers.set("Cookie", ann);
      request.headers.set("Accept-Encoding", coding);
      http::Response response;
      handler(request, response);
      EXPECT_EQ(response.status, 200u);
      return response;
    };
    auto first = get();
    auto second = get();
    std::vector<const char*> firstPieces;
    first.eachPiece([&](std::string_view piece) { firstPieces.push_back(piece.data()); });
    std::size_t sharedBytes = 0;
    second.eachPiece([&](std::string_view piece) {
      // A piece that starts where one of the first answer's pieces starts counts as shared with
      // its whole length.
      if (std::ranges::find(firstPieces, piece.data()) != firstPieces.end()) sharedBytes += piece.size();
    });
    // For an answer of 3000 bytes, more than 2000 must be shared. The first answer's size serves
    // for both, as their contents are compared below.
    EXPECT_GT(sharedBytes, 2 * first.size() / 3) << "the catalog's bytes are most of the answer";
    EXPECT_LT(sharedBytes, first.size()) << "the viewer's own part is not shared";
    EXPECT_EQ(first.headers.get("Content-Encoding"), coding == "gzip" ? "gzip" : "");
    // Shared and own pieces joined together must still unpack as one body. The ID searched for is
    // the last of the 2000, so a truncated catalog would be noticed.
    const std::string text = coding == "gzip" ? testing::gunzip(std::string(first.content())) : std::string(first.content());
    EXPECT_NE(text.find("\"a1999\""), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(first.content(), second.content());
  }
}

TEST_F(SnapshotTest, AnEmptyWorldIsWrittenWithEveryListPresentAndKeysInOrder) {
  config::Config config;
  config.Map.TileURL = "/tiles/{z}/{x}/{y}.png";
  // The folder on disk is for the server alone; the search for "secret" below checks that it does
  // not leak into the answer.
  config.Map.Tiles = "/secret/tile/folder";
  ServedService served(shared.db(), config);
  const Reply reply = served.get("/api/v1/bootstrap?compactLoot=1");
  ASSERT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  EXPECT_EQ(reply.header("Cache-Control"), "no-store");
  const js::value snapshot = parse(reply.body);
  // No catalog loaded: the compact form has nothing to add.
  EXPECT_EQ(keys(snapshot), plainKeys);
  // Searched in the raw text, so an empty list written as null or left out fails.
  for (const std::string key : {"deaths", "factions", "markers", "players", "pois", "safehouses"}) {
    EXPECT_NE(reply.body.find("\"" + key + "\":[]"), std::string::npos) << key;
  }
  // The closing brace in the pattern shows that user is the last member of the snapshot.
  EXPECT_NE(reply.body.find("\"user\":null}"), std::string::npos);
  // Serializing keeps the parsed order, so this pins the map's key order and its defaults,
  // including null for floors that were not configured.
  EXPECT_EQ(js::serialize(snapshot.at("map")),
            R"({"build":42,"cellSize":256,"centerX":12000,"centerY":6800,"defaultZoom":-1,"floorHeight":0,)"
            R"("maxZoom":5,"minZoom":-5,"originX":0,"originY":0,"projection":"orthographic","renderedFloors":null,)"
            R"("scaleX":1,"scaleY":1,"tileUrl":"/tiles/{z}/{x}/{y}.png"})");
  EXPECT_EQ(reply.body.find("secret"), std::string::npos);
  EXPECT_EQ(keys(snapshot.at("server")), (std::vector<std::string>{"build", "demo", "lastIndex", "lastIngest",
                                                                    "maxPlayers", "name", "online", "playerCount",
                                                                    "worldName"}));
  EXPECT_EQ(snapshot.at("server").at("lastIngest"), js::value(""));
  EXPECT_EQ(snapshot.at("server").at("online"), js::value(false));

  // The single routes must send the same bytes as the matching part of the snapshot, plus a line
  // feed.
  EXPECT_EQ(served.get("/api/v1/server").body, js::serialize(snapshot.at("server")) + "\n");
  EXPECT_EQ(served.get("/api/v1/deaths").body, "[]\n");
  EXPECT_EQ(served.get("/api/v1/pois").body, "[]\n");
}

TEST_F(SnapshotTest, RenderedFloorsAreSentWhenConfigured) {
  config::Config config;
  config.Map.RenderedFloors = std::vector<std::int64_t>{0, 1, 2};
  config.Map.ScaleX = 0.5;
  config.Server.Build = 41;
  ServedService served(shared.db(), config);
  // Kept as a value of its own, because the parsed document is a temporary that ends with this
  // statement.
  const js::value map = parse(served.get("/api/v1/bootstrap").body).at("map");
  EXPECT_EQ(js::serialize(map.at("renderedFloors")), "[0,1,2]");
  EXPECT_EQ(map.at("scaleX"), js::value(0.5));
  EXPECT_EQ(map.at("build"), js::value(41));
}

TEST_F(SnapshotTest, CompactFormOnlyForCompactLootOneAndTheCatalogFollowsItsChanges) {
  ServedService served(shared.db(), {});
  loadCatalog(served.service(), "a");
  const js::value compact = parse(served.get("/api/v1/bootstrap?compactLoot=1").body);
  EXPECT_EQ(keys(compact), compactKeys);
  EXPECT_EQ(js::serialize(compact.at("lootTables")), R"({"k":[0]})");
  EXPECT_EQ(js::serialize(compact.at("lootEntries")), R"([{"item":"Base.Axe","category":"Weapon","score":40,"level":"Medium"}])");
  // A compact POI names its table by lootKey and carries no loot of its own.
  EXPECT_FALSE(compact.at("pois").at(0).as_object().contains("loot"));
  EXPECT_EQ(compact.at("pois").at(0).at("lootKey"), js::value("k"));

  // Near misses: other values, an empty one, and the parameter's name in a different case. Each
  // must fall back to the full form with the loot inline.
  for (const std::string query : {"", "?compactLoot=true", "?compactLoot=0", "?compactLoot=", "?compactloot=1"}) {
    const js::value full = parse(served.get("/api/v1/bootstrap" + query).body);
    EXPECT_EQ(keys(full), plainKeys) << query;
    EXPECT_EQ(full.at("pois").at(0).at("loot").as_array().size(), 1u) << query;
  }
  // Compared as parsed values, so this checks the content and not the order of members within
  // objects.
  EXPECT_EQ(parse(served.get("/api/v1/pois").body), parse(served.get("/api/v1/bootstrap").body).at("pois"));

  // A new catalog replaces what was sent before, in both forms.
  loadCatalog(served.service(), "b");
  // The new prefix makes an answer left over from the first catalog visible: it would still say
  // a0.
  EXPECT_EQ(parse(served.get("/api/v1/bootstrap?compactLoot=1").body).at("pois").at(0).at("id"), js::value("b0"));
  EXPECT_EQ(parse(served.get("/api/v1/pois").body).at(2).at("id"), js::value("b2"));
}

TEST_F(SnapshotTest, TheDemoCatalogIsDroppedWithTheFirstLiveSnapshot) {
  config::Config config;
  config.Demo = true;
  ServedService served(shared.db(), config);
  {
    // The demo catalog: POIs only, no file time, no compact form.
    auto catalog = std::make_shared<const api::ServedCatalog>(pois("demo", false), std::vector<api::ServedPOI>{}, api::LootTables{},
                                                        api::LootList{}, std::nullopt);
    served.service().update([&](api::LiveWorld& world) { world.catalog = catalog; });
  }
  // Asks for the compact form on purpose: a catalog without one is answered with the plain keys.
  const js::value before = parse(served.get("/api/v1/bootstrap?compactLoot=1").body);
  EXPECT_EQ(keys(before), plainKeys);
  EXPECT_EQ(before.at("pois").as_array().size(), 3u);

  api::State state;
  // Even a snapshot with an empty player list counts as live and ends the demo catalog.
  state.Players = std::vector<api::Player>{};
  ASSERT_TRUE(served.service().AcceptState(state));
  // Both routes are checked, so neither may go on sending the demo POIs.
  EXPECT_EQ(parse(served.get("/api/v1/bootstrap").body).at("pois"), js::array{});
  EXPECT_EQ(served.get("/api/v1/pois").body, "[]\n");
}

TEST_F(SnapshotTest, MarkersThatCannotBeListedFailTheSnapshot) {
  ServedService served(shared.db(), {});
  // Dropped once the service is running, so the failure arises while a request is answered and not
  // at start-up.
  shared.exec("DROP TABLE markers");
  // Players and server are not marker lists, yet they fail as well: the answer is an error and not
  // a partial snapshot.
  for (const std::string target : {"/api/v1/bootstrap", "/api/v1/players", "/api/v1/server", "/api/v1/markers"}) {
    const Reply reply = served.get(target);
    EXPECT_EQ(reply.status, 500u) << target;
    EXPECT_EQ(reply.body, "{\"error\":\"database unavailable\"}\n") << target;
  }
}

}  // namespace
}  // namespace wardmere::rest_testing
