// Tests of loading and checking the configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "internal/config/address.hpp"
#include "internal/config/address_range.hpp"
#include "internal/config/config.hpp"
#include "tests/support/environment.hpp"
#include "tests/support/temp_files.hpp"

namespace wardmere::config {
namespace {

// Checks how a configuration is built from defaults, a YAML file and environment variables, which
// rules it must pass, and how addresses and address ranges are parsed. The fixture clears the
// variables listed here around each of its tests, writes YAML to a temporary folder and passes the
// path to Load, which gives a Config or an error whose text is compared. A parameterised suite
// pairs YAML fragments with the first message each should cause, while Read followed by Problems
// collects all messages at once. A variable that a test sets must be in this list, or its value
// would reach later tests.
const char* const kVariables[] = {"PZ_STATE_FILE",     "PZ_HTTP_LISTEN",    "PZ_PUBLIC_ORIGIN", "PZ_INGEST_LISTEN",
                                  "PZ_INGEST_KEY",     "PZ_ADMIN_USERNAME", "PZ_ADMIN_PASSWORD", "PZ_DATABASE_PATH",
                                  "PZ_CATALOG",        "PZ_STATIC_DIR",     "PZ_DEMO",           "PZ_SECURE_COOKIES", "PZ_TRUSTED_PROXIES"};

// Exactly 32 bytes, the shortest key that passes. The key_31 case drops the first character with
// substr(1) to land just below the limit.
const std::string kKey32 = "0123456789abcdef0123456789abcdef";

// Environment variables belong to the whole process, so the fixture clears them both before and
// after a test; its tests cannot run side by side in threads of one process.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Inside this namespace plain testing:: reaches the support helpers, which is why GoogleTest's
    // own names are written with leading colons, as in ::testing::Test.
    for (const char* name : kVariables) testing::unsetEnvironment(name);
  }
  // Clearing again keeps the last values away from tests that run later in the same process
  // without this fixture.
  void TearDown() override { SetUp(); }

  // Loads a YAML text written to a file.
  Result<Config> loadYaml(const std::string& yaml) {
    // The name is the same on each call, so a second load within one test replaces the first text.
    const std::string path = folder_.file("config.yaml");
    testing::writeTextFile(path, yaml);
    return Load(path);
  }

  testing::TempDir folder_;
};

// An empty path means no file, leaving defaults and environment alone. The first load stops at the
// missing key; the second succeeds with nothing changed but demo mode, which proves that the
// defaults break no other rule.
TEST_F(ConfigTest, DefaultsFailOnlyForTheMissingKeyOutsideDemoMode) {
  auto config = Load("");
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().text(), "PZ_INGEST_KEY must contain at least 32 characters");

  testing::setEnvironment("PZ_DEMO", "true");
  config = Load("");
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->Server.Name, "Tavrin Project Zomboid");
  EXPECT_EQ(config->Server.Build, 42);
  EXPECT_EQ(config->HTTP.Listen, "127.0.0.1:3000");
  EXPECT_EQ(config->HTTP.Origin, "http://localhost:3000");
  EXPECT_EQ(config->Ingest.Listen, "127.0.0.1:8765");
  EXPECT_EQ(config->Database.Path, "data/wardmere.db");
  EXPECT_EQ(config->Database.RetentionHours, 168);
  EXPECT_EQ(config->Map.CellSize, 256);
  EXPECT_EQ(config->Map.DefaultZoom, -1);
  // The list is optional, so "not configured" stays distinct from a configured list of floors.
  EXPECT_FALSE(config->Map.RenderedFloors.has_value());
  EXPECT_EQ(config->Privacy.PublicPlayers, "hidden");
  EXPECT_EQ(config->Catalog, "data/catalog.json");
  EXPECT_EQ(config->Limits.MarkersPerAccount, 100);
  EXPECT_EQ(config->Limits.Markers, 10000);
}

