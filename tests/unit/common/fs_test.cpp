// Tests of writing files in place.
#include "internal/common/fs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_files.hpp"

namespace wardmere::fs {
namespace {

using wardmere::testing::readTextFile;
using wardmere::testing::TempDir;
using wardmere::testing::writeTextFile;

// Replaces files in real temporary folders and then inspects both the target and everything else
// left beside it. The helper lists a folder's names in sorted order, since directory iteration has
// no fixed order, and thereby shows whether a temporary file was left over after a success or a
// failure.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileAtomic, ReplacesTargetWithOwnerOnlyFile) {
  TempDir dir;
  const std::string target = dir.file("catalog.json");
  writeTextFile(target, "old content that is longer than the new one");

  // The explicit length of 17 keeps the zero byte and the "tail" after it, so a writer that stops
  // at a zero byte would fail the comparison.
  const std::string bytes("{\"pois\":[]}\n\0tail", 17);
  const Status status = writeFileAtomic(target, bytes, "catalog-*.json");
  ASSERT_TRUE(status) << status.error().text();

  EXPECT_EQ(readTextFile(target), bytes);
#ifndef _WIN32
  // Windows files carry no owner-only mode: their folder's access list rules.
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask covers the permission bits and the set-id and sticky bits, so only read and write for
  // the owner may be set.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
#endif
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"catalog.json"});

  // A new file works too, with a pattern that has no '*' and an empty body.
  ASSERT_TRUE(writeFileAtomic(dir.file("empty"), "", "tmp"));
  EXPECT_EQ(readTextFile(dir.file("empty")), "");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"catalog.json", "empty"}));
}

TEST(WriteFileAtomic, FailuresLeaveNoTemporaryBehind) {
  TempDir dir;

  const std::string missing = dir.file("missing/catalog.json");
  Status status = writeFileAtomic(missing, "x", "catalog-*.json");
  ASSERT_FALSE(status);
  // The temporary file is opened in the target's own folder, with the star of the pattern
  // replaced. That middle part is unpredictable, so only the start and end of the message are
  // compared.
  const std::string prefix = "open " + dir.file("missing/catalog-");
  EXPECT_EQ(status.error().text().rfind(prefix, 0), 0u) << status.error().text();
  EXPECT_TRUE(status.error().text().ends_with(".json: no such file or directory")) << status.error().text();

  const std::string folder = dir.file("target-is-a-folder");
  std::filesystem::create_directory(folder);
  // The file inside lets the test show that a failed replacement leaves the folder's content
  // alone.
  writeTextFile(folder + "/inside", "kept");
  status = writeFileAtomic(folder, "x", "catalog-*.json");
  ASSERT_FALSE(status);
  // Here the temporary file can be created, and the failure comes only at the rename, whose
  // message names the temporary path and then the target.
  EXPECT_EQ(status.error().text().rfind("rename " + dir.file("catalog-"), 0), 0u) << status.error().text();
  EXPECT_TRUE(status.error().text().ends_with(" " + folder + ": is a directory")) << status.error().text();
  EXPECT_EQ(readTextFile(folder + "/inside"), "kept");
  // With the folder as the sole entry, the temporary file must have been removed after the failed
  // rename.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target-is-a-folder"});

  // A separator in the pattern is refused up front, with the pattern quoted unchanged in the
  // message.
  status = writeFileAtomic(dir.file("out.json"), "x", "sub/out-*.json");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text(), "createtemp sub/out-*.json: pattern contains path separator");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target-is-a-folder"});
}

}  // namespace
}  // namespace wardmere::fs
