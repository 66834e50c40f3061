// The read-only queries over real sockets: one POI or its loot, the loot search, and player history for administrators.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "tests/integration/rest/rest_fixture.hpp"

namespace wardmere::rest_testing {
namespace {

namespace js = boost::json;
using wardmere::testing::Reply;

// Asks the query endpoints for answers about a small catalog that is put straight into the
// service's live world, and compares many replies byte for byte. Each test has a fresh service
// with that catalog, while the database and its two accounts are shared by the suite. The history
// test fills a table and then drops it, so a new test that needs player positions cannot run after
// it in the same suite.
const std::vector<Account> accounts{{"admin", "admin", "", ""}, {"player", "player", "p-1", "Red"}};

// Returns a shared, unchangeable record, so that a POI's own list and the catalog's common list
// can point to the same object.
std::shared_ptr<const api::Loot> loot(std::string item, std::string category, double score, std::string level) {
  return std::make_shared<const api::Loot>(api::Loot{std::move(item), std::move(category), score, std::move(level)});
}

// Two POIs with loot tables (one shared bandage record, another bandage
// record of the same item), one with inline loot and one without any.
void loadCatalog(api::StateService& service) {
  // The three bandage records differ in score (90, 10 and 50), which lets a test tell from the
  // score which of them an answer used.
  const auto bandage = loot("Base.Bandage", "Medical", 90, "Very High");
  const auto pills = loot("Base.Pills", "Medical", 20, "Low");
  const auto axe = loot("Base.Axe", "Weapon", 40, "Medium");
  const auto oldBandage = loot("Base.Bandage", "Medical", 10, "Very Low");
  const auto houseBandage = loot("Base.Bandage", "Medical", 50, "Medium");
  const auto list = [](api::LootList entries) { return std::make_shared<const api::LootList>(std::move(entries)); };
  // The order matters, because the search tests expect POIs and items in it. The cafe has neither
  // loot nor key, the house has loot without a key, and the last POI has the id "loot" to collide
  // with the route's own word.
  std::vector<api::ServedPOI> full{
      {.ID = "p-clinic", .Name = "Knox Clinic", .Category = "Medical", .Subtype = "Clinic", .X = 100, .Y = 200,
       .Source = "Muldraugh", .Rooms = {"clinic"}, .Loot = list({bandage, pills}), .LootKey = "clinic"},
      {.ID = "p-shed", .Name = "Tool Shed", .Category = "Storage", .Subtype = "Shed", .X = 5, .Y = 6, .Z = 1,
       .Source = "Riverside", .Rooms = {"shed"}, .Loot = list({axe, oldBandage}), .LootKey = "shed"},
      {.ID = "p-cafe", .Name = "Caf\u00e9 \u00dcnter", .Category = "Food", .Subtype = "Restaurant", .Rooms = {}},
      {.ID = "p-house", .Name = "House", .Category = "Residential", .Subtype = "House", .Loot = list({houseBandage})},
      {.ID = "loot", .Name = "Depot", .Category = "Industrial", .Subtype = "Depot"},
  };
  std::vector<api::ServedPOI> compact = full;
  // In the compact form a POI with a loot key leaves its list out, as the key leads to the table.
  // The house has no key, so it must keep its inline list.
  compact[0].Loot = nullptr;
  compact[1].Loot = nullptr;
  // The numbers in the tables are positions in the common list: "shed" is {2, 3}, the axe and the
  // old bandage, in the same order as in the full form. A change to one must be made in the other.
  // The house's bandage is not in the common list.
  auto catalog = std::make_shared<const api::ServedCatalog>(std::move(full), std::move(compact),
                                                      api::LootTables{{"clinic", {0, 1}}, {"shed", {2, 3}}},
                                                      api::LootList{bandage, pills, axe, oldBandage}, timefmt::now());
  service.update([&](api::LiveWorld& world) { world.catalog = catalog; });
}

class QueriesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared = new SharedDatabase(accounts); }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }

  // The service has loaded a catalog of its own by the time this body runs, so the call replaces
  // that one.
  QueriesTest() : served(shared->db(), {}) { loadCatalog(served.service()); }

  static SharedDatabase* shared;
  ServedService served;
};

