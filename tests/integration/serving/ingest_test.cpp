// The ingest listener over real sockets: the key check before any body is read, the body limit, one JSON value only, validation and persistence.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/api/site/sites.hpp"
#include "internal/common/log.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/metrics_page.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::http {
namespace {

using namespace std::chrono_literals;
using wardmere::testing::Client;
using wardmere::testing::fetch;
using wardmere::testing::LogCapture;
using wardmere::testing::Reply;

// ShortKeyTest shows a 14-byte configured key opening nothing even when it is sent exactly, so a
// replacement here has to be at least 32 bytes long.
const std::string key = "0123456789abcdef0123456789abcdef-ingest";  // 39 bytes
const std::string path = "/internal/pz/state";
const std::string ok = "{\"ok\":true}\n";
const std::string invalidJson = "{\"error\":\"invalid JSON payload\"}\n";
const std::string invalidKey = "{\"error\":\"invalid server key\"}\n";
const std::string onePlayer = R"({"players":[{"id":"p1","username":"Ann","x":100,"y":200,"z":0,"alive":true}]})";

constexpr Limits ingestLimits{5000ms, 10000ms, 15000ms, 30000ms, 16384};

// Takes the key by value and moves it into the config, which lets the derived fixtures start the
// same site with another configured key.
config::Config withKey(std::string ingestKey) {
  config::Config config;
  config.Demo = true;
  config.Ingest.Key = std::move(ingestKey);
  return config;
}

class IngestTest : public ::testing::Test {
 protected:
  // The default argument configures the same key that post() sends by default, so plain tests are
  // let in without naming a key.
  explicit IngestTest(std::string ingestKey = key)
      : fixture(withKey(std::move(ingestKey))), running(api::site::ingestSite(fixture.deps()), ingestLimits) {}

  // The default is the constant above, not the key the server was configured with. A fixture that
  // configures another key must therefore pass it here, or the request is refused for a mismatch
  // instead of the reason under test.
  Reply post(const std::string& body, const std::string& sentKey = key) {
    return fetch(running.address(), "POST", path, {{"X-PZ-Server-Key", sentKey}}, body);
  }

