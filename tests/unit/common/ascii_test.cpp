// ASCII case folding: only 'A' to 'Z' fold, whatever the bytes around them.
#include <gtest/gtest.h>

#include <string_view>

#include "internal/common/ascii.hpp"

namespace wardmere {
namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Content-Length", "content-length", true},
      {"GZIP", "gzip", true},
      {"gzip", "gzip ", false},            // length differs
      {"[", "{", false},                   // '[' is 'A' + 26, not a letter
      {"\xc3\x89", "\xc3\xa9", false},     // UTF-8 É and é stay apart
      {"@", "`", false},                   // the bytes just before 'A' and 'a'
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ascii::equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Ascii, PrefixIgnoringCase) {
  EXPECT_TRUE(ascii::startsWithIgnoringCase("<!DOCTYPE HTML><html>", "<!doctype html"));
  EXPECT_TRUE(ascii::startsWithIgnoringCase("Sunday, 06-Nov-94", "sunday"));
  EXPECT_TRUE(ascii::startsWithIgnoringCase("anything", ""));
  EXPECT_FALSE(ascii::startsWithIgnoringCase("<htm", "<html"));
  EXPECT_FALSE(ascii::startsWithIgnoringCase("<hxml>", "<html"));
}

}  // namespace
}  // namespace wardmere
