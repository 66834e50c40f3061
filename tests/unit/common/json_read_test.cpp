// Tests of JSON parsing and member reading.
#include "internal/common/json_read.hpp"

#include <gtest/gtest.h>

namespace wardmere::json {
namespace {

namespace bj = boost::json;

// Feeds JSON text to the two parse functions and then reads typed members from a parsed object.
// One function demands a single value and nothing but whitespace after it, while the other stops
// after the first value. Callers can tell empty input, cut-short input and bad syntax apart by the
// error text, so the exact words matter. Broken characters inside strings are repaired rather than
// refused, and the member readers write to their target only on success.
TEST(JsonRead, ParseOneDemandsExactlyOneValue) {
  struct Case {
    std::string input;
    std::string error;  // empty: success
  };
  // Input with nothing but whitespace gives "EOF", and a value that breaks off gives "unexpected
  // EOF". Anything but whitespace after a complete value gives that second text too, even where
  // more data is the problem: "1 2" and "123abc" both end up there.
  const Case cases[] = {
      {R"({"a":[1,2,{"b":null}]})", ""},
      {" \t\r\n 42 \n", ""},
      {"\"text\"", ""},
      {"7", ""},
      {"", "EOF"},
      {" \n\t\r ", "EOF"},
      {"{", "unexpected EOF"},
      {R"({"a":)", "unexpected EOF"},
      {"[1,2", "unexpected EOF"},
      {"\"open", "unexpected EOF"},
      {"tru", "unexpected EOF"},
      {"-", "unexpected EOF"},
      {"{} {}", "unexpected EOF"},
      {"1 2", "unexpected EOF"},
      {"{}x", "unexpected EOF"},
      {"123abc", "unexpected EOF"},
      {"[] ,", "unexpected EOF"},
  };
  for (const Case& c : cases) {
    const Result<bj::value> parsed = parseOne(c.input);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed) << c.input << ": " << parsed.error().text();
    } else {
      ASSERT_FALSE(parsed) << c.input;
      EXPECT_EQ(parsed.error().text(), c.error) << c.input;
    }
  }
}

TEST(JsonRead, SyntaxErrorsAreNotEndOfData) {
  // Each input breaks the grammar inside its first value, so parseFirst must refuse it as well,
  // although it tolerates leftovers after a value.
  for (const std::string input : {"{\"a\":}", "[1,]", "{'a':1}", "nul!", "x", "[1 2]", "{\"a\" 1}"}) {
    const Result<bj::value> parsed = parseOne(input);
    ASSERT_FALSE(parsed) << input;
    EXPECT_NE(parsed.error().text(), "EOF") << input;
    EXPECT_NE(parsed.error().text(), "unexpected EOF") << input;
    EXPECT_FALSE(parseFirst(input)) << input;
  }
}

TEST(JsonRead, ParseFirstIgnoresTheRest) {
  const Result<bj::value> parsed = parseFirst(R"({"a":1} {"b":2} garbage)");
  ASSERT_TRUE(parsed) << parsed.error().text();
  // The input ends in a word that is not JSON, so success shows that the text after the first
  // value is not checked.
  EXPECT_EQ(bj::serialize(*parsed), R"({"a":1})");
  // Nothing follows the digits to mark the end of the number; reaching the end of the input has to
  // complete it.
  EXPECT_EQ(parseFirst("12").value(), bj::value(12));
  EXPECT_EQ(parseFirst("").error().text(), "EOF");
  EXPECT_EQ(parseFirst("[1").error().text(), "unexpected EOF");
}

TEST(JsonRead, InvalidUtf8InStringsBecomesReplacementCharacters) {
  // The three bytes ff, c0 and af each turn into their own U+FFFD, while the valid three-byte
  // snowman in the second string stays unchanged.
  const Result<bj::value> parsed = parseOne("[\"a\xff\xc0\xafz\", \"ok \xe2\x98\x83\"]");
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_EQ(parsed->as_array()[0].as_string(), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
  EXPECT_EQ(parsed->as_array()[1].as_string(), "ok \xe2\x98\x83");
}

TEST(JsonRead, SurrogateEscapesOutsideAPairBecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    std::string input;
    std::string text;
  } cases[] = {
      {R"(["\ud800x"])", replacement + "x"},
      {R"(["\uDBFF"])", replacement},
      {R"(["\udc00 low first"])", replacement + " low first"},
      {R"(["\ud800\ud800"])", replacement + replacement},
      {R"(["\ud800\u0041"])", replacement + "A"},
      {R"(["\ude00\ud83d"])", replacement + replacement},
      {R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"},
      {R"(["\ud83d\ude00\ud800"])", "\xF0\x9F\x98\x80" + replacement},
      // An escaped backslash before "ud800" is text, not an escape.
      {R"(["\\ud800"])", "\\ud800"},
      {R"(["\"\ud800"])", "\"" + replacement},
  };
  for (const auto& c : cases) {
    const Result<bj::value> parsed = parseOne(c.input);
    ASSERT_TRUE(parsed) << c.input << ": " << parsed.error().text();
    EXPECT_EQ(parsed->as_array()[0].as_string(), c.text) << c.input;
  }
  // Outside strings nothing changes: the repair cannot make bad JSON good.
  EXPECT_FALSE(parseOne(R"([\ud800])"));
}

