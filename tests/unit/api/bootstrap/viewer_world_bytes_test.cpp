// The snapshot puts the catalog's cached JSON into its answer; the bytes must be exactly those that writing the catalog object by object gives.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include <cmath>
#include <mutex>
#include <string>

#include "internal/api/bootstrap/map_config.hpp"
#include "internal/api/bootstrap/answer_cache.hpp"
#include "internal/api/bootstrap/viewer_world.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::api::bootstrap {
namespace {

// The category has <, & and > in it, so every record made here needs escaping when it is written.
std::shared_ptr<const Loot> loot(std::string item, double score) {
  return std::make_shared<const Loot>(Loot{std::move(item), "Cat <&>", score, "Low"});
}

// Texts that need escaping, numbers of every written form, shared records.
void loadCatalog(StateService& service) {
  // Quotes, a line separator, markup and a byte that is not valid UTF-8, all in one text.
  const auto odd = loot("Base.\"Quote\"\u2028<tag>&\xff", 0.1);
  const auto big = loot("Base.Big", 1e21);
  const auto tiny = loot("Base.Tiny", -1e-7);
  const auto whole = loot("Base.Whole", 100);
  const auto list = [](LootList entries) { return std::make_shared<const LootList>(std::move(entries)); };
  // The entries cover the shapes loot can take: a list with a key (a, b), a list without one (c)
  // and a list that is present but empty (d). The negative zero and the very large and small
  // coordinates test how numbers are written.
  std::vector<ServedPOI> full{
      {.ID = "a", .Name = "Caf\u00e9 \"<script>\"", .Category = "Food", .Subtype = "Caf\u00e9", .X = 12000.25,
       .Y = -0.0, .Z = 1, .Source = "C:\\maps\\x", .Rooms = {"kitchen", "\t"}, .Loot = list({odd, big}),
       .LootKey = "t1"},
      {.ID = "b", .Name = "B", .X = 1e-6, .Y = 123456789012345680000.0, .Loot = list({whole}), .LootKey = "t2"},
      {.ID = "c", .Name = "Inline", .Rooms = {}, .Loot = list({tiny, whole})},
      {.ID = "d", .Name = "Empty loot", .Loot = list({})},
  };
  // Copied before full is moved into the catalog below. In this form a and b lose their lists and
  // keep only the key, while c, which has no key, must keep its list inline.
  std::vector<ServedPOI> compact = full;
  compact[0].Loot = nullptr;
  compact[1].Loot = nullptr;
  // The tables hold positions in the list of entries: t1 is 0 and 1 (odd, big) and t2 is 3
  // (whole), the same loot a and b have in full. The keys are given out of order and one table is
  // empty.
  auto catalog = std::make_shared<const ServedCatalog>(std::move(full), std::move(compact),
                                                 LootTables{{"t2", {3}}, {"t1", {0, 1}}, {"\u00e9", {}}},
                                                 LootList{odd, big, tiny, whole}, timefmt::now());
  service.update([&](LiveWorld& world) {
    world.catalog = catalog;
    world.players["p"] = Player{.ID = "p", .Username = "P", .X = 1.5, .SessionStart = "s", .UpdatedAt = "u"};
    world.deaths = {Death{.ID = "d", .PlayerID = "p"}};
  });
}

// The whole snapshot of an administrator, every catalog object written one
// by one with its own writer.
std::string objectByObject(const StateService& service, const auth::User& admin, bool compact) {
  // Builds the expected text without the cached JSON. The members must stay in alphabetical order,
  // because the comparison is byte by byte.
  const auto world = service.world();
  const ServedCatalog& catalog = *world->catalog;
  std::string out;
  JsonWriter writer(out);
  writer.beginObject();
  writer.key("deaths");
  api::writeJson(writer, world->deaths);
  writer.key("factions");
  api::writeJson(writer, world->factions);
  // Only the compact form has these two members: its points of interest refer to loot by key, so
  // the reader needs the tables and entries to look it up.
  if (compact) {
    writer.key("lootEntries").beginArray();
    for (const auto& entry : catalog.lootEntries) catalog::writeJson(writer, *entry);
    writer.endArray();
    writer.key("lootTables").beginObject();
    for (const auto& [key, positions] : catalog.lootTables) {
      writer.key(key).beginArray();
      for (const auto position : positions) writer.integer(position);
      writer.endArray();
    }
    writer.endObject();
  }
  writer.key("map");
  mapConfig(writer, service.config(), nullptr);
  writer.key("markers").beginArray().endArray();
  writer.key("players").beginArray();
  // at() throws if there is no player "p", so loadCatalog must have run first.
  api::writeJson(writer, world->players.at("p"));
  writer.endArray();
  writer.key("pois").beginArray();
  for (const ServedPOI& poi : compact ? catalog.compactPOIs : catalog.pois) api::writeJson(writer, poi);
  writer.endArray();
  writer.key("safehouses");
  api::writeJson(writer, world->houses);
  writer.key("server");
  api::writeJson(writer, service.server(*world));
  writer.key("user");
  auth::writeJson(writer, admin);
  writer.endObject();
  return out;
}

std::string written(const ViewerWorld& snapshot) {
  std::string out;
  JsonWriter writer(out);
  writeJson(writer, snapshot);
  return out;
}

TEST(SnapshotBytesTest, CachedCatalogBytesEqualObjectByObjectWriting) {
  api::testing::ServiceFixture f;
  loadCatalog(*f.service);
  const auth::User admin{"id", "boss", "admin", "", ""};
  // Each form comes twice, so both the first making and the reuse of the cached bytes are
  // compared. Taking turns also shows that one form is never answered with the other's bytes.
  for (const bool compact : {false, true, false, true}) {
    auto built = viewerWorld(*f.service, admin, compact ? CatalogForm::compact : CatalogForm::full);
    ASSERT_TRUE(built);
    EXPECT_EQ(written(*built), objectByObject(*f.service, admin, compact)) << (compact ? "compact" : "full");
  }
  std::string pois;
  JsonWriter writer(pois);
  // Writes only the value of the member, without its key, so it can be compared with the encoded
  // list. Leaving out the form gives the full catalog.
  ASSERT_TRUE(writeMember(writer, *viewerWorld(*f.service, admin), "pois"));
  EXPECT_EQ(pois, encode(f.service->world()->catalog->pois));

  // A snapshot for another key leaves the catalog out altogether.
  auto bare = viewerWorld(*f.service, admin, CatalogForm::none);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->catalog.pois, nullptr);
  std::string unused;
  JsonWriter unusedWriter(unused);
  // Without the catalog there is no such member to write, and the false result tells the caller
  // so.
  EXPECT_FALSE(writeMember(unusedWriter, *bare, "pois"));
}

