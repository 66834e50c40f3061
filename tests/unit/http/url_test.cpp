// Request targets, query values and path cleaning: the ground that keeps file names inside their folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/http/url.hpp"

namespace wardmere::http {
namespace {

TEST(UrlTest, CleanPathNeverRisesAboveTheRoot) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/", "/"},
      {"", "."},
      {"/a//b/./c/", "/a/b/c"},
      {"/../../etc/passwd", "/etc/passwd"},
      {"/a/../../b", "/b"},
      {"/a/b/..", "/a"},
      {"/..", "/"},
      {"a/../..", ".."},
      {"../../x/./y/..", "../../x"},
      {"a/../../b", "../b"},
      {"a/b/../c/", "a/c"},
      {"../a/..", ".."},
      {"/..\\x", "/..\\x"},  // a backslash is no separator here; file systems judge it
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(cleanPath(input), expected) << input;
}

TEST(UrlTest, ParsesTargetsAndDecodesThePath) {
  auto target = parseTarget("/tiles/%2e%2e/a%20b.png?x=1&y=%41");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->path, "/tiles/../a b.png");
  EXPECT_EQ(target->rawQuery, "x=1&y=%41");
  EXPECT_FALSE(parseTarget("/bad%zz"));
  EXPECT_FALSE(parseTarget("/cut%2"));
  EXPECT_FALSE(parseTarget("http://example.com/"));
  EXPECT_FALSE(parseTarget("*"));
}

TEST(UrlTest, QueryValueTakesTheFirstDecodedValue) {
  EXPECT_EQ(queryValue("compactLoot=1", "compactLoot"), "1");
  EXPECT_EQ(queryValue("q=a+b%21&q=second", "q"), "a b!");
  EXPECT_EQ(queryValue("q", "q"), "");
  EXPECT_EQ(queryValue("x=1", "q"), std::nullopt);
  // A pair with a bad escape is skipped, as is one holding a semicolon.
  EXPECT_EQ(queryValue("q=%zz&q=ok", "q"), "ok");
  EXPECT_EQ(queryValue("q=a;b&q=c", "q"), "c");
}

}  // namespace
}  // namespace wardmere::http
