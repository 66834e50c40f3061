// Tests of catalog loading over real catalog files and a real database.
// Catalog loading over real catalog files and a real database: what is kept,
// refreshed, expanded, stored and announced, and that a broken catalog leaves
// the one in force untouched.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/metrics_page.hpp"
#include "tests/unit/api/service_fixture.hpp"
#include "tests/support/worker_support.hpp"

namespace wardmere::api {
namespace {

namespace stdfs = std::filesystem;
using testing::ServiceFixture;
using worker_testing::LogCapture;
using Rows = std::vector<std::string>;

// Three POIs that stay, one of a challenge map; one shared loot table whose
// entries carry wrong categories; an inline loot list.
constexpr std::string_view goodCatalog = R"({"pois":[
 {"id":"v:1:1:0:0","name":"Building","category":"Other","subtype":"Building","x":10.5,"y":20,"z":0,"source":"vanilla","rooms":["kitchen","pharmacy"],"lootKey":"k1","bounds":[0,0,1,1]},
 {"id":"v:1:1:1:0","name":"Doc's Place","category":"Other","subtype":"Building","x":11,"y":21,"z":1,"source":"vanilla/Muldraugh, KY","rooms":["pharmacy"],"lootKey":"k1"},
 {"id":"v:1:1:2:0","name":"Police Station","category":"Police","subtype":"Police Station","x":12,"y":22,"z":0,"source":"vanilla","rooms":["bedroom"],"loot":[{"item":"Base.Axe","category":"Food","score":50,"level":"Medium"}]},
 {"id":"c:1:1:0:0","name":"Police Station","category":"Police","subtype":"Police Station","x":1,"y":1,"z":0,"source":"mods\\ChallengeMaps\\Kingsmouth","rooms":["police"]}],
 "metadata":{"build":42,"source":"vanilla"},
 "lootTables":{"k1":[1,0],"unused":[]},
 "lootEntries":[{"item":"Base.Pills","category":"Food","score":80,"level":"Very High"},{"item":"Base.Bandage","category":"Food","score":40.5,"level":"Medium"}]})";

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

config::Config catalogAt(const std::string& path, bool demo = false) {
  config::Config config;
  config.Catalog = path;
  config.Demo = demo;
  return config;
}

// Writes the file and moves its modification time `shift` seconds from now,
// so that two writes in a row never share one.
void writeCatalog(const std::string& path, std::string_view text, int shift = 0) {
  wardmere::testing::writeTextFile(path, std::string(text));
  stdfs::last_write_time(path, stdfs::file_time_type::clock::now() + std::chrono::seconds(shift));
}

Rows ids(const std::vector<ServedPOI>& pois) {
  Rows out;
  for (const auto& poi : pois) out.push_back(poi.ID);
  return out;
}

std::vector<std::string> items(const std::shared_ptr<const LootList>& list) {
  std::vector<std::string> out;
  if (list) {
    for (const auto& entry : *list) out.push_back(entry->Item + "/" + entry->Category);
  }
  return out;
}

void load(StateService& service) {
  (void)service.loadCatalog();
}

// The catalog as held and stored, to show that a failed load changed nothing.
struct Held {
  Rows pois, compact, stored, records, metadata;
  std::optional<timefmt::Time> time;
  bool operator==(const Held&) const = default;
};

Held held(ServiceFixture& f) {
  const auto catalog = f.service->world()->catalog;
  return {ids(catalog->pois), ids(catalog->compactPOIs), f.rows("SELECT payload FROM pois ORDER BY id"),
          f.rows("SELECT kind || ' ' || id || ' ' || payload FROM world_records ORDER BY kind, id"),
          f.rows("SELECT payload FROM world_index_metadata"), catalog->loadedAt};
}

