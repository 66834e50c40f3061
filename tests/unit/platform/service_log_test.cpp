// Tests of the service log's rotation.
#include "internal/platform/service_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/temp_files.hpp"

namespace wardmere::platform {
namespace {

using wardmere::testing::readTextFile;
using wardmere::testing::TempDir;

TEST(ServiceLogTest, CreatesOwnerOnlyFolderAndFileAndAppends) {
  TempDir folder;
  for (const char* line : {"first\n", "second\n"}) {
    auto log = ServiceLog::Open(folder.path());
    ASSERT_TRUE(log) << log.error().text();
    (*log)->write(line);
  }
  EXPECT_EQ(readTextFile(folder.file("logs/service.log")), "first\nsecond\n");
#ifndef _WIN32  // Windows files carry no owner-only mode: their folder's access list rules.
  struct stat info {};
  ASSERT_EQ(stat(folder.file("logs").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(folder.file("logs/service.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

// Ten-byte lines against a 35-byte limit with two files kept: each file holds
// at most three lines, the oldest lines go, none is cut or lost in between,
// and a reopened log goes on counting from what its file holds.
TEST(ServiceLogTest, RotatesBySizeKeepingTheNewestFiles) {
  TempDir folder;
  const auto line = [](int number) { return "line " + std::to_string(100 + number) + "\n"; };
  {
    auto log = ServiceLog::Open(folder.path(), 35, 2);
    ASSERT_TRUE(log) << log.error().text();
    for (int number = 1; number <= 10; ++number) (*log)->write(line(number));
  }
  auto log = ServiceLog::Open(folder.path(), 35, 2);
  ASSERT_TRUE(log) << log.error().text();
  (*log)->write(line(11));
  (*log)->write(line(12));

  EXPECT_EQ(readTextFile(folder.file("logs/service.log")), line(10) + line(11) + line(12));
  EXPECT_EQ(readTextFile(folder.file("logs/service.log.1")), line(7) + line(8) + line(9));
  EXPECT_EQ(readTextFile(folder.file("logs/service.log.2")), line(4) + line(5) + line(6));
  EXPECT_FALSE(std::filesystem::exists(folder.file("logs/service.log.3")));
}

TEST(ServiceLogTest, FailsWhenTheFolderCannotBeMade) {
  TempDir folder;
  wardmere::testing::writeTextFile(folder.file("logs"), "a file in the way");
  EXPECT_FALSE(ServiceLog::Open(folder.path()));
}

}  // namespace
}  // namespace wardmere::platform
