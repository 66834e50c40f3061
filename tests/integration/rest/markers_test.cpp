// Integration test: markers over real sockets.
// Markers over real sockets: the order of the checks, byte limits, ids chosen
// by the server, ownership kept on update, deletion, one live feed event per
// successful change, the caps, and bootstraps that encode the markers once
// per change.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/integration/rest/rest_fixture.hpp"
#include "tests/support/decompress.hpp"

namespace wardmere::rest_testing {
namespace {

namespace js = boost::json;
using wardmere::testing::Reply;

// Drives the marker endpoints of a running service over HTTP and compares status, body, queued
// feed events and stored rows with exact expectations. The accounts and one session cookie for
// each are made once per suite, while each test gets its own service over that same database and
// clears the markers table at its end. Request bodies come from one builder, and the helper that
// creates a marker also drains the event this causes. Events pile up until they are read, so a
// test that compares them exactly must empty the queue before the step it measures.
const std::vector<Account> accounts{
    {"admin", "admin", "", ""},     {"red-admin", "admin", "", "Red"}, {"owner", "player", "", "Red"},
    {"blue", "player", "", "Blue"}, {"loner", "player", "", ""},
};

// Compared as a whole with what events() returns, so a field added to the event fails the tests.
// It carries a flag only, with no marker id or text.
const std::string changed = R"({"type":"world.updated","data":{"markers":true}})";

// Builds a request body without checking its values, so a test can send an empty title or a
// visibility such as "weird". The id is in every body, which makes each create and update also a
// try at choosing it. y is fixed at 20; the other fields are parameters, so marker("t", "public",
// 64.5) differs from a valid body in z alone.
std::string marker(const std::string& title, const std::string& visibility = "public", double z = 0,
                   const std::string& description = "", double x = 10, const std::string& type = "pin") {
  std::string out;
  JsonWriter(out)
      .beginObject()
      .key("id")
      .string("chosen-by-client")
      .key("title")
      .string(title)
      .key("description")
      .string(description)
      .key("x")
      .number(x)
      .key("y")
      .number(20)
      .key("z")
      .number(z)
      .key("type")
      .string(type)
      .key("visibility")
      .string(visibility)
      .endObject();
  return out;
}

// The destructor's body runs before the members are destroyed, so the rows are deleted while the
// service still exists. That delete goes straight to the table, past the service, which is no
// trouble because the next test builds a service of its own.
class MarkersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared = new SharedDatabase(accounts);
    // The accounts must be stored first: sessionCookie() looks the user id up by name and throws
    // for a name the database was not given.
    for (const Account& account : accounts) cookies[account.username] = shared->sessionCookie(account.username);
  }
  static void TearDownTestSuite() {
    delete shared;
    // The cookies stay in the map; if the suite is set up again, each entry is overwritten under
    // the same username.
    shared = nullptr;
  }

  MarkersTest() : served(shared->db(), {}) {}
  ~MarkersTest() override { shared->exec("DELETE FROM markers"); }

  // Creates a marker as `username` and returns its id.
  std::string create(const std::string& username, const std::string& visibility = "public") {
    // cookies.at() throws for a name outside the account list, so a misspelt user stops the test
    // instead of posting anonymously.
    const Reply reply = served.send("POST", "/api/v1/markers", marker("made", visibility), cookies.at(username));
    // EXPECT, because the ASSERT macros return without a value and so do not compile in a function
    // that returns a string.
    EXPECT_EQ(reply.status, 201u) << reply.body;
    // Takes the creation's own event off the queue, so that the caller's next events() holds only
    // what the test does afterwards.
    served.events();
    return std::string(parse(reply.body).at("id").as_string());
  }

  // Keeps the order in which the server lists the markers, so comparing the result with a vector
  // checks the order as well as the ids. Nobody's list is filtered here; what is missing was
  // withheld by the server.
  std::vector<std::string> visibleTo(const std::string& username) {
    std::vector<std::string> out;
    const js::value list = parse(served.get("/api/v1/markers", cookies.at(username)).body);
    for (const auto& element : list.as_array()) {
      out.emplace_back(element.at("id").as_string());
    }
    return out;
  }

