// The Lua distribution reader: how bytes become tokens, tokens become values, and which named tables a file yields with which warnings.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "internal/loot/lua.hpp"

namespace wardmere::loot {
namespace {

// A compact, exact description of a value: {key=value,...|element,...} for a
// table, "text" for a text, @Name for a reference.
std::string describe(const Value& value) {
  // The text form is what the tests compare, so two values that differ in kind or content should
  // not read alike: a missing value gives nil, while the text nil gives "nil" with its quotes.
  if (std::holds_alternative<std::monostate>(value)) return "nil";
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const double* d = std::get_if<double>(&value)) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so 1e3 shows as 1000 and negative zero keeps its sign as -0. It adds no terminating null,
    // hence the string is built from the start and end pointers. The shortest form of a double
    // stays under 32 characters.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, *d).ptr);
  }
  if (const Text* s = std::get_if<Text>(&value)) return "\"" + std::string(s->view()) + "\"";
  if (const Reference* r = std::get_if<Reference>(&value)) return "@" + std::string(r->name.view());
  // Only a table is expected to be left here; std::get throws std::bad_variant_access on anything
  // else, so a new kind of value needs its own branch above.
  const Table& t = *std::get<TablePtr>(value);
  std::string out = "{";
  for (const auto& [key, fieldValue] : t.Fields) {
    // At size 1 only the opening brace has been written, so the first field gets no comma. The
    // fields appear in the map's own order, which the expected texts rely on: -0, 1, 1e+06, 2.5 is
    // byte order, not numeric order.
    if (out.size() > 1) out += ",";
    out += key + "=" + describe(fieldValue);
  }
  // The bar is written only before array elements, so {} is a wholly empty table, {|1} has one
  // element and {a=1} has one field.
  if (!t.Array.empty()) {
    out += "|";
    for (std::size_t index = 0; index < t.Array.size(); ++index) {
      if (index > 0) out += ",";
      out += describe(t.Array[index]);
    }
  }
  return out + "}";
}

// Every named table as "name: description", in name order.
std::vector<std::string> describeTables(const ParsedTables& parsed) {
  std::vector<std::string> out;
  // The table is wrapped in a Value so that describe() can take it like a nested one. The sorted
  // order of the result lets the callers compare whole vectors.
  for (const auto& [name, t] : parsed.tables) out.push_back(name + ": " + describe(Value(t)));
  return out;
}

// Reduces each token to its kind and a copy of its text, a pair that gtest can compare and print.
// Anything else a token holds stays outside these tests.
std::vector<std::pair<int, std::string>> kindsAndTexts(const tokenList& list) {
  std::vector<std::pair<int, std::string>> out;
  for (const token& t : list.tokens) out.emplace_back(t.kind, std::string(t.text()));
  return out;
}

// Short aliases keep the case table readable. One-byte tokens need none, as their kind is the byte
// itself: '{' for a brace, 0xD7 for that Latin-1 byte, whose text comes back as the two UTF-8
// bytes C3 97.
constexpr int I = identifierKind;
constexpr int N = numberKind;
constexpr int S = stringKind;

