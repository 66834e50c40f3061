// Tests of the JSON writer's byte-exact output.
#include "internal/common/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace wardmere {
namespace {

// Compares the JSON output byte by byte, first for single strings and numbers and then for nested
// containers. The functions under test append to a string owned by the caller, so the small
// helpers start from an empty one and return just the encoded value. The container tests chain
// calls on a writer that adds the separators and leaves the order of members to its caller.
std::string encodeString(std::string_view value) {
  std::string out;
  appendJsonString(out, value);
  return out;
}

std::string encodeNumber(double value) {
  std::string out;
  appendJsonNumber(out, value);
  return out;
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text 123", R"("plain text 123")"},
      {"quote \" backslash \\", R"("quote \" backslash \\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x00\x01\x08\x0c\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"Bags & containers <b>", R"("Bags \u0026 containers \u003cb\u003e")"},
      {"a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      // Valid multi-byte text passes through untouched.
      {"Café Øst ☃ 𝄞", "\"Café Øst ☃ 𝄞\""},
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
      {"/", R"("/")"},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeString(c.input), c.expected) << c.input;
}

TEST(JsonWriter, EveryInvalidUtf8ByteBecomesOneReplacement) {
  struct Case {
    std::string name;
    std::string input;
    std::string expected;
  };
  // The count goes by byte, not by broken sequence: the two bytes e2 82 without their third become
  // two replacements. After a bad byte, decoding resumes at the next one, so the complete e2 82 ac
  // that follows still comes out as the euro sign. Encoded surrogates and values above U+10FFFF
  // are refused although their bytes have the right general shape.
  const Case cases[] = {
      {"lone high byte", "a\xffz", R"("a\ufffdz")"},
      {"stray continuation", "\x80", R"("\ufffd")"},
      {"overlong slash", "\xc0\xaf", R"("\ufffd\ufffd")"},
      {"overlong three-byte", "\xe0\x80\xaf", R"("\ufffd\ufffd\ufffd")"},
      {"surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"cut-short three-byte", "x\xe2\x82", R"("x\ufffd\ufffd")"},
      {"cut-short then valid", "\xe2\x82\xe2\x82\xac", "\"\\ufffd\\ufffd\xe2\x82\xac\""},
      {"lead byte then ASCII", "\xc3(", R"("\ufffd(")"},
      {"highest valid", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeString(c.input), c.expected) << c.name;
}

TEST(JsonWriter, NumbersUseShortestFormWithGoLayout) {
  struct Case {
    double input;
    std::string expected;
  };
  // Plain digits are used from 1e-6 up to but not including 1e21 in magnitude, and exponents
  // outside that range: 0.000001 stays plain but 1e-7 does not. Exponents carry a sign and no
  // padding zero. 9007199254740993 is 2^53 + 1, which no double can hold, so the literal itself
  // has already become ...992.
  const Case cases[] = {
      {3600, "3600"},
      {3600.5, "3600.5"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {0, "0"},
      {-0.0, "-0"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {-0.0000012345, "-0.0000012345"},
      {1e-10, "1e-10"},
      {5e-324, "5e-324"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {999999999999999900000.0, "999999999999999900000"},
      {1e21, "1e+21"},
      {-1.5e300, "-1.5e+300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeNumber(c.input), c.expected) << c.expected;
}

TEST(JsonWriter, ContainersGetCommasAndKeepOrder) {
  // Text already in the string must survive, since the writer appends to it.
  std::string out = "prefix:";
  JsonWriter writer(out);
  // Keys are escaped like any other string, whereas raw() inserts finished JSON unchanged and
  // still takes part in the comma placement.
  writer.beginObject()
      .key("zeta").integer(-9223372036854775807 - 1)
      .key("alpha").string("a")
      .key("empty").beginArray().endArray()
      .key("list").beginArray()
          .integer(1).number(2.5).boolean(true).boolean(false).null()
          .beginObject().endObject()
          .beginObject().key("k").raw(R"({"pre":"made"})").endObject()
      .endArray()
      .key("nested").beginObject().key("inner").beginArray().string("x").endArray().endObject()
      .key("a<b").null()
      .endObject();
  EXPECT_EQ(out,
            R"(prefix:{"zeta":-9223372036854775808,"alpha":"a","empty":[],)"
            R"("list":[1,2.5,true,false,null,{},{"k":{"pre":"made"}}],)"
            R"("nested":{"inner":["x"]},"a\u003cb":null})");
}

TEST(JsonWriter, TopLevelScalarAndRaw) {
  std::string out;
  JsonWriter(out).string("x");
  EXPECT_EQ(out, R"("x")");
  // Without this the second document would be appended to the first.
  out.clear();
  JsonWriter(out).beginArray().raw("1").raw("[2]").endArray();
  EXPECT_EQ(out, "[1,[2]]");
}

}  // namespace
}  // namespace wardmere
