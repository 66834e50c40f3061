// Lower-casing UTF-8 text.
#include "internal/common/lower_case.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wardmere::utf8 {
namespace {

// Each undecodable byte gets its own U+FFFD: the cut-off sequence E2 82 yields two, the lone FF
// between two letters yields one. That literal is split before "b" because a hex escape would
// otherwise take the letter as one more digit.
TEST(LowerCaseTest, LowerCasesEveryScriptAndReplacesInvalidBytes) {
  struct Case {
    std::string text;
    std::string lowered;
  };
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

}  // namespace
}  // namespace wardmere::utf8
