// Tests of the base map drawn from cells written by the test.
// The base map from cells written by the test, for both builds: tiles read
// back pixel by pixel at zoom 0, the enlarged edges, the lower zooms, the
// manifest, damaged chunks, and the re-run that draws only what changed.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "internal/world/base_map.hpp"
#include "internal/world/png_image.hpp"
#include "internal/world/tile_render.hpp"
#include "tests/support/process.hpp"
#include "tests/unit/world/header_builder.hpp"
#include "tests/unit/world/lot_builder.hpp"

namespace wardmere::world {
namespace {

namespace stdfs = std::filesystem;
using testing::LotSquareSpec;

// Tile name indices of the test cells.
enum Tile : std::int32_t { grass, water, woodFloor, wall, door, road, modFloor, tree, sand, tileCount };
const std::vector<std::string> tileNames = {
    "blends_natural_01_16",       "blends_natural_02_0",  "floors_interior_tilesandwood_01_42",
    "walls_exterior_house_01_0",  "fixtures_doors_01_0",  "blends_street_01_0",
    "RUS_Floor_01_3",             "vegetation_trees_01_8", "blends_natural_01_5",
};

struct Build {
  std::int64_t build;
  std::int32_t version;
  std::int32_t otherFloor;  // the floor besides the ground the cells hold
  int cellSize;
  int chunkSize;
};
const Build builds[] = {{41, 0, 1, 300, 10}, {42, 1, -1, 256, 8}};

// The ground of cell 0_0, square by square, as the test expects to see it.
struct Expected {
  int x;
  int y;
  std::optional<SquareKind> kind;  // nullopt: transparent
};

LotSquareSpec groundOf(std::int32_t x, std::int32_t y) {
  if (x == 5 && y == 5) return {-1, {water}};
  if (x == 9 && y == 9) return {0, {grass}};  // a room square keeps no outdoor look
  if (x == 10 && y == 10) return {0, {woodFloor}};
  if (x == 11 && y == 10) return {0, {woodFloor, wall, door}};
  if (x == 12 && y == 10) return {-1, {grass, wall}};
  if (x == 7 && y == 7) return {-1, {modFloor}};
  if (x == 8 && y == 8) return {-1, {grass, tree}};
  if (x >= 21 && x < 30) return {};  // a run of empty squares across columns (and levels)
  if (y == 3) return {-1, {road}};
  if (x == 40 && y == 1) return {-1, {sand}};  // in the chunk whose offset is broken
  return {-1, {grass}};
}

const std::vector<Expected> groundExpected = {
    {0, 0, SquareKind::grass},  {5, 5, SquareKind::water}, {9, 9, SquareKind::floor},  {10, 10, SquareKind::floor},
    {11, 10, SquareKind::door}, {12, 10, SquareKind::wall}, {7, 7, SquareKind::other}, {8, 8, SquareKind::tree},
    {0, 3, SquareKind::road},   {20, 3, SquareKind::road},  {21, 0, std::nullopt},    {25, 3, std::nullopt},
    {29, 9, std::nullopt},      {30, 0, SquareKind::grass}, {40, 1, std::nullopt},    {41, 0, std::nullopt},
};

Rgba paletteColour(SquareKind kind, bool faded = false) {
  return tilePalette()[static_cast<std::size_t>(kind) + (faded ? fadedIndex : 0)];
}

class BaseMapTest : public ::testing::TestWithParam<Build> {
 protected:
  const Build& build() const { return GetParam(); }
  stdfs::path maps() const { return stdfs::path(folder_.path()) / "maps"; }
  stdfs::path tiles() const { return stdfs::path(folder_.path()) / "tiles"; }

  CellFiles cellFiles(std::int64_t x, std::int64_t y) const {
    const std::string name = fmt::format("{}_{}", x, y);
    return {x, y, (maps() / (name + ".lotheader")).string(), (maps() / ("world_" + name + ".lotpack")).string(),
            (maps() / ("chunkdata_" + name + ".bin")).string()};
  }