TEST(Lex, Tokens) {
  struct Case {
    std::string label;
    std::string source;
    std::vector<std::pair<int, std::string>> tokens;
  };
  // Some literals are split, as in "a\xD7" "b\xF7", because a hex escape swallows every hex digit
  // after it and would take the b as well. In the number case a run begins with a digit or a minus
  // and then takes in further dashes, so 4--x gives the number token 4-- and the name x, not a
  // comment.
  const std::vector<Case> cases = {
      {"white space set, 0x85 and 0xA0 included", "\t\n\v\f\r \x85\xA0x", {{I, "x"}}},
      {"block comment", "--[[ a ]] x", {{I, "x"}}},
      {"block comments do not nest", "--[[ a --[[ b ]] c ]]", {{I, "c"}, {']', "]"}, {']', "]"}}},
      {"--[==[ is a line comment", "--[==[ x\ny", {{I, "y"}}},
      {"line comment ends at the line feed", "a -- b c\nd", {{I, "a"}, {I, "d"}}},
      {"line comment at the end", "a --", {{I, "a"}}},
      {"escapes", R"("a\nb\rc\td\q\\\"")", {{S, "a\nb\rc\td" "q\\\""}}},
      {"single quotes, escaped quote", R"('\'' 'x"y')", {{S, "'"}, {S, "x\"y"}}},
      {"raw line feed inside a string", "\"a\nb\"", {{S, "a\nb"}}},
      {"identifier with digits and _", "_a1 b_2", {{I, "_a1"}, {I, "b_2"}}},
      {"Latin-1 letters", "\xC0\xFF\xAA\xB5\xBA\xD8", {{I, "\xC0\xFF\xAA\xB5\xBA\xD8"}}},
      // 0xD7 and 0xF7 (multiplication and division signs) are not letters.
      {"Latin-1 non-letters are one-byte tokens", "a\xD7" "b\xF7",
       {{I, "a"}, {0xD7, "\xC3\x97"}, {I, "b"}, {0xF7, "\xC3\xB7"}}},
      {"a dot is never part of an identifier", "a.b", {{I, "a"}, {'.', "."}, {I, "b"}}},
      {"numbers run over 0-9 . e E + -", "1.5e+3 -2 1-2 - 4--x", {{N, "1.5e+3"}, {N, "-2"}, {N, "1-2"}, {N, "-"}, {N, "4--"}, {I, "x"}}},
      {"a number does not start with a dot", ".5", {{'.', "."}, {N, "5"}}},
      {"punctuation", "{}=,;[]()+", {{'{', "{"}, {'}', "}"}, {'=', "="}, {',', ","}, {';', ";"}, {'[', "["}, {']', "]"}, {'(', "("}, {')', ")"}, {'+', "+"}}},
  };
  for (const Case& c : cases) {
    const Result<tokenList> lexed = lex(c.source);
    // ASSERT rather than EXPECT, because the next line dereferences the result. The streamed
    // error() is evaluated only when the assertion fails.
    ASSERT_TRUE(lexed.has_value()) << c.label << ": " << lexed.error().text();
    EXPECT_EQ(kindsAndTexts(*lexed), c.tokens) << c.label;
  }
}

TEST(Lex, Failures) {
  // Each source leaves a comment or string open to the end of the input. One closing bracket does
  // not end a block comment, and a double quote does not end a string opened with a single one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x = {1} --[[ never closed", "unterminated comment"},
      {"--[[ ]", "unterminated comment"},
      {"x = \"open", "unterminated string"},
      {"x = 'mixed\"", "unterminated string"},
      // A backslash as the last byte is a plain byte; the string is still open.
      {"x = \"a\\", "unterminated string"},
  };
  for (const auto& [source, message] : cases) {
    const Result<tokenList> lexed = lex(source);
    ASSERT_FALSE(lexed.has_value()) << source;
    EXPECT_EQ(lexed.error().text(), message) << source;
    // A lexing error fails the whole parse with the same text and yields no tables, not even the
    // finished x = {1} of the first case. A mistake inside one table, by contrast, costs only that
    // table and a warning.
    const Result<ParsedTables> parsed = ParseTables(source);
    ASSERT_FALSE(parsed.has_value()) << source;
    EXPECT_EQ(parsed.error().text(), message) << source;
  }
}

TEST(Parser, ValueLeavesTheCursorAfterIt) {
  // Ten tokens: Foo, dot, bar, bracket, "x", bracket, dot, y, comma and 5. The reference takes the
  // first eight, so the cursor must stop at index 8, on the comma.
  const Result<tokenList> lexed = lex(R"(Foo.bar["x"].y , 5)");
  ASSERT_TRUE(lexed.has_value());
  parser p(lexed->tokens, 0);
  const Result<Value> read = p.value(0);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(describe(*read), "@Foo.bar.x.y");
  EXPECT_EQ(p.i, 8);
  EXPECT_TRUE(p.peek(","));
  EXPECT_FALSE(p.peek(";"));
  // value() leaves the separator unread, so the caller has to step over it before asking for the
  // next value.
  ++p.i;
  // The argument is the nesting depth: 64 is the last one accepted, 65 is refused below even
  // though tokens remain.
  EXPECT_EQ(describe(*p.value(64)), "5");
  EXPECT_FALSE(p.peek(","));  // nothing left
  // Past the nesting limit, and with no token left.
  parser deep(lexed->tokens, 0);
  EXPECT_EQ(deep.value(65).error().text(), "invalid nesting or truncated value");
  EXPECT_EQ(p.value(0).error().text(), "invalid nesting or truncated value");
}

// `depth` nested constructors; the innermost holds `inner`.
std::string nested(int depth, const std::string& inner) {
  // For example, nested(2, "1") gives t = {{1}}.
  std::string out = "t = ";
  for (int level = 0; level < depth; ++level) out += "{";
  out += inner;
  for (int level = 0; level < depth; ++level) out += "}";
  return out;
}

