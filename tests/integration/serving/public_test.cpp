// The public handler over real sockets: the route table's fall-through rules, the security middleware, tiles and the web client's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "internal/api/site/web_client.hpp"
#include "internal/api/site/sites.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/support/process.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::http {
namespace {

using wardmere::testing::fetch;
using wardmere::testing::Reply;
using Headers = std::vector<std::pair<std::string, std::string>>;
using namespace std::chrono_literals;

// No config in these tests sets an origin, yet the site accepts this one. The refused variants
// below differ from it by a trailing slash or by letter case.
constexpr const char* origin = "http://localhost:3000";
// The explicit length of 8 takes in the whole signature, and 100 filler bytes make 108 in all.
// That total reappears in the Content-Length and Content-Range checks, so a change of size here
// must be carried there.
const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'p');

// A site with a tile folder and a static web client folder; a secret file
// sits beside both, where no request may reach it.
class PublicTest : public ::testing::Test {
 protected:
  explicit PublicTest(bool withIndex = true) : fixture(makeConfig(withIndex)), running(api::site::publicSite(fixture.deps())) {}

  // Runs while the fixture member is being initialised, so it may use root, which is declared
  // earlier, but neither fixture nor running. All files are in place before the server starts.
  config::Config makeConfig(bool withIndex) {
    std::filesystem::create_directories(root.file("tiles/12/3"));
    std::filesystem::create_directories(root.file("web/assets"));
    // The upper-case extension is deliberate: the file has to be served as image/png whatever the
    // case of its suffix.
    wardmere::testing::writeTextFile(root.file("tiles/12/3/4.PNG"), png);
    // The file does exist, so the 404 expected for it comes from its extension and not from its
    // absence.
    wardmere::testing::writeTextFile(root.file("tiles/a.gif"), "GIF89a");
    // It has an allowed extension and valid content, so a request that reached it would get a 200.
    // This makes the 404s of the climbing cases prove something.
    wardmere::testing::writeTextFile(root.file("secret.png"), png);
    wardmere::testing::writeTextFile(root.file("secret.txt"), "secret");
    if (withIndex) wardmere::testing::writeTextFile(root.file("web/index.html"), "<!doctype html><title>shell</title>");
    wardmere::testing::writeTextFile(root.file("web/assets/app.js"), "console.log(1)");
    wardmere::testing::writeTextFile(root.file("web/sw.js"), "self.onfetch = null;");
    config::Config config;
    config.Demo = true;
    config.Map.Tiles = root.file("tiles");
    config.HTTP.Static = root.file("web");
    return config;
  }

  // Must stay ahead of fixture, whose initialiser writes files through it. It is also destroyed
  // last, after the server reading those files is gone.
  wardmere::testing::TempDir root;
  api::testing::ServiceFixture fixture;
  wardmere::testing::RunningServer running;
};

// An empty cacheControl states that the answer must carry no caching rule, so it is an expectation
// and not a field left unchecked.
struct Case {
  std::string method;
  std::string target;
  Headers headers;
  unsigned status;
  std::string body;
  std::string contentType;
  std::string cacheControl;
};

// Uses EXPECT throughout, so one wrong answer does not hide the cases after it; the method and
// target in each message tell them apart. The header checks below apply to errors as much as to
// successes.
void check(const std::string& address, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Reply reply = fetch(address, c.method, c.target, c.headers);
    const std::string what = c.method + " " + c.target;
    EXPECT_EQ(reply.status, c.status) << what;
    EXPECT_EQ(reply.body, c.body) << what;
    EXPECT_EQ(reply.header("Content-Type"), c.contentType) << what;
    EXPECT_EQ(reply.header("Cache-Control"), c.cacheControl) << what;
    // Every answer carries the security headers, and never CORS ones.
    EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff") << what;
    EXPECT_EQ(reply.header("Referrer-Policy"), "same-origin") << what;
    EXPECT_EQ(reply.header("X-Frame-Options"), "DENY") << what;
    EXPECT_FALSE(reply.has("Access-Control-Allow-Origin")) << what;
  }
}

const std::string notFound = "404 page not found\n";
const std::string plain = "text/plain; charset=utf-8";
const std::string json = "application/json";
// Must match the index.html text written by makeConfig, byte for byte.
const std::string shell = "<!doctype html><title>shell</title>";
const std::string html = "text/html; charset=utf-8";

