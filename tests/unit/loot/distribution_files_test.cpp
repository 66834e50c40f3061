// The walk over the loot folder: which files are read, in which order, with which source texts and warnings, the size limit, and walk errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "internal/loot/distribution_files.hpp"
#include "tests/support/temp_files.hpp"

namespace wardmere::loot {
namespace {

namespace stdfs = std::filesystem;
using testing::TempDir;
using testing::writeTextFile;

// Every file read adds a warning naming it, so the warnings show the order.
const std::string marker = "W = { math }\n";

// Names are compared as bytes, so capitals come before small letters: Distributions,
// ProceduralDistributions, bad_distribution, then the two folders in their places. In sub,
// ZDISTRIBUTIONS.LUA precedes the folder deeper for the same reason (Z is 0x5A, d is 0x64).
TEST(WalkDistributions, FilesInByteOrderDepthFirst) {
  TempDir folder;
  const stdfs::path root = stdfs::path(folder.path()) / "Items";
  writeTextFile(root / "Distributions.lua", marker + R"(T = { items = { "First", 1 } } d = { kitchen = { c = T } })");
  writeTextFile(root / "ProceduralDistributions.lua", marker + R"(ProceduralDistributions.list = { L = { items = { "L1", 1 } } })");
  writeTextFile(root / "bad_distribution.lua", "x = { 1 } --[[ never closed");
  // Neither the .bak file nor notes.lua has a name the walk accepts. Both hold the marker, so
  // reading either would add a warning, and the kitchen in notes.lua would replace the expected
  // one.
  writeTextFile(root / "distributions.lua.bak", marker);
  writeTextFile(root / "notes.lua", marker + R"(n = { kitchen = { c = { items = { "Notes", 1 } } } })");
  // A folder may have a name that fits a file; it is entered like the other folders, not read.
  writeTextFile(root / "folder_distribution.lua" / "a_distribution.lua", marker);
  writeTextFile(root / "sub" / "ZDISTRIBUTIONS.LUA", marker + R"(T = { items = { "Second", 1 } })");
  writeTextFile(root / "sub" / "deeper" / "Distributions.lua", marker + R"(e = { bedroom = { c = { items = { "Bed", 1 } } } })");

  // The entry put in beforehand must still lead the list: the walk appends and does not clear.
  std::vector<std::string> warnings{"earlier warning"};
  Index index = New();
  ASSERT_TRUE(walkDistributions(root.string(), "vanilla", warnings, index).has_value());
  // Warnings carry the bare file name, so the last line is the file in sub/deeper. The
  // unterminated comment ends up as a warning of its own and does not stop the walk.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "earlier warning",
                          "Distributions.lua: W: dynamic expression math",
                          "ProceduralDistributions.lua: W: dynamic expression math",
                          "bad_distribution.lua: unterminated comment",
                          "a_distribution.lua: W: dynamic expression math",
                          "ZDISTRIBUTIONS.LUA: W: dynamic expression math",
                          "Distributions.lua: W: dynamic expression math",
                      }));
  EXPECT_EQ(index.Resolve(), std::vector<std::string>{});
  // The source text is the label, a slash and the bare file name without the folders between, so
  // the bedroom from sub/deeper shows the same text as the kitchen from the top.
  EXPECT_EQ(index.Sources, (std::map<std::string, std::string>{{"list:L", "vanilla/ProceduralDistributions.lua"},
                                                              {"room:bedroom", "vanilla/Distributions.lua"},
                                                              {"room:kitchen", "vanilla/Distributions.lua"}}));
  // The later file's T is the one the kitchen refers to.
  const std::vector<catalog::Loot> loot = index.ForRooms(std::vector<std::string>{"kitchen"});
  ASSERT_EQ(loot.size(), 1u);
  EXPECT_EQ(loot[0].Item, "Second");
}

TEST(WalkDistributions, SingleFileRoot) {
  TempDir folder;
  const stdfs::path file = stdfs::path(folder.path()) / "MyDistributions.lua";
  writeTextFile(file, marker + R"(ProceduralDistributions.list.X = { items = { "A", 1 } })");
  // A neighbour of the root file: its marker would add a second warning if the walk took in the
  // folder.
  writeTextFile(stdfs::path(folder.path()) / "notes.lua", marker);

  std::vector<std::string> warnings;
  Index index = New();
  ASSERT_TRUE(walkDistributions(file.string(), "mod", warnings, index).has_value());
  EXPECT_EQ(warnings, std::vector<std::string>{"MyDistributions.lua: W: dynamic expression math"});
  index.Resolve();
  EXPECT_EQ(index.Sources, (std::map<std::string, std::string>{{"list:X", "mod/MyDistributions.lua"}}));

  // A root file without the word is not read.
  std::vector<std::string> none;
  Index empty = New();
  ASSERT_TRUE(walkDistributions(folder.file("notes.lua"), "mod", none, empty).has_value());
  EXPECT_EQ(none, std::vector<std::string>{});
}

TEST(WalkDistributions, SizeLimit) {
  TempDir folder;
  const stdfs::path root(folder.path());
  const std::string table = "x = { 1 }";
  // Padded with blanks so that only the size matters.
  writeTextFile(root / "a_distribution.lua", table + std::string(maxDistributionFileSize - table.size(), ' '));
  // One byte over: 9 bytes of table and 33554424 blanks make 33554433, while the file above stops
  // exactly at the limit and must pass without a warning.
  writeTextFile(root / "b_distribution.lua", table + std::string(maxDistributionFileSize + 1 - table.size(), ' '));
  // Checks the constant as a number, 32 * 1024 * 1024, and that the file on disk has that size,
  // since a shorter one would leave the edge untested.
  ASSERT_EQ(stdfs::file_size(root / "a_distribution.lua"), 33554432u);

  std::vector<std::string> warnings;
  Index index = New();
  ASSERT_TRUE(walkDistributions(root.string(), "vanilla", warnings, index).has_value());
  EXPECT_EQ(warnings, std::vector<std::string>{"b_distribution.lua: exceeds 32 MiB limit"});
}

TEST(WalkDistributions, WalkErrors) {
  TempDir folder;
  const stdfs::path root(folder.path());
  std::vector<std::string> warnings;
  Index index = New();

  const std::string missing = folder.file("missing");
  const Status noRoot = walkDistributions(missing, "vanilla", warnings, index);
  ASSERT_FALSE(noRoot.has_value());
  EXPECT_EQ(noRoot.error().text(), "stat " + missing + ": no such file or directory");

#ifndef _WIN32  // Windows links need a privilege tests do not have.
  // The link's name fits a distribution file but its target does not exist. The failed stat ends
  // the walk with an error rather than adding a warning and going on.
  stdfs::create_symlink(root / "nowhere", root / "dangling_distribution.lua");
  const Status dangling = walkDistributions(root.string(), "vanilla", warnings, index);
  ASSERT_FALSE(dangling.has_value());
  EXPECT_EQ(dangling.error().text(),
            "stat " + (root / "dangling_distribution.lua").string() + ": no such file or directory");
  EXPECT_EQ(warnings, std::vector<std::string>{});
#endif
}

}  // namespace
}  // namespace wardmere::loot