// How describe() shows `depth` nested constructors with an empty innermost one.
std::string describedNested(int depth) {
  std::string out;
  // Each outer level holds the next as its only array element, hence the bar. A depth of 3 gives
  // {|{|{}}}, and a depth of 1 gives just {}.
  for (int level = 1; level < depth; ++level) out += "{|";
  out += "{}";
  for (int level = 1; level < depth; ++level) out += "}";
  return out;
}

// One source with its full outcome: the tables in name order as describeTables() writes them, and
// the warnings in the order they are reported, each starting with the name of the table it
// concerns.
struct TablesCase {
  std::string label;
  std::string source;
  std::vector<std::string> tables;
  std::vector<std::string> warnings;
};

// Parsing must succeed even where a table in the source is broken, since such a table shows up as
// a warning and not as an error. Both lists are compared whole, so a surplus table or an
// unexpected warning fails the case too.
void expectTables(const std::vector<TablesCase>& cases) {
  for (const TablesCase& c : cases) {
    const Result<ParsedTables> parsed = ParseTables(c.source);
    ASSERT_TRUE(parsed.has_value()) << c.label << ": " << parsed.error().text();
    EXPECT_EQ(describeTables(*parsed), c.tables) << c.label;
    EXPECT_EQ(parsed->warnings, c.warnings) << c.label;
  }
}

TEST(ParseTables, Values) {
  // Bracket keys are kept as text, so [1] = 1 becomes a field named 1 and not an array element.
  // The empty key is the exception: in the key forms case [""] = 4 joins the array ahead of 5 and
  // 6. A number too small for a double, 1e-999, reads as 0 without complaint, while one too large
  // is an error. For the 65 levels, the outermost constructor is read at depth 0 and the innermost
  // at 64, the last depth allowed.
  expectTables({
      {"block comment before", "--[[ a ]] x = {1}", {"x: {|1}"}, {}},
      {"line comment after", "x = {1} -- note", {"x: {|1}"}, {}},
      {"block comment after", "x = {1} --[[ note ]]", {"x: {|1}"}, {}},
      {"dashes right after a number join it", "x = { 4--note\n}", {}, {R"(x: parsing number "4--": invalid syntax)"}},
      {"dashes after a blank are a comment", "x = { 4 --note\n}", {"x: {|4}"}, {}},
      {"key forms and separators", R"(t = { a = 1, ["b"] = 2, [3] = "x", [""] = 4, 5; 6, })",
       {R"(t: {3="x",a=1,b=2|4,5,6})"}, {}},
      {"booleans and a present nil", "t = { x = true, y = false, z = nil }", {"t: {x=true,y=false,z=nil}"}, {}},
      {"reference with a string index", R"(t = { r = Foo.bar["baz"] })", {"t: {r=@Foo.bar.baz}"}, {}},
      {"reference stops before a number index", "t = { r = Foo.bar[1] }", {}, {"t: expected table separator"}},
      {"numbers", "t = { v = -5, w = 1e3, x = 0.25, y = 1e-999, z = -0 }", {"t: {v=-5,w=1000,x=0.25,y=0,z=-0}"}, {}},
      {"strings with escapes", R"(t = { 'it\'s', "a\nb", "\q" })", {"t: {|\"it's\",\"a\nb\",\"q\"}"}, {}},
      {"bracket keys in text form",
       "t = { [1] = 1, [2.5] = 2, [1e6] = 3, [true] = 4, [false] = 5, [nil] = 6, [Foo.bar] = 7, [{}] = 8, [-0] = 9 }",
       {"t: {-0=9,1=1,1e+06=3,2.5=2,<nil>=6,<table>=8,Foo.bar=7,false=5,true=4}"}, {}},
      {"a later equal key replaces the earlier", "t = { a = 1, a = 2, [\"a\"] = 3 }", {"t: {a=3}"}, {}},
      {"strings that look like punctuation are values", R"(t = { "}", ",", "=", "{" })",
       {R"(t: {|"}",",","=","{"})"}, {}},
      {"65 levels, innermost empty", nested(65, ""), {"t: " + describedNested(65)}, {}},
  });
}

