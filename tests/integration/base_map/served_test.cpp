// Integration test: a base map rendered by the real indexer and shown by the real server.
// The real indexer renders cells the test writes into the server's tile
// folder, and the real server shows that base map: the bootstrap's map comes
// from the manifest, tiles and blank places are served, and a re-render is
// taken within the check period.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "tests/integration/serving/client.hpp"
#include "tests/integration/serving/server_process.hpp"
#include "tests/support/process.hpp"
#include "tests/unit/world/header_builder.hpp"
#include "tests/unit/world/lot_builder.hpp"

namespace wardmere {
namespace {

using namespace std::chrono_literals;
namespace js = boost::json;
namespace stdfs = std::filesystem;
using testing::TempDir;

const std::vector<std::string> tileNames = {"blends_natural_01_16", "blends_street_01_0"};  // grass, road

// A build-42 cell of grass crossed by a road, on the ground floor only, with
// one building (the indexer's catalog needs one).
void writeCell(const stdfs::path& maps, int x, int y) {
  stdfs::create_directories(maps);
  testing::Header header;
  header.version = 1;
  header.magic = true;
  header.strings = tileNames;
  header.levels = {8, 1, 0, 0};
  header.rooms = {{"kitchen", 0, {{10, 10, 4, 4}}, 0}};
  header.buildings = {{0}};
  const std::string name = fmt::format("{}_{}", x, y);
  testing::writeTextFile((maps / (name + ".lotheader")).string(), testing::buildHeader(header));
  testing::writeTextFile((maps / ("world_" + name + ".lotpack")).string(),
                         testing::buildLotpack(42, 0, 0, [](std::int32_t, std::int32_t, std::int32_t squareY) {
                           return testing::LotSquareSpec{-1, {squareY == 100 ? 1 : 0}};
                         }));
  testing::writeTextFile((maps / ("chunkdata_" + name + ".bin")).string(),
                         testing::buildChunkData(42, [](std::int32_t, std::int32_t) -> std::uint8_t { return 0; }));
}

void render(const TempDir& folder) {
  const auto run = testing::runProcess(
      testing::programPath("indexer"),
      {{"-input", folder.file("maps"), "-build", "42", "-output", folder.file("catalog.json"), "-tiles",
        folder.file("data/map"), "-tiles-max-zoom", "1"},
       {},
       ""});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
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

TEST(ServedBaseMapTest, TheRenderedMapIsServedAndARenderTakenWithinTheCheckPeriod) {
  TempDir folder;
  // Cells 0_0 and 2_0, with none between: the default tile folder, below the working directory.
  writeCell(folder.file("maps"), 0, 0);
  writeCell(folder.file("maps"), 2, 0);
  render(folder);

  testing::ServerProcess server(folder, {});
  const js::value map = server.get("/api/v1/bootstrap").at("map");
  EXPECT_EQ(map.at("projection"), "orthographic");
  EXPECT_EQ(map.at("renderedFloors"), js::parse("[0]"));
  EXPECT_EQ(map.at("maxZoom"), 1);
  EXPECT_EQ(map.at("minZoom"), -2);  // 768 squares across fit one tile at zoom -2
  EXPECT_EQ(map.at("cellSize"), 256);
  EXPECT_EQ(map.at("centerX"), 384);
  EXPECT_EQ(map.at("centerY"), 128);
  EXPECT_EQ(map.at("tileBounds"), js::parse(R"({"0":[0,0,768,256]})"));
  const auto& legend = map.at("legend").as_array();
  EXPECT_TRUE(std::ranges::any_of(legend, [](const js::value& entry) { return entry.at("kind") == "road"; }));
  EXPECT_NE(server.out().find("\"msg\":\"base map in force\""), std::string::npos) << server.out();

  // A tile as the indexer wrote it.
  const auto tile = testing::fetch(server.http(), "GET", tileTarget(map, "0", "0", "0", "0"));
  EXPECT_EQ(tile.status, 200u);
  EXPECT_EQ(tile.body, testing::readTextFile(folder.file("data/map/0/0/0/0.png")));
  EXPECT_EQ(tile.header("Cache-Control"), "public, max-age=86400");
  // Between the cells, where nothing was drawn: a transparent image, not an error.
  ASSERT_FALSE(stdfs::exists(folder.file("data/map/0/0/1/0.png")));
  const auto blank = testing::fetch(server.http(), "GET", tileTarget(map, "0", "0", "1", "0"));
  EXPECT_EQ(blank.status, 200u);
  EXPECT_EQ(blank.header("Content-Type"), "image/png");
  EXPECT_TRUE(blank.body.starts_with("\x89PNG\r\n\x1a\n")) << blank.body;
  // Past the map, on a floor not rendered, or past the zooms: missing as ever.
  for (const auto& target : {tileTarget(map, "0", "0", "3", "0"), tileTarget(map, "0", "0", "0", "1"),
                             tileTarget(map, "1", "0", "0", "0"), tileTarget(map, "0", "2", "0", "0")}) {
    EXPECT_EQ(testing::fetch(server.http(), "GET", target).status, 404u) << target;
  }

  // The cell between comes, and the map is rendered again: a new manifest.
  writeCell(folder.file("maps"), 1, 0);
  render(folder);
  const auto renderedAt = std::chrono::steady_clock::now();
  while (server.get("/api/v1/bootstrap").at("map").at("tileUrl") == map.at("tileUrl") &&
         std::chrono::steady_clock::now() - renderedAt < 15s) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_LE(std::chrono::steady_clock::now() - renderedAt, 12s);  // checked every 10 seconds
  const js::value next = server.get("/api/v1/bootstrap").at("map");
  EXPECT_NE(next.at("tileUrl"), map.at("tileUrl"));  // new addresses, past what browsers keep
  const auto filled = testing::fetch(server.http(), "GET", tileTarget(next, "0", "0", "1", "0"));
  EXPECT_EQ(filled.status, 200u);
  EXPECT_EQ(filled.body, testing::readTextFile(folder.file("data/map/0/0/1/0.png")));
  EXPECT_EQ(server.stop(), 0) << server.out();
}

}  // namespace
}  // namespace wardmere