// The listen address shows the full precedence: the default has port 3000, the file says 3001, the
// variable says 4000, and 4000 wins. The fragment also carries unknown keys, at the top and inside
// server, which must not make the load fail.
TEST_F(ConfigTest, FileValuesReplaceDefaultsAndEnvironmentReplacesFile) {
  testing::setEnvironment("PZ_HTTP_LISTEN", "127.0.0.1:4000");
  testing::setEnvironment("PZ_CATALOG", "");  // empty: ignored
  auto config = loadYaml(
      "demo: true\n"
      "catalog: cat.json\n"
      "unknown_top: 1\n"
      "server: {name: Test, max_players: 10, extra: x}\n"
      "http: {listen: '127.0.0.1:3001', secure_cookies: true}\n"
      "map: {rendered_floors: [0, 1, 2], scale_x: -1}\n"
      "limits: {viewers_per_address: 5, markers: 7}\n");
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->HTTP.Listen, "127.0.0.1:4000");
  EXPECT_TRUE(config->HTTP.SecureCookies);
  EXPECT_EQ(config->Catalog, "cat.json");
  EXPECT_EQ(config->Server.Name, "Test");
  EXPECT_EQ(config->Server.MaxPlayers, 10);
  // The file has a server section without this value, so a partly filled section keeps the
  // defaults for what it leaves out.
  EXPECT_EQ(config->Server.WorldName, "Knox Country");
  EXPECT_EQ(config->Map.ScaleX, -1);
  ASSERT_TRUE(config->Map.RenderedFloors.has_value());
  EXPECT_EQ(*config->Map.RenderedFloors, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(config->Limits.ViewersPerAddress, 5);
  EXPECT_EQ(config->Limits.Markers, 7);
  EXPECT_EQ(config->Limits.Viewers, 800);  // unset: the default
}

// The file says true in each round, so a false result can come only from the variable. "1" and
// "TRUE" therefore switch demo mode off, while an empty value leaves the file's setting in force.
TEST_F(ConfigTest, DemoVariableIsTrueOnlyForTheExactWord) {
  for (const auto& [value, expected] : std::vector<std::pair<std::string, bool>>{
           {"true", true}, {"1", false}, {"TRUE", false}, {"", true}}) {
    SCOPED_TRACE(value);
    testing::setEnvironment("PZ_DEMO", value.c_str());
    // Rounds that end with demo mode off need a valid key; without it Load would fail before Demo
    // could be compared.
    testing::setEnvironment("PZ_INGEST_KEY", kKey32.c_str());
    auto config = loadYaml("demo: true\n");
    ASSERT_TRUE(config) << config.error().text();
    EXPECT_EQ(config->Demo, expected);
  }
}

// The bad value stands on the third line of the text: demo, server, then build. Only the position
// is looked for, so the rest of the reader's wording may change.
TEST_F(ConfigTest, WronglyTypedValueFailsWithTheReadersText) {
  auto config = loadYaml("demo: true\nserver:\n  build: forty-two\n");
  ASSERT_FALSE(config);
  EXPECT_NE(config.error().text().find("line 3"), std::string::npos) << config.error().text();
}

// A path that is given must exist; only the empty path stands for "no file".
TEST_F(ConfigTest, MissingFileFailsWithTheOpenError) {
  auto config = Load(folder_.file("absent.yaml"));
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().text(), "open " + folder_.file("absent.yaml") + ": no such file or directory");
}

// Neither the scheme nor the host is lowered, yet the upper-case scheme still passes the origin
// rule.
TEST_F(ConfigTest, OriginLosesOneTrailingSlashAndKeepsItsCase) {
  testing::setEnvironment("PZ_DEMO", "true");
  testing::setEnvironment("PZ_PUBLIC_ORIGIN", "HTTP://Example.com:8080/");
  auto config = Load("");
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->HTTP.Origin, "HTTP://Example.com:8080");
}

// The name becomes part of the GoogleTest test name, so it must be unique in the list and hold
// only letters, digits and underscores.
struct RuleCase {
  const char* name;
  std::string yaml;  // appended after "demo: true" unless it sets demo itself
  std::string message;  // empty: the load succeeds
};

