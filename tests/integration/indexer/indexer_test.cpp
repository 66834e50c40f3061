// The real indexer binary over folder trees built in the test: catalog and summary bytes, warnings, the summary line, exit statuses, atomic writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "internal/common/timefmt.hpp"
#include "tests/support/process.hpp"
#include "tests/unit/world/header_builder.hpp"

namespace wardmere::testing {
namespace {

namespace stdfs = std::filesystem;

// Files named like the indexer's temporary output anywhere below `folder`.
std::vector<std::string> temporaryFiles(const stdfs::path& folder) {
  // The dash tells them apart: catalog-12.json matches, while the finished catalog.json does not.
  // The callers expect an empty list, so the unspecified order of the walk does not matter.
  std::vector<std::string> found;
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("catalog-") && name.ends_with(".json")) found.push_back(entry.path().string());
  }
  return found;
}

ProcessResult runIndexer(const std::string& folder, std::vector<std::string> arguments) {
  ProcessOptions options;
  options.arguments = std::move(arguments);
  options.workingDirectory = folder;
  return runProcess(programPath("indexer"), options);
}

// Puts all the given rooms into one building, which refers to them by index: two rooms give the
// references 0 and 1. Version 0 is what the indexer accepts for build 41 and version 1 for build
// 42.
Header building(std::int32_t version, std::vector<HeaderRoom> rooms) {
  Header header;
  header.version = version;
  std::vector<std::int32_t> references;
  // Has to run before the rooms are moved into the header, as it needs their count.
  for (std::size_t index = 0; index < rooms.size(); ++index) references.push_back(static_cast<std::int32_t>(index));
  header.rooms = std::move(rooms);
  header.buildings = {references};
  return header;
}

// A map folder with good headers at several depths, headers that fail in
// different ways, files that are not headers, and challenge maps.
void writeMapTree(const stdfs::path& maps) {
  // A room is a name, a level and rectangles of x, y, width and height. These two span x 10 to 18
  // and y 20 to 24, the bounds expected for the Residence.
  Header top = building(1, {{"Bedroom", 0, {{10, 20, 5, 4}}}, {"kitchen", 0, {{15, 20, 3, 3}}}});
  top.magic = true;
  top.strings = {"blends_natural_01_16", "walls_exterior_house_01_0"};
  top.rooms.push_back({"bar & <grill>\xff", 1, {{100, 100, 2, 2}}});
  // Index 2 is the room just added, so this header holds two buildings and gives two POIs.
  top.buildings.push_back({2});
  writeTextFile(maps / "0_0.lotheader", buildHeader(top));

  // Version 0 does not fit the default build 42, and the name a_1 in the next file is not a pair
  // of cell numbers. Each gives one warning and no POI.
  writeTextFile(maps / "B" / "9_9.lotheader", buildHeader(building(0, {{"office", 0, {{0, 0, 1, 1}}}})));
  writeTextFile(maps / "B" / "a_1.lotheader", buildHeader(building(1, {{"office", 0, {{0, 0, 1, 1}}}})));

  // A negative cell number: the cell starts at x 3 * 256 = 768 and y -2 * 256 = -512. The one
  // building holds a grocery and a pharmacy and gives two POIs, the second with a shop suffix on
  // its id.
  writeTextFile(maps / "Muldraugh, KY" / "3_-2.lotheader",
            buildHeader(building(1, {{"grocery", 0, {{0, 0, 4, 4}}}, {"pharmacy", 0, {{4, 0, 2, 2}}}})));
  ByteWriter damaged;
  writePreamble(damaged, 1, false, {});
  // Promises two rooms, but the second breaks off after its name with two bytes, too few for the
  // next 32-bit number. That gives the "unexpected EOF" warning, and the whole room before it must
  // not yield a POI.
  damaged.i32(2);
  writeRoom(damaged, {"kitchen", 0, {{0, 0, 2, 2}}});
  damaged.line("bedroom").raw("\x01\x02");
  writeTextFile(maps / "Muldraugh, KY" / "5_5.lotheader", damaged.bytes());
  writeTextFile(maps / "Muldraugh, KY" / "notes.txt", "not a header");
  // Challenge maps are left out at any depth and whatever the case of the folder name. If either
  // of the two were read, a police building would show up and the header count would pass 6.
  writeTextFile(maps / "Muldraugh, KY" / "sub" / "challengemaps" / "2_2.lotheader",
            buildHeader(building(1, {{"police", 0, {{0, 0, 1, 1}}}})));
  writeTextFile(maps / "ChallengeMaps" / "1_1.lotheader", buildHeader(building(1, {{"police", 0, {{0, 0, 1, 1}}}})));

  writeTextFile(maps / "a" / "b" / "1_1.lotheader", buildHeader(building(1, {{"office", 0, {{0, 0, 1, 1}}}})));
}