  static SharedDatabase* shared;
  static std::map<std::string, std::string> cookies;
  ServedService served;
};

SharedDatabase* MarkersTest::shared = nullptr;
std::map<std::string, std::string> MarkersTest::cookies;

// One request with its full expected outcome. The rows run in order against the same service and
// database, so a row sees what the earlier ones changed: "owner update" turns the shared marker
// into a faction marker before "admin update" makes it public again.
struct Case {
  std::string what;
  std::string method;
  std::string target;  // "{m}" stands for the id of a public marker made by "owner"
  std::string username;
  std::string body;
  unsigned status;
  std::string error;  // empty for success
};

TEST_F(MarkersTest, ChecksComeInTheirOrderAndOnlySuccessIsAnnounced) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  std::string fortyEuros;
  // 40 characters of three bytes make exactly 120 bytes, the longest title accepted. One more
  // gives 41 characters but 123 bytes and is refused, which shows that the limit counts bytes and
  // not characters.
  for (int i = 0; i < 40; ++i) fortyEuros += euro;
  const std::vector<Case> cases{
      {"anonymous", "POST", "/api/v1/markers", "", marker("t"), 401, "sign in required"},
      {"not JSON", "POST", "/api/v1/markers", "owner", "{", 400, "invalid marker"},
      {"two values", "POST", "/api/v1/markers", "owner", marker("t") + "{}", 400, "invalid marker"},
      {"number title", "POST", "/api/v1/markers", "owner", R"({"title":5,"visibility":"public"})", 400,
       "invalid marker"},
      {"empty title", "POST", "/api/v1/markers", "owner", marker(""), 400, "invalid marker"},
      {"121-byte title", "POST", "/api/v1/markers", "owner", marker(std::string(121, 't')), 400, "invalid marker"},
      {"120-byte title", "POST", "/api/v1/markers", "owner", marker(std::string(120, 't')), 201, ""},
      {"40 three-byte characters", "POST", "/api/v1/markers", "owner", marker(fortyEuros), 201, ""},
      {"41 three-byte characters", "POST", "/api/v1/markers", "owner", marker(fortyEuros + euro), 400,
       "invalid marker"},
      {"2000-byte description", "POST", "/api/v1/markers", "owner", marker("t", "public", 0, std::string(2000, 'd')),
       201, ""},
      {"2001-byte description", "POST", "/api/v1/markers", "owner",
       marker("t", "public", 0, std::string(2001, 'd')), 400, "invalid marker"},
      {"120-byte type", "POST", "/api/v1/markers", "owner", marker("t", "public", 0, "", 10, std::string(120, 'p')),
       201, ""},
      {"121-byte type", "POST", "/api/v1/markers", "owner", marker("t", "public", 0, "", 10, std::string(121, 'p')),
       400, "invalid marker"},
      {"z 64", "POST", "/api/v1/markers", "owner", marker("t", "public", 64), 201, ""},
      {"z 64.5", "POST", "/api/v1/markers", "owner", marker("t", "public", 64.5), 400, "invalid marker"},
      {"z -33", "POST", "/api/v1/markers", "owner", marker("t", "public", -33), 400, "invalid marker"},
      {"x 1000000", "POST", "/api/v1/markers", "owner", marker("t", "public", 0, "", 1000000), 201, ""},
      {"x beyond", "POST", "/api/v1/markers", "owner", marker("t", "public", 0, "", 1000000.5), 400,
       "invalid marker"},
      // A bad marker is refused before its visibility is looked at.
      {"bad marker, bad visibility", "POST", "/api/v1/markers", "owner", marker("", "weird"), 400, "invalid marker"},
      {"unknown visibility", "POST", "/api/v1/markers", "owner", marker("t", "weird"), 400, "invalid visibility"},
      {"faction without one", "POST", "/api/v1/markers", "loner", marker("t", "faction"), 403,
       "faction membership required"},
      {"faction, admin without one", "POST", "/api/v1/markers", "admin", marker("t", "faction"), 403,
       "faction membership required"},
      {"admin-only by a player", "POST", "/api/v1/markers", "owner", marker("t", "admin-only"), 403, "admin required"},
      {"admin-only by an admin", "POST", "/api/v1/markers", "admin", marker("t", "admin-only"), 201, ""},
      {"private", "POST", "/api/v1/markers", "loner", marker("t", "private"), 201, ""},
      // Visibility is checked before ownership, ownership before the write.
      {"stranger, unknown visibility", "PUT", "/api/v1/markers/{m}", "blue", marker("t", "weird"), 400,
       "invalid visibility"},
      {"stranger, faction without one", "PUT", "/api/v1/markers/{m}", "loner", marker("t", "faction"), 403,
       "faction membership required"},
      {"stranger", "PUT", "/api/v1/markers/{m}", "blue", marker("t"), 403, "marker owner required"},
      {"unknown marker", "PUT", "/api/v1/markers/nothing", "owner", marker("t"), 404, "marker not found"},
      {"anonymous update", "PUT", "/api/v1/markers/{m}", "", marker("t"), 401, "sign in required"},
      {"owner update", "PUT", "/api/v1/markers/{m}", "owner", marker("t", "faction"), 200, ""},
      {"admin update", "PUT", "/api/v1/markers/{m}", "admin", marker("t"), 200, ""},
      {"anonymous delete", "DELETE", "/api/v1/markers/{m}", "", "", 401, "sign in required"},
      {"stranger delete", "DELETE", "/api/v1/markers/{m}", "blue", "", 403, "marker owner required"},
      {"unknown delete", "DELETE", "/api/v1/markers/nothing", "owner", "", 404, "marker not found"},
  };
  // Made by "owner" so that the rows can approach it as its owner, as an administrator, as a
  // stranger and anonymously. No delete row in the table succeeds, so the marker is there for all
  // of them. Its creation event is already drained, and the first row starts with an empty queue.
  const std::string id = create("owner");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = c.target;
    // The id is known only now, so the table holds a placeholder of three characters. Targets
    // without it, such as "/api/v1/markers/nothing", go out unchanged.
    if (const auto at = target.find("{m}"); at != std::string::npos) target.replace(at, 3, id);
    // An empty username has no entry in the map, and at() would throw; the empty cookie makes
    // send() leave the Cookie header out.
    const Reply reply = served.send(c.method, target, c.body, c.username.empty() ? "" : cookies.at(c.username));
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.error.empty()) {
      // Exactly one event is expected, so announcing a change twice fails as surely as not
      // announcing it.
      EXPECT_EQ(served.events(), std::vector<std::string>{changed});
    } else {
      EXPECT_EQ(reply.body, "{\"error\":\"" + c.error + "\"}\n");
      EXPECT_EQ(served.events(), std::vector<std::string>{});
    }
  }
}