// An unknown path without an extension gets the shell, so that client-side routes can be opened
// directly, while a missing file with an extension gets a 404. The ingest path is a plain 404
// because that route belongs to the ingest site. API paths are refused with no-store, which the
// other 404s lack.
TEST_F(PublicTest, RoutesFallThroughAsTheTableSays) {
  check(running.address(),
        {
            {"GET", "/healthz", {}, 200, "{\"status\":\"ok\"}\n", json, ""},
            {"GET", "/api/v1/unknown", {}, 404, notFound, plain, "no-store"},
            // Only PUT and DELETE serve this path: a GET is the web client's, which refuses API paths.
            {"GET", "/api/v1/markers/abc", {}, 404, notFound, plain, "no-store"},
            {"GET", "/internal/pz/state", {}, 404, notFound, plain, ""},
            {"GET", "/", {}, 200, shell, html, "no-cache"},
            {"GET", "/some/client/route", {}, 200, shell, html, "no-cache"},
            {"GET", "/assets", {}, 200, shell, html, "no-cache"},
            {"GET", "/assets/app.js", {}, 200, "console.log(1)", "text/javascript; charset=utf-8",
             "public, max-age=31536000, immutable"},
            {"GET", "/assets/missing.js", {}, 404, notFound, plain, ""},
            // A script whose name never changes (the page's service worker): always revalidated.
            {"GET", "/sw.js", {}, 200, "self.onfetch = null;", "text/javascript; charset=utf-8", "no-cache"},
        });
}

TEST_F(PublicTest, WrongMethodsGet405WithAllowAndOriginsAreCheckedFirst) {
  struct MethodCase {
    std::string method;
    std::string target;
    Headers headers;
    unsigned status;
    // Compared as a list, so the order of the methods counts. For a marker path PUT and DELETE
    // come first and GET last, the GET belonging to the web client's catch-all route; the same
    // route explains why a POST to the ingest path gets 405 here and not 404.
    std::vector<std::string> allow;
    std::string body;
  };
  const std::string rejected = "{\"error\":\"origin rejected\"}\n";
  // The POST cases that expect 405 carry the accepted origin because the origin check runs first:
  // without it they would stop at 403. HEAD and OPTIONS change no state and need none.
  const std::vector<MethodCase> cases{
      {"POST", "/healthz", {{"Origin", origin}}, 405, {"GET"}, ""},
      {"POST", "/internal/pz/state", {{"Origin", origin}}, 405, {"GET"}, ""},
      {"POST", "/api/v1/players", {{"Origin", origin}}, 405, {"GET"}, ""},
      {"HEAD", "/", {}, 405, {"GET"}, ""},
      {"OPTIONS", "/api/v1/markers", {}, 405, {"GET", "POST"}, ""},
      {"POST", "/api/v1/markers/abc", {{"Origin", origin}}, 405, {"PUT", "DELETE", "GET"}, ""},
      // State-changing requests from anywhere but the exact origin stop here.
      {"DELETE", "/api/v1/markers/x", {}, 403, {}, rejected},
      {"POST", "/api/v1/auth/login", {{"Origin", std::string(origin) + "/"}}, 403, {}, rejected},
      {"POST", "/api/v1/auth/login", {{"Origin", "http://LOCALHOST:3000"}}, 403, {}, rejected},
      {"PUT", "/x", {{"Origin", "http://evil.example"}}, 403, {}, rejected},
      // A GET from another origin passes.
      {"GET", "/healthz", {{"Origin", "http://evil.example"}}, 200, {}, "{\"status\":\"ok\"}\n"},
  };
  for (const MethodCase& c : cases) {
    const Reply reply = fetch(running.address(), c.method, c.target, c.headers);
    const std::string what = c.method + " " + c.target;
    EXPECT_EQ(reply.status, c.status) << what;
    // For the 403 and 200 cases the list is empty, which means no Allow header at all.
    EXPECT_EQ(reply.all("Allow"), c.allow) << what;
    if (c.method != "HEAD") {
      EXPECT_EQ(reply.body, c.body) << what;
    }
    EXPECT_EQ(reply.header("X-Frame-Options"), "DENY") << what;
  }
}

