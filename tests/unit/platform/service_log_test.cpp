#include <gtest/gtest.h>
#include <sys/stat.h>

#include "internal/platform/service_log.hpp"
#include "tests/support/temp_files.hpp"

namespace wardmere::platform {
namespace {

TEST(ServiceLogTest, CreatesOwnerOnlyFolderAndFileAndAppends) {
  wardmere::testing::TempDir folder;
  for (const char* line : {"first\n", "second\n"}) {
    auto file = openServiceLog(folder.path());
    ASSERT_TRUE(file) << file.error().text();
    std::fputs(line, *file);
    std::fclose(*file);
  }
  EXPECT_EQ(wardmere::testing::readTextFile(folder.file("logs/service.log")), "first\nsecond\n");
#ifndef _WIN32  // Windows files carry no owner-only mode: their folder's access list rules.
  struct stat info {};
  ASSERT_EQ(stat(folder.file("logs").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(folder.file("logs/service.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

TEST(ServiceLogTest, FailsWhenTheFolderCannotBeMade) {
  wardmere::testing::TempDir folder;
  wardmere::testing::writeTextFile(folder.file("logs"), "a file in the way");
  auto file = openServiceLog(folder.path());
  EXPECT_FALSE(file);
}

}  // namespace
}  // namespace wardmere::platform
