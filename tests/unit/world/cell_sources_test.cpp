// Choosing cell files across map folders and input roots: load order, copies, unnamed and missing folders.
#include "internal/world/cell_sources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "internal/common/flags.hpp"
#include "tests/support/temp_files.hpp"
#include "tests/unit/world/header_builder.hpp"

namespace wardmere::world {
namespace {

namespace stdfs = std::filesystem;
using testing::TempDir;
using testing::writeTextFile;

// A cell's header, holding one office, in `folder`.
void writeCell(const stdfs::path& folder, const std::string& cell) {
  // The building list names room 0, the only room. Version stays at its default of 1 even in the
  // build 41 case further down, and the selection still succeeds there, so picking files does not
  // depend on the header version matching the build.
  testing::Header header;
  header.rooms = {{"office", 0, {{0, 0, 1, 1}}}};
  header.buildings = {{0}};
  // The tests pass folders they have not created, so this step relies on writeTextFile making the
  // missing parents.
  writeTextFile((folder / (cell + ".lotheader")).string(), testing::buildHeader(header));
}

// Keeps the order of selection.cells, because the tests compare order as well as content.
std::vector<std::string> headersOf(const CellSelection& selection) {
  std::vector<std::string> headers;
  for (const CellSource& cell : selection.cells) headers.push_back(cell.header);
  return headers;
}

// A failed selection is recorded with EXPECT, since ASSERT cannot be used in a function that
// returns a value. The caller then gets an empty selection.
CellSelection select(std::vector<std::string> inputs, std::optional<std::string> map, std::int64_t build = 42) {
  CellQuery query{.inputs = std::move(inputs), .mapOrder = std::nullopt, .build = build};
  // Without a map line the order stays nullopt, which means that no load order was given. The two
  // cases warn differently about copies, so the distinction has to reach the query.
  if (map) query.mapOrder = parseMapOrder(*map);
  Result<CellSelection> selection = CellSources(query);
  EXPECT_TRUE(selection.has_value()) << selection.error().text();
  return selection.value_or(CellSelection{});
}

TEST(MapOrder, SplitsTheMapLineAtSemicolons) {
  EXPECT_EQ(parseMapOrder("MyTown;Muldraugh, KY"), (std::vector<std::string>{"MyTown", "Muldraugh, KY"}));
  // Splitting gives "  MyTown ", " ", "Muldraugh, KY" and "". Trimming and then dropping the empty
  // pieces leaves two names. The comma is part of a name, not a separator.
  EXPECT_EQ(parseMapOrder("  MyTown ; ;Muldraugh, KY;"), (std::vector<std::string>{"MyTown", "Muldraugh, KY"}));
  // A line of nothing but blanks and semicolons gives an empty list, not a list holding an empty
  // name.
  EXPECT_EQ(parseMapOrder(" ; "), std::vector<std::string>{});
}

// A path as the selection writes it: with the system's own separators, while
// the expectations below are written with "/".
std::string native(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  // Elsewhere than on Windows the path comes back unchanged.
  return path;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary folder.
class CellSourcesTest : public ::testing::Test {
 protected:
  stdfs::path root() const { return stdfs::path(folder.path()); }
  // Only composes a path. The folder comes into being when a test writes its first cell there.
  std::string maps() const { return (root() / "maps").string(); }
  TempDir folder;
};

// Three headers cover two cells: 0_0 lies in A and B, 1_0 only in A. With no order to choose by,
// all three are kept, folder by folder.
TEST_F(CellSourcesTest, WithoutLoadOrderEveryCopyIsReadAndCounted) {
  writeCell(root() / "maps" / "A", "0_0");
  writeCell(root() / "maps" / "A", "1_0");
  writeCell(root() / "maps" / "B", "0_0");
  const CellSelection selection = select({maps()}, std::nullopt);
  EXPECT_EQ(headersOf(selection), (std::vector<std::string>{native(maps() + "/A/0_0.lotheader"), native(maps() + "/A/1_0.lotheader"),
                                                            native(maps() + "/B/0_0.lotheader")}));
  EXPECT_EQ(selection.headerFiles, 3u);
  // Counts cells, not files: 0_0 has two copies but adds one.
  EXPECT_EQ(selection.duplicatedCells, 1u);
  EXPECT_EQ(selection.warnings(),
            std::vector<std::string>{
                "1 cells lie in more than one map folder and every copy was indexed; give the server's load order "
                "with -map (the Map= line of servertest.ini) to keep only the copy the game loads"});
}

// Both orders run over the same three files, so any difference in the result comes from the load
// order alone.
TEST_F(CellSourcesTest, TheFirstNamedFolderHoldingACellWinsItEitherWay) {
  writeCell(root() / "maps" / "A", "0_0");
  writeCell(root() / "maps" / "B", "0_0");
  writeCell(root() / "maps" / "B", "2_0");
  {
    SCOPED_TRACE("A before B");
    // A/0_0 wins and B/0_0 is skipped, while B/2_0 stays because no earlier folder holds that
    // cell. Priority is settled cell by cell, not by whole folder.
    const CellSelection selection = select({maps()}, "A;B");
    EXPECT_EQ(headersOf(selection),
              (std::vector<std::string>{native(maps() + "/A/0_0.lotheader"), native(maps() + "/B/2_0.lotheader")}));
    EXPECT_EQ(selection.cells[0].folder, native(maps() + "/A"));
    EXPECT_EQ(selection.cells[0].cell, "0_0");
    EXPECT_EQ(selection.skippedCopies, 1u);
    EXPECT_EQ(selection.warnings(),
              std::vector<std::string>{"1 cell headers skipped: a folder earlier in -map holds the same cell"});
  }
  {
    SCOPED_TRACE("B before A");
    // B now supplies both cells, and A's only header is the skipped copy.
    const CellSelection selection = select({maps()}, "B;A");
    EXPECT_EQ(headersOf(selection),
              (std::vector<std::string>{native(maps() + "/B/0_0.lotheader"), native(maps() + "/B/2_0.lotheader")}));
    EXPECT_EQ(selection.skippedCopies, 1u);
    // Skipped headers still count as found: two kept plus one skipped make three.
    EXPECT_EQ(selection.headerFiles, 3u);
  }
}

TEST_F(CellSourcesTest, FoldersLeftOutOfTheLoadOrderAreNotReadAndListed) {
  writeCell(root() / "maps" / "Muldraugh, KY", "0_0");
  writeCell(root() / "maps" / "Old Town", "5_5");
  // A folder nested in a map folder, and the one under ChallengeMaps below, are neither read nor
  // listed as unnamed. Only Old Town is reported.
  writeCell(root() / "maps" / "Old Town" / "deeper", "6_6");
  writeCell(root() / "maps" / "ChallengeMaps" / "Kingsmouth", "7_7");
  stdfs::create_directories(root() / "maps" / "Riverside, KY");  // named, present, but holds no header
  // Covers the three states of a named folder: present with a header, present without one, and
  // absent. Only the absent one, Gone, counts as missing.
  const CellSelection selection = select({maps()}, "Muldraugh, KY;Riverside, KY;Gone");
  EXPECT_EQ(headersOf(selection), std::vector<std::string>{native(maps() + "/Muldraugh, KY/0_0.lotheader")});
  EXPECT_EQ(selection.unnamedFolders, std::vector<std::string>{native(maps() + "/Old Town")});
  // A missing folder is reported by its name as given in the load order, as there is no path to
  // show, whereas unnamed folders carry their full path.
  EXPECT_EQ(selection.missingFolders, std::vector<std::string>{"Gone"});
  EXPECT_EQ(selection.warnings(),
            (std::vector<std::string>{"map folders not named in -map are not read: " + quote(native(maps() + "/Old Town")),
                                      "map folders named in -map not found below -input: \"Gone\""}));
}

TEST_F(CellSourcesTest, SeveralInputsShareOneLoadOrder) {
  const std::string game = (root() / "game" / "media" / "maps").string();
  const std::string mods = (root() / "workshop" / "mods" / "MyTown" / "media" / "maps").string();
  writeCell(stdfs::path(game) / "Muldraugh, KY", "0_0");
  writeCell(stdfs::path(game) / "Muldraugh, KY", "1_0");
  writeCell(stdfs::path(mods) / "MyTown", "1_0");
  // The inputs list the game first, but the load order puts MyTown first. MyTown's 1_0 therefore
  // beats the game's copy and also leads the result: the load order ranks folders across all
  // inputs.
  const CellSelection selection = select({game, mods}, "MyTown;Muldraugh, KY");
  EXPECT_EQ(headersOf(selection), (std::vector<std::string>{native(mods + "/MyTown/1_0.lotheader"),
                                                            native(game + "/Muldraugh, KY/0_0.lotheader")}));
  // Each cell remembers which input it came from, spelled as the caller gave it.
  EXPECT_EQ(selection.cells[0].input, mods);
  EXPECT_EQ(selection.cells[1].input, game);
  EXPECT_EQ(selection.skippedCopies, 1u);
  EXPECT_TRUE(selection.unnamedFolders.empty());
}

// Here the input is itself the map folder, so the name in the load order has to match the last
// element of the input path rather than a folder below it.
TEST_F(CellSourcesTest, AMapFolderGivenAsTheInputMatchesItsOwnName) {
  const std::string town = maps() + "/MyTown";
  writeCell(town, "3_3");
  const CellSelection selection = select({town}, "MyTown");
  EXPECT_EQ(headersOf(selection), std::vector<std::string>{native(town + "/3_3.lotheader")});
  EXPECT_EQ(selection.cells[0].folder, native(town));
  EXPECT_TRUE(selection.warnings().empty());
}

// Build 41 resolves every file name on its own, so a cell's lotpack may come
// from a folder that lacks its header; build 42 keeps a cell's files with the
// header of the highest-priority folder that holds one.
TEST_F(CellSourcesTest, CellFilesFallThroughByBuild) {
  const stdfs::path first = root() / "maps" / "First";
  const stdfs::path second = root() / "maps" / "Second";
  writeCell(first, "0_0");
  writeTextFile((first / "world_0_0.lotpack").string(), "first");
  // The file that tells the builds apart: First holds a lotpack for 1_0 but no header for it,
  // while Second holds both.
  writeTextFile((first / "world_1_0.lotpack").string(), "first, without its header");
  writeCell(second, "0_0");
  writeCell(second, "1_0");
  writeTextFile((second / "world_1_0.lotpack").string(), "second");
  writeTextFile((second / "chunkdata_1_0.bin").string(), "second");

  for (const std::int64_t build : {41, 42}) {
    SCOPED_TRACE(build);
    const CellSelection selection = select({maps()}, "First;Second", build);
    // ASSERT stops the test here, because the lines below index both cells.
    ASSERT_EQ(selection.cells.size(), 2u);
    EXPECT_EQ(selection.cells[0].header, native(first.string() + "/0_0.lotheader"));
    EXPECT_EQ(selection.cells[0].lotpack, native(first.string() + "/world_0_0.lotpack"));
    // No folder has chunkdata for 0_0, and a file that is not found is left as an empty string
    // instead of failing the selection.
    EXPECT_EQ(selection.cells[0].chunkdata, "");
    EXPECT_EQ(selection.cells[1].header, native(second.string() + "/1_0.lotheader"));
    EXPECT_EQ(selection.cells[1].folder, native(second.string()));
    // For 1_0 build 41 takes First's lotpack, the earliest folder with that file name. Build 42
    // takes Second's, next to the chosen header.
    EXPECT_EQ(selection.cells[1].lotpack,
              native((build == 41 ? first.string() : second.string()) + "/world_1_0.lotpack"));
    // Only Second has this file, so both builds agree on it.
    EXPECT_EQ(selection.cells[1].chunkdata, native(second.string() + "/chunkdata_1_0.bin"));
  }
}

TEST_F(CellSourcesTest, AMissingInputIsTheWalksError) {
  // An empty initializer leaves mapOrder without a value, so this runs with no load order. The
  // error repeats the input path as given, which is why native() is not applied.
  const Result<CellSelection> selection = CellSources({.inputs = {maps() + "/nowhere"}, .mapOrder = {}, .build = 42});
  ASSERT_FALSE(selection.has_value());
  EXPECT_EQ(selection.error().text(), "stat " + maps() + "/nowhere: no such file or directory");
}

}  // namespace
}  // namespace wardmere::world