  // Writes a cell whose ground squares `ground` gives and, unless
  // `groundOnly`, with a room square at (10, 10) of the other floor.
  void writeCell(std::int64_t x, std::int64_t y, const std::function<LotSquareSpec(std::int32_t, std::int32_t)>& ground,
                 bool groundOnly = false) {
    testing::Header header;
    header.version = build().version;
    header.magic = build().build == 42;
    header.strings = tileNames;
    const std::int32_t low = std::min(0, build().otherFloor);
    const std::int32_t high = std::max(0, build().otherFloor);
    header.levels = {build().chunkSize, high - low + 1, low, high};
    header.rooms = {{"kitchen", 0, {{9, 9, 3, 2}}, 0}};
    header.buildings = {{0}};
    const CellFiles files = cellFiles(x, y);
    testing::writeTextFile(files.header, testing::buildHeader(header));
    const std::int32_t other = build().otherFloor;
    testing::writeTextFile(files.lotpack, testing::buildLotpack(build().build, low, high, [&](std::int32_t level, std::int32_t squareX, std::int32_t squareY) {
      if (level == 0) return ground(squareX, squareY);
      if (!groundOnly && level == other && squareX == 10 && squareY == 10) return LotSquareSpec{0, {woodFloor}};
      return LotSquareSpec{};
    }));
    // A north wall on (12, 10); and a west wall on the door, which is drawn whole.
    testing::writeTextFile(files.chunkdata, testing::buildChunkData(build().build, [](std::int32_t squareX, std::int32_t squareY) -> std::uint8_t {
      if (squareX == 12 && squareY == 10) return 2;
      if (squareX == 11 && squareY == 10) return 16;
      return 0;
    }));
  }

  // The chunk holding squares (40, 0) to (41, 1).
  std::size_t brokenChunk() const { return static_cast<std::size_t>(40 / build().chunkSize * cellsChunks()); }

  // Cell 0_0 with the broken chunk's offset past the end of the file.
  void writeFirstCell() {
    writeCell(0, 0, groundOf);
    const CellFiles files = cellFiles(0, 0);
    std::string lotpack = testing::readTextFile(files.lotpack);
    const std::size_t entry = testing::lotpackOffsetEntry(build().build, brokenChunk());
    const std::uint32_t past = static_cast<std::uint32_t>(lotpack.size() + 100);
    for (int index = 0; index < 4; ++index) lotpack[entry + static_cast<std::size_t>(index)] = static_cast<char>(past >> (index * 8));
    testing::writeTextFile(files.lotpack, lotpack);
  }

  int cellsChunks() const { return build().cellSize / build().chunkSize; }

  Result<BaseMapReport> render(const std::vector<CellFiles>& cells) const {
    return renderBaseMap(cells, {.directory = tiles().string(), .build = build().build, .maxZoom = 2, .threads = 3,
                                 .generator = {"test", "1"}});
  }

  RgbaImage tile(std::int32_t floor, std::int32_t z, std::int64_t x, std::int64_t y) const {
    const std::string path = (tiles() / std::to_string(floor) / std::to_string(z) / std::to_string(x) / (std::to_string(y) + ".png")).string();
    Result<RgbaImage> image = decodePng(testing::readTextFile(path));
    EXPECT_TRUE(image) << path;
    if (!image) return {};
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    return *image;
  }

  static Rgba pixel(const RgbaImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * 256];
  }

  bool tileFile(std::int32_t floor, std::int32_t z, std::int64_t x, std::int64_t y) const {
    return stdfs::exists(tiles() / std::to_string(floor) / std::to_string(z) / std::to_string(x) / (std::to_string(y) + ".png"));
  }

