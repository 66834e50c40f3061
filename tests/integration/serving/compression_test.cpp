// Integration test: compression and validators over real sockets.
// Compression and validators over real sockets: every coding decodes to the
// identity bytes, answers that can vary say so, ranges and images stay
// identity, entity tags answer 304.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "internal/api/site/sites.hpp"
#include "internal/api/site/web_client.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/support/decompress.hpp"
#include "tests/support/process.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::http {
namespace {

using wardmere::testing::decodeBody;
using wardmere::testing::fetch;
using wardmere::testing::Reply;

// Covers no offer, a single coding, several at once, and refusals through q=0. The empty entry is
// sent as a header with an empty value, not left out.
const std::vector<std::string> acceptedCodings = {"", "identity", "gzip", "br", "gzip, deflate, br", "br;q=0, gzip",
                                                  "*;q=0"};

// Each line prints the offset at which it starts: the first says 0 and is 16 bytes long, so the
// second says 16. That makes the text repetitive enough to compress without being one repeated
// line. The final cut gives the exact size and may split the last line.
std::string script(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "console.log(" + std::to_string(text.size()) + ");\n";
  return text.substr(0, size);
}

// A static web client folder with a large and a small script, and a tile
// folder with a large image; behind the API a world of players shown exactly,
// whose bootstrap is worth compressing.
class CompressionTest : public ::testing::Test {
 protected:
  CompressionTest() : fixture(makeConfig()), running(api::site::publicSite(fixture.deps())) {
    api::State state;
    state.Players.emplace();
    for (int i = 0; i < 20; ++i) {
      state.Players->push_back({.ID = "p" + std::to_string(i), .Username = "Player " + std::to_string(i),
                                .X = 1000.0 + i, .Y = 2000.0 + i, .Alive = true});
    }
    if (!fixture.service->apply(std::move(state), true)) throw std::runtime_error("world not stored");
  }

  // Writes the files before the service is built on this configuration. The large script has 5000
  // bytes, the small one 14.
  config::Config makeConfig() {
    std::filesystem::create_directories(root.file("web/assets"));
    std::filesystem::create_directories(root.file("tiles/0"));
    wardmere::testing::writeTextFile(root.file("web/index.html"), "<!doctype html><title>shell</title>");
    wardmere::testing::writeTextFile(root.file("web/assets/large.js"), large);
    wardmere::testing::writeTextFile(root.file("web/assets/small.js"), "console.log(1)");
    wardmere::testing::writeTextFile(root.file("tiles/0/0.png"), image);
    config::Config config;
    config.Privacy.PublicPlayers = "exact";
    config.Map.Tiles = root.file("tiles");
    config.HTTP.Static = root.file("web");
    return config;
  }

  // The order of these members matters: the texts and the folder must exist before the fixture,
  // whose initialiser writes them to disk. The server comes last, so it is stopped first, while
  // the service it answers from is still alive.
  const std::string large = script(5000);
  // An image that would compress very well: it must still go as it is.
  const std::string image = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'p');
  wardmere::testing::TempDir root;
  api::testing::ServiceFixture fixture;
  wardmere::testing::RunningServer running;
};