TEST_F(PublicTest, TilesServeImagesByExtensionAndNeverLeaveTheirFolder) {
  // 86400 seconds is 24 hours. The value is expected on the successful answers alone, since a
  // cached 404 would hide a tile added later.
  const std::string day = "public, max-age=86400";
  // Doubled slashes and "." segments are dropped, so 12//3/./4.PNG finds the same tile, but a
  // trailing slash or a directory does not name a file. From the tile folder a single ".." would
  // reach the real secret.png, so a handler that merely joined the paths would answer 200 to the
  // climbing cases.
  check(running.address(),
        {
            {"GET", "/tiles/12/3/4.PNG", {}, 200, png, "image/png", day},
            {"GET", "/tiles/12//3/./4.PNG", {}, 200, png, "image/png", day},
            {"GET", "/tiles/a.gif", {}, 404, notFound, plain, ""},
            {"GET", "/tiles/12/3/4.PNG/", {}, 404, notFound, plain, ""},
            {"GET", "/tiles/12/3", {}, 404, notFound, plain, ""},
            // A missing tile is not cached for a day.
            {"GET", "/tiles/12/3/5.png", {}, 404, notFound, plain, ""},
            {"GET", "/tiles/12/3.png", {}, 404, notFound, plain, ""},
            // Climbing out, literally or encoded, stays inside the folder.
            {"GET", "/tiles/../secret.png", {}, 404, notFound, plain, ""},
            {"GET", "/tiles/%2e%2e/secret.png", {}, 404, notFound, plain, ""},
            {"GET", "/tiles/12/%2E%2E/%2e%2e/%2e%2e/secret.png", {}, 404, notFound, plain, ""},
            // Names that are not safe on every platform are never opened: no such file.
            {"GET", "/tiles/..%5csecret.png", {}, 404, notFound, plain, ""},
            {"GET", "/tiles/12\\..\\..\\secret.png", {}, 404, notFound, plain, ""},
            {"GET", "/tiles/c:%2fsecret.png", {}, 404, notFound, plain, ""},
        });
}

TEST_F(PublicTest, WebClientFilesNeverLeaveTheirFolder) {
  // One step up from the web folder lies the real secret.txt, which a plain join of the paths
  // would find. The last case climbs to a folder that exists, yet having no extension it is
  // treated as a client route.
  check(running.address(),
        {
            {"GET", "/../secret.txt", {}, 404, notFound, plain, ""},
            {"GET", "/%2e%2e/secret.txt", {}, 404, notFound, plain, ""},
            {"GET", "/assets/..%5c..%5csecret.txt", {}, 404, notFound, plain, ""},
            // Without an extension the shell answers instead of the file.
            {"GET", "/%2e%2e/web", {}, 200, shell, html, "no-cache"},
        });
  // The shell has one address, the folder itself, so its file name redirects there. The query
  // survives the move, and the target is relative.
  const Reply redirect = fetch(running.address(), "GET", "/index.html?x=1");
  EXPECT_EQ(redirect.status, 301u);
  EXPECT_EQ(redirect.header("Location"), "./?x=1");
}

TEST_F(PublicTest, TilesAnswerConditionalAndRangeRequests) {
  const Reply first = fetch(running.address(), "GET", "/tiles/12/3/4.PNG");
  // Asserted first because the value is sent back in the next request, where an empty date would
  // test nothing.
  ASSERT_FALSE(first.header("Last-Modified").empty());
  const Reply again = fetch(running.address(), "GET", "/tiles/12/3/4.PNG",
                            {{"If-Modified-Since", first.header("Last-Modified")}});
  EXPECT_EQ(again.status, 304u);
  EXPECT_EQ(again.body, "");
  // Ranges count from 0 and include both ends: byte 0 is the \x89 and bytes 1 to 3 are the letters
  // PNG. The figure after the slash is the full size, 8 + 100 = 108.
  const Reply part = fetch(running.address(), "GET", "/tiles/12/3/4.PNG", {{"Range", "bytes=1-3"}});
  EXPECT_EQ(part.status, 206u);
  EXPECT_EQ(part.body, "PNG");
  EXPECT_EQ(part.header("Content-Range"), "bytes 1-3/108");
}

// Every Date as "<date>", once it is seen to be one.
std::string withoutDates(std::string bytes) {
  // The pattern demands the exact shape of an HTTP date, down to two-digit days and GMT. A
  // malformed one is left as it stands and then fails the comparison with the expected text.
  static const std::regex date("Date: [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT\r\n");
  return std::regex_replace(bytes, date, "Date: <date>\r\n");
}