  testing::TempDir folder_;
};

TEST_P(BaseMapTest, ZeroZoomPixelsAreTheSquaresKinds) {
  writeFirstCell();
  // Cell 1_0: one square names a tile past the list, which spoils its chunk only.
  writeCell(1, 0, [](std::int32_t x, std::int32_t y) {
    if (x == 2 && y == 2) return LotSquareSpec{-1, {grass, 99}};
    return LotSquareSpec{-1, {water}};
  });
  const Result<BaseMapReport> report = render({cellFiles(0, 0), cellFiles(1, 0)});
  ASSERT_TRUE(report) << report.error().text();
  ASSERT_EQ(report->warnings.size(), 2u);
  EXPECT_TRUE(report->warnings[0].starts_with("world_0_0.lotpack: 1 bad chunks, the first: chunk " +
                                              std::to_string(brokenChunk()) + ": offset "))
      << report->warnings[0];
  EXPECT_EQ(report->warnings[1],
            "world_1_0.lotpack: 1 bad chunks, the first: chunk 0: tile index 99 past the 9 tile names");

  const RgbaImage ground = tile(0, 0, 0, 0);
  for (const Expected& square : groundExpected) {
    EXPECT_EQ(pixel(ground, square.x, square.y), square.kind ? paletteColour(*square.kind) : Rgba{})
        << square.x << "," << square.y;
  }
  // The other floor: its own square opaque, the ground under it faded.
  const RgbaImage other = tile(build().otherFloor, 0, 0, 0);
  EXPECT_EQ(pixel(other, 10, 10), paletteColour(SquareKind::floor));
  EXPECT_EQ(pixel(other, 5, 5), paletteColour(SquareKind::water, true));
  EXPECT_EQ(pixel(other, 0, 3), paletteColour(SquareKind::road, true));
  EXPECT_EQ(pixel(other, 21, 0), Rgba{});

  // Cell 1_0 starts at square cellSize: its bad chunk (0, 0) is empty, the rest water.
  const int left = build().cellSize;
  const RgbaImage right = tile(0, 0, left / 256, 0);
  EXPECT_EQ(pixel(right, left % 256 + 2, 2), Rgba{});
  EXPECT_EQ(pixel(right, left % 256 + build().chunkSize, 2), paletteColour(SquareKind::water));
}

TEST_P(BaseMapTest, HigherZoomsDrawWallsOnEdgesAndLowerZoomsAverage) {
  writeFirstCell();
  ASSERT_TRUE(render({cellFiles(0, 0)}));
  const RgbaImage near = tile(0, 2, 0, 0);  // four pixels a square
  for (int sub = 0; sub < 4; ++sub) {
    EXPECT_EQ(pixel(near, 48 + sub, 40), paletteColour(SquareKind::wall)) << sub;  // the north wall of (12, 10)
    EXPECT_EQ(pixel(near, 48 + sub, 41 + sub % 3), paletteColour(SquareKind::grass)) << sub;
    EXPECT_EQ(pixel(near, 44 + sub, 40 + sub), paletteColour(SquareKind::door)) << sub;  // no wall bits: whole
  }
  const RgbaImage middle = tile(0, 1, 0, 0);
  EXPECT_EQ(pixel(middle, 24, 20), paletteColour(SquareKind::wall));
  EXPECT_EQ(pixel(middle, 25, 21), paletteColour(SquareKind::grass));

  // The whole cell fits one tile at zoom -1 (and at 0 for build 42's 256 squares).
  const Result<TilesManifest> manifest = readTilesManifest((tiles() / "tiles.json").string());
  ASSERT_TRUE(manifest) << manifest.error().text();
  EXPECT_EQ(manifest->MinZoom, build().build == 41 ? -1 : 0);
  if (build().build == 41) {
    const RgbaImage far = tile(0, -1, 0, 0);
    EXPECT_EQ(pixel(far, 0, 0), paletteColour(SquareKind::grass));
    // Squares (20-21, 0-1): two grass, two empty.
    const Rgba grassColour = paletteColour(SquareKind::grass);
    EXPECT_EQ(pixel(far, 10, 0), (Rgba{grassColour.red, grassColour.green, grassColour.blue, 128}));
    EXPECT_EQ(pixel(far, 11, 0), Rgba{});
    EXPECT_EQ(pixel(far, 160, 0), Rgba{});  // beyond the cell's 300 squares
    EXPECT_FALSE(tileFile(0, -1, 1, 0));
  }
}

TEST_P(BaseMapTest, ManifestNamesWhatWasDrawn) {
  writeFirstCell();
  writeCell(1, 1, [](std::int32_t, std::int32_t) { return LotSquareSpec{-1, {sand}}; }, true);
  const Result<BaseMapReport> report = render({cellFiles(0, 0), cellFiles(1, 1), cellFiles(0, 0)});
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->cellsRendered, 2);
  const Result<TilesManifest> manifest = readTilesManifest((tiles() / "tiles.json").string());
  ASSERT_TRUE(manifest) << manifest.error().text();
  const std::int64_t size = build().cellSize;
  EXPECT_EQ(manifest->Build, build().build);
  EXPECT_EQ(manifest->CellSize, size);
  EXPECT_EQ(manifest->Floors, (std::vector<std::int64_t>{std::min(0, build().otherFloor), std::max(0, build().otherFloor)}));
  EXPECT_EQ(manifest->MaxZoom, 2);
  EXPECT_EQ(manifest->MinZoom, build().build == 41 ? -2 : -1);  // 600 or 512 squares in one tile
  EXPECT_EQ(manifest->Bounds.MinX, 0);
  EXPECT_EQ(manifest->Bounds.MaxX, 2 * size);
  EXPECT_EQ(manifest->Bounds.MaxY, 2 * size);
  ASSERT_EQ(manifest->Legend.size(), 16u);
  EXPECT_EQ(manifest->Legend[0].Kind, "water");
  EXPECT_EQ(manifest->Legend[15].Kind, "other");
  ASSERT_EQ(manifest->Cells.size(), 2u);
  EXPECT_EQ(manifest->Cells[1].X, 1);
  EXPECT_EQ(manifest->Cells[1].Floors, (std::vector<std::int64_t>{0}));
  ASSERT_EQ(manifest->Cells[0].Inputs.size(), 3u);
  EXPECT_EQ(manifest->Cells[0].Inputs[1].File, "world_0_0.lotpack");
  EXPECT_EQ(manifest->Cells[0].Inputs[1].Size, static_cast<std::int64_t>(stdfs::file_size(cellFiles(0, 0).lotpack)));