TEST_F(CompressionTest, EveryAcceptedCodingDecodesToTheIdentityBytes) {
  const std::string bootstrap = fetch(running.address(), "GET", "/api/v1/bootstrap").body;
  // Guards the premise of the size checks below: a tiny bootstrap would say little about
  // compression.
  ASSERT_GT(bootstrap.size(), 1024u);
  const struct {
    std::string target;
  } answers[] = {{"/assets/large.js"}, {"/api/v1/bootstrap"}};
  for (const auto& answer : answers) {
    for (const std::string& accepted : acceptedCodings) {
      // Fetched anew for each coding and without Accept-Encoding, so the comparison uses an answer
      // from about the same moment.
      const std::string identity = fetch(running.address(), "GET", answer.target).body;
      const Reply reply = fetch(running.address(), "GET", answer.target, {{"Accept-Encoding", accepted}});
      const std::string what = answer.target + " with " + accepted;
      EXPECT_EQ(reply.status, 200u) << what;
      // Expected on uncompressed answers as well: a cache that stored one without Vary could hand
      // it to clients that asked for another coding.
      EXPECT_EQ(reply.header("Vary"), "Accept-Encoding") << what;
      const std::string coding = reply.header("Content-Encoding");
      EXPECT_EQ(decodeBody(coding, reply.body), identity) << what;
      // These three offers allow neither gzip nor brotli, so the answer must carry no coding. Any
      // other entry must really save space: for the 5000-byte script, fewer than 3750 bytes may
      // arrive.
      if (accepted.empty() || accepted == "identity" || accepted == "*;q=0") {
        EXPECT_EQ(coding, "") << what;
      } else {
        EXPECT_LT(reply.body.size(), identity.size() * 3 / 4) << what;
      }
    }
  }
  // The catalog's parts splice into gzip only, so the bootstrap is gzip even
  // where brotli is preferred; the script follows the preference.
  EXPECT_EQ(fetch(running.address(), "GET", "/api/v1/bootstrap", {{"Accept-Encoding", "gzip, br"}})
                .header("Content-Encoding"),
            "gzip");
  // Both codings are offered with equal weight, so brotli wins here although gzip is named first.
  EXPECT_EQ(fetch(running.address(), "GET", "/assets/large.js", {{"Accept-Encoding", "gzip, br"}})
                .header("Content-Encoding"),
            "br");
}

TEST_F(CompressionTest, SmallAnswersRangesAndImagesGoAsTheyAre) {
  // Range ends are inclusive: 0-11 is the 12 bytes "console.log(", and 1-3 of the image is "PNG",
  // since byte 0 is the 0x89 of the signature. The small script still varies, though it is sent
  // uncompressed; an empty vary expects no such header.
  const struct {
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    unsigned status;
    std::string body;
    std::string vary;
  } cases[] = {
      {"/assets/small.js", {{"Accept-Encoding", "gzip, br"}}, 200, "console.log(1)", "Accept-Encoding"},
      {"/assets/large.js", {{"Accept-Encoding", "gzip, br"}, {"Range", "bytes=0-11"}}, 206, large.substr(0, 12), ""},
      {"/tiles/0/0.png", {{"Accept-Encoding", "gzip, br"}}, 200, image, ""},
      {"/tiles/0/0.png", {{"Accept-Encoding", "br"}, {"Range", "bytes=1-3"}}, 206, "PNG", ""},
      {"/healthz", {{"Accept-Encoding", "gzip, br"}}, 200, "{\"status\":\"ok\"}\n", ""},
  };
  for (const auto& c : cases) {
    const Reply reply = fetch(running.address(), "GET", c.target, c.headers);
    EXPECT_EQ(reply.status, c.status) << c.target;
    // Uses has(), because header() would let a Content-Encoding with an empty value pass.
    EXPECT_FALSE(reply.has("Content-Encoding")) << c.target;
    EXPECT_EQ(reply.body, c.body) << c.target;
    EXPECT_EQ(reply.header("Vary"), c.vary) << c.target;
  }
}