SharedDatabase* QueriesTest::shared = nullptr;

// Has no final newline, because it serves both as a whole answer and as the "loot" member inside a
// POI.
const std::string clinicLoot =
    R"([{"item":"Base.Bandage","category":"Medical","score":90,"level":"Very High"},)"
    R"({"item":"Base.Pills","category":"Medical","score":20,"level":"Low"}])";

TEST_F(QueriesTest, PoiAnswersTheWholePoiOrItsLoot) {
  struct Case {
    std::string target;
    unsigned status;
    std::string body;
  };
  const std::string missing = "{\"error\":\"POI not found\"}\n";
  // A POI without loot has no "loot" or "lootKey" member in its whole form, but its loot route
  // answers null with status 200. That keeps it apart from an unknown POI, which is a 404. Ids are
  // matched with their letter case, so "P-CLINIC" is unknown.
  const std::vector<Case> cases{
      {"/api/v1/pois/p-clinic", 200,
       R"({"id":"p-clinic","name":"Knox Clinic","category":"Medical","subtype":"Clinic","x":100,"y":200,"z":0,)"
       R"("source":"Muldraugh","rooms":["clinic"],"loot":)" +
           clinicLoot + R"(,"lootKey":"clinic"})" + "\n"},
      {"/api/v1/pois/p-clinic/loot", 200, clinicLoot + "\n"},
      {"/api/v1/pois/p-cafe", 200,
       "{\"id\":\"p-cafe\",\"name\":\"Caf\u00e9 \u00dcnter\",\"category\":\"Food\",\"subtype\":\"Restaurant\","
       "\"x\":0,\"y\":0,\"z\":0,\"source\":\"\",\"rooms\":[]}\n"},
      {"/api/v1/pois/p-cafe/loot", 200, "null\n"},
      // The route decides between the whole POI and its loot, whatever the id.
      {"/api/v1/pois/loot", 200,
       R"({"id":"loot","name":"Depot","category":"Industrial","subtype":"Depot","x":0,"y":0,"z":0,"source":"",)"
       R"("rooms":[]})" "\n"},
      {"/api/v1/pois/loot/loot", 200, "null\n"},
      {"/api/v1/pois/P-CLINIC", 404, missing},
      {"/api/v1/pois/nothing", 404, missing},
      {"/api/v1/pois/nothing/loot", 404, missing},
  };
  for (const Case& c : cases) {
    const Reply reply = served.get(c.target);
    EXPECT_EQ(reply.status, c.status) << c.target;
    EXPECT_EQ(reply.body, c.body) << c.target;
    EXPECT_EQ(reply.header("Content-Type"), "application/json") << c.target;
  }
}

