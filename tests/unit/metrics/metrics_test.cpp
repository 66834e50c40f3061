// The metrics page: status classes, request counters by route pattern, and the exposition of the recorded and the live families.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "internal/metrics/http_requests.hpp"
#include "internal/metrics/metrics.hpp"
#include "internal/version/version.hpp"
#include "tests/support/metrics_page.hpp"

namespace wardmere::metrics {
namespace {

using testing::sampleOf;
using namespace std::chrono_literals;

TEST(StatusClassTest, EachStatusFallsInItsHundredAndStrayOnesCountAsServerFaults) {
  // The values sit at the edges of the ranges: 199 and 600 are the nearest ones outside 200 to
  // 599. An informational status such as 101 counts as 5xx as well.
  const std::vector<std::pair<unsigned, std::string_view>> cases{
      {200, "2xx"}, {204, "2xx"}, {299, "2xx"}, {301, "3xx"}, {304, "3xx"}, {400, "4xx"}, {429, "4xx"},
      {499, "4xx"}, {500, "5xx"}, {599, "5xx"}, {0, "5xx"},   {101, "5xx"}, {199, "5xx"}, {600, "5xx"},
  };
  for (const auto& [status, label] : cases) EXPECT_EQ(statusClass(status), label) << status;
}

TEST(HttpRequestsTest, CountsByPatternAndClassAndPutsEverythingElseUnderOneLabel) {
  // The counters are read from the page that metrics exposes, though the calls go to requests.
  // Declared first, metrics is destroyed last and outlives the object built on it.
  Metrics metrics;
  const HttpRequests requests(metrics, {"/api/v1/players/{id}", "/api/v1/bootstrap", "/healthz"});
  // The arguments are pattern, status, bytes sent and time taken. The calls add up to 157 bytes
  // for the players route (100 + 50 + 7) and 20 for unmatched (19 + 1).
  requests.record("/api/v1/players/{id}", 200, 100, 2ms);
  requests.record("/api/v1/players/{id}", 200, 50, 20ms);
  requests.record("/api/v1/players/{id}", 404, 7, 0ms);
  requests.record("/api/v1/bootstrap", 200, 9, 300ms);
  requests.record("", 404, 19, 0ms);
  // A pattern the table was not built with is no new label either.
  requests.record("/api/v1/players/p1", 500, 1, 0ms);

  const std::string page = metrics.expose({});
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_requests_total{code="2xx",route="/api/v1/players/{id}"})"), 2);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_requests_total{code="4xx",route="/api/v1/players/{id}"})"), 1);
  // The byte counter has no code label, so the 404 answer's 7 bytes are in the same sum as those
  // of the two successful ones.
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_response_bytes_total{route="/api/v1/players/{id}"})"), 157);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_requests_total{code="4xx",route="unmatched"})"), 1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_requests_total{code="5xx",route="unmatched"})"), 1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_response_bytes_total{route="unmatched"})"), 20);
  // Every route is on the page from the start, at zero.
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_requests_total{code="2xx",route="/healthz"})"), 0);
  // A label taken from a raw path would add a series for each player, so the path must not turn up
  // anywhere in the text.
  EXPECT_EQ(page.find("p1"), std::string::npos) << page;

  // Times by group: both API routes share one histogram.
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_request_duration_seconds_count{group="api"})"), 4);
  // Buckets are cumulative: 0.001 holds only the 0 ms call, 0.025 adds those of 2 and 20 ms, and
  // the 300 ms call makes four by +Inf.
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_request_duration_seconds_bucket{group="api",le="0.001"})"), 1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_request_duration_seconds_bucket{group="api",le="0.025"})"), 3);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_request_duration_seconds_bucket{group="api",le="+Inf"})"), 4);
  // 0.002 + 0.020 + 0 + 0.300 seconds. The sum is built from binary fractions, so it is compared
  // with a tolerance; a missing sample falls back to 0 and fails.
  EXPECT_NEAR(sampleOf(page, R"(wardmere_http_request_duration_seconds_sum{group="api"})").value_or(0), 0.322, 1e-9);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_request_duration_seconds_count{group="unmatched"})"), 2);
  EXPECT_EQ(sampleOf(page, R"(wardmere_http_request_duration_seconds_count{group="health"})"), 0);
}