// Follows one marker through create, update by somebody else and delete, and compares the reply
// with the stored row at each stage.
TEST_F(MarkersTest, ServerChoosesIdsAndAnUpdateKeepsIdOwnerAndStoredFaction) {
  const Reply made = served.send("POST", "/api/v1/markers", marker("Camp", "public", 1, "tents"), cookies.at("loner"));
  ASSERT_EQ(made.status, 201u);
  const std::string id(parse(made.body).at("id").as_string());
  // The id is 64 lower-case hexadecimal digits, whatever the body proposed.
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(made.body, R"({"id":")" + id +
                           R"(","title":"Camp","description":"tents","x":10,"y":20,"z":1,"type":"pin","visibility":"public"})"
                           "\n");
  // The stored payload is the reply without its final newline, byte for byte, hence the length
  // minus one.
  EXPECT_EQ(shared->rows("SELECT payload FROM markers WHERE id='" + id + "'"),
            std::vector<std::string>{made.body.substr(0, made.body.size() - 1)});
  // The query needs no WHERE, as this marker is the only row. "loner" has no faction, so the
  // middle part is empty and two slashes meet: the user id, then "//public".
  EXPECT_EQ(shared->rows("SELECT owner_id || '/' || faction || '/' || visibility FROM markers"),
            std::vector<std::string>{shared->userID("loner") + "//public"});

  // An administrator with a faction makes it a faction marker: the row keeps
  // the creator's (empty) faction, so only administrators see it now.
  const Reply updated = served.send("PUT", "/api/v1/markers/" + id, marker("Camp 2", "faction"), cookies.at("red-admin"));
  ASSERT_EQ(updated.status, 200u);
  EXPECT_EQ(parse(updated.body).at("id"), js::value(id));  // not the body's id
  EXPECT_EQ(parse(updated.body).at("title"), js::value("Camp 2"));
  EXPECT_EQ(shared->rows("SELECT owner_id || '/' || faction || '/' || visibility FROM markers"),
            std::vector<std::string>{shared->userID("loner") + "//faction"});
  // "owner" belongs to Red like the administrator who made the update, yet sees nothing: the row's
  // faction is compared, and that is still empty.
  EXPECT_EQ(visibleTo("owner"), std::vector<std::string>{});
  EXPECT_EQ(visibleTo("red-admin"), std::vector<std::string>{id});

  // The owner may still delete what it can no longer see.
  const Reply deleted = served.send("DELETE", "/api/v1/markers/" + id, "", cookies.at("loner"));
  EXPECT_EQ(deleted.status, 204u);
  EXPECT_EQ(deleted.body, "");
  EXPECT_FALSE(deleted.has("Content-Type"));
  EXPECT_EQ(shared->rows("SELECT count(*) FROM markers"), std::vector<std::string>{"0"});
  // The second delete finds nothing, so the marker is gone for the service too and not just from
  // the table.
  EXPECT_EQ(served.send("DELETE", "/api/v1/markers/" + id, "", cookies.at("loner")).status, 404u);
}