// The answers as sent, byte for byte, several pipelined on one connection:
// the first from disk, the next from memory, a 304 with no body, and a
// last request that asks to close.
TEST_F(PublicTest, AnswersPipelinedRequestsByteForByte) {
  // The expected bytes spell out the modification time and the entity tag, so the file's write
  // time has to be fixed before the first request. January 2 plus 3 h 4 min 5 s is the 03:04:05 of
  // Last-Modified; from_sys converts it to the clock that last_write_time takes.
  std::filesystem::last_write_time(root.file("tiles/12/3/4.PNG"),
                                   std::chrono::file_clock::from_sys(std::chrono::sys_days{std::chrono::January / 2 / 2026} +
                                                                     std::chrono::hours(3) + std::chrono::minutes(4) +
                                                                     std::chrono::seconds(5)));
  // Shared by the 200 and the 304: a not-modified answer repeats the caching and security fields
  // but drops the type, the length and the body.
  const std::string tileFields =
      "X-Content-Type-Options: nosniff\r\nReferrer-Policy: same-origin\r\nX-Frame-Options: DENY\r\n"
      "Cache-Control: public, max-age=86400\r\nLast-Modified: Fri, 02 Jan 2026 03:04:05 GMT\r\n"
      "ETag: \"6c-1886caf21c963200\"\r\n";
  const std::string tile = "HTTP/1.1 200 OK\r\n" + tileFields +
                           "Accept-Ranges: bytes\r\nContent-Type: image/png\r\nDate: <date>\r\nContent-Length: 108\r\n\r\n" + png;
  const std::string notModified = "HTTP/1.1 304 Not Modified\r\n" + tileFields + "Date: <date>\r\n\r\n";
  const std::string health =
      "HTTP/1.1 200 OK\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: same-origin\r\nX-Frame-Options: DENY\r\n"
      "Content-Type: application/json\r\nDate: <date>\r\nConnection: close\r\nContent-Length: 16\r\n\r\n"
      "{\"status\":\"ok\"}\n";
  // Pipelined answers must arrive in the order of their requests, so one string can hold all four.
  const std::string expected = tile + tile + notModified + health;

  wardmere::testing::Client client(running.address());
  // All four requests leave in a single send, before anything is read. The third repeats the
  // entity tag of the tile to earn the 304, and the fourth alone asks for the connection to be
  // closed.
  client.send("GET /tiles/12/3/4.PNG HTTP/1.1\r\nHost: t\r\n\r\n"
              "GET /tiles/12/3/4.PNG HTTP/1.1\r\nHost: t\r\n\r\n"
              "GET /tiles/12/3/4.PNG HTTP/1.1\r\nHost: t\r\nIf-None-Match: \"6c-1886caf21c963200\"\r\n\r\n"
              "GET /healthz HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  // Each Date is 29 bytes where "<date>" is 6.
  const std::string received = client.receive(expected.size() + 4 * (29 - 6));
  EXPECT_EQ(withoutDates(received), expected);
  // The server has to close by itself after the last answer, since the client leaves its own end
  // open.
  EXPECT_TRUE(client.closedWithin(2s));
}

// Many answers on one connection, each body whole and each head its own,
// asked one by one and in pipelined batches.
TEST_F(PublicTest, KeepsOneConnectionForManyAnswers) {
  struct Asked {
    std::string target;
    unsigned status;
    std::string body;
  };
  // The three answers differ in status and in body length (108, 16 and 19 bytes), so anything left
  // over from the previous answer shows up at once. The index i % 3 cycles through them: 0 is the
  // tile, 1 the health check, 2 the 404, 3 the tile again.
  const std::vector<Asked> asked{
      {"/tiles/12/3/4.PNG", 200, png},
      {"/healthz", 200, "{\"status\":\"ok\"}\n"},
      {"/tiles/12/3/9.png", 404, notFound},
  };
  wardmere::testing::Client client(running.address());
  for (int i = 0; i < 300; ++i) {
    const Asked& one = asked[i % asked.size()];
    // Waits for the reply before the next request, so this loop covers reuse of the connection
    // without pipelining.
    const auto reply = client.request("GET", one.target);
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->status, one.status) << i;
    EXPECT_EQ(reply->body, one.body) << i;
    // Staying open is the default in HTTP/1.1, so the answer does not mention it.
    EXPECT_FALSE(reply->has("Connection")) << i;
  }
  for (int batch = 0; batch < 3; ++batch) {
    std::string requests;
    // Sixty requests are 20 rounds of the three targets. They go out together, and the replies are
    // then matched by position alone, which fails if one is lost, doubled or out of order.
    for (int i = 0; i < 60; ++i) requests += "GET " + asked[i % asked.size()].target + " HTTP/1.1\r\nHost: t\r\n\r\n";
    client.send(requests);
    for (int i = 0; i < 60; ++i) {
      const auto reply = client.read();
      ASSERT_TRUE(reply) << batch << " " << i;
      EXPECT_EQ(reply->status, asked[i % asked.size()].status) << batch << " " << i;
      EXPECT_EQ(reply->body, asked[i % asked.size()].body) << batch << " " << i;
    }
  }
}

