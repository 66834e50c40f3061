// Tests of opening files below a folder, by both ways of looking them up.
// Opening files below a folder: what lies inside and is regular opens, links
// inside are followed, everything else is refused without waiting; the same
// by the kernel's confined lookup and by the walk of one component at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "internal/http/open_below.hpp"
#include "tests/support/hostile_folder.hpp"

namespace wardmere::http {
namespace {

using wardmere::testing::HostileFolder;
using wardmere::testing::Served;

std::string outcome(const std::string& root, const std::string& name, Resolution resolution) {
  auto file = openBelow(root, name, resolution);
  if (!file) {
    switch (file.error()) {
      case OpenError::missing: return "missing";
      case OpenError::directory: return "directory";
      case OpenError::refused: return "refused";
      case OpenError::unsafe: return "unsafe";
      case OpenError::failed: return "failed";
    }
  }
  std::string bytes(64, '\0');
  const ssize_t got = ::read(file->descriptor.get(), bytes.data(), bytes.size());
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return "file " + bytes;
}

std::string expected(Served served) {
  switch (served) {
    case Served::file: return std::string("file ") + HostileFolder::contents;
    case Served::missing: return "missing";
    case Served::directory: return "directory";
    case Served::refused: return "refused";
  }
  return {};
}

class OpenBelowTest : public ::testing::TestWithParam<Resolution> {};

TEST_P(OpenBelowTest, OpensRegularFilesInsideTheFolderOnly) {
  const HostileFolder folder;
  for (const auto& entry : folder.entries()) {
    EXPECT_EQ(outcome(folder.root(), entry.name, GetParam()), expected(entry.served)) << entry.name;
  }
  EXPECT_EQ(outcome(folder.root(), "", GetParam()), "directory");
  EXPECT_EQ(outcome(folder.root() + "/none", "a/b.png", GetParam()), "missing");
}

TEST_P(OpenBelowTest, TheFolderItselfMayBeALink) {
  const HostileFolder folder;
  const wardmere::testing::TempDir elsewhere;
  std::filesystem::create_symlink(folder.root(), elsewhere.file("tiles"));
  EXPECT_EQ(outcome(elsewhere.file("tiles"), "set/b.png", GetParam()), expected(Served::file));
  EXPECT_EQ(outcome(elsewhere.file("tiles"), "out.png", GetParam()), "refused");
}

// A FIFO opened blocking would wait for a writer for ever; this many opens
// in a row return only if none of them waits.
TEST_P(OpenBelowTest, AFifoNeverWaits) {
  const HostileFolder folder;
  for (int i = 0; i < 200; ++i) ASSERT_EQ(outcome(folder.root(), folder.fifo(), GetParam()), "refused");
}

INSTANTIATE_TEST_SUITE_P(Resolutions, OpenBelowTest, ::testing::Values(Resolution::kernel, Resolution::walk),
                         [](const auto& info) { return info.param == Resolution::kernel ? "kernel" : "walk"; });

}  // namespace
}  // namespace wardmere::http