// The limits are two per account and three in total, chosen so that each refusal can have one
// cause only. The third marker of "owner" is refused with two of three places taken, so it is the
// account's cap that answers. After one by "blue" all three places are taken, and "loner", who has
// none, meets the total cap.
TEST_F(MarkersTest, CapsRefuseTheNextMarkerPerAccountAndInTotal) {
  config::Config config;
  config.Limits.MarkersPerAccount = 2;
  config.Limits.Markers = 3;
  // A second service with its own limits on the same database. The fixture's own service is left
  // idle in this test, and events are read from this one.
  ServedService capped(shared->db(), config);
  const auto post = [&](const std::string& username) {
    return capped.send("POST", "/api/v1/markers", marker("made"), cookies.at(username));
  };
  ASSERT_EQ(post("owner").status, 201u);
  const Reply second = post("owner");
  ASSERT_EQ(second.status, 201u);
  capped.events();

  const Reply overAccount = post("owner");
  EXPECT_EQ(overAccount.status, 403u);
  EXPECT_EQ(overAccount.body, "{\"error\":\"marker limit reached for this account\"}\n");
  // Changing a marker one has is not a new one.
  const std::string id(parse(second.body).at("id").as_string());
  // "owner" stands at its cap of two here, so an update counted as a new marker would be refused
  // with 403.
  EXPECT_EQ(capped.send("PUT", "/api/v1/markers/" + id, marker("moved"), cookies.at("owner")).status, 200u);

  ASSERT_EQ(post("blue").status, 201u);
  // Clears the events of the update and of the marker by "blue", so that the check below sees only
  // what the refused post might have announced.
  capped.events();
  const Reply overTotal = post("loner");
  EXPECT_EQ(overTotal.status, 403u);
  EXPECT_EQ(overTotal.body, "{\"error\":\"marker limit reached\"}\n");
  EXPECT_EQ(capped.events(), std::vector<std::string>{});  // refusals announce nothing
  EXPECT_EQ(shared->rows("SELECT count(*) FROM markers"), std::vector<std::string>{"3"});

  // Leaves two markers of three, and the post that was refused a moment ago now goes through. The
  // count has to fall on deletion for this to hold.
  ASSERT_EQ(capped.send("DELETE", "/api/v1/markers/" + id, "", cookies.at("owner")).status, 204u);
  EXPECT_EQ(post("loner").status, 201u);
}