TEST(SnapshotBytesTest, CatalogJsonIsBuiltOncePerCatalogAndForm) {
  api::testing::ServiceFixture f;
  loadCatalog(*f.service);
  // Goes through the current world at every call, so after the replacement below it asks the new
  // catalog.
  const auto json = [&f](bool compact) { return f.service->world()->catalog->json(compact); };
  const auto first = json(false);
  const auto firstCompact = json(true);
  EXPECT_EQ(json(false).pois, first.pois);  // the same shared bytes
  EXPECT_EQ(json(true).pois, firstCompact.pois);
  EXPECT_NE(first.pois, firstCompact.pois);
  // The full form carries its loot inline and has no tables.
  EXPECT_EQ(first.lootTables, nullptr);

  auto replacement = std::make_shared<const ServedCatalog>(std::vector<ServedPOI>{ServedPOI{.ID = "new"}}, std::vector<ServedPOI>{ServedPOI{.ID = "new"}},
                                                     LootTables{}, LootList{}, timefmt::now());
  f.service->update([&](LiveWorld& world) { world.catalog = replacement; });
  const auto next = json(false);
  // first still holds the old bytes, so their address cannot have been used again for the new
  // ones, and different pointers do mean different bytes.
  EXPECT_NE(next.pois, first.pois);
  EXPECT_EQ(http::joined(*next.pois->plain()), encode(f.service->world()->catalog->pois));
  // Empty tables and entries are still written in the compact form, as an empty object and an
  // empty array.
  EXPECT_EQ(http::joined(*json(true).lootTables->plain()), "{}");
  EXPECT_EQ(http::joined(*json(true).lootEntries->plain()), "[]");
}

// Requests that miss together wait for the one making the answer: one making
// per published state and form, however many ask at once.
TEST(SnapshotBytesTest, ConcurrentMissesShareOneMaking) {
  AnswerCache cache;
  // Atomic because, if the sharing failed, several readers would be adding to it at once.
  std::atomic<int> made = 0;
  const auto make = [&made] {
    ++made;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // long enough for the others to arrive
    return http::Response::PieceLists{std::make_shared<const http::Response::Pieces>()};
  };
  for (const std::uint64_t version : {7u, 8u}) {
    ViewerWorld built;
    built.version = version;
    // Holds the readers back until all eight have arrived, so that they ask together.
    std::latch start(8);
    std::vector<AnswerCache::Answer> answers(8);
    std::vector<std::jthread> readers;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      readers.emplace_back([&, i] {
        start.arrive_and_wait();
        // Each reader writes only its own slot of a vector that already has its full size, so no
        // lock is needed.
        answers[i] = cache.get("full gzip", built, make);
      });
    }
    // Destroying the threads joins them; only then may the count and the answers be read.
    readers.clear();
    // The count runs on across both rounds: one making for version 7, and a second for 8 because
    // the state is newer.
    EXPECT_EQ(made, version == 7u ? 1 : 2);
    for (const auto& answer : answers) EXPECT_EQ(answer, answers.front());
  }
  // An older state's request is answered with the newer answer, not made again.
  ViewerWorld older;
  older.version = 7;
  EXPECT_NE(cache.get("full gzip", older, make), nullptr);
  // Still 2: asking for version 7 after 8 did not call make a third time.
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace wardmere::api::bootstrap
