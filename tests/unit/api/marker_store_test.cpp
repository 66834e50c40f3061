// Tests of the marker store against its table.
// The marker store against its table: counts through every change and a
// restart, caps held by concurrent creations, listings equal to a fresh read
// of the table, each part of a listing encoded once per change of its
// markers, and what another process commits taken in by a refresh.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/json.hpp>

#include "internal/api/markers/store.hpp"
#include "internal/api/models/models.hpp"
#include "internal/database/database.hpp"
#include "tests/support/process.hpp"

namespace wardmere::api::markers {
namespace {

const auth::User admin{"u-admin", "admin", "admin", "", "Red"};
const auth::User red{"u-red", "red", "player", "", "Red"};
const auth::User blue{"u-blue", "blue", "player", "", "Blue"};
const auth::User loner{"u-loner", "loner", "player", "", ""};
const std::vector<auth::User> accounts{admin, red, blue, loner};
const std::vector<Viewer> viewers{std::nullopt, admin, red, blue, loner};

Marker marker(const std::string& id, const std::string& visibility, const std::string& title = "T") {
  Marker made;
  made.ID = id;
  made.Title = title;
  made.Description = "d";
  made.X = 10;
  made.Y = 20;
  made.Type = "pin";
  made.Visibility = visibility;
  return made;
}

// The parts joined as the snapshot joins them.
std::string listing(MarkerStore& store, const Viewer& viewer) {
  auto parts = store.markers(viewer);
  EXPECT_TRUE(parts) << parts.error().text();
  std::string out = "[";
  for (const auto& part : parts.value_or(std::vector<std::shared_ptr<const http::SharedRuns>>{})) {
    if (out.size() > 1) out += ',';
    out += http::joined(*part->plain());
  }
  return out + "]";
}

std::vector<std::string> ids(const std::string& listed) {
  std::vector<std::string> out;
  const boost::json::value parsed = boost::json::parse(listed);
  for (const auto& element : parsed.as_array()) out.emplace_back(element.at("id").as_string());
  return out;
}

class MarkerStoreTest : public ::testing::Test {
 protected:
  MarkerStoreTest() {
    open();
    for (const auth::User& account : accounts) {
      exec("INSERT INTO users(id,username,password_hash,role,faction) VALUES('" + account.ID + "','" +
           account.Username + "','x','" + account.Role + "','" + account.Faction + "')");
    }
  }

  void open() {
    auto opened = database::Database::Open(folder.file("wardmere.db"));
    ASSERT_TRUE(opened) << opened.error().text();
    db = std::move(*opened);
  }

  void exec(const std::string& sql) {
    auto connection = db->write();
    ASSERT_TRUE(connection.exec(sql)) << sql;
  }

  std::int64_t tableCount(const std::string& where = "1") {
    auto connection = db->write();
    auto statement = connection.prepare("SELECT count(*) FROM markers WHERE " + where);
    EXPECT_TRUE(statement);
    EXPECT_TRUE(statement->step());
    return statement->integer(0);
  }

