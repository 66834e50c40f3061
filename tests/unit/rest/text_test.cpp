// Lower-casing and trimming of search text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/api/queries/text.hpp"

namespace wardmere::api::queries {
namespace {

TEST(SearchTextTest, LowerCasesEveryScriptAndReplacesInvalidBytes) {
  struct Case {
    std::string text;
    std::string lowered;
  };
  // An invalid byte becomes U+FFFD, the bytes ef bf bd, and the cut-off sequence e2 82 gives two
  // of them, one for each byte. The literal "a\xff" "b" is split because b would otherwise be read
  // as another hex digit.
  const std::vector<Case> cases{
      {"BANDAGE Base.Axe 42", "bandage base.axe 42"},
      {"\u00c0\u00c9\u00ce \u00dcNTER", "\u00e0\u00e9\u00ee \u00fcnter"},
      {"\u0391\u0398\u0397\u039d\u0391", "\u03b1\u03b8\u03b7\u03bd\u03b1"},
      {"\u041c\u041e\u0421\u041a\u0412\u0410", "\u043c\u043e\u0441\u043a\u0432\u0430"},
      {"stra\u00dfe \u65e5\u672c", "stra\u00dfe \u65e5\u672c"},
      {"\U0001F600 ok", "\U0001F600 ok"},
      {"a\xff" "b", "a\xef\xbf\xbd" "b"},
      {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) EXPECT_EQ(lowerCase(c.text), c.lowered) << c.text;
}

TEST(SearchTextTest, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  // The second case keeps the space between x and y while dropping the no-break space U+00A0 and
  // the ideographic space U+3000 at the end. Text made only of spaces becomes empty.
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
}  // namespace wardmere::api::queries