// The records are in byte order of their ids, not in the order written: "/" sorts before ":" and
// "M" before "a". The text stops before the metadata, which holds the time of the run. The
// Residence sits at 12.5, 22, the centre of its bedroom (10 + 5 / 2, 20 + 4 / 2) and not of its
// bounds.
const std::string expectedPOIs =
    R"({"pois":[)"
    R"({"id":"vanilla/Muldraugh, KY:3:-2:0:0","name":"Medical Facility","category":"Medical",)"
    R"("subtype":"Medical Facility","x":773,"y":-511,"z":0,"source":"vanilla/Muldraugh, KY",)"
    R"("rooms":["pharmacy"],"bounds":[772,-512,774,-510]},)"
    R"({"id":"vanilla/Muldraugh, KY:3:-2:0:0:shop-food-supplies","name":"Food Supplies","category":"Food",)"
    R"("subtype":"Food Supplies","x":770,"y":-510,"z":0,"source":"vanilla/Muldraugh, KY",)"
    R"("rooms":["grocery"],"bounds":[768,-512,772,-508]},)"
    R"({"id":"vanilla/a/b:1:1:0:0","name":"Office","category":"Government","subtype":"Office",)"
    R"("x":256.5,"y":256.5,"z":0,"source":"vanilla/a/b","rooms":["office"],"bounds":[256,256,257,257]},)"
    R"({"id":"vanilla:0:0:0:0","name":"Residence","category":"Residential","subtype":"Residence",)"
    R"("x":12.5,"y":22,"z":0,"source":"vanilla","rooms":["Bedroom","kitchen"],"bounds":[10,20,18,24]},)"
    R"({"id":"vanilla:0:0:1:1","name":"Entertainment","category":"Entertainment","subtype":"Entertainment",)"
    R"("x":101,"y":101,"z":1,"source":"vanilla","rooms":["bar \u0026 \u003cgrill\u003e\ufffd"],)"
    R"("bounds":[100,100,102,102]}],)";