  wardmere::testing::TempDir folder;
  std::unique_ptr<database::Database> db;
};

struct Step {
  std::string what;
  char action;  // 'c'reate, 'u'pdate, 'r'emove
  auth::User user;
  std::string id;
  std::string visibility;
  std::optional<Refusal> refused;
  std::int64_t total;
  std::map<std::string, std::int64_t> owned;  // by account id; the others own none
  std::string before;  // SQL run before the step
};

TEST_F(MarkerStoreTest, CountsAndListingsFollowEveryChangeAndARestart) {
  const config::LimitsConfig limits{.MarkersPerAccount = 3, .Markers = 5};
  // Parts of two markers, so that changes move markers between parts too.
  MarkerStore store(*db, limits, 2);
  const std::string failInserts =
      "CREATE TRIGGER refuse BEFORE INSERT ON markers BEGIN SELECT RAISE(ABORT, 'refused'); END";
  const std::vector<Step> steps{
      {"public", 'c', red, "a", "public", {}, 1, {{red.ID, 1}}},
      {"faction", 'c', red, "b", "faction", {}, 2, {{red.ID, 2}}},
      {"private", 'c', red, "c", "private", {}, 3, {{red.ID, 3}}},
      {"over the account's cap", 'c', red, "d", "public", Refusal::accountFull, 3, {{red.ID, 3}}},
      {"another account", 'c', blue, "e", "private", {}, 4, {{red.ID, 3}, {blue.ID, 1}}},
      {"the last place", 'c', loner, "f", "public", {}, 5, {{red.ID, 3}, {blue.ID, 1}, {loner.ID, 1}}},
      {"over the total cap", 'c', admin, "g", "admin-only", Refusal::mapFull, 5,
       {{red.ID, 3}, {blue.ID, 1}, {loner.ID, 1}}},
      {"update by a stranger", 'u', blue, "a", "public", Refusal::notOwner, 5,
       {{red.ID, 3}, {blue.ID, 1}, {loner.ID, 1}}},
      {"public made private", 'u', red, "a", "private", {}, 5, {{red.ID, 3}, {blue.ID, 1}, {loner.ID, 1}}},
      {"an administrator's update keeps the owner", 'u', admin, "b", "admin-only", {}, 5,
       {{red.ID, 3}, {blue.ID, 1}, {loner.ID, 1}}},
      {"update of nothing", 'u', red, "zz", "public", Refusal::notFound, 5,
       {{red.ID, 3}, {blue.ID, 1}, {loner.ID, 1}}},
      {"delete by a stranger", 'r', blue, "c", "", Refusal::notOwner, 5, {{red.ID, 3}, {blue.ID, 1}, {loner.ID, 1}}},
      {"delete of nothing", 'r', red, "zz", "", Refusal::notFound, 5, {{red.ID, 3}, {blue.ID, 1}, {loner.ID, 1}}},
      {"delete by the owner", 'r', red, "c", "", {}, 4, {{red.ID, 2}, {blue.ID, 1}, {loner.ID, 1}}},
      {"a failed insert counts nothing", 'c', blue, "h", "public", Refusal::storage, 4,
       {{red.ID, 2}, {blue.ID, 1}, {loner.ID, 1}}, failInserts},
      {"an administrator's own", 'c', admin, "g", "admin-only", {}, 5,
       {{red.ID, 2}, {blue.ID, 1}, {loner.ID, 1}, {admin.ID, 1}}, "DROP TRIGGER refuse"},
      {"full map, room on the account", 'c', red, "d", "public", Refusal::mapFull, 5,
       {{red.ID, 2}, {blue.ID, 1}, {loner.ID, 1}, {admin.ID, 1}}},
      {"delete by an administrator", 'r', admin, "f", "", {}, 4, {{red.ID, 2}, {blue.ID, 1}, {admin.ID, 1}}},
      {"the freed place", 'c', red, "d", "public", {}, 5, {{red.ID, 3}, {blue.ID, 1}, {admin.ID, 1}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.before.empty()) exec(step.before);
    const Marker changed = marker(step.id, step.visibility, step.what);
    const auto done = step.action == 'c'   ? store.create(changed, step.user)
                      : step.action == 'u' ? store.update(changed, step.user)
                                           : store.remove(step.id, step.user);
    if (step.refused) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), *step.refused);
    } else {
      EXPECT_TRUE(done);
    }
    EXPECT_EQ(store.count(), step.total);
    EXPECT_EQ(tableCount(), step.total);
    for (const auth::User& account : accounts) {
      const auto owned = step.owned.find(account.ID);
      const std::int64_t expected = owned == step.owned.end() ? 0 : owned->second;
      EXPECT_EQ(store.countOf(account.ID), expected) << account.Username;
      EXPECT_EQ(tableCount("owner_id='" + account.ID + "'"), expected) << account.Username;
    }
    // What the store made of its changes is what a fresh read of the table gives.
    MarkerStore fresh(*db, limits, 2);
    for (const Viewer& viewer : viewers) {
      EXPECT_EQ(listing(store, viewer), listing(fresh, viewer)) << (viewer ? viewer->Username : "anonymous");
    }
  }