// One faction marker of Red and one private marker, seen by four kinds of viewer. The
// administrator gets both, in the order they were made, though the private one belongs to somebody
// else; an anonymous viewer gets an empty array and not an error.
TEST_F(MarkersTest, FactionMarkersFollowTheCreatorsFaction) {
  const std::string red = create("owner", "faction");
  const std::string mine = create("blue", "private");
  EXPECT_EQ(visibleTo("red-admin"), (std::vector<std::string>{red, mine}));
  EXPECT_EQ(visibleTo("owner"), std::vector<std::string>{red});
  EXPECT_EQ(visibleTo("blue"), std::vector<std::string>{mine});
  EXPECT_EQ(parse(served.get("/api/v1/markers").body), js::array{});
}

// Bootstraps of every kind of viewer, plain and gzip, with the world
// published again between rounds so that no whole answer is kept: each part
// of the markers is encoded once per change of its markers, and every viewer
// still sees exactly its own.
TEST_F(MarkersTest, BootstrapsEncodeEachPartOncePerChangeOfItsMarkers) {
  const std::string open = create("owner", "public");
  const std::string red = create("owner", "faction");
  const std::string mine = create("blue", "private");
  using Seen = std::map<std::string, std::set<std::string>>;  // by user name, "" for anonymous
  auto& store = served.service().markers();
  // Fetches a bootstrap for each listed viewer in both codings, three rounds over. With five
  // viewers that is 5 x 2 x 3 = 30 answers, against which the few encodings counted below stand
  // out. A failed ASSERT in here leaves the lambda only, and the test goes on.
  const auto bootstraps = [&](const Seen& seen) {
    for (int round = 0; round < 3; ++round) {
      const auto published = served.service().published();
      api::State state;
      state.Players = std::vector<api::Player>{};
      ASSERT_TRUE(served.service().AcceptState(state));
      // If the published number did not move, a whole answer from an earlier round could be served
      // again, and the encoding count would prove nothing about the parts.
      ASSERT_GT(served.service().published(), published);
      for (const auto& [username, ids] : seen) {
        for (const std::string coding : {"identity", "gzip"}) {
          SCOPED_TRACE(username + " " + coding);
          std::vector<std::pair<std::string, std::string>> headers{{"Accept-Encoding", coding}};
          if (!username.empty()) headers.emplace_back("Cookie", cookies.at(username));
          const Reply reply = wardmere::testing::fetch(served.address(), "GET", "/api/v1/bootstrap?compactLoot=1", headers);
          ASSERT_EQ(reply.status, 200u);
          const js::value body = parse(wardmere::testing::decodeBody(reply.header("Content-Encoding"), reply.body));
          // A multiset keeps duplicates, so a marker that reaches a viewer through two parts at
          // once shows up as a difference.
          std::multiset<std::string> shown;
          for (const auto& element : body.at("markers").as_array()) shown.emplace(element.at("id").as_string());
          EXPECT_EQ(shown, std::multiset<std::string>(ids.begin(), ids.end()));
        }
      }
    }
  };
  // The counter belongs to the store and keeps running, so the test looks at the growth since this
  // point and not at its absolute value.
  const auto start = store.partsEncoded();
  bootstraps({{"", {open}}, {"admin", {open, red, mine}}, {"owner", {open, red}}, {"blue", {open, mine}},
              {"loner", {open}}});
  EXPECT_EQ(store.partsEncoded() - start, 4u);  // the public markers, Red's, blue's private ones, and all

  ASSERT_EQ(served.send("PUT", "/api/v1/markers/" + mine, marker("moved", "private"), cookies.at("blue")).status, 200u);
  bootstraps({{"", {open}}, {"admin", {open, red, mine}}, {"owner", {open, red}}, {"blue", {open, mine}}});
  // Two more than before: the public part and Red's are reused, since the private marker that
  // moved is in neither.
  EXPECT_EQ(store.partsEncoded() - start, 6u);  // blue's private ones and all again

  ASSERT_EQ(served.send("DELETE", "/api/v1/markers/" + open, "", cookies.at("owner")).status, 204u);
  bootstraps({{"", {}}, {"admin", {red, mine}}, {"owner", {red}}, {"blue", {mine}}, {"loner", {}}});
  // Only one more: Red's part and blue's private part did not contain the deleted marker and are
  // reused.
  EXPECT_EQ(store.partsEncoded() - start, 7u);  // all again; no public marker is left to encode
}

}  // namespace
}  // namespace wardmere::rest_testing