TEST_F(QueriesTest, SearchFindsLowerCasedSubstringsAndListsEachItemOnce) {
  struct Case {
    std::string query;
    std::vector<std::string> items;  // item/score, to tell records apart
    std::vector<std::string> pois;
  };
  // A POI can match through its loot: "medical" finds the shed by the category of its old bandage
  // and the house by its only record. "shed storage shed" lies within "tool shed storage shed",
  // the joined text of one POI. An item's text joins its name and category in the same way, as
  // "base.axe weapon" shows. A missing or empty query matches everything.
  const std::vector<Case> cases{
      // White space trimmed, letter case ignored; the first bandage met wins.
      {"?q=%20%20BANDAGE%20", {"Base.Bandage/90"}, {"p-clinic", "p-shed", "p-house"}},
      {"?q=medical", {"Base.Bandage/90", "Base.Pills/20"}, {"p-clinic", "p-shed", "p-house"}},
      {"?q=%C3%9CNTER", {}, {"p-cafe"}},
      // Name, category and subtype are one text joined by spaces.
      {"?q=shed+storage+shed", {}, {"p-shed"}},
      {"?q=base.axe+weapon", {"Base.Axe/40"}, {"p-shed"}},
      {"?q=zzz", {}, {}},
      {"", {"Base.Bandage/90", "Base.Pills/20", "Base.Axe/40"}, {"p-clinic", "p-shed", "p-cafe", "p-house", "loot"}},
      {"?q=", {"Base.Bandage/90", "Base.Pills/20", "Base.Axe/40"}, {"p-clinic", "p-shed", "p-cafe", "p-house", "loot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Reply reply = served.get("/api/v1/loot/search" + c.query);
    ASSERT_EQ(reply.status, 200u);
    const js::value answer = parse(reply.body);
    std::vector<std::string> items;
    for (const auto& item : answer.at("items").as_array()) {
      // Serializing gives "90" only if the reply wrote the score as an integer; Boost.JSON would
      // print a double as "9E1".
      items.push_back(std::string(item.at("item").as_string()) + "/" +
                      js::serialize(item.at("score")));
    }
    std::vector<std::string> pois;
    for (const auto& poi : answer.at("pois").as_array()) pois.emplace_back(poi.at("id").as_string());
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(pois, c.pois);
  }
  // Matching POIs come in their full form, loot included.
  const js::value shed = parse(served.get("/api/v1/loot/search?q=shed+storage").body).at("pois").at(0);
  // The query matched the shed's own text and neither of its loot entries, yet both are there: the
  // loot of a matching POI is not filtered.
  EXPECT_EQ(shed.at("loot").as_array().size(), 2u);
  EXPECT_EQ(served.get("/api/v1/loot/search?q=zzz").body, "{\"items\":[],\"pois\":[]}\n");
}

TEST_F(QueriesTest, HistoryIsForAdministratorsNewestFirstAndAtMost2000) {
  // Row i has x = i, y = i/2 and a time i seconds after the base, so position and time can be
  // checked against each other.
  shared->exec(
      "INSERT INTO player_positions(player_id,x,y,z,timestamp) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
      "i+1 FROM n WHERE i<3000) SELECT 'p-1', i, i*0.5, 0, 1714564800+i FROM n");
  const std::string forbidden = "{\"error\":\"admin required\"}\n";
  EXPECT_EQ(served.get("/api/v1/players/p-1/history").status, 403u);
  EXPECT_EQ(served.get("/api/v1/players/p-1/history").body, forbidden);
  // This account is tied to player p-1, so even a player's own history is refused.
  const Reply player = served.get("/api/v1/players/p-1/history", shared->sessionCookie("player"));
  EXPECT_EQ(player.status, 403u);
  EXPECT_EQ(player.body, forbidden);

  const std::string admin = shared->sessionCookie("admin");
  const Reply reply = served.get("/api/v1/players/p-1/history", admin);
  ASSERT_EQ(reply.status, 200u);
  const js::array points = parse(reply.body).as_array();
  // Of 3000 rows the newest 2000 remain, i from 3000 down to 1001. The first is 3000 seconds after
  // noon, 12:50:00, and the last 1001 seconds, 12:16:41.
  ASSERT_EQ(points.size(), 2000u);
  // 1714564800 is 2024-05-01T12:00:00Z.
  EXPECT_TRUE(reply.body.starts_with(R"([{"x":3000,"y":1500,"z":0,"timestamp":"2024-05-01T12:50:00Z"},)"));
  EXPECT_TRUE(reply.body.ends_with(R"(,{"x":1001,"y":500.5,"z":0,"timestamp":"2024-05-01T12:16:41Z"}])" "\n"));
  // Nobody need be online or known.
  EXPECT_EQ(served.get("/api/v1/players/p-unknown/history", admin).body, "[]\n");

  // Makes the query itself fail. The reply is then a fixed text that does not pass on the SQL
  // error.
  shared->exec("DROP TABLE player_positions");
  const Reply broken = served.get("/api/v1/players/p-1/history", admin);
  EXPECT_EQ(broken.status, 500u);
  EXPECT_EQ(broken.body, "{\"error\":\"database unavailable\"}\n");
}

}  // namespace
}  // namespace wardmere::rest_testing
