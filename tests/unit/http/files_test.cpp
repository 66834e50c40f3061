// Tests of the file systems behind the static file server.
// File systems behind the static file server: unsafe names, folders, the
// embedded tree, and the tile cache noticing replaced files and what they became.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "internal/http/files.hpp"
#include "tests/support/temp_files.hpp"

namespace wardmere::http {
namespace {

using wardmere::testing::TempDir;
using wardmere::testing::writeTextFile;

std::string read(const FileSystem& files, std::string_view name) {
  auto file = files.open(name);
  return file ? std::string(file->data()) : "error " + std::to_string(static_cast<int>(file.error()));
}

TEST(FilesTest, DiskFoldersRefuseUnsafeNamesAndTellFoldersFromFiles) {
  TempDir root;
  std::filesystem::create_directories(root.file("a"));
  writeTextFile(root.file("a/b.png"), "tile");
  for (const auto& files : {diskFileSystem(root.path()), cachedDiskFileSystem(root.path(), 1 << 20)}) {
    EXPECT_EQ(read(*files, "a/b.png"), "tile");
    EXPECT_EQ(files->open("a").error(), OpenError::directory);
    EXPECT_EQ(files->open("").error(), OpenError::directory);
    EXPECT_EQ(files->open("a/c.png").error(), OpenError::missing);
    EXPECT_EQ(files->open("a/b.png/x").error(), OpenError::missing);
    // Only plain relative names are looked up, even those that would resolve inside.
    for (std::string_view unsafe : std::vector<std::string_view>{
             "a\\b.png", "c:b.png", std::string_view("a/b.png\0x", 9), "/a/b.png", "a//b.png", "./a/b.png",
             "a/../a/b.png", "..", "a/", "a/b\x01.png", "a/b.png\x7f"}) {
      EXPECT_EQ(files->open(unsafe).error(), OpenError::unsafe) << unsafe;
      EXPECT_FALSE(files->openIfCached(unsafe)) << unsafe;
    }
    EXPECT_TRUE(files->open("a/b.png")->modified().has_value());
  }
}

TEST(FilesTest, TheCacheServesReplacedAndRemovedFilesAsTheyAreNow) {
  TempDir root;
  const auto files = cachedDiskFileSystem(root.path(), 10);
  writeTextFile(root.file("t.png"), "one");
  EXPECT_EQ(read(*files, "t.png"), "one");
  // Same size, new bytes, rewritten in place: the modification time differs
  // (set here, since two writes may share one clock tick), so it is read again.
  const auto written = std::filesystem::last_write_time(root.file("t.png"));
  writeTextFile(root.file("t.png"), "two");
  std::filesystem::last_write_time(root.file("t.png"), written + std::chrono::seconds(1));
  EXPECT_EQ(read(*files, "t.png"), "two");
  // Replaced by rename, as tile renderers do.
  writeTextFile(root.file("next.png"), "three");
  std::filesystem::rename(root.file("next.png"), root.file("t.png"));
  EXPECT_EQ(read(*files, "t.png"), "three");
  std::filesystem::remove(root.file("t.png"));
  EXPECT_EQ(files->open("t.png").error(), OpenError::missing);

  // Files beyond the budget are served all the same.
  writeTextFile(root.file("big.png"), std::string(64, 'b'));
  EXPECT_EQ(read(*files, "big.png"), std::string(64, 'b'));
  for (int i = 0; i < 20; ++i) {
    writeTextFile(root.file("s" + std::to_string(i) + ".png"), "ab");
    EXPECT_EQ(read(*files, "s" + std::to_string(i) + ".png"), "ab");
  }
}

// A name once cached and then made a link out of the folder or a FIFO is
// refused at the next look on disk, not served from memory.
#ifndef _WIN32
// Windows has no FIFOs, and its links need a privilege tests do not have.
TEST(FilesTest, TheCacheRefusesWhatANameBecameOnDisk) {
  TempDir root;
  writeTextFile(root.file("secret.txt"), "secret");
  std::filesystem::create_directories(root.file("tiles"));
  const auto files = cachedDiskFileSystem(root.file("tiles"), 1 << 20);
  for (const std::string name : {"out.png", "fifo.png"}) {
    const std::string path = root.file("tiles/" + name);
    writeTextFile(path, "tile");
    EXPECT_EQ(read(*files, name), "tile");
    std::filesystem::remove(path);
    if (name == "out.png") {
      std::filesystem::create_symlink("../secret.txt", path);
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
    EXPECT_EQ(files->open(name).error(), OpenError::refused) << name;
  }
}
#endif

TEST(FilesTest, EmbeddedTreeKnowsFilesAndFolders) {
  static constexpr EmbeddedFile tree[] = {
      {"assets/app.js", "js"},
      {"assets/style.css", "css"},
      {"index.html", "<html>"},
  };
  const auto files = embeddedFileSystem(tree);
  EXPECT_EQ(read(*files, "index.html"), "<html>");
  EXPECT_EQ(read(*files, "assets/app.js"), "js");
  EXPECT_EQ(files->open("assets").error(), OpenError::directory);
  EXPECT_EQ(files->open("").error(), OpenError::directory);
  EXPECT_EQ(files->open("asset").error(), OpenError::missing);
  EXPECT_EQ(files->open("assets\\app.js").error(), OpenError::missing);
  EXPECT_FALSE(files->open("index.html")->modified().has_value());
}

}  // namespace
}  // namespace wardmere::http
