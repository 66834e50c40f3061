// Tests of the rendered base map held by the state service and its watch.
// The rendered base map: which tile places it holds, the map object it makes,
// and the watch that takes a new manifest, refuses a broken or foreign one
// once, and lets go of a removed one.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>

#include "internal/api/bootstrap/map_config.hpp"
#include "internal/world/tiles_manifest.hpp"
#include "tests/unit/api/service_fixture.hpp"
#include "tests/support/worker_support.hpp"

namespace wardmere::api {
namespace {

namespace js = boost::json;
namespace stdfs = std::filesystem;
using testing::ServiceFixture;
using worker_testing::LogCapture;
using Rows = std::vector<std::string>;

// Two build-42 cells apart with an empty one between: (0, 0) with floors 0
// and 1, (2, 0) with floor 0 only; the squares drawn stop short of the cells' edges.
world::TilesManifest manifest(std::int64_t build = 42) {
  world::TilesManifest m;
  m.Build = build;
  m.CellSize = build == 41 ? 300 : 256;
  m.Floors = {0, 1};
  m.MinZoom = -2;
  m.MaxZoom = 2;
  m.Bounds = {10, 5, 700, 250};
  m.Legend = {{"water", "#2b4a5c"}, {"road", "#5a5a54"}};
  m.Generator = {"wardmere-indexer", "test"};
  m.Cells = {{0, 0, {0, 1}, {{"0_0.lotheader", 10, 1}}}, {2, 0, {0}, {{"2_0.lotheader", 10, 1}}}};
  return m;
}

// Writes the file and moves its modification time `shift` seconds from now,
// so that two writes in a row never share one.
void writeFile(const std::string& path, const std::string& text, int shift = 0) {
  wardmere::testing::writeTextFile(path, text);
  stdfs::last_write_time(path, stdfs::file_time_type::clock::now() + std::chrono::seconds(shift));
}

config::Config tilesIn(const std::string& folder) {
  config::Config config;
  config.Map.Tiles = folder;
  return config;
}

js::value mapObject(const StateService& service) {
  std::string text;
  JsonWriter writer(text);
  bootstrap::mapConfig(writer, service.config(), service.world()->baseMap.get());
  return js::parse(text);
}

TEST(BaseMapTest, HoldsTheTilePlacesOfItsFloorsZoomsAndRectangles) {
  BaseMap base;
  base.manifest = manifest();
  base.floorBounds = {{0, {10, 5, 700, 250}}, {1, {10, 5, 256, 250}}};
  struct Case {
    std::string name;
    bool held;
  };
  for (const auto& [name, held] : std::initializer_list<Case>{
           {"0/0/0/0.png", true},
           {"0/0/1/0.png", true},  // the empty cell between: inside the floor's rectangle
           {"0/0/2/0.png", true},
           {"0/0/3/0.png", false},   // past the east edge
           {"1/0/1/0.png", false},   // floor 1 ends where this tile starts
           {"0/0/0/-1.png", false},  // north of the map
           {"0/0/0/1.png", false},   // south: squares 256 on, the map ends at 250
           {"0/1/1/0.png", true},    // zoom 1: 128 squares a tile
           {"0/2/10/0.png", true},   // zoom 2: squares 640 to 704
           {"0/2/11/0.png", false},
           {"0/-2/0/0.png", true},  // zoom -2: 1024 squares a tile
           {"0/-2/1/0.png", false},
           {"0/-2/-1/0.png", false},
           {"0/3/0/0.png", false},   // above the highest zoom
           {"0/-3/0/0.png", false},  // below the lowest
           {"2/0/0/0.png", false},   // a floor not rendered
           {"-1/0/0/0.png", false},
           {"0/0/0/0.jpg", false},
           {"0/0/0.png", false},
           {"0/0/0/0/0.png", false},
           {"a/0/0/0.png", false},
           {"0/0/0/+0.png", false},
           {"0/0//0.png", false},
           {"0/0/0/0.png.png", false},
           {"0/0/0/99999999999999999999.png", false},
       }) {
    EXPECT_EQ(base.holdsTile(name), held) << name;
  }
}

TEST(BaseMapTest, TheMapObjectComesFromAManifestOfTheConfiguredBuildOnly) {
  struct Case {
    std::string name;
    std::optional<std::string> manifest;  // none: no file
    std::string tileURL;                  // configured
    bool rendered;
    std::string refusal;  // in the one log line's error, when refused
  };
  const std::string good = world::writeTilesManifest(manifest());
  for (const Case& c : std::initializer_list<Case>{
           {"the configured build", good, "", true, ""},
           {"the other build", world::writeTilesManifest(manifest(41)), "", false, "game build 41, the server's is 42"},
           {"broken", good.substr(0, good.size() / 2), "", false, "tiles manifest"},
           {"a tile address configured wins", good, "https://tiles.example/{z}/{x}/{y}.png", false, ""},
           {"no manifest", std::nullopt, "", false, ""},
       }) {
    SCOPED_TRACE(c.name);
    wardmere::testing::TempDir folder;
    if (c.manifest) writeFile(folder.file("tiles.json"), *c.manifest);
    config::Config config = tilesIn(folder.path());
    config.Map.TileURL = c.tileURL;
    LogCapture log;
    ServiceFixture f(config);
    const js::value map = mapObject(*f.service);
    const Rows refused = log.with("base map manifest not used");
    if (c.rendered) {
      const std::string url(map.at("tileUrl").as_string());
      EXPECT_TRUE(url.starts_with("/tiles/{floor}/{z}/{x}/{y}.png?v=")) << url;
      EXPECT_GT(url.size(), std::string_view("/tiles/{floor}/{z}/{x}/{y}.png?v=").size());
      js::object want = js::parse(R"({"build":42,"cellSize":256,"centerX":355,"centerY":127.5,"defaultZoom":-1,
        "floorHeight":0,"legend":[{"kind":"water","colour":"#2b4a5c"},{"kind":"road","colour":"#5a5a54"}],
        "maxZoom":2,"minZoom":-2,"originX":0,"originY":0,"projection":"orthographic","renderedFloors":[0,1],
        "scaleX":1,"scaleY":1,"tileBounds":{"0":[10,5,700,250],"1":[10,5,256,250]}})").as_object();
      want["tileUrl"] = url;
      EXPECT_EQ(map, want);
    } else {
      EXPECT_EQ(map.at("tileUrl"), c.tileURL.c_str());
      EXPECT_EQ(map.at("projection"), "orthographic");
      EXPECT_EQ(map.at("centerX"), 12000);
      EXPECT_EQ(map.at("minZoom"), -5);
      EXPECT_FALSE(map.as_object().contains("tileBounds"));
      EXPECT_FALSE(map.as_object().contains("legend"));
    }
    if (c.refusal.empty()) {
      EXPECT_TRUE(refused.empty());
    } else {
      ASSERT_EQ(refused.size(), 1u);
      const js::value line = js::parse(refused[0]);
      EXPECT_EQ(line.at("level"), "WARN");
      EXPECT_NE(std::string(line.at("error").as_string()).find(c.refusal), std::string::npos) << refused[0];
      EXPECT_EQ(line.at("path"), folder.file("tiles.json").c_str());
    }
  }
}

TEST(BaseMapTest, ANewManifestIsTakenARefusedOneLoggedOnceAndARemovedOneLetGo) {
  wardmere::testing::TempDir folder;
  const std::string path = folder.file("tiles.json");
  writeFile(path, world::writeTilesManifest(manifest()));
  LogCapture log;
  ServiceFixture f(tilesIn(folder.path()));
  const std::string first(mapObject(*f.service).at("tileUrl").as_string());
  (void)f.events();

  // Unchanged: nothing happens.
  EXPECT_FALSE(f.service->loadBaseMap());
  EXPECT_TRUE(f.events().empty());

  // A re-render that added floor 2: taken, announced, and its tiles get new addresses.
  world::TilesManifest grown = manifest();
  grown.Floors = {0, 1, 2};
  grown.Cells[1].Floors = {0, 2};
  writeFile(path, world::writeTilesManifest(grown), 5);
  EXPECT_TRUE(f.service->loadBaseMap());
  EXPECT_EQ(f.events(), Rows{R"(world.updated {"map":true})"});
  js::value map = mapObject(*f.service);
  EXPECT_EQ(map.at("renderedFloors"), js::parse("[0,1,2]"));
  EXPECT_EQ(map.at("tileBounds").at("2"), js::parse("[512,5,700,250]"));
  EXPECT_NE(map.at("tileUrl"), first.c_str());

  // Broken, then checked again: one line, and the map in force stays.
  writeFile(path, "{\"build\":42", 10);
  EXPECT_FALSE(f.service->loadBaseMap());
  EXPECT_FALSE(f.service->loadBaseMap());
  EXPECT_EQ(log.with("base map manifest not used").size(), 1u);
  EXPECT_TRUE(f.events().empty());
  EXPECT_EQ(mapObject(*f.service), map);

  // The other build's render: refused once more, as a new file.
  writeFile(path, world::writeTilesManifest(manifest(41)), 15);
  EXPECT_FALSE(f.service->loadBaseMap());
  EXPECT_FALSE(f.service->loadBaseMap());
  EXPECT_EQ(log.with("base map manifest not used").size(), 2u);
  EXPECT_EQ(mapObject(*f.service), map);

  // Gone: the map is as configured again.
  stdfs::remove(path);
  EXPECT_TRUE(f.service->loadBaseMap());
  EXPECT_EQ(f.events(), Rows{R"(world.updated {"map":true})"});
  EXPECT_EQ(mapObject(*f.service).at("tileUrl"), "");
  EXPECT_FALSE(f.service->loadBaseMap());
}

}  // namespace
}  // namespace wardmere::api