  // Exactly the tiles the manifest's rule names exist, no more.
  std::int64_t files = 0;
  for (const auto& entry : stdfs::recursive_directory_iterator(tiles())) {
    const stdfs::path relative = entry.path().lexically_relative(tiles());
    if (!entry.is_regular_file() || relative.extension() != ".png") continue;
    ++files;
    std::vector<std::int64_t> parts;
    for (const auto& part : relative.parent_path()) parts.push_back(std::stoll(part.string()));
    EXPECT_TRUE(tileExists(*manifest, parts[0], parts[1], parts[2], std::stoll(relative.stem().string())))
        << relative;
  }
  EXPECT_EQ(files, report->tilesWritten);
  // Cell 1_1 holds only the ground: no tile of the other floor over it alone.
  EXPECT_FALSE(tileFile(build().otherFloor, 2, (2 * size - 1) * 4 / 256, (2 * size - 1) * 4 / 256));
  EXPECT_TRUE(tileFile(0, 2, (2 * size - 1) * 4 / 256, (2 * size - 1) * 4 / 256));
}

TEST_P(BaseMapTest, ReRunDrawsOnlyWhatChanged) {
  writeFirstCell();
  writeCell(2, 0, [](std::int32_t, std::int32_t) { return LotSquareSpec{-1, {grass}}; });
  const std::vector<CellFiles> cells = {cellFiles(0, 0), cellFiles(2, 0)};
  const Result<BaseMapReport> first = render(cells);
  ASSERT_TRUE(first) << first.error().text();

  const Result<BaseMapReport> again = render(cells);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->cellsKept, 2);
  EXPECT_EQ(again->cellsRendered, 0);
  EXPECT_EQ(again->tilesWritten, 0);

  // Cell 2_0 turns to water: its tiles and the lower zooms above it are drawn
  // again, the tiles over cell 0_0 alone are not touched.
  const stdfs::path untouched = tiles() / "0" / "0" / "0" / "0.png";
  const auto before = stdfs::last_write_time(untouched);
  writeCell(2, 0, [](std::int32_t, std::int32_t) { return LotSquareSpec{-1, {water}}; });
  stdfs::last_write_time(cellFiles(2, 0).lotpack, stdfs::file_time_type::clock::now() + std::chrono::seconds(5));
  const Result<BaseMapReport> changed = render(cells);
  ASSERT_TRUE(changed) << changed.error().text();
  EXPECT_EQ(changed->cellsRendered, 1);
  EXPECT_EQ(changed->cellsKept, 1);
  EXPECT_GT(changed->tilesWritten, 0);
  EXPECT_LT(changed->tilesWritten, first->tilesWritten);
  EXPECT_EQ(stdfs::last_write_time(untouched), before);
  const int left = 2 * build().cellSize;
  EXPECT_EQ(pixel(tile(0, 0, left / 256, 0), left % 256, 0), paletteColour(SquareKind::water));
  const Result<TilesManifest> lowest = readTilesManifest((tiles() / "tiles.json").string());
  ASSERT_TRUE(lowest);
  const int shift = -static_cast<int>(lowest->MinZoom);
  const RgbaImage far = tile(0, static_cast<std::int32_t>(lowest->MinZoom), 0, 0);
  EXPECT_EQ(pixel(far, (left >> shift) + 1, 1), paletteColour(SquareKind::water));
  // Squares (12-15, 4-7) of cell 0_0, through its lower tile's file, which this run did not draw.
  ASSERT_EQ(shift, 2);
  EXPECT_EQ(pixel(far, 3, 1), paletteColour(SquareKind::grass));

  // Cell 2_0 gone: its tiles are removed once the manifest no longer names them.
  const Result<BaseMapReport> removed = render({cellFiles(0, 0)});
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_GT(removed->tilesRemoved, 0);
  EXPECT_FALSE(tileFile(0, 2, (left + build().cellSize - 1) * 4 / 256, 0));
  EXPECT_FALSE(stdfs::exists(tiles() / ".cells" / "2_0.grid"));
  const Result<TilesManifest> after = readTilesManifest((tiles() / "tiles.json").string());
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Cells.size(), 1u);
}