TEST(HttpRequestsTest, RoutesFallIntoGroups) {
  // The input is the route pattern, placeholders included, not a requested path. Sign-in and
  // marker routes have groups of their own, so the more specific prefixes must win over the
  // general /api/v1 one. The empty pattern and the label unmatched end in the same group.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/api/v1/auth/login", "auth"},     {"/api/v1/markers/{id}", "markers"}, {"/api/v1/bootstrap", "api"},
      {"/api/v1/loot/search", "api"},     {"/ws", "feed"},                     {"/tiles/*", "tiles"},
      {"/internal/pz/state", "ingest"},   {"/metrics", "metrics"},             {"/healthz", "health"},
      {"/*", "web"},                      {"", "unmatched"},                   {"unmatched", "unmatched"},
  };
  for (const auto& [pattern, group] : cases) EXPECT_EQ(routeGroup(pattern), group) << pattern;
}

TEST(ExpositionTest, RecordedFamiliesAppearWithTheirLabels) {
  Metrics metrics;
  // The calls are deliberately uneven across labels, so that a count landing under the wrong road,
  // reason or form shows up in the checks below.
  metrics.snapshotAccepted(Road::ingest);
  metrics.snapshotRefused(Road::bridge, Refusal::validation);
  metrics.snapshotRefused(Road::bridge, Refusal::validation);
  metrics.snapshotRefused(Road::ingest, Refusal::unauthorised);
  metrics.snapshotApplied(3ms);
  metrics.framesSent(5);
  metrics.viewerDropped();
  metrics.signInAttempted(SignIn::team);
  metrics.signInThrottled(SignIn::team);
  metrics.signInRefused(SignIn::user);
  metrics.catalogLoadFailed();

  const std::string page = metrics.expose({});
  // The gauge is a constant 1 and its labels carry the information. They are taken from the
  // version functions, so the check holds for whatever build runs it.
  EXPECT_EQ(sampleOf(page, R"(wardmere_build_info{commit=")" + std::string(version::Commit()) + R"(",version=")" +
                               std::string(version::Number()) + R"("})"),
            1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_snapshots_accepted_total{road="ingest"})"), 1);
  // Label combinations that nothing was recorded for are still exposed at zero, here and for the
  // persistence reason below.
  EXPECT_EQ(sampleOf(page, R"(wardmere_snapshots_accepted_total{road="bridge"})"), 0);
  EXPECT_EQ(sampleOf(page, R"(wardmere_snapshots_refused_total{reason="validation",road="bridge"})"), 2);
  EXPECT_EQ(sampleOf(page, R"(wardmere_snapshots_refused_total{reason="unauthorised",road="ingest"})"), 1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_snapshots_refused_total{reason="persistence",road="ingest"})"), 0);
  EXPECT_EQ(sampleOf(page, "wardmere_snapshot_apply_duration_seconds_count"), 1);
  // The 3 ms apply lies above the 2.5 ms bound and within the 5 ms one, which pins the conversion
  // from milliseconds to seconds.
  EXPECT_EQ(sampleOf(page, R"(wardmere_snapshot_apply_duration_seconds_bucket{le="0.0025"})"), 0);
  EXPECT_EQ(sampleOf(page, R"(wardmere_snapshot_apply_duration_seconds_bucket{le="0.005"})"), 1);
  EXPECT_DOUBLE_EQ(*sampleOf(page, "wardmere_snapshot_apply_duration_seconds_sum"), 0.003);
  EXPECT_EQ(sampleOf(page, "wardmere_feed_frames_sent_total"), 5);
  EXPECT_EQ(sampleOf(page, "wardmere_feed_viewers_dropped_total"), 1);
  // Still 1 although a throttled sign-in was recorded too: throttling does not add an attempt, so
  // a caller has to report both.
  EXPECT_EQ(sampleOf(page, R"(wardmere_sign_in_attempts_total{form="team"})"), 1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_sign_in_throttled_total{form="team"})"), 1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_sign_in_refusals_total{form="user"})"), 1);
  EXPECT_EQ(sampleOf(page, R"(wardmere_sign_in_refusals_total{form="team"})"), 0);
  // A failed load raises only the error counter; the count of loads stays at zero.
  EXPECT_EQ(sampleOf(page, "wardmere_catalog_loads_total"), 0);
  EXPECT_EQ(sampleOf(page, "wardmere_catalog_load_errors_total"), 1);
}