// HTTP/1.0 closes after the answer unless the client asks to keep it.
TEST_F(PublicTest, AnswersHttp10InKind) {
  wardmere::testing::Client kept(running.address());
  // The second round is what proves that the connection was kept; the header alone would merely
  // promise it.
  for (int i = 0; i < 2; ++i) {
    kept.send("GET /tiles/12/3/4.PNG HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    const auto reply = kept.read();
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->header("Connection"), "keep-alive");
    EXPECT_EQ(reply->body, png);
  }
  wardmere::testing::Client closed(running.address());
  closed.send("GET /tiles/12/3/4.PNG HTTP/1.0\r\n\r\n");
  // Exactly the 17 bytes of the status line, line break included, to see that the reply uses the
  // client's own version. What follows is read separately.
  const std::string head = closed.receive(17);
  EXPECT_EQ(head, "HTTP/1.0 200 OK\r\n");
  // Asks for more bytes than the answer holds, so that anything sent after the body would be
  // picked up too and break the ends_with check.
  const auto rest = closed.receive(4096, 2s);
  EXPECT_TRUE(rest.ends_with("\r\nContent-Length: 108\r\n\r\n" + png)) << rest;
  // Closing is the default in HTTP/1.0, so the answer does not announce it.
  EXPECT_EQ(rest.find("Connection"), std::string::npos) << rest;
}

class MissingShellTest : public PublicTest {
 protected:
  MissingShellTest() : PublicTest(false) {}
};

// Client routes such as /map depend on the shell just as the root does, so both report the missing
// build. Files that are present are served as usual, with the same caching as when the shell
// exists.
TEST_F(MissingShellTest, AnswersFrontendBuildMissingButServesExistingFiles) {
  check(running.address(),
        {
            {"GET", "/", {}, 503, "{\"error\":\"Frontend build missing\"}\n", json, ""},
            {"GET", "/map", {}, 503, "{\"error\":\"Frontend build missing\"}\n", json, ""},
            {"GET", "/assets/app.js", {}, 200, "console.log(1)", "text/javascript; charset=utf-8",
             "public, max-age=31536000, immutable"},
        });
}

// Without http.static the build embedded in the program is served.
TEST(EmbeddedWebClientTest, ServesTheBuiltShellOrSaysItIsMissing) {
  config::Config config;
  config.Demo = true;
  api::testing::ServiceFixture fixture(config);
  wardmere::testing::RunningServer running(api::site::publicSite(fixture.deps()));
  const Reply reply = fetch(running.address(), "GET", "/");
  // The expectations come from the list the program itself embeds, so the test follows whatever
  // build was linked in.
  const auto files = api::site::webClientFiles();
  const auto index = std::find_if(files.begin(), files.end(), [](const EmbeddedFile& file) { return file.name == "index.html"; });
  // A program may be built without the web client. The 503 is then the right answer and there are
  // no further files to compare, so the test passes either way.
  if (index == files.end()) {
    EXPECT_EQ(reply.status, 503u);
    return;
  }
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, index->data);
  for (const EmbeddedFile& file : files) {
    const Reply asset = fetch(running.address(), "GET", "/" + std::string(file.name));
    // The shell's own name redirects here as it does from a folder, so its content was compared
    // through "/" above.
    if (file.name == "index.html") {
      EXPECT_EQ(asset.status, 301u);
      continue;
    }
    EXPECT_EQ(asset.status, 200u) << file.name;
    EXPECT_EQ(asset.body, file.data) << file.name;
    // Unlike tiles read from disk, embedded files are served without a modification time.
    EXPECT_FALSE(asset.has("Last-Modified")) << file.name;
  }
}

}  // namespace
}  // namespace wardmere::http
