// Tests of the command-line option parser.
#include "internal/common/flags.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/captured_stream.hpp"

namespace wardmere {
namespace {

using Capture = testing::CapturedStream;

// Runs command lines through the option parser and compares the stored values, the outcome and the
// exact bytes written to the two streams. Most tests bind this struct to a fresh parser through
// the shared define() helper, parse into captured streams, then read the struct back. Output is
// part of the contract: success is silent, help goes to the first stream, and errors go to the
// second, followed by the usage text. The last test covers the string quoting helper by itself.
struct Options {
  std::string config;
  std::string mode;
  bool migrate = false;
  bool verbose = true;
  bool v = false;
  std::int64_t count = 0;
  std::int64_t port = 0;
};

// Registration stores pointers into the options and writes the defaults through them at once, so
// the options must outlive the parse call. The word in backquotes in a help text, here file,
// becomes the placeholder for the value in the usage. Changing a name, default or help text here
// also changes the expected usage below.
void define(FlagSet& flags, Options& options) {
  flags.addString("config", &options.config, "", "path of the `file` to read");
  flags.addString("mode", &options.mode, "player", "what to run as");
  flags.addBool("migrate", &options.migrate, false, "apply the schema and exit");
  flags.addBool("verbose", &options.verbose, true, "log more\nand more");
  flags.addBool("v", &options.v, false, "short switch");
  flags.addInt("count", &options.count, 0, "how many");
  flags.addInt("port", &options.port, 5, "listen port");
}

// Options come out sorted by name, not in the order define() adds them. A default is shown only
// when it is not the zero value, so player, 5 and true appear but the empty config and count 0 do
// not. A one-letter switch keeps its help on the same line after a tab, and a line break inside a
// help text gets the same indent as its first line.
constexpr std::string_view expectedUsage =
    "Usage of server:\n"
    "  -config file\n"
    "    \tpath of the file to read\n"
    "  -count int\n"
    "    \thow many\n"
    "  -migrate\n"
    "    \tapply the schema and exit\n"
    "  -mode string\n"
    "    \twhat to run as (default \"player\")\n"
    "  -port int\n"
    "    \tlisten port (default 5)\n"
    "  -v\tshort switch\n"
    "  -verbose\n"
    "    \tlog more\n"
    "    \tand more (default true)\n";

TEST(Flags, UsageFollowsGoLayout) {
  Options options;
  FlagSet flags("server");
  define(flags, options);
  EXPECT_EQ(flags.usage(), expectedUsage);
  // Defaults are in place before parsing.
  EXPECT_EQ(options.mode, "player");
  // The struct starts with port at 0, so the 5 can come only from registering the option.
  EXPECT_EQ(options.port, 5);
  EXPECT_TRUE(options.verbose);
}

TEST(Flags, ParsesValidCommandLines) {
  // The member defaults repeat those of define(), so a row names only what its arguments change,
  // and the checks also catch options altered by accident.
  struct Case {
    std::vector<std::string> arguments;
    std::string config = "";
    std::string mode = "player";
    bool migrate = false;
    bool verbose = true;
    std::int64_t count = 0;
    std::vector<std::string> positional = {};
  };
  // A value option takes the next argument even when it starts with a dash, and only the first
  // equals sign splits name from value, so "-config=a=b.yaml" gives "a=b.yaml". Integers follow
  // their prefix: 0x1F is 31, 010 is octal 8, 0b101 is 5. Parsing ends at the first non-option;
  // "--" is dropped, while a lone "-" stays as a positional argument. The smallest integer is
  // written as a subtraction because its digits without the sign do not fit in 64 signed bits.
  const Case cases[] = {
      {.arguments = {}},
      {.arguments = {"-config", "a.yaml"}, .config = "a.yaml"},
      {.arguments = {"-config=a=b.yaml"}, .config = "a=b.yaml"},
      {.arguments = {"--config", "x"}, .config = "x"},
      {.arguments = {"--config=x"}, .config = "x"},
      {.arguments = {"-config", "-migrate"}, .config = "-migrate"},
      {.arguments = {"-config="}, .config = ""},
      {.arguments = {"-migrate"}, .migrate = true},
      {.arguments = {"--migrate"}, .migrate = true},
      {.arguments = {"-migrate=false"}},
      {.arguments = {"-verbose=false"}, .verbose = false},
      {.arguments = {"-verbose=0", "-migrate=T"}, .migrate = true, .verbose = false},
      {.arguments = {"-verbose=F", "-migrate=TRUE"}, .migrate = true, .verbose = false},
      {.arguments = {"-migrate=True", "-verbose=False"}, .migrate = true, .verbose = false},
      // A bare switch does not take the next argument: parsing stops at it.
      {.arguments = {"-migrate", "false", "-count", "3"}, .migrate = true, .positional = {"false", "-count", "3"}},
      {.arguments = {"-count", "42"}, .count = 42},
      {.arguments = {"-count=-7"}, .count = -7},
      {.arguments = {"-count", "+7"}, .count = 7},
      {.arguments = {"-count", "0x1F"}, .count = 31},
      {.arguments = {"-count", "010"}, .count = 8},
      {.arguments = {"-count", "0b101"}, .count = 5},
      {.arguments = {"-count", "0o17"}, .count = 15},
      {.arguments = {"-count", "1_000"}, .count = 1000},
      {.arguments = {"-count", "9223372036854775807"}, .count = 9223372036854775807},
      {.arguments = {"-count", "-9223372036854775808"}, .count = -9223372036854775807 - 1},
      {.arguments = {"-count", "2", "-count", "3"}, .count = 3},
      {.arguments = {"run", "-migrate"}, .positional = {"run", "-migrate"}},
      {.arguments = {"-migrate", "--", "-count", "1"}, .migrate = true, .positional = {"-count", "1"}},
      {.arguments = {"-", "-migrate"}, .positional = {"-", "-migrate"}},
      {.arguments = {"-mode", "admin", "x", "y"}, .mode = "admin", .positional = {"x", "y"}},
  };
  for (const Case& c : cases) {
    Options options;
    // A new parser and new options for each row keep values, positional arguments and set marks of
    // one row out of the next.
    FlagSet flags("server");
    define(flags, options);
    Capture out, err;
    const std::string name = ::testing::PrintToString(c.arguments);
    // The captured error text joins the failure message, so a refused row shows the parser's own
    // reason.
    ASSERT_EQ(flags.parse(c.arguments, out.stream(), err.stream()), FlagSet::Outcome::parsed) << name << err.text();
    EXPECT_EQ(options.config, c.config) << name;
    EXPECT_EQ(options.mode, c.mode) << name;
    EXPECT_EQ(options.migrate, c.migrate) << name;
    EXPECT_EQ(options.verbose, c.verbose) << name;
    EXPECT_EQ(options.count, c.count) << name;
    EXPECT_EQ(flags.positional(), c.positional) << name;
    EXPECT_EQ(out.text(), "") << name;
    EXPECT_EQ(err.text(), "") << name;
  }
}

TEST(Flags, ARepeatableOptionKeepsEveryValueInOrder) {
  std::vector<std::string> inputs{"left over"};
  FlagSet flags("indexer");
  flags.addStrings("input", &inputs, "map `folder`");
  // Registering empties the bound vector, so "left over" must be gone before any parsing.
  EXPECT_EQ(inputs, std::vector<std::string>{});
  EXPECT_EQ(flags.usage(), "Usage of indexer:\n  -input folder\n    \tmap folder\n");
  Capture out, err;
  // Covers both ways to give a value, plus an empty value and a repeated one: neither is dropped
  // or merged.
  const std::vector<std::string> arguments{"-input", "a", "--input=b c", "-input", "", "-input", "a", "rest"};
  ASSERT_EQ(flags.parse(arguments, out.stream(), err.stream()), FlagSet::Outcome::parsed) << err.text();
  EXPECT_EQ(inputs, (std::vector<std::string>{"a", "b c", "", "a"}));
  EXPECT_EQ(flags.positional(), std::vector<std::string>{"rest"});
  EXPECT_TRUE(flags.wasSet("input"));
}

TEST(Flags, BadCommandLinesPrintGoMessageThenUsage) {
  // The message is the first line alone; the check adds the line break and the usage text.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Messages name the option with one dash and without its value, so "--nope=1" is reported as
  // -nope. In the row with "-migrate" and "-count", the switch takes no argument, which leaves
  // -count last and without a value. "08" fails because a leading zero means octal and 8 is no
  // octal digit. Numbers one step beyond either 64-bit limit are well formed, so they get the
  // range message instead of the parse error.
  const Case cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-config"}, "flag needs an argument: -config"},
      {{"-migrate", "-count"}, "flag needs an argument: -count"},
      {{"-migrate=x"}, "invalid boolean value \"x\" for -migrate: parse error"},
      {{"-migrate="}, "invalid boolean value \"\" for -migrate: parse error"},
      {{"-migrate=yes"}, "invalid boolean value \"yes\" for -migrate: parse error"},
      {{"-count", "x"}, "invalid value \"x\" for flag -count: parse error"},
      {{"-count=1.5"}, "invalid value \"1.5\" for flag -count: parse error"},
      {{"-count", ""}, "invalid value \"\" for flag -count: parse error"},
      {{"-count", "08"}, "invalid value \"08\" for flag -count: parse error"},
      {{"-count", "1__0"}, "invalid value \"1__0\" for flag -count: parse error"},
      {{"-count", "_10"}, "invalid value \"_10\" for flag -count: parse error"},
      {{"-count", "9223372036854775808"}, "invalid value \"9223372036854775808\" for flag -count: value out of range"},
      {{"-count", "-9223372036854775809"}, "invalid value \"-9223372036854775809\" for flag -count: value out of range"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
  };
  for (const Case& c : cases) {
    Options options;
    FlagSet flags("server");
    define(flags, options);
    Capture out, err;
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(flags.parse(c.arguments, out.stream(), err.stream()), FlagSet::Outcome::invalid) << name;
    // Comparing the whole stream also catches a usage text printed twice or missing.
    EXPECT_EQ(err.text(), c.message + "\n" + std::string(expectedUsage)) << name;
    EXPECT_EQ(out.text(), "") << name;
  }
}

TEST(Flags, HelpGoesToOutUnlessDefined) {
  for (const std::string argument : {"-h", "-help", "--help", "-h=1"}) {
    Options options;
    FlagSet flags("server");
    define(flags, options);
    Capture out, err;
    // The undefined "-x" that follows would make the line invalid, so the help outcome shows that
    // parsing stops at the help option. A value attached to it, as in "-h=1", makes no difference.
    EXPECT_EQ(flags.parse(std::vector<std::string>{argument, "-x"}, out.stream(), err.stream()),
              FlagSet::Outcome::help)
        << argument;
    EXPECT_EQ(out.text(), expectedUsage) << argument;
    EXPECT_EQ(err.text(), "") << argument;
  }

  bool help = false;
  FlagSet flags("tool");
  // Once a program defines this name itself, it is an ordinary switch and no longer asks for help.
  flags.addBool("h", &help, false, "something else");
  Capture out, err;
  EXPECT_EQ(flags.parse(std::vector<std::string>{"-h"}, out.stream(), err.stream()), FlagSet::Outcome::parsed);
  EXPECT_TRUE(help);
}

TEST(Flags, WasSetReportsOnlyGivenOptions) {
  Options options;
  FlagSet flags("server");
  define(flags, options);
  Capture out, err;
  // Both options are given with the values they already have, so comparing values could not tell
  // them from untouched ones.
  ASSERT_EQ(flags.parse(std::vector<std::string>{"-mode", "player", "-migrate=false"}, out.stream(), err.stream()),
            FlagSet::Outcome::parsed);
  EXPECT_TRUE(flags.wasSet("mode"));  // set even though the value equals the default
  EXPECT_TRUE(flags.wasSet("migrate"));
  EXPECT_FALSE(flags.wasSet("config"));
  // Asking about a name that was not registered answers false and does not fail.
  EXPECT_FALSE(flags.wasSet("unknown"));
}

TEST(Quote, MatchesGoQuote) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"restart", R"("restart")"},
      {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"bad \xff\xfe end", R"("bad \xff\xfe end")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"café ☃ 𝄞", "\"café ☃ 𝄞\""},
      {"soft\u00adhyphen", R"("soft\u00adhyphen")"},
      {"nb\u00a0sp", R"("nb\u00a0sp")"},
      {"\u0085", R"("\u0085")"},
      {"\u2028\u200b\ufeff", R"("\u2028\u200b\ufeff")"},
      {"\U000e0001", R"("\U000e0001")"},
      {"\U0010fffd", R"("\U0010fffd")"},
      {"'single'", R"("'single'")"},
  };
  // The expected text labels a failure because the raw input may hold control or invalid bytes.
  for (const Case& c : cases) EXPECT_EQ(quote(c.input), c.expected) << c.expected;
}

}  // namespace
}  // namespace wardmere