TEST(ExpositionTest, LiveFiguresAreReadAtScrapeTime) {
  Metrics metrics;
  // With empty live figures the age reads 0 and the series is still present.
  const std::string before = metrics.expose({});
  EXPECT_EQ(sampleOf(before, "wardmere_last_snapshot_age_seconds"), 0) << before;
  EXPECT_EQ(sampleOf(before, "wardmere_players_online"), 0);

  // The figures are filled by position: snapshot age, players online, feed viewers, catalog
  // points, database errors. Differing numbers make a swap visible, so keep them distinct when
  // adding one.
  const std::string page = metrics.expose({2.5s, 3, 4, 60000, 2});
  EXPECT_EQ(sampleOf(page, "wardmere_last_snapshot_age_seconds"), 2.5);
  EXPECT_EQ(sampleOf(page, "wardmere_players_online"), 3);
  EXPECT_EQ(sampleOf(page, "wardmere_feed_viewers"), 4);
  EXPECT_EQ(sampleOf(page, "wardmere_catalog_pois"), 60000);
  EXPECT_EQ(sampleOf(page, "wardmere_database_errors_total"), 2);
  // This total is handed in with the live figures, yet must be declared a counter. The newline in
  // the search text ensures that the type is the last word of the line.
  EXPECT_NE(page.find("# TYPE wardmere_database_errors_total counter\n"), std::string::npos);
}

// Prometheus' naming rules, checked on every family the page declares.
TEST(ExpositionTest, EveryFamilyIsPrefixedAndEveryCounterEndsInTotal) {
  Metrics metrics;
  const HttpRequests requests(metrics, {"/healthz"});  // the request families show once they have a route
  std::istringstream lines(metrics.expose({1s, 0, 0, 0, 0}));
  int families = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("# TYPE ")) continue;
    ++families;
    // Seven characters are skipped, the length of "# TYPE ", leaving the family name and its type.
    std::istringstream words(line.substr(7));
    std::string name, type;
    words >> name >> type;
    // The process figures keep the names every Prometheus client gives them.
    EXPECT_TRUE(name.starts_with("wardmere_") || name.starts_with("process_")) << line;
    // The comparison works both ways: a counter must end in _total, and a family of another type
    // must not.
    EXPECT_EQ(type == "counter", name.ends_with("_total")) << line;
    // These are plain substring searches, so a later name that merely contains age, such as one
    // with usage or storage in it, would also have to end in _seconds.
    if (name.find("duration") != std::string::npos || name.find("age") != std::string::npos) {
      EXPECT_TRUE(name.ends_with("_seconds")) << line;
    }
  }
  // The exact count makes a family that is added or lost show up here; adjust it along with such a
  // change. The process figures are included.
  EXPECT_EQ(families, 25);
}

// The process's own figures under the names Prometheus clients use; each is
// checked against what this test process can tell of itself.
TEST(ExpositionTest, ProcessFiguresAreThoseOfThisProcess) {
  Metrics metrics;
  // 64 MiB, or 67,108,864 bytes. Filling them with ones touches the pages, so they count as
  // resident, and the vector lives to the end of the test and is still held when the page is made.
  const std::vector<char> held(64 << 20, 1);  // resident: written to
  const std::string page = metrics.expose({});
  const auto resident = sampleOf(page, "process_resident_memory_bytes");
  ASSERT_TRUE(resident) << page;
  EXPECT_GT(*resident, static_cast<double>(held.size()));
  // 16 GiB as an upper bound catches a wrong unit: 64 MiB taken 1024 times too large would be 64
  // GiB. The factor is written 16.0 because the integer product would overflow an int.
  EXPECT_LT(*resident, 16.0 * (1 << 30));
  // Zero is allowed, since a young process may not have used a measurable amount of CPU time. A
  // missing sample becomes -1 and fails.
  EXPECT_GE(sampleOf(page, "process_cpu_seconds_total").value_or(-1), 0);
  EXPECT_NE(page.find("# TYPE process_cpu_seconds_total counter\n"), std::string::npos);
#ifndef _WIN32  // Wine answers GetProcessHandleCount with 0; Windows counts the standard handles.
  EXPECT_GE(sampleOf(page, "process_open_fds").value_or(0), 3);  // at least the three standard ones
#endif
  const auto started = sampleOf(page, "process_start_time_seconds");
  ASSERT_TRUE(started);
  // system_clock counts from the Unix epoch, the same base as the exposed start time, so the two
  // can be compared directly.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // One second of slack absorbs rounding between the two sources of time. The lower bound means
  // that a process kept alive for over an hour, for instance in a debugger, fails the next check.
  EXPECT_LE(*started, now + 1);
  EXPECT_GT(*started, now - 3600) << "this test process started within the hour";
}

}  // namespace
}  // namespace wardmere::metrics