  // Every line but the state service's own note on the first live snapshot.
  LogCapture logs{[](std::string_view line) { return line.find(R"("msg":"game telemetry connected")") == std::string_view::npos; }};
  // Declaration order matters: the log capture is built first, so it is there before the services
  // start, and the server comes last because it is built from fixture.deps(). Destruction runs the
  // other way, so the server goes before the fixture it was built from.
  api::testing::ServiceFixture fixture;
  wardmere::testing::RunningServer running;
};

TEST_F(IngestTest, AcceptsOnlyTheExactKey) {
  struct Case {
    std::string header;
    std::string value;
    unsigned status;
  };
  // Same 39 bytes with the final 't' turned into 'X', so a comparison has to reach the last byte
  // to refuse it. The cases one byte longer and one byte shorter catch a prefix match in either
  // direction.
  std::string lastByte = key;
  lastByte.back() = 'X';
  const std::vector<Case> cases{
      {"X-PZ-Server-Key", key, 200},
      {"x-pz-server-key", key, 200},
      {"X-PZ-Server-Key", lastByte, 401},
      {"X-PZ-Server-Key", key + "x", 401},
      {"X-PZ-Server-Key", key.substr(0, key.size() - 1), 401},
      {"X-PZ-Server-Key", "", 401},
      {"X-Other", key, 401},
  };
  for (const Case& c : cases) {
    // The body is a valid snapshot throughout, so the key header alone decides the status.
    const Reply reply = fetch(running.address(), "POST", path, {{c.header, c.value}}, R"({"players":[]})");
    EXPECT_EQ(reply.status, c.status) << c.header << ": " << c.value;
    // All refusals share one body, so the client is not told whether the header was missing, too
    // long or nearly right.
    EXPECT_EQ(reply.body, c.status == 200 ? ok : invalidKey) << c.value;
    EXPECT_EQ(reply.header("Content-Type"), "application/json");
  }
  // Refused keys are not logged.
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(IngestTest, RefusesAWrongKeyWithoutReadingTheBody) {
  Client client(running.address());
  // The announced length is 4194304 + 1, one byte over the body limit, and no body follows. A
  // server that waited for the body would send nothing within the three seconds, and one that
  // judged the length first would answer 400 instead of 401.
  client.send("POST " + path + " HTTP/1.1\r\nHost: t\r\nX-PZ-Server-Key: wrong\r\nContent-Length: 4194305\r\n\r\n");
  auto reply = client.read(3s);
  ASSERT_TRUE(reply) << "the answer waited for a body";
  EXPECT_EQ(reply->status, 401u);
  EXPECT_EQ(reply->body, invalidKey);
}

TEST_F(IngestTest, BodiesUpToFourMebibytesOfOneValue) {
  const std::string valid = R"({"players":[]})";
  struct Case {
    std::string name;
    std::string body;
    unsigned status;
    std::string reply;
  };
  // The valid text is 14 bytes, so 4194290 spaces bring it to exactly 4194304 and one more space
  // tips it over. Whitespace after a JSON value is legal, which leaves size as the one difference
  // between the first two cases. An oversized body gets the same 400 and text as a malformed one.
  const std::vector<Case> cases{
      {"exactly the limit", valid + std::string(4194304 - valid.size(), ' '), 200, ok},
      {"one byte over", valid + std::string(4194305 - valid.size(), ' '), 400, invalidJson},
      {"a trailing newline", valid + "\n", 200, ok},
      {"two values", valid + valid, 400, invalidJson},
      {"trailing garbage", valid + " x", 400, invalidJson},
      {"a member of the wrong type", R"({"players":"many"})", 400, invalidJson},
      {"not JSON", "players", 400, invalidJson},
      {"empty", "", 400, invalidJson},
      {"unknown members", R"({"players":[],"weather":"rain"})", 200, ok},
  };
  for (const Case& c : cases) {
    const Reply reply = post(c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(reply.body, c.reply) << c.name;
  }
  // Malformed bodies are not logged.
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(IngestTest, AppliesValidSnapshotsAndRefusesInvalidOnes) {
  EXPECT_EQ(post(onePlayer).body, ok);
  // Discards the events of the accepted snapshot, so that the emptiness check below sees just what
  // the refused one caused.
  fixture.events();

  // This is well-formed JSON without the players member, so it passes parsing and fails in
  // validation. Its reply names the reason, where a parse failure gets the fixed invalid JSON
  // text.
  const Reply invalid = post("{}");
  EXPECT_EQ(invalid.status, 400u);
  EXPECT_EQ(invalid.body, "{\"error\":\"invalid collection sizes or missing players\"}\n");
  const auto lines = logs.lines();
  // One line in all: the accepted snapshot before it logged nothing that the capture keeps.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("level":"WARN","msg":"invalid ingest payload","error":"invalid collection sizes or missing players"})"),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(fixture.events().empty()) << "a refused snapshot changed nothing";

  // An empty list is valid where a missing one is not. It means nobody is online, so p1 from the
  // first snapshot is reported as having left.
  EXPECT_EQ(post(R"({"players": []})").body, ok);
  const auto events = fixture.events();
  EXPECT_NE(std::find(events.begin(), events.end(), "player.left p1"), events.end());
}

TEST_F(IngestTest, OtherMethodsAndPaths) {
  // Sent without a key and still answered 405, not 401, so the method is settled before the key is
  // looked at. The unknown path below does carry the right key, which rules the key out as the
  // cause of its 404.
  const Reply get = fetch(running.address(), "GET", path);
  EXPECT_EQ(get.status, 405u);
  EXPECT_EQ(get.all("Allow"), std::vector<std::string>{"POST"});
  EXPECT_EQ(fetch(running.address(), "POST", "/internal/pz/other", {{"X-PZ-Server-Key", key}}).status, 404u);
}

TEST_F(IngestTest, APersistenceFailureIs500AndTheSnapshotCanBeSentAgain) {
  // Another connection holds the database past its busy time-out.
  sqlite3* blocker = nullptr;
  ASSERT_EQ(sqlite3_open(fixture.path.c_str(), &blocker), SQLITE_OK);
  // EXCLUSIVE takes the lock at once. A plain BEGIN defers locking until the first statement that
  // needs it and would block nobody.
  ASSERT_EQ(sqlite3_exec(blocker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Reply failed = post(onePlayer);
  // The lock is released and the connection closed before the checks, because a failing ASSERT
  // returns from the test early and would leave both behind. The second post also needs the
  // database free.
  sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(blocker);
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body, "{\"error\":\"ingest persistence failed\"}\n");
  const auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("level":"ERROR","msg":"ingest failed","error":)"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("ingest persistence failed"), std::string::npos) << "the reply text is not the log's";

  // Sending the same snapshot again must store it: had the failed attempt left p1 marked as known
  // in memory, the row could be missing here.
  EXPECT_EQ(post(onePlayer).body, ok);
  EXPECT_EQ(fixture.rows("SELECT id FROM players"), std::vector<std::string>{"p1"});
}

// The metrics page sits beside the ingest route, read-only and without a key;
// each snapshot counts once as accepted or under the reason it was refused.
TEST_F(IngestTest, TheMetricsPageNeedsNoKeyAndCountsEveryOutcome) {
  // Takes no key. Each call is itself a request that the server counts, which matters for the
  // /metrics figure at the end.
  const auto page = [this] {
    const Reply reply = fetch(running.address(), "GET", "/metrics");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    return reply.body;
  };
  // Builds the sample name with its labels in the order the page prints them:
  // refused("validation") gives
  // wardmere_snapshots_refused_total{reason="validation",road="ingest"}.
  const auto refused = [](std::string_view reason) {
    return R"(wardmere_snapshots_refused_total{reason=")" + std::string(reason) + R"(",road="ingest"})";
  };
  const std::string before = page();
  // No live snapshot yet: the age counts from the start.
  const auto startAge = wardmere::testing::sampleOf(before, "wardmere_last_snapshot_age_seconds");
  ASSERT_TRUE(startAge) << before;
  EXPECT_GE(*startAge, 0);
  EXPECT_LT(*startAge, 60);
  EXPECT_EQ(wardmere::testing::sampleOf(before, "wardmere_database_errors_total"), 0);

  // One request for each refusal reason: a wrong key, text that does not parse, JSON without
  // players, then a locked database. A further request that succeeds follows, so each counter
  // checked below should stand at exactly 1.
  EXPECT_EQ(post(onePlayer, "wrong").status, 401u);
  EXPECT_EQ(post("{").status, 400u);
  EXPECT_EQ(post("{}").status, 400u);
  sqlite3* blocker = nullptr;
  ASSERT_EQ(sqlite3_open(fixture.path.c_str(), &blocker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(blocker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(post(onePlayer).status, 500u);
  sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(blocker);
  EXPECT_EQ(post(onePlayer).body, ok);

  const std::string after = page();
  EXPECT_EQ(wardmere::testing::sampleOf(after, refused("unauthorised")), 1);
  EXPECT_EQ(wardmere::testing::sampleOf(after, refused("invalid_json")), 1);
  EXPECT_EQ(wardmere::testing::sampleOf(after, refused("validation")), 1);
  EXPECT_EQ(wardmere::testing::sampleOf(after, refused("persistence")), 1);
  EXPECT_EQ(wardmere::testing::sampleOf(after, R"(wardmere_snapshots_accepted_total{road="ingest"})"), 1);
  // The failed apply and the one that went through were both timed.
  EXPECT_EQ(wardmere::testing::sampleOf(after, "wardmere_snapshot_apply_duration_seconds_count"), 2);
  // A lower bound, as one blocked apply may meet more than one database error. A sample missing
  // from the page becomes 0 and fails the check.
  EXPECT_GE(wardmere::testing::sampleOf(after, "wardmere_database_errors_total").value_or(0), 1);
  EXPECT_EQ(wardmere::testing::sampleOf(after, "wardmere_players_online"), 1);
  const auto age = wardmere::testing::sampleOf(after, "wardmere_last_snapshot_age_seconds");
  ASSERT_TRUE(age) << after;
  EXPECT_GE(*age, 0);
  EXPECT_LT(*age, 60);
  // Three is the 401 plus the two 400s; the 500 from the locked database is counted apart under
  // 5xx.
  EXPECT_EQ(wardmere::testing::sampleOf(after, R"(wardmere_http_requests_total{code="4xx",route="/internal/pz/state"})"), 3);
  EXPECT_EQ(wardmere::testing::sampleOf(after, R"(wardmere_http_requests_total{code="5xx",route="/internal/pz/state"})"), 1);
  // This page was written while its own request was still being answered, so it counts just the
  // earlier fetch.
  EXPECT_EQ(wardmere::testing::sampleOf(after, R"(wardmere_http_requests_total{code="2xx",route="/metrics"})"), 1);
}

class ShortKeyTest : public IngestTest {
 protected:
  ShortKeyTest() : IngestTest("short-demo-key") {}
};

// The key sent equals the configured one, so a mismatch cannot explain the 401; its length of 14
// bytes does.
TEST_F(ShortKeyTest, AKeyUnder32BytesOpensNothing) {
  EXPECT_EQ(post(R"({"players":[]})", "short-demo-key").status, 401u);
}

class EmptyKeyTest : public IngestTest {
 protected:
  EmptyKeyTest() : IngestTest("") {}
};

TEST_F(EmptyKeyTest, AnEmptyKeyOpensNothing) { EXPECT_EQ(post(R"({"players":[]})", "").status, 401u); }

}  // namespace
}  // namespace wardmere::http