TEST_P(BaseMapTest, FailedRunLeavesThePreviousManifest) {
  writeFirstCell();
  ASSERT_TRUE(render({cellFiles(0, 0)}));
  const std::string manifest = testing::readTextFile((tiles() / "tiles.json").string());
  // A new cell whose tiles cannot be written: a file stands where their folder goes.
  writeCell(3, 0, [](std::int32_t, std::int32_t) { return LotSquareSpec{-1, {road}}; });
  const std::int64_t column = 3 * build().cellSize * 4 / 256;
  testing::writeTextFile((tiles() / "0" / "2" / std::to_string(column)).string(), "in the way");
  const Result<BaseMapReport> failed = render({cellFiles(0, 0), cellFiles(3, 0)});
  ASSERT_FALSE(failed);
  EXPECT_EQ(testing::readTextFile((tiles() / "tiles.json").string()), manifest);
}

TEST_P(BaseMapTest, CellsThatCannotBeReadAreWarnings) {
  writeFirstCell();
  const CellFiles good = cellFiles(0, 0);
  CellFiles noLotpack = cellFiles(5, 5);
  testing::writeTextFile(noLotpack.header, testing::readTextFile(good.header));
  noLotpack.lotpack.clear();
  noLotpack.chunkdata.clear();
  CellFiles badHeader = cellFiles(6, 6);
  testing::writeTextFile(badHeader.header, std::string("LOTH\x07\0\0\0", 8));
  CellFiles badChunkData = cellFiles(7, 7);
  for (const auto& [from, to] : {std::pair{good.header, badChunkData.header}, std::pair{good.lotpack, badChunkData.lotpack}}) {
    testing::writeTextFile(to, testing::readTextFile(from));
  }
  testing::writeTextFile(badChunkData.chunkdata, std::string("\0\1\7", 3));
  const Result<BaseMapReport> report = render({good, noLotpack, badHeader, badChunkData});
  ASSERT_TRUE(report) << report.error().text();
  const std::vector<std::string> expected = {
      "world_0_0.lotpack: 1 bad chunks, the first: chunk " + std::to_string(brokenChunk()) + ": offset",
      "5_5.lotheader: no lotpack beside it",
      "6_6.lotheader: unsupported lotheader version 7",
      "world_7_7.lotpack: 1 bad chunks",
      "chunkdata_7_7.bin: chunkdata: chunk 0: unknown record type 7",
  };
  ASSERT_EQ(report->warnings.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(report->warnings[index].substr(0, expected[index].size()), expected[index]);
  }
  EXPECT_EQ(report->manifest.Cells.size(), 2u);  // 0_0 and 7_7, the latter without its walls
}

TEST_P(BaseMapTest, CellsLeftOfAndAboveSquareZero) {
  writeCell(-1, -1, [](std::int32_t x, std::int32_t y) { return LotSquareSpec{-1, {x == y ? road : water}}; }, true);
  writeFirstCell();
  ASSERT_TRUE(render({cellFiles(-1, -1), cellFiles(0, 0)}));
  const Result<TilesManifest> manifest = readTilesManifest((tiles() / "tiles.json").string());
  ASSERT_TRUE(manifest) << manifest.error().text();
  const int size = build().cellSize;
  EXPECT_EQ(manifest->Bounds.MinX, -size);
  EXPECT_EQ(manifest->Bounds.MinY, -size);
  EXPECT_EQ(manifest->MinZoom, build().build == 41 ? -2 : -1);  // a tile as large as 600 or 512 squares
  // Square (-1, -1) is the last pixel of tile (-1, -1); (-2, -1) the one before it.
  const RgbaImage corner = tile(0, 0, -1, -1);
  EXPECT_EQ(pixel(corner, 255, 255), paletteColour(SquareKind::road));
  EXPECT_EQ(pixel(corner, 254, 255), paletteColour(SquareKind::water));
  EXPECT_EQ(pixel(tile(0, 0, 0, 0), 0, 0), paletteColour(SquareKind::grass));
  EXPECT_EQ(pixel(tile(0, manifest->MinZoom, -1, -1), 254, 255), paletteColour(SquareKind::water));  // off the diagonal
  EXPECT_FALSE(tileFile(build().otherFloor, 0, -1, -1));
}

INSTANTIATE_TEST_SUITE_P(Builds, BaseMapTest, ::testing::ValuesIn(builds),
                         [](const auto& info) { return "build" + std::to_string(info.param.build); });

}  // namespace
}  // namespace wardmere::world