  // Left: a (red, private), b (red's, now admin-only), e (blue, private),
  // g (admin-only), d (public). Administrators get them in the order they
  // were made, other viewers the public ones first.
  const std::map<std::string, std::vector<std::string>> seen{{"anonymous", {"d"}},
                                                              {"admin", {"a", "b", "e", "g", "d"}},
                                                              {"red", {"d", "a"}},
                                                              {"blue", {"d", "e"}},
                                                              {"loner", {"d"}}};
  const auto check = [&](MarkerStore& checked) {
    EXPECT_EQ(checked.count(), 5);
    EXPECT_EQ(checked.countOf(red.ID), 3);
    for (const Viewer& viewer : viewers) {
      const std::string name = viewer ? viewer->Username : "anonymous";
      EXPECT_EQ(ids(listing(checked, viewer)), seen.at(name)) << name;
    }
  };
  check(store);

  db->close();
  open();
  MarkerStore restarted(*db, limits, 2);
  check(restarted);
  EXPECT_EQ(restarted.create(marker("i", "public"), red).error(), Refusal::accountFull);
  EXPECT_EQ(restarted.create(marker("i", "public"), loner).error(), Refusal::mapFull);
}

TEST_F(MarkerStoreTest, ConcurrentCreationsStopAtTheCap) {
  MarkerStore store(*db, {.MarkersPerAccount = 5, .Markers = 100});
  std::atomic<int> made = 0;
  std::atomic<int> refused = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 4; ++i) {
        const auto done = store.create(marker("m" + std::to_string(t) + "-" + std::to_string(i), "public"), red);
        if (done) {
          ++made;
        } else if (done.error() == Refusal::accountFull) {
          ++refused;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(made, 5);
  EXPECT_EQ(refused, 27);
  EXPECT_EQ(tableCount(), 5);
  EXPECT_EQ(store.countOf(red.ID), 5);
}

TEST_F(MarkerStoreTest, EachPartIsEncodedOncePerChangeOfItsMarkers) {
  MarkerStore store(*db, {});
  ASSERT_TRUE(store.create(marker("p", "public"), red));
  ASSERT_TRUE(store.create(marker("f", "faction"), red));
  ASSERT_TRUE(store.create(marker("q", "private"), blue));
  const std::uint64_t start = store.partsEncoded();
  EXPECT_EQ(start, 0u);  // made when first asked for, not on a change
  struct Ask {
    Viewer viewer;
    std::uint64_t encoded;  // parts encoded since the start, after asking three times
  };
  const auto ask = [&](const std::vector<Ask>& asks) {
    for (const Ask& a : asks) {
      SCOPED_TRACE(a.viewer ? a.viewer->Username : "anonymous");
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.markers(a.viewer));
      EXPECT_EQ(store.partsEncoded() - start, a.encoded);
    }
  };
  ask({{std::nullopt, 1},  // the public markers
       {red, 2},           // and red's faction's; red has no private marker
       {blue, 3},          // and blue's private ones
       {admin, 4},         // every marker
       {loner, 4}});       // the public run again
  ASSERT_TRUE(store.update(marker("q", "private", "moved"), blue));
  ask({{std::nullopt, 4}, {red, 4}, {blue, 5}, {admin, 6}});
  EXPECT_EQ(ids(listing(store, blue)), (std::vector<std::string>{"p", "q"}));
  ASSERT_TRUE(store.remove("p", red));
  ask({{std::nullopt, 6}, {red, 6}, {loner, 6}, {admin, 7}});
  EXPECT_EQ(listing(store, std::nullopt), "[]");
}