TEST(CatalogLoadTest, KeepsRefreshesExpandsStoresAndAnnounces) {
  wardmere::testing::TempDir folder;
  const std::string path = folder.file("catalog.json");
  writeCatalog(path, goodCatalog);
  ServiceFixture f(catalogAt(path));  // New loads it
  const auto catalog = f.service->world()->catalog;
  const ServedCatalog& s = *catalog;

  ASSERT_EQ(ids(s.pois), (Rows{"v:1:1:0:0", "v:1:1:1:0", "v:1:1:2:0"}));
  EXPECT_EQ(ids(s.compactPOIs), ids(s.pois));
  // A generated name follows this server's classification; a name of its own stays.
  EXPECT_EQ(s.pois[0].Name, "Medical Facility");
  EXPECT_EQ(s.pois[0].Subtype, "Medical Facility");
  EXPECT_EQ(s.pois[0].Category, "Medical");
  EXPECT_EQ(s.pois[1].Name, "Doc's Place");
  EXPECT_EQ(s.pois[1].Category, "Other");
  EXPECT_EQ(s.pois[2].Name, "Residence");
  EXPECT_EQ(s.pois[2].Category, "Residential");

  // Tables expand in their order; categories are re-derived; records are shared.
  EXPECT_EQ(items(s.pois[0].Loot), (Rows{"Base.Bandage/Medical", "Base.Pills/Medical"}));
  EXPECT_EQ(s.pois[0].Loot, s.pois[1].Loot);
  EXPECT_EQ(s.pois[0].Loot->at(1), s.lootEntries.at(0));
  EXPECT_EQ(s.compactPOIs[0].Loot, nullptr);
  EXPECT_EQ(s.compactPOIs[0].LootKey, "k1");
  EXPECT_EQ(items(s.pois[2].Loot), (Rows{"Base.Axe/Tools"}));
  EXPECT_EQ(s.compactPOIs[2].Loot, s.pois[2].Loot);
  EXPECT_EQ(s.lootTables, (decltype(s.lootTables){{"k1", {1, 0}}, {"unused", {}}}));

  EXPECT_EQ(f.rows("SELECT id || ' ' || name || ' ' || category || ' ' || subtype || ' ' || x || ' ' || z || ' ' || "
                   "source FROM pois ORDER BY id"),
            (Rows{"v:1:1:0:0 Medical Facility Medical Medical Facility 10.5 0.0 vanilla",
                  "v:1:1:1:0 Doc's Place Other Building 11.0 1.0 vanilla/Muldraugh, KY",
                  "v:1:1:2:0 Residence Residential Residence 12.0 0.0 vanilla"}));
  EXPECT_EQ(f.rows("SELECT payload FROM pois WHERE id='v:1:1:0:0'"),
            Rows{R"({"id":"v:1:1:0:0","name":"Medical Facility","category":"Medical","subtype":"Medical Facility",)"
                 R"("x":10.5,"y":20,"z":0,"source":"vanilla","rooms":["kitchen","pharmacy"],"lootKey":"k1"})"});
  EXPECT_EQ(f.rows("SELECT kind || ' ' || id || ' ' || payload FROM world_records ORDER BY kind, id"),
            (Rows{R"(loot_entries catalog [{"item":"Base.Pills","category":"Medical","score":80,"level":"Very High"},)"
                  R"({"item":"Base.Bandage","category":"Medical","score":40.5,"level":"Medium"}])",
                  "loot_table k1 [1,0]", "loot_table unused []"}));
  EXPECT_EQ(f.rows("SELECT payload FROM world_index_metadata"), Rows{R"({"build":42,"source":"vanilla"})"});
  EXPECT_EQ(s.loadedAt, std::chrono::time_point_cast<std::chrono::nanoseconds>(
                               std::chrono::file_clock::to_sys(stdfs::last_write_time(path))));
}

TEST(CatalogLoadTest, TouchingTheFileReloadsItAndAnUnchangedFileIsLeftAlone) {
  wardmere::testing::TempDir folder;
  const std::string path = folder.file("catalog.json");
  writeCatalog(path, goodCatalog);
  ServiceFixture f(catalogAt(path));
  f.events();

  load(*f.service);
  EXPECT_TRUE(f.events().empty());

  stdfs::last_write_time(path, stdfs::last_write_time(path) + std::chrono::seconds(1));
  load(*f.service);
  EXPECT_EQ(f.events(), Rows{R"(world.updated {"catalog":true})"});

  // A new catalog may carry anything after its value.
  writeCatalog(path, replaced(std::string(goodCatalog), R"("x":11,)", R"("x":99,)") + "\n{not read", 2);
  load(*f.service);
  EXPECT_EQ(f.events(), Rows{R"(world.updated {"catalog":true})"});
  EXPECT_EQ(f.service->world()->catalog->pois[1].X, 99);

  // A removed catalog is not unloaded.
  const Held before = held(f);
  stdfs::remove(path);
  load(*f.service);
  EXPECT_EQ(held(f), before);
  EXPECT_TRUE(f.events().empty());
}

