// Integration test: the real indexer's tile rendering over map folders written by the test.
// The real indexer with -tiles over map folders written by the test: the
// cells chosen by the load order are drawn, tiles.json names them, a second
// run draws nothing, a damaged cell is a warning, a bad zoom is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "internal/world/png_image.hpp"
#include "internal/world/tile_render.hpp"
#include "internal/world/tiles_manifest.hpp"
#include "tests/support/process.hpp"
#include "tests/unit/world/header_builder.hpp"
#include "tests/unit/world/lot_builder.hpp"

namespace wardmere::testing {
namespace {

namespace stdfs = std::filesystem;

// A build-42 cell of one building whose every ground square is tile `ground`
// of {grass, water}.
void writeCell(const stdfs::path& folder, int x, int y, std::int32_t ground) {
  Header header;
  header.version = 1;
  header.magic = true;
  // The order of these names matters: `ground` is an index into them, so 0 gives every square the
  // grass tile and 1 the water tile. Swapping them would swap the colours the first test expects.
  header.strings = {"blends_natural_01_16", "blends_natural_02_0"};
  header.levels = {8, 1, 0, 0};
  header.rooms = {{"kitchen", 0, {{1, 1, 2, 2}}, 0}};
  header.buildings = {{0}};
  // All three files of a cell carry its coordinates: cell 1, 0 becomes 1_0.lotheader,
  // world_1_0.lotpack and chunkdata_1_0.bin. The damaged-cell test relies on this pattern to
  // overwrite just one of them.
  const std::string name = std::to_string(x) + "_" + std::to_string(y);
  writeTextFile((folder / (name + ".lotheader")).string(), buildHeader(header));
  writeTextFile((folder / ("world_" + name + ".lotpack")).string(),
                buildLotpack(42, 0, 0, [&](std::int32_t, std::int32_t, std::int32_t) { return LotSquareSpec{-1, {ground}}; }));
  writeTextFile((folder / ("chunkdata_" + name + ".bin")).string(),
                buildChunkData(42, [](std::int32_t, std::int32_t) -> std::uint8_t { return 0; }));
}

ProcessResult runIndexer(const std::string& folder, std::vector<std::string> arguments) {
  ProcessOptions options;
  options.arguments = std::move(arguments);
  // Running inside the temporary folder lets the tests pass short relative paths such as "maps"
  // and "tiles", and keeps the paths in the expected output free of the folder's random name.
  options.workingDirectory = folder;
  return runProcess(programPath("indexer"), options);
}

world::Rgba topLeftPixel(const stdfs::path& png) {
  // A gtest ASSERT cannot be used in a function that returns a value, so a failed decode is
  // recorded by EXPECT and a default pixel is returned instead of reading an image that is not
  // there.
  const Result<world::RgbaImage> image = world::decodePng(readTextFile(png.string()));
  EXPECT_TRUE(image) << png;
  return image ? image->pixels.front() : world::Rgba{};
}

TEST(IndexerTiles, RendersTheCellsOfTheLoadOrderAndReRunsWithoutDrawing) {
  TempDir folder;
  const stdfs::path maps = stdfs::path(folder.path()) / "maps";
  writeCell(maps / "ModTown", 0, 0, 1);  // water wins over the base game's grass
  writeCell(maps / "Base", 0, 0, 0);
  writeCell(maps / "Base", 1, 0, 0);
  // Cell 0_0 exists in both folders and ModTown is named first, so its copy is used. Cell 1_0
  // exists only in Base, so three written cells give two rendered ones.
  const std::vector<std::string> arguments = {"-input", "maps", "-map", "ModTown;Base", "-tiles", "tiles"};

  const ProcessResult first = runIndexer(folder.path(), arguments);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  // Tile and byte counts are left open because they depend on the encoder, but the leading [1-9]
  // still rejects zero.
  EXPECT_TRUE(std::regex_search(first.out, std::regex("\nRendered 2 cells \\(0 unchanged\\), [1-9][0-9]* tiles of [1-9][0-9]* "
                                                      "bytes, 0 removed, 0 warnings -> tiles\n$")))
      << first.out;

  const Result<world::TilesManifest> manifest = world::readTilesManifest(folder.file("tiles/tiles.json"));
  ASSERT_TRUE(manifest) << manifest.error().text();
  EXPECT_EQ(manifest->Build, 42);
  EXPECT_EQ(manifest->Floors, std::vector<std::int64_t>{0});
  ASSERT_EQ(manifest->Cells.size(), 2u);
  // Cells 0 and 1 lie side by side, 256 squares each, so the right edge is 2 * 256 = 512.
  EXPECT_EQ(manifest->Bounds.MaxX, 512);
  EXPECT_EQ(manifest->Generator.Name, "wardmere indexer");
  const auto colour = [](world::SquareKind kind) { return world::tilePalette()[static_cast<std::size_t>(kind)]; };
  // The last two parts of the path follow the cell: 0/0 shows cell 0_0, which must be ModTown's
  // water, and 1/0 shows cell 1_0 with Base's grass.
  EXPECT_EQ(topLeftPixel(stdfs::path(folder.path()) / "tiles/0/0/0/0.png"), colour(world::SquareKind::water));
  EXPECT_EQ(topLeftPixel(stdfs::path(folder.path()) / "tiles/0/0/1/0.png"), colour(world::SquareKind::grass));

  // Nothing drawn: the published manifest stays the very file it was.
  const stdfs::path published = stdfs::path(folder.path()) / "tiles" / "tiles.json";
  // Contents and write time must be taken before the second run, as the checks below compare
  // against them.
  const std::string publishedBytes = readTextFile(published);
  const auto publishedAt = stdfs::last_write_time(published);
  const ProcessResult second = runIndexer(folder.path(), arguments);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(second.out.ends_with("\nRendered 0 cells (2 unchanged), 0 tiles of 0 bytes, 0 removed, 0 warnings -> tiles\n"))
      << second.out;
  EXPECT_EQ(readTextFile(published), publishedBytes);
  // Equal bytes alone would also pass if the same manifest were written again; the unchanged time
  // shows that it was left untouched.
  EXPECT_EQ(stdfs::last_write_time(published), publishedAt);
}

TEST(IndexerTiles, DamagedCellIsAWarningAndBadZoomIsRefused) {
  TempDir folder;
  const stdfs::path maps = stdfs::path(folder.path()) / "maps";
  writeCell(maps, 0, 0, 0);
  writeCell(maps, 1, 0, 0);
  // The explicit length of 10 is needed because the data holds zero bytes; without it the string
  // would end after "LOTP\1". The same 10 appears in the warning checked below.
  writeTextFile((maps / "world_1_0.lotpack").string(), std::string("LOTP\1\0\0\0\x08\0", 10));

  const ProcessResult damaged = runIndexer(folder.path(), {"-input", "maps", "-tiles", "tiles"});
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  EXPECT_EQ(damaged.err, "warning: world_1_0.lotpack: lotpack of 10 bytes too short for its offset table\n");
  // The run still exits with 0, and the count of 21 tiles comes from the intact cell 0_0 alone.
  EXPECT_NE(damaged.out.find("\nRendered 1 cells (0 unchanged), 21 tiles of "), std::string::npos) << damaged.out;

  // 6 is the first value above the allowed range. The exact match on the error text also shows
  // that the damaged cell, still in the folder, adds no warning of its own here.
  const ProcessResult refused = runIndexer(folder.path(), {"-input", "maps", "-tiles", "tiles", "-tiles-max-zoom", "6"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tiles-max-zoom must be 0 to 5\n");
}

}  // namespace
}  // namespace wardmere::testing