TEST_F(MarkerStoreTest, AChangeMakesOnlyItsOwnPartAgain) {
  MarkerStore store(*db, {}, 2);
  for (const std::string id : {"a", "b", "c", "d", "e", "f"}) ASSERT_TRUE(store.create(marker(id, "public"), red));
  ASSERT_TRUE(store.markers(std::nullopt));
  EXPECT_EQ(store.partsEncoded(), 3u);
  ASSERT_TRUE(store.update(marker("c", "public", "moved"), red));
  ASSERT_TRUE(store.remove("f", red));
  ASSERT_TRUE(store.create(marker("g", "public"), red));  // a part of its own
  EXPECT_EQ(ids(listing(store, std::nullopt)), (std::vector<std::string>{"a", "b", "c", "d", "e", "g"}));
  EXPECT_EQ(store.partsEncoded(), 6u);  // c's part, e's (f is gone) and g's
}


// Another process (the account actions) commits to the same file behind the
// store's back: a refresh takes that in, lists and counts what the table
// holds, and leaves the store as it was after commits that change no marker.
TEST_F(MarkerStoreTest, ARefreshTakesInWhatAnotherProcessCommitted) {
  const config::LimitsConfig limits{.MarkersPerAccount = 2, .Markers = 4};
  MarkerStore store(*db, limits);
  ASSERT_TRUE(store.create(marker("a", "public"), red));
  ASSERT_TRUE(store.create(marker("b", "faction"), red));
  ASSERT_TRUE(store.create(marker("c", "private"), blue));
  ASSERT_EQ(store.create(marker("x", "public"), red).error(), Refusal::accountFull);
  auto other = database::Database::Open(folder.file("wardmere.db"));
  ASSERT_TRUE(other) << other.error().text();

  struct Case {
    std::string what;
    std::string sql;  // committed by the other connection
    bool changed;
    std::int64_t total;
    std::int64_t ofRed;
    std::vector<std::string> listed;  // as an administrator sees them
  };
  const std::vector<Case> cases{
      {"the first look", "", false, 3, 2, {"a", "b", "c"}},
      {"a commit that changes no marker", "UPDATE users SET faction='Crew' WHERE id='u-loner'", false, 3, 2,
       {"a", "b", "c"}},
      {"an account's markers removed", "DELETE FROM markers WHERE owner_id='u-red'", true, 1, 0, {"c"}},
      {"nothing committed since", "", false, 1, 0, {"c"}},
      {"a marker added", "INSERT INTO markers(id,owner_id,faction,visibility,payload) VALUES('n','u-blue','Blue',"
                         "'public','" + api::encode(marker("n", "public")) + "')",
       true, 2, 0, {"c", "n"}},
  };
  for (const Case& step : cases) {
    SCOPED_TRACE(step.what);
    if (!step.sql.empty()) {
      auto connection = (*other)->write();
      ASSERT_TRUE(connection.exec(step.sql));
    }
    ASSERT_TRUE(listing(store, admin).size() > 0);  // the parts are encoded before the refresh
    const std::uint64_t encoded = store.partsEncoded();
    const auto refreshed = store.refresh();
    ASSERT_TRUE(refreshed) << refreshed.error().text();
    EXPECT_EQ(*refreshed, step.changed);
    EXPECT_EQ(store.count(), step.total);
    EXPECT_EQ(store.countOf(red.ID), step.ofRed);
    EXPECT_EQ(ids(listing(store, admin)), step.listed);
    if (!step.changed) EXPECT_EQ(store.partsEncoded(), encoded);
    MarkerStore fresh(*db, limits);
    for (const Viewer& viewer : viewers) {
      EXPECT_EQ(listing(store, viewer), listing(fresh, viewer)) << (viewer ? viewer->Username : "anonymous");
    }
  }
  // The removed markers no longer hold red's places, and the store's own
  // commits are not taken for another process's.
  ASSERT_TRUE(store.create(marker("d", "public"), red));
  EXPECT_EQ(store.refresh(), false);
  EXPECT_EQ(ids(listing(store, admin)), (std::vector<std::string>{"c", "n", "d"}));
}

}  // namespace
}  // namespace wardmere::api::markers