// Inherits the clean environment and loadYaml from ConfigTest; the second base supplies GetParam.
class RuleTest : public ConfigTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleTest, FirstFailingRuleEndsTheLoad) {
  const RuleCase& rule = GetParam();
  // Demo mode lifts the key rule so that a case can reach the rule it is about. A text that sets
  // demo itself gets no prefix, which keeps the key from appearing twice in the YAML.
  const bool setsDemo = rule.yaml.find("demo:") != std::string::npos;
  auto config = loadYaml((setsDemo ? "" : "demo: true\n") + rule.yaml);
  if (rule.message.empty()) {
    EXPECT_TRUE(config) << config.error().text();
  } else {
    ASSERT_FALSE(config);
    // The whole text is compared, so a case also fails when a different rule reports before the
    // expected one.
    EXPECT_EQ(config.error().text(), rule.message);
  }
}

const std::string kLoopback = "ingest listener must use a loopback IP";
// This is the expected message; the key itself is kKey32.
const std::string kKey = "PZ_INGEST_KEY must contain at least 32 characters";
const std::string kSampling = "history sampling and retention must be positive";
const std::string kOrigin = "http.origin must be an HTTP(S) origin without a path";
const std::string kMap = "invalid map scale, zoom, or cell size";
const std::string kPlayers = "invalid maximum players or game build";
const std::string kBounds = "history retention or sampling exceeds supported bounds";

