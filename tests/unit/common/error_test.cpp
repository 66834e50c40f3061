// Tests of errors as values and their texts.
#include "internal/common/error.hpp"

#include <gtest/gtest.h>

namespace wardmere {
namespace {

// Builds three-link error chains by hand and checks that the texts join with ": " while the causes
// stay reachable, from the direct cause down to the root. An error without a cause is its own
// root. The second test checks who keeps a cause alive after copying.
TEST(Error, WrapChainsTextAndKeepsEveryCause) {
  const Error inner("no such file or directory");
  const Error middle = Error::wrap("open data/x.db", inner);
  const Error outer = Error::wrap("database", middle);

  EXPECT_EQ(outer.text(), "database: open data/x.db: no such file or directory");
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->text(), "open data/x.db: no such file or directory");
  EXPECT_EQ(outer.root().text(), "no such file or directory");
  EXPECT_EQ(inner.root().text(), "no such file or directory");
  EXPECT_EQ(inner.cause(), nullptr);

  EXPECT_TRUE(outer.has("no such file or directory"));
  EXPECT_TRUE(outer.has("open data/x.db: no such file or directory"));
  EXPECT_TRUE(outer.has(outer.text()));
  EXPECT_FALSE(outer.has("database"));  // a prefix alone is not an error of the chain
  EXPECT_FALSE(inner.has("database: open data/x.db: no such file or directory"));
}

TEST(Error, CopiesShareTheCauseSafely) {
  Error copy;
  {
    // Both the wrapped error and its temporary cause are destroyed when this block ends, so the
    // checks below hold only if the copy keeps the cause alive.
    const Error original = Error::wrap("configuration", Error("bad port"));
    copy = original;
  }
  ASSERT_NE(copy.cause(), nullptr);
  EXPECT_EQ(copy.cause()->text(), "bad port");
}

}  // namespace
}  // namespace wardmere
