// Trimming white space from UTF-8 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/common/trim_space.hpp"

namespace wardmere::utf8 {
namespace {

TEST(TrimSpaceTest, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases{
      {"  bandage ", "bandage"},
      {"\t\n\r\v\f x y \u00a0\u3000", "x y"},
      {"\u2003\u2028a\u0085", "a"},
      {"   ", ""},
      {"", ""},
      {"\u00e9", "\u00e9"},
      {"x\xa0", "x\xa0"},  // a stray continuation byte is no space
  };
  for (const Case& c : cases) EXPECT_EQ(trimSpace(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace wardmere::utf8