TEST(CatalogLoadTest, ABrokenCatalogKeepsThePreviousOneInForce) {
  wardmere::testing::TempDir folder;
  const std::string path = folder.file("catalog.json");
  writeCatalog(path, goodCatalog);
  ServiceFixture f(catalogAt(path));
  f.events();
  const Held before = held(f);
  ASSERT_EQ(before.pois.size(), 3u);

  struct Case {
    std::string name;
    std::string text;
    std::string logged;
    // Lines of a file that is no catalog at all come once per file, not at every check.
    bool once = false;
  };
  const std::string notACatalog = R"("level":"ERROR","msg":"catalog file is not a catalog; the catalog in force is kept","path":")" + path;
  const std::string good(goodCatalog);
  const std::vector<Case> cases = {
      {"position equal to the entry count", replaced(good, R"("unused":[])", R"("unused":[0,2])"),
       R"("level":"ERROR","msg":"Catalog has invalid loot entry","key":"unused"})"},
      {"negative position", replaced(good, R"("k1":[1,0])", R"("k1":[-1])"),
       R"("level":"ERROR","msg":"Catalog has invalid loot entry","key":"k1"})"},
      {"missing loot table", replaced(good, R"("lootKey":"k1","bounds")", R"("lootKey":"k9","bounds")"),
       R"("level":"ERROR","msg":"Catalog references missing loot table","key":"k9"})"},
      {"duplicate POI ids", replaced(good, R"("id":"v:1:1:1:0")", R"("id":"v:1:1:0:0")"),
       R"("level":"ERROR","msg":"catalog persistence failed","error":"UNIQUE constraint failed: pois.id)"},
      {"half written", good.substr(0, good.size() / 2), notACatalog + R"(","error":"unexpected EOF"})", true},
      {"not JSON", "catalog", notACatalog + R"(","error":"invalid JSON)", true},
      {"a member of the wrong type", replaced(good, R"("lootTables":{"k1":[1,0])", R"("lootTables":{"k1":[1.5,0])"),
       notACatalog, true},
      {"pois not a list", R"({"pois":{}})", notACatalog, true},
      {"a POI of the wrong type after good ones", replaced(good, R"("x":12,)", R"("x":"12",)"), notACatalog, true},
  };
  int shift = 0;
  for (const auto& c : cases) {
    LogCapture log;
    writeCatalog(path, c.text, ++shift);
    load(*f.service);
    EXPECT_EQ(held(f), before) << c.name;
    EXPECT_TRUE(f.events().empty()) << c.name;
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << c.name << ": " << lines[0];
    // The same broken file is tried again at the next check, and fails the same way.
    load(*f.service);
    EXPECT_EQ(held(f), before) << c.name;
    EXPECT_EQ(log.lines().size(), c.once ? 1u : 2u) << c.name;
  }

  LogCapture log;
  writeCatalog(path, good, ++shift);
  load(*f.service);
  EXPECT_EQ(f.events(), Rows{R"(world.updated {"catalog":true})"});
  EXPECT_NE(f.service->world()->catalog->loadedAt, before.time);
  // A load that succeeds says what it holds and how long it took.
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("level":"INFO","msg":"catalog loaded","path":")" + path + R"(","pois":3,"lootLists":2,"tookMs":)"),
            std::string::npos)
      << lines[0];
}

