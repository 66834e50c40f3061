// Reading request cookies and writing Set-Cookie values.
#include <gtest/gtest.h>

#include "internal/auth/cookie.hpp"

namespace wardmere::auth {
namespace {

// A missing cookie (nullopt) and a present one with an empty value ("") are different results. A
// value that cannot be parsed does not end the search: with a\b first and good second, good is
// returned. Names must match in full and in case, so pz_session2 and Pz_session do not count.
TEST(CookieTest, FirstWellFormedCookieOfTheName) {
  const struct {
    const char* name;
    std::vector<std::string> headers;
    std::optional<std::string> want;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"other names only", {"a=1; b=2"}, std::nullopt},
      {"spaces around", {"  a=1 ;   pz_session=tok  "}, "tok"},
      {"first of two in one header", {"pz_session=one; pz_session=two"}, "one"},
      {"first of two headers", {"pz_session=one", "pz_session=two"}, "one"},
      {"quoted value", {"pz_session=\"tok\""}, "tok"},
      {"empty value", {"pz_session="}, ""},
      {"malformed value skipped", {"pz_session=a\\b; pz_session=good"}, "good"},
      {"name is exact", {"pz_session2=x; Pz_session=y"}, std::nullopt},
      {"part without equals", {"pz_session; pz_session=z"}, "z"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestCookies{c.headers}.first("pz_session"), c.want) << c.name;
}

}  // namespace
}  // namespace wardmere::auth