TEST(Indexer, IndexesAMapTree) {
  TempDir folder;
  writeMapTree(stdfs::path(folder.path()) / "maps");
  // Rounded down because the catalog's time has whole seconds: a run begun at 5.7 s may record 5
  // s, which would lie before an unrounded start.
  const auto before = std::chrono::floor<std::chrono::seconds>(timefmt::now());
  // Parsing stops at the first argument that is not an option: -build 40 is ignored.
  const ProcessResult result = runIndexer(folder.path(), {"--input=maps", "ignored", "-build", "40"});
  const auto after = timefmt::now();
  ASSERT_EQ(result.status, 0) << result.err;
  // Headers that fail do not fail the run; their warnings go into the catalog's metadata and
  // standard error stays empty.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "Indexed 5 POIs, 0 loot lists, 3 warnings -> data/catalog.json\n");

  const std::string catalog = readTextFile(stdfs::path(folder.path()) / "data" / "catalog.json");
  std::smatch indexedAt;
  // The match refers into `catalog`, so that string has to stay alive and unchanged while
  // indexedAt is used.
  ASSERT_TRUE(std::regex_search(catalog, indexedAt, std::regex(R"re("indexedAt":"([^"]*)")re"))) << catalog;
  const Result<timefmt::Time> when = timefmt::parse(indexedAt[1].str());
  ASSERT_TRUE(when.has_value()) << indexedAt[1];
  // Formatting the parsed time again must give the same text, which rules out fractions and other
  // spellings of the same moment.
  EXPECT_EQ(indexedAt[1].str(), timefmt::formatSeconds(*when));
  EXPECT_GE(*when, before);
  EXPECT_LE(*when, after);

  // The whole file is compared byte for byte, with only the time taken from the output. The 6
  // header files include the three that gave warnings, but neither notes.txt nor the challenge
  // maps.
  const std::string expected =
      expectedPOIs +
      R"("metadata":{"build":42,"formatVersion":2,"headerFiles":6,"indexedAt":")" + indexedAt[1].str() + R"(",)"
      R"("inventoryInspected":false,"lootLists":0,"lootRooms":0,"lootSources":{},"poisWithLoot":0,)"
      R"("source":"vanilla","warnings":["header version 0 does not match configured build 42",)"
      R"("not a cell header: maps/B/a_1.lotheader","5_5.lotheader: malformed header: unexpected EOF"]}})"
      "\n";
  EXPECT_EQ(catalog, expected);
  EXPECT_EQ(readTextFile(stdfs::path(folder.path()) / "data" / "catalog.json.summary.json"),
            R"({"lootLists":0,"lootRooms":0,"poiCount":5,"poisWithLoot":0,"warningCount":3})"
            "\n");
  // Mode 0755 on the folder, which did not exist before the run.
  EXPECT_EQ(stdfs::status(stdfs::path(folder.path()) / "data").permissions(),
            stdfs::perms::owner_all | stdfs::perms::group_read | stdfs::perms::group_exec |
                stdfs::perms::others_read | stdfs::perms::others_exec);
  EXPECT_EQ(temporaryFiles(folder.path()), std::vector<std::string>{});
}

TEST(Indexer, SourceOptionBuild41AndASecondRunReplacesTheCatalog) {
  TempDir folder;
  const stdfs::path maps = stdfs::path(folder.path()) / "media" / "maps";
  // Version 0 fits build 41, so no warning is expected. The input is the maps folder itself, and
  // the source in the output is the -source value plus the folder name below it.
  writeTextFile(maps / "Riverside" / "2_3.lotheader", buildHeader(building(0, {{"bedroom", 0, {{10, 20, 5, 4}}}})));
  const std::string output = folder.file("out/nested/catalog.json");
  // An older file at the output path must be replaced in full, and without an error.
  writeTextFile(output, "previous catalog");

  const ProcessResult result =
      runIndexer(folder.path(), {"-input", maps.string(), "-build=41", "-source", "mod", "-output", output});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Indexed 1 POIs, 0 loot lists, 0 warnings -> " + output + "\n");
  const std::string catalog = readTextFile(output);
  // Cells are 300 wide in build 41, not 256: x is 2 * 300 + 10 = 610 and y is 3 * 300 + 20 = 920,
  // with the centre at 612.5, 922. Only the start and the end of the file are compared, as the
  // time lies between them.
  EXPECT_TRUE(catalog.starts_with(
      R"({"pois":[{"id":"mod/Riverside:2:3:0:0","name":"Residence","category":"Residential","subtype":"Residence",)"
      R"("x":612.5,"y":922,"z":0,"source":"mod/Riverside","rooms":["bedroom"],"bounds":[610,920,615,924]}],)"
      R"("metadata":{"build":41,)"))
      << catalog;
  EXPECT_TRUE(catalog.ends_with(R"(,"source":"mod","warnings":[]}})"
                                "\n"))
      << catalog;
  EXPECT_EQ(readTextFile(output + ".summary.json"),
            R"({"lootLists":0,"lootRooms":0,"poiCount":1,"poisWithLoot":0,"warningCount":0})"
            "\n");
}

// A game's maps and a mod's maps that replaces one of its cells: the load
// order keeps the mod's copy, a folder left out is not read, and without a
// load order both copies are indexed and counted.
TEST(Indexer, LoadOrderAcrossInputs) {
  TempDir folder;
  const stdfs::path root(folder.path());
  const stdfs::path game = root / "game" / "media" / "maps";
  const stdfs::path mod = root / "mod" / "media" / "maps";
  // Cell 0_0 exists in Muldraugh and in MyTown with different rooms, so the name of the resulting
  // POI shows which copy was used: Residence for the game's, Post Office for the mod's.
  writeTextFile(game / "Muldraugh, KY" / "0_0.lotheader", buildHeader(building(0, {{"bedroom", 0, {{0, 0, 2, 2}}}})));
  writeTextFile(game / "Muldraugh, KY" / "1_0.lotheader", buildHeader(building(0, {{"fossoil", 0, {{0, 0, 2, 2}}}})));
  writeTextFile(game / "Unused" / "5_5.lotheader", buildHeader(building(0, {{"bank", 0, {{0, 0, 2, 2}}}})));
  writeTextFile(mod / "MyTown" / "0_0.lotheader", buildHeader(building(0, {{"post", 0, {{0, 0, 2, 2}}}})));
  // Returns each POI as "id name" in catalog order. The pattern relies on the name directly
  // following the id in the JSON.
  const auto ids = [&](const std::string& catalog) {
    std::vector<std::string> found;
    const std::regex id(R"re("id":"([^"]*)","name":"([^"]*)")re");
    for (auto match = std::sregex_iterator(catalog.begin(), catalog.end(), id); match != std::sregex_iterator(); ++match) {
      found.push_back((*match)[1].str() + " " + (*match)[2].str());
    }
    return found;
  };
  {
    SCOPED_TRACE("-map with both inputs");
    // Folders are separated by semicolons, since a name may hold a comma and a space. The earlier
    // one wins: MyTown keeps 0_0, Muldraugh adds only 1_0, and Unused is not read, which leaves 2
    // POIs.
    const ProcessResult result = runIndexer(
        folder.path(), {"-input", game.string(), "-input", mod.string(), "-build", "41", "-map", "MyTown;Muldraugh, KY"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // On success the warnings follow the summary line on standard output.
    EXPECT_EQ(result.out,
              "Indexed 2 POIs, 0 loot lists, 2 warnings -> data/catalog.json\n"
              "warning: 1 cell headers skipped: a folder earlier in -map holds the same cell\n"
              "warning: map folders not named in -map are not read: \"" + (game / "Unused").string() + "\"\n");
    const std::string catalog = readTextFile(root / "data" / "catalog.json");
    EXPECT_EQ(ids(catalog), (std::vector<std::string>{"vanilla/Muldraugh, KY:1:0:0:0 Fuel Station",
                                                      "vanilla/MyTown:0:0:0:0 Post Office"}));
    // Counts the headers found, not those used: two in Muldraugh, one in Unused and one in MyTown.
    EXPECT_NE(catalog.find(R"("headerFiles":4,)"), std::string::npos) << catalog;
  }
  {
    SCOPED_TRACE("without -map every copy is read");
    // Writes over the catalog of the block above. All four headers are indexed, and the single
    // warning is for cell 0_0, the only one held by two folders.
    const ProcessResult result = runIndexer(folder.path(), {"-input", game.string(), "-input", mod.string(), "-build", "41"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Indexed 4 POIs, 0 loot lists, 1 warnings -> data/catalog.json\n"
              "warning: 1 cells lie in more than one map folder and every copy was indexed; give the server's load "
              "order with -map (the Map= line of servertest.ini) to keep only the copy the game loads\n");
    EXPECT_EQ(ids(readTextFile(root / "data" / "catalog.json")),
              (std::vector<std::string>{"vanilla/Muldraugh, KY:0:0:0:0 Residence", "vanilla/Muldraugh, KY:1:0:0:0 Fuel Station",
                                        "vanilla/MyTown:0:0:0:0 Post Office", "vanilla/Unused:5:5:0:0 Bank"}));
  }
}

// One failing command line and what it must give. Status 2 stands for a command line that cannot
// be used, status 1 for a run that was started and failed.
struct FailureCase {
  std::string label;
  std::vector<std::string> arguments;
  int status;
  std::string error;      // the whole of standard error, or its start when `prefix`
  bool prefix = false;
};

TEST(Indexer, FailureRoads) {
  // The cases share this tree and the one with `-input .` searches all of it, so a folder with
  // headers added here also changes that case's list of names and its total of 13.
  TempDir folder;
  const stdfs::path root(folder.path());
  writeTextFile(root / "good" / "0_0.lotheader", buildHeader(building(1, {{"office", 0, {{0, 0, 1, 1}}}})));
  stdfs::create_directories(root / "empty");
  writeTextFile(root / "empty" / "readme.txt", "");
  // The input given is the inner folder, so this checks that a challenge-map folder above the
  // input counts as well.
  writeTextFile(root / "ChallengeMaps" / "inner" / "0_0.lotheader", buildHeader(building(1, {{"office", 0, {{0, 0, 1, 1}}}})));
  writeTextFile(root / "old" / "0_0.lotheader", buildHeader(building(0, {{"office", 0, {{0, 0, 1, 1}}}})));
  writeTextFile(root / "old" / "0_1.lotheader", buildHeader(building(0, {{"office", 0, {{0, 0, 1, 1}}}})));
  // Rooms alone are not enough: with no building referring to them, the header is read without a
  // warning and yields nothing.
  Header noBuildings = building(1, {{"office", 0, {{0, 0, 1, 1}}}});
  noBuildings.buildings.clear();
  writeTextFile(root / "bare" / "0_0.lotheader", buildHeader(noBuildings));
  // A building made up only of this room counts as no building.
  writeTextFile(root / "bare" / "0_1.lotheader", buildHeader(building(1, {{"emptyoutside", 0, {{0, 0, 9, 9}}}})));
  // Five equal warnings go past the limit for repeats: three are written out and the other two
  // become "(and 2 more like it)".
  for (int cell = 0; cell < 5; ++cell) {
    writeTextFile(root / "many" / ("0_" + std::to_string(cell) + ".lotheader"),
                  buildHeader(building(0, {{"office", 0, {{0, 0, 1, 1}}}})));
  }
  // One header fails on its version and one is read but holds no building, so the message must
  // explain both.
  writeTextFile(root / "mixed" / "0_0.lotheader", buildHeader(building(0, {{"office", 0, {{0, 0, 1, 1}}}})));
  writeTextFile(root / "mixed" / "0_1.lotheader", buildHeader(noBuildings));
  writeTextFile(root / "one" / "0_0.lotheader", buildHeader(noBuildings));
  // A regular file in the place of a folder makes creating the output folder fail.
  writeTextFile(root / "blocker", "a file where a folder should be");

  // Expected even together with a wrong build, which shows that a missing input is reported before
  // the build is checked.
  const std::string usage =
      "Usage: indexer -input C:/pzserver/media/maps -loot C:/pzserver/media/lua/server/Items -output "
      "data/catalog.json\n";
  const std::string noHeaders =
      "no .lotheader files found; server saves do not contain installed map assets. Supply the matching game "
      "installation media/maps directory\n";
  // The total of 13 for `-input .` is bare 2, good 1, many 5, mixed 2, old 2 and one 1, with
  // ChallengeMaps left out. There "empty" is not reported as missing, because the folder exists;
  // only "nowhere" is. Where no warnings were collected, the message still ends in "; " before the
  // line break.
  const std::vector<FailureCase> cases = {
      {"no options", {}, 2, usage},
      {"no input, even with a wrong build", {"-build", "40"}, 2, usage},
      {"build not 41 or 42", {"-input", "good", "-build", "40"}, 1, "build must be 41 or 42\n"},
      {"build not an integer", {"-input", "good", "-build", "x"}, 2,
       "invalid value \"x\" for flag -build: parse error\nUsage of ", true},
      {"unknown option", {"-nope"}, 2, "flag provided but not defined: -nope\nUsage of ", true},
      {"input missing", {"-input", "missing"}, 1, "stat missing: no such file or directory\n"},
      {"no header files", {"-input", "empty"}, 1, noHeaders},
      {"input below a challenge-map folder", {"-input", "ChallengeMaps/inner"}, 1, noHeaders},
      {"every header of the wrong build", {"-input", "old"}, 1,
       "no buildings indexed; header version 0 does not match configured build 42; header version 0 does not "
       "match configured build 42\nthe map files are build 41: run again with -build 41\n"},
      {"the same warning many times is counted", {"-input", "many"}, 1,
       "no buildings indexed; header version 0 does not match configured build 42; header version 0 does not "
       "match configured build 42; header version 0 does not match configured build 42 (and 2 more like it)\n"
       "the map files are build 41: run again with -build 41\n"},
      {"build 42 files read as build 41", {"-input", "bare", "-build", "41"}, 1,
       "no buildings indexed; header version 1 does not match configured build 41; header version 1 does not "
       "match configured build 41\nthe map files are build 42: run again with -build 42\n"},
      {"headers without buildings, one only of a building's outside", {"-input", "bare"}, 1,
       "no buildings indexed; \n2 cell headers were read and none holds a building\n"},
      {"one header without buildings", {"-input", "one"}, 1,
       "no buildings indexed; \n1 cell header was read and it holds no building\n"},
      {"some of the wrong build, some without buildings", {"-input", "mixed"}, 1,
       "no buildings indexed; header version 0 does not match configured build 42\n"
       "1 cell header was read and it holds no building\n"},
      {"-map names no folder that holds headers", {"-input", ".", "-map", "empty;nowhere"}, 1,
       "no buildings indexed; map folders not named in -map are not read: \"bare\", \"good\", \"many\", "
       "\"mixed\", \"old\", \"one\"; map folders named in -map not found below -input: \"nowhere\"\n"
       "-map names none of the map folders that hold the 13 cell headers found below -input\n"},
      {"output folder cannot be made", {"-input", "good", "-output", "blocker/catalog.json"}, 1,
       "mkdir blocker: not a directory\n"},
  };
  for (const FailureCase& example : cases) {
    SCOPED_TRACE(example.label);
    const ProcessResult result = runIndexer(folder.path(), example.arguments);
    EXPECT_EQ(result.status, example.status);
    EXPECT_EQ(result.out, "");
    // Option errors are followed by the list of options, so those cases compare only the start;
    // the others must match to the last byte.
    if (example.prefix) {
      EXPECT_TRUE(result.err.starts_with(example.error)) << result.err;
    } else {
      EXPECT_EQ(result.err, example.error);
    }
  }
  // The cases without -output would write to data, so this shows that a failed run does not even
  // create the folder.
  EXPECT_FALSE(stdfs::exists(root / "data"));
}

TEST(Indexer, HelpListsTheOptions) {
  TempDir folder;
  const ProcessResult result = runIndexer(folder.path(), {"-help"});
  EXPECT_EQ(result.status, 0);
  // The streams are joined, so the test does not depend on which of them carries the help.
  const std::string listing = result.out + result.err;
  // Each entry is the option on one line, then four spaces, a tab and its description, with the
  // default in brackets where there is one.
  for (const std::string text : {"-input string\n    \tmap folder or installation directory (required)\n",
                                 "-output string\n    \tcatalog output (default \"data/catalog.json\")\n",
                                 "-build int\n    \tPZ build: 41 or 42 (default 42)\n",
                                 "-source string\n    \tmap provenance identifier (default \"vanilla\")\n",
                                 "-loot string\n    \tLua distributions directory (optional)\n",
                                 "-version\n    \tprint the version and the commit it was built from, then exit\n"}) {
    EXPECT_NE(listing.find(text), std::string::npos) << text << " in\n" << listing;
  }
}

TEST(Indexer, VersionNeedsNoInput) {
  TempDir folder;
  const ProcessResult result = runIndexer(folder.path(), {"-version"});
  EXPECT_EQ(result.status, 0);
  // regex_match must cover the whole output, so extra text fails. It accepts, for example,
  // "indexer 1.2.3 (commit 0a1b2c3-dirty)" or "unknown" in place of the commit.
  EXPECT_TRUE(std::regex_match(result.out, std::regex(R"(indexer \d+\.\d+\.\d+ \(commit ([0-9a-f]{7,}(-dirty)?|unknown)\)\n)")))
      << result.out;
  EXPECT_EQ(result.err, "");
  // Printing the version must not create the output folder or any other file.
  EXPECT_TRUE(stdfs::is_empty(folder.path()));
}

// Sets the modification time of every file below `root` an hour back, as
// inputs are once they have settled.
void settle(const stdfs::path& root) {
  // Needed because an input written just before a run is not taken as settled, and the indexer
  // then builds again each time. Folders keep their own times; only regular files are set.
  const auto past = stdfs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) stdfs::last_write_time(entry.path(), past);
  }
}

// A run over inputs unchanged since the catalog was written keeps the
// catalog file as it is; any change to what the catalog is made from, or
// doubt about the catalog file, builds it again.
TEST(Indexer, UnchangedInputsKeepTheCatalog) {
  TempDir folder;
  const stdfs::path root(folder.path());
  writeMapTree(root / "maps");
  writeTextFile(root / "loot" / "Distributions.lua", "Distributions = { }\n");
  // Has to come after the last input is written and before the first run, or the second run could
  // not keep the catalog.
  settle(root);
  const stdfs::path catalog = root / "data" / "catalog.json";
  const stdfs::path summary = root / "data" / "catalog.json.summary.json";
  const std::vector<std::string> standard = {"-input", "maps", "-loot", "loot"};
  // The summary line and the warnings after it of the last run that built
  // the catalog: " 5 POIs, ... -> data/catalog.json", "\nwarning: ...".
  std::string counts;
  // Begins at the line break that ends the summary line, so it is a bare line break when there
  // were no warnings.
  std::string lastNotices;
  // The run, and whether it kept the catalog: the same bytes and time, the
  // counts of the run that built it.
  const auto runKept = [&](const std::vector<std::string>& arguments) {
    // The state before the run, to compare with afterwards. A missing catalog counts as empty text
    // with the earliest possible time, so the first run is seen as a change.
    const std::string bytes = stdfs::exists(catalog) ? readTextFile(catalog) : "";
    const auto modified = stdfs::exists(catalog) ? stdfs::last_write_time(catalog) : stdfs::file_time_type::min();
    const ProcessResult result = runIndexer(folder.path(), arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::size_t lineEnd = result.out.find('\n');
    const std::string line = result.out.substr(0, lineEnd);
    const std::string notices = lineEnd == std::string::npos ? "" : result.out.substr(lineEnd);
    const bool kept = line.starts_with("Kept ");
    if (kept) {
      EXPECT_EQ(line, "Kept" + counts + " (inputs unchanged)");
      EXPECT_EQ(notices, lastNotices);
    } else {
      EXPECT_TRUE(line.starts_with("Indexed ")) << result.out;
      // Cuts off the 7 letters of "Indexed" and leaves the space, so that "Kept" + counts gives
      // the line expected of a later run. Only a run that builds sets the two strings, so the
      // first call has to be one.
      counts = line.substr(7);
      lastNotices = notices;
    }
    // Checks the claim in both directions: a run that says it kept the catalog must leave bytes
    // and time alone, and one that says it built must have changed at least one of them.
    EXPECT_EQ(kept, readTextFile(catalog) == bytes && stdfs::last_write_time(catalog) == modified);
    return kept;
  };
  // Nothing exists to keep yet. This run also fills the strings that the later ones are compared
  // with.
  ASSERT_FALSE(runKept(standard));
  const std::string summaryBytes = readTextFile(summary);
  EXPECT_TRUE(runKept(standard));
  EXPECT_EQ(readTextFile(summary), summaryBytes);

  // Newer than the hour set by settle, so a file given this time counts as changed, but old enough
  // to count as settled, so the run after that can keep the catalog.
  const auto later = stdfs::file_time_type::clock::now() - std::chrono::minutes(30);
  struct Change {
    std::string name;
    std::function<void()> make;
    std::vector<std::string> arguments;
  };
  // The cases run in this order on one tree, each starting from the catalog of the one before. The
  // grown header gets the same time as the touched one, so only its size differs. The added loot
  // file is not even Lua, and still counts. The two load orders name the same folders in opposite
  // order.
  const std::vector<Change> changes = {
      {"a header touched", [&] { stdfs::last_write_time(root / "maps" / "B" / "9_9.lotheader", later); }, standard},
      {"a header grown",
       [&] {
         writeTextFile(root / "maps" / "B" / "9_9.lotheader", readTextFile(root / "maps" / "B" / "9_9.lotheader") + "x");
         stdfs::last_write_time(root / "maps" / "B" / "9_9.lotheader", later);
       },
       standard},
      {"a loot file touched", [&] { stdfs::last_write_time(root / "loot" / "Distributions.lua", later); }, standard},
      {"a loot file added",
       [&] {
         writeTextFile(root / "loot" / "sub" / "notes.txt", "");
         stdfs::last_write_time(root / "loot" / "sub" / "notes.txt", later);
       },
       standard},
      {"another source", [] {}, {"-input", "maps", "-loot", "loot", "-source", "mod"}},
      {"a load order", [] {}, {"-input", "maps", "-loot", "loot", "-map", "B;Muldraugh, KY"}},
      {"another load order", [] {}, {"-input", "maps", "-loot", "loot", "-map", "Muldraugh, KY;B"}},
      {"without loot", [] {}, {"-input", "maps"}},
      {"the catalog changed by hand", [&] { stdfs::last_write_time(catalog, later); }, standard},
      {"the summary removed", [&] { stdfs::remove(summary); }, standard},
      {"the record removed", [&] { stdfs::remove(root / "data" / "catalog.json.inputs.json"); }, standard},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.make();
    // The first run must notice the change and build; the second, with the same arguments, must
    // find nothing new, which shows that the build recorded the new state.
    EXPECT_FALSE(runKept(change.arguments));
    EXPECT_TRUE(runKept(change.arguments));
  }
  {
    SCOPED_TRACE("an input written a moment ago leaves nothing to keep");
    // The bytes stay the same and only the time moves to now. The first run builds because of the
    // new time, the second because the file is still too fresh to be relied on.
    writeTextFile(root / "maps" / "0_0.lotheader", readTextFile(root / "maps" / "0_0.lotheader"));
    EXPECT_FALSE(runKept(standard));
    EXPECT_FALSE(runKept(standard));
  }
}

TEST(Indexer, FailedWritesLeaveNoTemporaryFile) {
  TempDir folder;
  const stdfs::path root(folder.path());
  writeTextFile(root / "maps" / "0_0.lotheader", buildHeader(building(1, {{"office", 0, {{0, 0, 1, 1}}}})));
  {
    SCOPED_TRACE("the catalog path is a folder");
    // A file cannot be renamed over a folder, so the last step of writing the catalog fails. The
    // file inside shows afterwards that the folder was left alone.
    writeTextFile(root / "out1" / "catalog.json" / "keep", "kept");
    const ProcessResult result = runIndexer(folder.path(), {"-input", "maps", "-output", "out1/catalog.json"});
    EXPECT_EQ(result.status, 1);
    // Only the start is compared, because the rest of the temporary name is not known in advance.
    EXPECT_TRUE(result.err.starts_with("rename out1/catalog-")) << result.err;
    EXPECT_EQ(readTextFile(root / "out1" / "catalog.json" / "keep"), "kept");
    // The catalog is put in place before the summary, so when the first fails the second must not
    // appear.
    EXPECT_FALSE(stdfs::exists(root / "out1" / "catalog.json.summary.json"));
  }
  {
    SCOPED_TRACE("the summary path is a folder: the catalog stays");
    writeTextFile(root / "out2" / "catalog.json.summary.json" / "keep", "kept");
    const ProcessResult result = runIndexer(folder.path(), {"-input", "maps", "-output", "out2/catalog.json"});
    EXPECT_EQ(result.status, 1);
    // The summary's temporary file also has a name that starts with "catalog-", so the search at
    // the end covers it too.
    EXPECT_TRUE(result.err.starts_with("rename out2/catalog-")) << result.err;
    EXPECT_EQ(result.out, "");
    // The catalog was already in place when the summary failed, and it is not taken back. The run
    // still ends with status 1 and prints no summary line.
    EXPECT_TRUE(readTextFile(root / "out2" / "catalog.json").starts_with(R"({"pois":[{"id":"vanilla:0:0:0:0",)"));
  }
  // Searches both output folders, so each of the two failed renames must have removed its
  // temporary file.
  EXPECT_EQ(temporaryFiles(root), std::vector<std::string>{});
}

}  // namespace
}  // namespace wardmere::testing