TEST(JsonRead, NestingBeyondTheDefaultLibraryLimitIsAccepted) {
  // Boost.JSON refuses nesting deeper than 32 unless its parse options raise the limit, so 200
  // levels pass only with a raised one.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(parseOne(deep));
}

TEST(JsonRead, MemberReaders) {
  const bj::object object = parseOne(R"({
    "name": "Ada", "age": 36, "big": 18446744073709551615, "ratio": 0.5, "whole": 1.0, "exp": 1e3,
    "negative": -9223372036854775808, "ok": true, "nothing": null, "list": [], "obj": {}
  })")->as_object();

  // Builds the expected error from the JSON type found, the member name and the type wanted.
  const auto mismatch = [](std::string_view json, std::string_view member, std::string_view type) {
    return "json: cannot unmarshal " + std::string(json) + " into field " + std::string(member) + " of type " +
           std::string(type);
  };

  // The text and the numbers start with values other than the usual empty or zero, so a reader
  // that resets its target for a missing member would be noticed.
  std::string text = "unchanged";
  std::int64_t integer = 7;
  double number = 7.5;
  bool flag = false;

  // Absent or null members leave the target alone.
  for (const char* name : {"absent", "nothing"}) {
    EXPECT_TRUE(readString(object, name, text));
    EXPECT_TRUE(readInt(object, name, integer));
    EXPECT_TRUE(readNumber(object, name, number));
    EXPECT_TRUE(readBool(object, name, flag));
  }
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(integer, 7);
  EXPECT_EQ(number, 7.5);
  EXPECT_FALSE(flag);

  ASSERT_TRUE(readString(object, "name", text));
  EXPECT_EQ(text, "Ada");
  ASSERT_TRUE(readInt(object, "age", integer));
  EXPECT_EQ(integer, 36);
  ASSERT_TRUE(readInt(object, "negative", integer));
  // The lowest 64-bit integer must arrive exactly, with no detour through a double.
  EXPECT_EQ(integer, std::numeric_limits<std::int64_t>::min());
  ASSERT_TRUE(readNumber(object, "ratio", number));
  EXPECT_EQ(number, 0.5);
  // A number written as an integer is also accepted where a floating-point value is wanted.
  ASSERT_TRUE(readNumber(object, "age", number));
  EXPECT_EQ(number, 36);
  ASSERT_TRUE(readNumber(object, "big", number));
  // This value is 2^64 - 1, too large for a signed integer. As a double it rounds to 2^64, and so
  // does the literal it is compared with.
  EXPECT_EQ(number, 18446744073709551615.0);
  ASSERT_TRUE(readNumber(object, "exp", number));
  EXPECT_EQ(number, 1000);
  ASSERT_TRUE(readBool(object, "ok", flag));
  EXPECT_TRUE(flag);

  // Wrong JSON types fail and leave the target as it was.
  integer = 1;
  // "whole" and "exp" hold integral values, 1.0 and 1e3, but are written with a fraction or
  // exponent and are therefore refused. "big" has integer form and fails because it exceeds the
  // signed range.
  for (const char* name : {"ratio", "whole", "exp", "big"}) {
    const Status status = readInt(object, name, integer);
    ASSERT_FALSE(status) << name;
    EXPECT_EQ(status.error().text(), mismatch("number", name, "int64"));
  }
  EXPECT_EQ(integer, 1);
  // Turns an unexpected success into a readable word, so error() is not called on a status that
  // has none.
  const auto errorOf = [](const Status& status) { return status ? std::string("success") : status.error().text(); };
  EXPECT_EQ(errorOf(readString(object, "age", text)), mismatch("number", "age", "string"));
  EXPECT_EQ(errorOf(readString(object, "obj", text)), mismatch("object", "obj", "string"));
  EXPECT_EQ(errorOf(readInt(object, "name", integer)), mismatch("string", "name", "int64"));
  EXPECT_EQ(errorOf(readNumber(object, "ok", number)), mismatch("bool", "ok", "float64"));
  EXPECT_EQ(errorOf(readNumber(object, "name", number)), mismatch("string", "name", "float64"));
  EXPECT_EQ(errorOf(readBool(object, "list", flag)), mismatch("array", "list", "bool"));
  EXPECT_EQ(errorOf(readBool(object, "age", flag)), mismatch("number", "age", "bool"));
  // These are still the results of the last successful reads, 1000 being the one from "exp", so
  // none of the failed reads above wrote anything.
  EXPECT_EQ(text, "Ada");
  EXPECT_EQ(number, 1000);
  EXPECT_TRUE(flag);
}

}  // namespace
}  // namespace wardmere::json
