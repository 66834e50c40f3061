// tiles.json: what the writer writes the reader gives back, broken manifests are refused with their reason, and tile existence follows the cells.
#include <gtest/gtest.h>

#include <string>

#include "internal/world/tiles_manifest.hpp"

namespace wardmere::world {
namespace {

// Checks the manifest's writer, parser and tile lookup against one small, consistent manifest. The
// round trip writes it, parses the text and writes it again; the refusal cases each change one
// spot in that same text; the lookup cases query the manifest directly. Its values depend on each
// other: with cells of 300 squares, columns 11 and 12 and row 37 give bounds 3300 to 3900 and
// 11100 to 11400, and each cell's floors are among the manifest's floors. A change to one value
// therefore has to be carried through to the others and to the expected texts.
TilesManifest sample() {
  TilesManifest manifest;
  manifest.Build = 41;
  manifest.CellSize = 300;
  manifest.Floors = {-1, 0, 2};
  manifest.MinZoom = -3;
  manifest.MaxZoom = 2;
  manifest.Bounds = {3300, 11100, 3900, 11400};
  manifest.Legend = {{"water", "#2b5d6a"}, {"road", "#55534f"}};
  manifest.Generator = {"indexer", "0.1.0"};
  manifest.Cells = {
      {.X = 11, .Y = 37, .Floors = {0, 2}, .Inputs = {{"11_37.lotheader", 12, 1700000000123456789}}},
      {.X = 12, .Y = 37, .Floors = {-1, 0}, .Inputs = {}},
  };
  return manifest;
}

TEST(TilesManifest, WrittenTextIsReadBackWhole) {
  const std::string text = writeTilesManifest(sample());
  // Pins the key order and the absence of spaces, which the search patterns of the refusal cases
  // rely on.
  EXPECT_EQ(text.substr(0, 60), R"({"build":41,"cellSize":300,"floors":[-1,0,2],"minZoom":-3,"m)");
  EXPECT_NE(text.find(R"("bounds":{"minX":3300,"minY":11100,"maxX":3900,"maxY":11400})"), std::string::npos);
  EXPECT_NE(text.find(R"("legend":[{"kind":"water","colour":"#2b5d6a"},)"), std::string::npos);
  EXPECT_NE(text.find(R"("inputs":[{"file":"11_37.lotheader","size":12,"mtime":1700000000123456789}])"),
            std::string::npos);
  EXPECT_EQ(text.back(), '\n');

  const Result<TilesManifest> read = parseTilesManifest(text);
  ASSERT_TRUE(read) << read.error().text();
  // Compares the two texts instead of the structs, so this covers the fields that the writer puts
  // out.
  EXPECT_EQ(writeTilesManifest(*read), text);
  // This value is far above 2^53 and odd, so a parser that went through a double would round it.
  EXPECT_EQ(read->Cells[0].Inputs[0].MTime, 1700000000123456789);
  EXPECT_EQ(read->Generator.Version, "0.1.0");
}

TEST(TilesManifest, BrokenManifestsAreRefusedWithTheirReason) {
  const std::string good = writeTilesManifest(sample());
  // Changes the first match in a fresh copy, so damage from one case never reaches the next. A
  // pattern that is not found fails the test, which keeps a case from running on undamaged text.
  // To reach the second cell, a pattern must include its floors, because both cells have y 37.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "tiles manifest: EOF"},
      {"[]", "tiles manifest: not an object"},
      {replaced(R"("build":41,)", ""), "tiles manifest: missing build"},
      {replaced(R"("build":41)", R"("build":"41")"), "tiles manifest: build is not an integer"},
      {replaced(R"("cellSize":300)", R"("cellSize":256)"), "tiles manifest: build and cell size do not match"},
      {replaced(R"("floors":[-1,0,2])", R"("floors":[0,-1,2])"), "tiles manifest: floors not ascending"},
      {replaced(R"("floors":[-1,0,2])", R"("floors":[0,99])"),
       "tiles manifest: floors holds a value that is not a floor"},
      {replaced(R"("minZoom":-3)", R"("minZoom":3)"), "tiles manifest: zoom range out of bounds"},
      {replaced(R"("maxX":3900)", R"("maxX":3000)"), "tiles manifest: bounds inverted"},
      {replaced(R"("#2b5d6a")", R"("#2B5D6A")"), "tiles manifest: a legend colour is not #rrggbb"},
      {replaced(R"({"name":"indexer","version":"0.1.0"})", R"("indexer")"), "tiles manifest: generator is not an object"},
      {replaced(R"("y":37,"floors":[-1,0])", R"("y":37,"floors":[1])"),
       "tiles manifest: a cell's floor is not among the floors"},
      {replaced(R"("size":12)", R"("size":1.5)"), "tiles manifest: size is not an integer"},
  };
  for (const auto& [text, error] : cases) {
    const Result<TilesManifest> read = parseTilesManifest(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().text(), error) << text;
  }
}

TEST(TilesManifest, TilesExistWhereACellHoldsTheirFloor) {
  const TilesManifest manifest = sample();
  // Cell 11_37 covers squares 3300-3599 × 11100-11399 on floors 0 and 2,
  // cell 12_37 squares 3600-3899 on floors -1 and 0.
  const struct {
    // A tile spans 256 squares at zoom 0, 64 at zoom 2 and 2048 at zoom -3. Touching a cell that
    // has the floor is enough: at zoom 0, column 14 takes floor 2 from squares 3584-3599 of cell
    // 11_37 alone. At zoom 2, 3599 * 4 / 256 is 56, squares 3584-3647, while column 57 lies wholly
    // in cell 12_37, which has no floor 2.
    std::int64_t floor, z, x, y;
    bool exists;
  } cases[] = {
      // zoom 0 columns: 13 = squares 3328-3583, 14 = 3584-3839, 15 = 3840-4095;
      // rows: 43 = 11008-11263, 44 = 11264-11519, 45 from 11520.
      {0, 0, 12, 43, true},
      {2, 0, 13, 43, true},
      {2, 0, 14, 43, true},
      {2, 0, 15, 43, false},
      {-1, 0, 13, 43, false},
      {-1, 0, 14, 43, true},
      {0, 0, 12, 44, true},
      {0, 0, 12, 45, false},
      {0, 2, 3599 * 4 / 256, 11100 * 4 / 256, true},
      {2, 2, 3648 * 4 / 256, 11100 * 4 / 256, false},  // squares 3648-3711
      {0, -3, 1, 5, true},  // squares 2048-4095 × 10240-12287
      {0, -3, 0, 5, false},
      {0, 3, 0, 0, false},   // above maxZoom
      {0, -4, 0, 2, false},  // below minZoom
  };
  for (const auto& [floor, z, x, y, exists] : cases) {
    EXPECT_EQ(tileExists(manifest, floor, z, x, y), exists) << floor << "/" << z << "/" << x << "/" << y;
  }
}

}  // namespace
}  // namespace wardmere::world