// Many cases sit on both sides of a limit: retention of 87600 hours passes and 87601 fails, build
// 41 passes and 40 fails. The multibyte key has fewer than 32 characters but passes because é
// takes two bytes in UTF-8. A value can meet different rules at its two ends: zero retention
// breaks the positive rule, too much breaks the bounds rule. The last case breaks two rules and
// expects the sampling message, so reordering the checks would show up here.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTest,
    ::testing::Values(
        RuleCase{"ingest_name", "ingest: {listen: 'localhost:8765'}", kLoopback},
        RuleCase{"ingest_any", "ingest: {listen: '0.0.0.0:8765'}", kLoopback},
        RuleCase{"ingest_empty_host", "ingest: {listen: ':8765'}", kLoopback},
        RuleCase{"ingest_no_port", "ingest: {listen: '127.0.0.1'}", kLoopback},
        RuleCase{"ingest_v6", "ingest: {listen: '[::1]:8765'}", ""},
        RuleCase{"ingest_127_net", "ingest: {listen: '127.3.2.1:8765'}", ""},
        RuleCase{"key_31", "demo: false\ningest: {key: '" + kKey32.substr(1) + "'}", kKey},
        RuleCase{"key_32", "demo: false\ningest: {key: '" + kKey32 + "'}", ""},
        RuleCase{"key_multibyte_counts_bytes", "demo: false\ningest: {key: '" + std::string(11, 'a') + "ééééééééééé'}",
                 ""},
        RuleCase{"sample_zero", "database: {sample_seconds: 0}", kSampling},
        RuleCase{"retention_zero", "database: {retention_hours: 0}", kSampling},
        RuleCase{"public_players_case", "privacy: {public_players: Exact}", "invalid public_players"},
        RuleCase{"fuzzy_zero", "privacy: {fuzzy_radius: 0}", "fuzzy radius must be positive"},
        RuleCase{"fuzzy_nan", "privacy: {fuzzy_radius: .nan}", "fuzzy radius must be positive"},
        RuleCase{"origin_slash", "http: {origin: 'http://localhost:3000/'}", ""},
        RuleCase{"origin_two_slashes", "http: {origin: 'http://localhost:3000//'}", kOrigin},
        RuleCase{"origin_path", "http: {origin: 'http://localhost:3000/live'}", kOrigin},
        RuleCase{"origin_query", "http: {origin: 'http://localhost:3000?x=1'}", kOrigin},
        RuleCase{"origin_fragment", "http: {origin: 'http://localhost:3000#top'}", kOrigin},
        RuleCase{"origin_user", "http: {origin: 'http://me@localhost:3000'}", kOrigin},
        RuleCase{"origin_scheme", "http: {origin: 'ftp://localhost'}", kOrigin},
        RuleCase{"origin_no_host", "http: {origin: 'http://'}", kOrigin},
        RuleCase{"origin_https_v6", "http: {origin: 'https://[::1]:8443'}", ""},
        RuleCase{"projection", "map: {projection: Isometric}", "map projection must be orthographic or isometric"},
        RuleCase{"floor_height_nan", "map: {floor_height: .nan}", "map and privacy values must be finite"},
        RuleCase{"center_infinite", "map: {center_x: .inf}", "map and privacy values must be finite"},
        RuleCase{"scale_negative", "map: {scale_x: -1}", ""},
        RuleCase{"scale_zero", "map: {scale_y: 0}", kMap},
        RuleCase{"floor_height_negative", "map: {floor_height: -1}", kMap},
        RuleCase{"cell_size_zero", "map: {cell_size: 0}", kMap},
        RuleCase{"zoom_widest", "map: {min_zoom: -20, max_zoom: 30}", ""},
        RuleCase{"zoom_min_below", "map: {min_zoom: -21}", kMap},
        RuleCase{"zoom_max_above", "map: {max_zoom: 31}", kMap},
        RuleCase{"zoom_default_outside", "map: {default_zoom: 6}", kMap},
        RuleCase{"players_zero", "server: {max_players: 0}", kPlayers},
        RuleCase{"players_1001", "server: {max_players: 1001}", kPlayers},
        RuleCase{"build_40", "server: {build: 40}", kPlayers},
        RuleCase{"build_41", "server: {build: 41}", ""},
        RuleCase{"listen_empty_host", "http: {listen: ':3000'}", ""},
        RuleCase{"listen_no_port", "http: {listen: 'localhost'}", "invalid HTTP listen address"},
        RuleCase{"retention_limit", "database: {retention_hours: 87600}", ""},
        RuleCase{"retention_over", "database: {retention_hours: 87601}", kBounds},
        RuleCase{"sample_limit", "database: {sample_seconds: 86400}", ""},
        RuleCase{"sample_over", "database: {sample_seconds: 86401}", kBounds},
        RuleCase{"limits_one", "limits: {connections: 1, connections_per_address: 1, viewers: 1, "
                               "viewers_per_address: 1, markers_per_account: 1, markers: 1}", ""},
        RuleCase{"limits_zero_viewers", "limits: {viewers: 0}", "limits must be positive"},
        RuleCase{"limits_negative_markers", "limits: {markers_per_account: -1}", "limits must be positive"},
        // Earlier rules win when several fail.
        RuleCase{"order", "database: {sample_seconds: 0}\nserver: {build: 40}", kSampling}),
    [](const auto& info) { return std::string(info.param.name); });

// The last colon separates host and port, and either part may be empty, but the colon must be
// there. A host with colons needs brackets, which are removed from the result: "[::1]:80" gives
// "::1" and "80", while "::1:80" is refused as ambiguous.
TEST(AddressTest, SplitsLikeGo) {
  struct Case {
    const char* address;
    bool ok;
    const char* host;
    const char* port;
  };
  for (const Case& c : std::initializer_list<Case>{{"127.0.0.1:80", true, "127.0.0.1", "80"},
                                                  {"[::1]:80", true, "::1", "80"},
                                                  {":3000", true, "", "3000"},
                                                  {"host:", true, "host", ""},
                                                  {"::1:80", false, "", ""},
                                                  {"[::1]", false, "", ""},
                                                  {"[::1:80", false, "", ""},
                                                  {"nohost", false, "", ""}}) {
    SCOPED_TRACE(c.address);
    auto parts = splitHostPort(c.address);
    // Must be an ASSERT: going on after a mismatch could read through an empty result below.
    ASSERT_EQ(parts.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(parts->host, c.host);
      EXPECT_EQ(parts->port, c.port);
    }
  }
}