// Every check of a changed file counts as a load or a load error; an
// unchanged file counts as neither.
TEST(CatalogLoadTest, LoadsAndLoadErrorsAreCounted) {
  wardmere::testing::TempDir folder;
  const std::string path = folder.file("catalog.json");
  writeCatalog(path, goodCatalog);
  ServiceFixture f(catalogAt(path));  // New loads it
  const auto count = [&f](std::string_view series) {
    return wardmere::testing::sampleOf(f.metrics.expose(f.service->figures()), series).value_or(-1);
  };
  EXPECT_EQ(count("wardmere_catalog_loads_total"), 1);
  EXPECT_EQ(count("wardmere_catalog_pois"), 3);
  load(*f.service);
  EXPECT_EQ(count("wardmere_catalog_loads_total"), 1);

  LogCapture log;  // the refused file's line
  writeCatalog(path, "catalog", 1);
  load(*f.service);
  load(*f.service);
  EXPECT_EQ(count("wardmere_catalog_load_errors_total"), 2);
  EXPECT_EQ(count("wardmere_database_errors_total"), 0);
  // Refused by the database: the failed statement counts there too.
  writeCatalog(path, replaced(std::string(goodCatalog), R"("id":"v:1:1:1:0")", R"("id":"v:1:1:0:0")"), 2);
  load(*f.service);
  EXPECT_EQ(count("wardmere_catalog_load_errors_total"), 3);
  EXPECT_GE(count("wardmere_database_errors_total"), 1);

  writeCatalog(path, goodCatalog, 3);
  load(*f.service);
  EXPECT_EQ(count("wardmere_catalog_loads_total"), 2);
  EXPECT_EQ(count("wardmere_catalog_load_errors_total"), 3);
}

// Runs the body with the working directory moved to `folder`.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : before_(stdfs::current_path()) { stdfs::current_path(folder); }
  ~InFolder() { stdfs::current_path(before_); }

 private:
  stdfs::path before_;
};

TEST(CatalogLoadTest, DemoModeWithoutACatalogTakesTheDemoPOIsAsTheyAre) {
  wardmere::testing::TempDir folder;
  InFolder here(folder.path());
  stdfs::create_directory("data");
  wardmere::testing::writeTextFile("data/demo-catalog.json", std::string(goodCatalog));

  ServiceFixture f(catalogAt(folder.file("absent.json"), true));
  {
    const auto catalog = f.service->world()->catalog;
  const ServedCatalog& s = *catalog;
    // No filtering, no refresh, no expansion, nothing stored.
    EXPECT_EQ(ids(s.pois), (Rows{"v:1:1:0:0", "v:1:1:1:0", "v:1:1:2:0", "c:1:1:0:0"}));
    EXPECT_EQ(s.pois[0].Name, "Building");
    EXPECT_EQ(s.pois[0].Loot, nullptr);
    EXPECT_EQ(items(s.pois[2].Loot), (Rows{"Base.Axe/Food"}));
    EXPECT_TRUE(s.compactPOIs.empty());
    EXPECT_TRUE(s.lootTables.empty());
    EXPECT_FALSE(s.loadedAt);
  }
  EXPECT_TRUE(f.rows("SELECT id FROM pois").empty());
  EXPECT_TRUE(f.events().empty());

  // The first live snapshot drops the demo catalog for good.
  ASSERT_TRUE(f.service->apply(testing::snapshot({}), true));
  EXPECT_TRUE(f.service->world()->catalog->pois.empty());
  load(*f.service);
  EXPECT_TRUE(f.service->world()->catalog->pois.empty());

  // With a catalog file, that one is loaded and the demo file is not read.
  const std::string real = folder.file("catalog.json");
  writeCatalog(real, replaced(std::string(goodCatalog), R"("x":11,)", R"("x":7,)"));
  ServiceFixture withFile(catalogAt(real, true));
  EXPECT_EQ(withFile.service->world()->catalog->pois.size(), 3u);
  EXPECT_EQ(withFile.service->world()->catalog->pois[1].X, 7);

  // Without the demo file the list stays empty.
  stdfs::remove("data/demo-catalog.json");
  ServiceFixture neither(catalogAt(folder.file("absent.json"), true));
  EXPECT_TRUE(neither.service->world()->catalog->pois.empty());
}

}  // namespace
}  // namespace wardmere::api
