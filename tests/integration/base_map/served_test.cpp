// The real server binary with a base map in its tile folder: the bootstrap's
// map comes from the manifest, tiles and blank places are served, and a new
// render is taken within the check period.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <thread>

#include "internal/world/tiles_manifest.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/integration/serving/server_process.hpp"

namespace wardmere {
namespace {

using namespace std::chrono_literals;
namespace js = boost::json;
namespace stdfs = std::filesystem;
using testing::TempDir;

// One build-42 cell at (0, 0) whose squares reach 300 down: two tiles at zoom 0.
world::TilesManifest render(std::vector<std::int64_t> floors) {
  world::TilesManifest m;
  m.Build = 42;
  m.CellSize = 256;
  m.Floors = floors;
  m.MinZoom = -1;
  m.MaxZoom = 1;
  m.Bounds = {0, 0, 256, 256};
  m.Legend = {{"grass", "#3d5538"}, {"road", "#5a5a54"}};
  m.Generator = {"wardmere-indexer", "test"};
  m.Cells = {{0, 0, floors, {{"0_0.lotheader", 10, 1}}}};
  return m;
}

// The manifest goes in last and in one rename, as the indexer does it.
void writeManifest(const std::string& folder, const world::TilesManifest& manifest) {
  testing::writeTextFile(folder + "/tiles.json.tmp", world::writeTilesManifest(manifest));
  stdfs::rename(folder + "/tiles.json.tmp", folder + "/tiles.json");
}

void writeTile(const std::string& folder, const std::string& name, const std::string& bytes) {
  stdfs::create_directories(stdfs::path(folder + "/" + name).parent_path());
  testing::writeTextFile(folder + "/" + name, bytes);
}

// The tile address of the bootstrap's map filled for one tile.
std::string tileTarget(const js::value& map, std::string_view floor, std::string_view z, std::string_view x,
                       std::string_view y) {
  std::string url(map.at("tileUrl").as_string());
  for (const auto& [key, value] : {std::pair{"{floor}", floor}, {"{z}", z}, {"{x}", x}, {"{y}", y}}) {
    url.replace(url.find(key), std::string_view(key).size(), value);
  }
  return url;
}

TEST(ServedBaseMapTest, TheRenderedMapIsServedAndANewRenderTakenWithinTheCheckPeriod) {
  TempDir folder;
  const std::string tiles = folder.file("data/map");  // the default tile folder, below the working directory
  stdfs::create_directories(tiles);
  writeTile(tiles, "0/0/0/0.png", "ground tile");
  writeManifest(tiles, render({0}));

  testing::ServerProcess server(folder, {});
  js::value map = server.get("/api/v1/bootstrap").at("map");
  EXPECT_EQ(map.at("projection"), "orthographic");
  EXPECT_EQ(map.at("renderedFloors"), js::parse("[0]"));
  EXPECT_EQ(map.at("minZoom"), -1);
  EXPECT_EQ(map.at("maxZoom"), 1);
  EXPECT_EQ(map.at("centerX"), 128);
  EXPECT_EQ(map.at("tileBounds"), js::parse(R"({"0":[0,0,256,256]})"));
  EXPECT_EQ(map.at("legend"), js::parse(R"([{"kind":"grass","colour":"#3d5538"},{"kind":"road","colour":"#5a5a54"}])"));
  EXPECT_NE(server.out().find("\"msg\":\"base map in force\""), std::string::npos) << server.out();

  const auto tile = testing::fetch(server.http(), "GET", tileTarget(map, "0", "0", "0", "0"));
  EXPECT_EQ(tile.status, 200u);
  EXPECT_EQ(tile.body, "ground tile");
  EXPECT_EQ(tile.header("Cache-Control"), "public, max-age=86400");
  // Inside the map where nothing was drawn: a transparent image, not an error.
  const auto blank = testing::fetch(server.http(), "GET", tileTarget(map, "0", "1", "1", "0"));
  EXPECT_EQ(blank.status, 200u);
  EXPECT_EQ(blank.header("Content-Type"), "image/png");
  EXPECT_TRUE(blank.body.starts_with("\x89PNG\r\n\x1a\n")) << blank.body;
  // Outside it, on a floor not rendered, or past the zooms: missing as ever.
  for (const auto& target : {tileTarget(map, "0", "0", "1", "0"), tileTarget(map, "1", "0", "0", "0"),
                             tileTarget(map, "0", "2", "0", "0")}) {
    EXPECT_EQ(testing::fetch(server.http(), "GET", target).status, 404u) << target;
  }

  // A re-render that adds the first floor.
  writeTile(tiles, "1/0/0/0.png", "first floor tile");
  writeManifest(tiles, render({0, 1}));
  const auto replacedAt = std::chrono::steady_clock::now();
  while (server.get("/api/v1/bootstrap").at("map").at("renderedFloors") != js::parse("[0,1]") &&
         std::chrono::steady_clock::now() - replacedAt < 15s) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_LE(std::chrono::steady_clock::now() - replacedAt, 12s);  // checked every 10 seconds
  const js::value next = server.get("/api/v1/bootstrap").at("map");
  EXPECT_EQ(next.at("renderedFloors"), js::parse("[0,1]"));
  EXPECT_NE(next.at("tileUrl"), map.at("tileUrl"));  // new addresses, past what browsers keep
  EXPECT_EQ(testing::fetch(server.http(), "GET", tileTarget(next, "1", "0", "0", "0")).body, "first floor tile");
  EXPECT_EQ(server.stop(), 0) << server.out();
}

}  // namespace
}  // namespace wardmere