TEST(ParseTables, FailedTables) {
  // A failed table is dropped whole and leaves one warning, that of the first problem met. For
  // f(), the name f reads as a reference and the parenthesis then stands where a separator is due;
  // 1 + 2 fails in the same way at the plus. In nested(65, "1") the 65th constructor sits at depth
  // 64, so its entry would be at 65 and is refused, although the same nesting with an empty centre
  // passes.
  expectTables({
      {"math", "t = { v = math.huge }", {}, {"t: dynamic expression math"}},
      {"NaN", "t = { NaN }", {}, {"t: dynamic expression NaN"}},
      {"Infinity", "t = { v = Infinity }", {}, {"t: dynamic expression Infinity"}},
      {"leading dot", "t = { v = .5 }", {}, {"t: unsupported expression ."}},
      {"leading plus", "t = { v = +5 }", {}, {"t: unsupported expression +"}},
      {"bracket in value position", "t = { [1] = [2] }", {}, {"t: unsupported expression ["}},
      {"brace where a value is due", "t = { a = }", {}, {"t: unsupported expression }"}},
      {"non-ASCII token names itself in UTF-8", "t = { \xD7 }", {}, {"t: unsupported expression \xC3\x97"}},
      {"arithmetic", "t = { v = 1 + 2 }", {}, {"t: expected table separator"}},
      {"call", "t = { f() }", {}, {"t: expected table separator"}},
      {"tokens end after a value", "t = { 1", {}, {"t: expected table separator"}},
      {"tokens end where a value is due", "t = { a =", {}, {"t: invalid nesting or truncated value"}},
      {"66 levels", nested(66, ""), {}, {"t: invalid nesting or truncated value"}},
      {"an entry inside the 65th level", nested(65, "1"), {}, {"t: invalid nesting or truncated value"}},
      {"bracket key without ]", "t = { [1 = 2 }", {}, {"t: expected ]"}},
      {"bracket key without =", "t = { [1] 2 }", {}, {"t: expected ="}},
      {"bad number: lone minus", "t = { - }", {}, {R"(t: parsing number "-": invalid syntax)"}},
      {"bad number: inner minus", "t = { 1-2 }", {}, {R"(t: parsing number "1-2": invalid syntax)"}},
      {"bad number: bare exponent", "t = { 1e }", {}, {R"(t: parsing number "1e": invalid syntax)"}},
      {"bad number: two dots", "t = { 1.2.3 }", {}, {R"(t: parsing number "1.2.3": invalid syntax)"}},
      {"number too large", "t = { 1e999 }", {}, {R"(t: parsing number "1e999": value out of range)"}},
      {"negative number too large", "t = { -2e308 }", {}, {R"(t: parsing number "-2e308": value out of range)"}},
  });
}

TEST(ParseTables, Names) {
  // A table that gets no name, as after two indexes or a number index, is not read as a whole; the
  // scan goes on into it and picks up named tables inside. The same happens after a failure: Outer
  // breaks on math.pi, the scan resumes behind its brace and finds A on its own, while B, having
  // no constructor, gives neither table nor warning. Warnings therefore run from the outer table
  // to the inner one.
  expectTables({
      {"local", "local t = { 1 }", {"t: {|1}"}, {}},
      {"dotted", "ProceduralDistributions.list = { }", {"ProceduralDistributions.list: {}"}, {}},
      {"one string index", R"(Foo["bar"] = {})", {"Foo.bar: {}"}, {}},
      {"dots after the index: only the last name", R"(Foo.bar["baz"].qux = {})", {"qux: {}"}, {}},
      {"two indexes: only inner keys", R"(Distributions["all"]["bag"] = { inner = { 1 } })", {"inner: {|1}"}, {}},
      {"number index is no name", "Foo[1] = { inner = {} }", {"inner: {}"}, {}},
      {"inside a function body", "function f()\n  x.y = { 2 }\nend", {"x.y: {|2}"}, {}},
      {"not a table", "a = 1 b = c c = { }", {"c: {}"}, {}},
      {"a later table of the same name replaces it", "t = { 1 } t = { 2 }", {"t: {|2}"}, {}},
      {"tables read are not scanned again", "t = { inner = { 1 } }", {"t: {inner={|1}}"}, {}},
      {"the scan resumes inside a failed table",
       R"(Outer = { A = { items = { "Base.A", 1 } }, B = math.pi })",
       {R"(A: {items={|"Base.A",1}})"}, {"Outer: dynamic expression math"}},
      {"a failed inner table is reported under its key",
       "Outer = { A = { v = f() }, B = { 1 } }", {"B: {|1}"},
       {"Outer: expected table separator", "A: expected table separator"}},
      {"an index needs a token after its bracket", R"(Foo["bar"])", {}, {}},
      {"a string = is no assignment", R"(a "=" { 1 })", {}, {}},
  });
}

}  // namespace
}  // namespace wardmere::loot