// A list in the variable replaces the file's list and is not added to it.
TEST_F(ConfigTest, TrustedProxiesComeFromTheFileOrTheEnvironment) {
  auto config = loadYaml("demo: true\nhttp: {trusted_proxies: ['10.0.0.0/8', '::1']}\n");
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->HTTP.TrustedProxies, (std::vector<std::string>{"10.0.0.0/8", "::1"}));
  // Items are split at commas, trimmed, and dropped when empty, so this text gives two entries,
  // not three.
  testing::setEnvironment("PZ_TRUSTED_PROXIES", " 127.0.0.1 ,, fd00::/8");
  config = loadYaml("demo: true\nhttp: {trusted_proxies: ['10.0.0.0/8']}\n");
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->HTTP.TrustedProxies, (std::vector<std::string>{"127.0.0.1", "fd00::/8"}));
  // A host name is refused rather than resolved.
  testing::setEnvironment("PZ_TRUSTED_PROXIES", "proxy.local");
  EXPECT_EQ(loadYaml("demo: true\n").error().text(), "http.trusted_proxies must list IP addresses or CIDR ranges");
}

// Problems runs every check where Load stops at the first.
TEST_F(ConfigTest, ProblemsListsEveryFailingCheckInOrder) {
  // Read fills the configuration without judging it: here it succeeds with no key set, where Load
  // with the same empty path fails.
  auto config = Read("");
  ASSERT_TRUE(config);
  config->Map.Projection = "flat";
  config->Server.Build = 40;
  config->HTTP.Origin = "http://localhost:3000/";
  EXPECT_EQ(Problems(*config), (std::vector<std::string>{"PZ_INGEST_KEY must contain at least 32 characters",
                                                        "map projection must be orthographic or isometric",
                                                        "invalid maximum players or game build"}));
  // Problems also changes the object it is given. The trailing slash set above is removed in
  // place, and so is not reported as a problem.
  EXPECT_EQ(config->HTTP.Origin, "http://localhost:3000");
  // Demo mode settles the missing key, and the next two lines settle the other messages, so the
  // list must come back empty.
  config->Demo = true;
  config->Map.Projection = "isometric";
  config->Server.Build = 41;
  EXPECT_EQ(Problems(*config), std::vector<std::string>{});
}

TEST(AddressRangeTest, ParsesAndMatchesAddressesAndRanges) {
  struct Case {
    const char* range;
    std::vector<std::pair<const char*, bool>> addresses;  // empty: the range is refused
  };
  const std::vector<Case> cases{
      {"203.0.113.7", {{"203.0.113.7", true}, {"203.0.113.8", false}, {"::ffff:203.0.113.7", true}}},
      {"10.0.0.0/8", {{"10.255.1.2", true}, {"11.0.0.1", false}, {"::a00:1", false}}},
      {"172.16.0.0/12", {{"172.31.255.255", true}, {"172.32.0.0", false}}},
      {"0.0.0.0/0", {{"1.2.3.4", true}, {"::1", false}}},
      {"::1", {{"::1", true}, {"127.0.0.1", false}}},
      {"fd00::/8", {{"fd12:3456::1", true}, {"fe80::1", false}}},
      {"10.0.0.1/8", {}},
      {"10.0.0.0/33", {}},
      {"10.0.0.0/", {}},
      {"10.0.0.0/8x", {}},
      {"proxy.local", {}},
      {"[::1]", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const auto range = parseRange(c.range);
    // Stops before the loop would use a range that failed to parse.
    ASSERT_EQ(range.has_value(), !c.addresses.empty());
    for (const auto& [address, inside] : c.addresses) {
      const auto ip = parseIP(address);
      ASSERT_TRUE(ip) << address;
      EXPECT_EQ(range->contains(*ip), inside) << address;
    }
  }
  // Mapped addresses print as plain IPv4; IPv6 prints in lower case with its run of zeros
  // shortened.
  EXPECT_EQ(formatIP(*parseIP("::ffff:10.1.2.3")), "10.1.2.3");
  EXPECT_EQ(formatIP(*parseIP("2001:DB8:0:0::1")), "2001:db8::1");
}

}  // namespace
}  // namespace wardmere::config