// A tile's tag comes from the file: 304 while it stands, 200 once rewritten.
TEST_F(CompressionTest, TilesRevalidateWithTheirEntityTag) {
  const Reply first = fetch(running.address(), "GET", "/tiles/0/0.png");
  const std::string etag = first.header("ETag");
  // A leading quote also rules out a weak tag, which would start with W/.
  ASSERT_TRUE(etag.starts_with('"') && etag.ends_with('"')) << etag;
  // The tag must match alone, inside a list, in its weak form and through the wildcard.
  // If-None-Match compares weakly, so the W/ prefix makes no difference.
  for (const std::string& condition : {etag, "\"other\", " + etag, "W/" + etag, std::string("*")}) {
    const Reply again = fetch(running.address(), "GET", "/tiles/0/0.png", {{"If-None-Match", condition}});
    EXPECT_EQ(again.status, 304u) << condition;
    EXPECT_EQ(again.body, "") << condition;
    // A 304 has no body but repeats the tag and the caching rule, here one day, so the client can
    // refresh its stored copy.
    EXPECT_EQ(again.header("ETag"), etag) << condition;
    EXPECT_EQ(again.header("Cache-Control"), "public, max-age=86400") << condition;
  }
  EXPECT_EQ(fetch(running.address(), "GET", "/tiles/0/0.png", {{"If-None-Match", "\"other\""}}).status, 200u);
  // If-None-Match wins over a date that would say "not modified".
  EXPECT_EQ(fetch(running.address(), "GET", "/tiles/0/0.png",
                  {{"If-None-Match", "\"other\""}, {"If-Modified-Since", first.header("Last-Modified")}})
                .status,
            200u);

  // A tile held in memory is looked at on disk again within a second.
  wardmere::testing::writeTextFile(root.file("tiles/0/0.png"), image + "more");
  // Polls instead of sleeping for a fixed time: the old tag may keep answering 304 until the file
  // is looked at again. A tile that never changes leaves the loop with 304 and fails the checks
  // after it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  Reply changed;
  do {
    changed = fetch(running.address(), "GET", "/tiles/0/0.png", {{"If-None-Match", etag}});
    if (changed.status == 200u) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(changed.status, 200u);
  EXPECT_NE(changed.header("ETag"), etag);
  EXPECT_EQ(changed.body, image + "more");
}

// Without http.static: the build embedded in the program, compressed when the
// server was built, each coding with its own strong tag.
TEST(EmbeddedCompressionTest, BuiltFilesAreServedPrecompressedWithTheirTags) {
  config::Config config;
  config.Demo = true;
  api::testing::ServiceFixture fixture(config);
  wardmere::testing::RunningServer running(api::site::publicSite(fixture.deps()));
  const auto files = api::site::webClientFiles();
  if (files.empty()) GTEST_SKIP() << "web/dist was not built";
  for (const EmbeddedFile& file : files) {
    const std::string target = file.name == "index.html" ? "/" : "/" + std::string(file.name);
    const bool compressed = !file.compressed.gzip.empty() || !file.compressed.brotli.empty();
    std::vector<std::string> tags;
    for (const std::string& accepted : acceptedCodings) {
      const std::string what = target + " with " + accepted;
      const Reply reply = fetch(running.address(), "GET", target, {{"Accept-Encoding", accepted}});
      EXPECT_EQ(reply.status, 200u) << what;
      EXPECT_EQ(decodeBody(reply.header("Content-Encoding"), reply.body), file.data) << what;
      EXPECT_EQ(reply.header("Vary"), compressed ? "Accept-Encoding" : "") << what;
      EXPECT_EQ(reply.header("Cache-Control"),
                file.name.starts_with("assets/") ? "public, max-age=31536000, immutable" : "no-cache")
          << what;
      const std::string etag = reply.header("ETag");
      ASSERT_FALSE(etag.empty()) << what;
      const Reply again =
          fetch(running.address(), "GET", target, {{"Accept-Encoding", accepted}, {"If-None-Match", etag}});
      EXPECT_EQ(again.status, 304u) << what;
      EXPECT_EQ(again.body, "") << what;
      EXPECT_EQ(again.header("ETag"), etag) << what;
      if (std::find(tags.begin(), tags.end(), etag) == tags.end()) tags.push_back(etag);
    }
    // identity, gzip and brotli: three representations, three tags.
    if (!file.compressed.gzip.empty() && !file.compressed.brotli.empty()) {
      EXPECT_EQ(tags.size(), 3u) << target;
    }
    const Reply ranged = fetch(running.address(), "GET", target, {{"Accept-Encoding", "br"}, {"Range", "bytes=0-4"}});
    EXPECT_EQ(ranged.status, 206u) << target;
    EXPECT_FALSE(ranged.has("Content-Encoding")) << target;
    EXPECT_EQ(ranged.body, file.data.substr(0, 5)) << target;
  }
}

}  // namespace
}  // namespace wardmere::http
