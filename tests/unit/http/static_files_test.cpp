// Serving one file's bytes: byte ranges, conditional requests, the index.html redirect and the error answers that must not be cached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/http/static_files.hpp"

namespace wardmere::http {
namespace {

// The byte at offset n is the digit n, so the body of a range answer reads as the offsets it
// covers.
const std::string content = "0123456789";  // ten bytes
// The same instant as modifiedText: the two must change together, or the conditional cases below
// compare against the wrong second.
const Seconds modified{std::chrono::seconds(1700000000)};
const std::string modifiedText = "Tue, 14 Nov 2023 22:13:20 GMT";

// Runs one GET for the ten bytes through serveContent with the given request headers. The
// modification time defaults to modified; passing std::nullopt stands for a file without one.
Response serve(std::vector<std::pair<std::string, std::string>> headers, std::optional<Seconds> time = modified) {
  Request request;
  request.method = "GET";
  request.path = "/digits.txt";
  for (const auto& [name, value] : headers) request.headers.add(name, value);
  Response response;
  serveContent(request, response, "digits.txt", OpenedFile::owning(content, time));
  return response;
}

TEST(StaticFilesTest, WholeFileCarriesTypeLengthAndModificationTime) {
  Response response = serve({});
  EXPECT_EQ(response.status, 200u);
  EXPECT_EQ(response.content(), content);
  EXPECT_EQ(response.headers.get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(response.headers.get("Last-Modified"), modifiedText);
  EXPECT_EQ(response.headers.get("Accept-Ranges"), "bytes");

  // Without a modification time (the embedded build) there is nothing to compare.
  const Response embedded = serve({{"If-Modified-Since", modifiedText}}, std::nullopt);
  EXPECT_EQ(embedded.status, 200u);
  EXPECT_FALSE(embedded.headers.has("Last-Modified"));
}

TEST(StaticFilesTest, ByteRanges) {
  struct Case {
    std::string range;
    unsigned status;
    std::string body;
    std::string contentRange;
  };
  const std::vector<Case> cases{
      {"bytes=2-4", 206, "234", "bytes 2-4/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-3", 206, "789", "bytes 7-9/10"},
      {"bytes=8-100", 206, "89", "bytes 8-9/10"},
      {"bytes=-100", 206, content, "bytes 0-9/10"},
      {"bytes=10-", 416, "invalid range: failed to overlap\n", "bytes */10"},
      {"bytes=5-2", 416, "invalid range\n", "bytes */10"},
      {"items=0-1", 416, "invalid range\n", "bytes */10"},
      // Asking for more bytes than the file holds gets the whole file.
      {"bytes=0-9,0-9", 200, content, ""},
  };
  for (const Case& c : cases) {
    Response response = serve({{"Range", c.range}});
    EXPECT_EQ(response.status, c.status) << c.range;
    EXPECT_EQ(response.content(), c.body) << c.range;
    EXPECT_EQ(response.headers.get("Content-Range"), c.contentRange) << c.range;
    // The body of a 416 is an error text, not the file, so the file's date must not go with it.
    if (c.status == 416) {
      EXPECT_FALSE(response.headers.has("Last-Modified")) << c.range;
    }
  }
}

// An empty file has no byte a range can name, a final-bytes range included:
// never a 206 for no bytes with a range that ends before it starts.
TEST(StaticFilesTest, NoRangeOfAnEmptyFileIsSatisfiable) {
  // The last case holds two ranges: with neither satisfiable the answer is still a 416 and no
  // multipart body.
  for (const std::string range : {"bytes=-5", "bytes=0-", "bytes=-1,0-0"}) {
    Request request;
    request.method = "GET";
    request.path = "/empty.txt";
    request.headers.add("Range", range);
    Response response;
    serveContent(request, response, "empty.txt", OpenedFile::owning("", modified));
    EXPECT_EQ(response.status, 416u) << range;
    EXPECT_EQ(response.content(), "invalid range: failed to overlap\n") << range;
    EXPECT_EQ(response.headers.get("Content-Range"), "bytes */0") << range;
  }
}

TEST(StaticFilesTest, SeveralRangesComeAsMultipart) {
  const Response response = serve({{"Range", "bytes=0-1,5-6"}});
  ASSERT_EQ(response.status, 206u);
  const std::string type(response.headers.get("Content-Type"));
  ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary=")) << type;
  // The boundary is taken from the header because the test does not fix its value; the first
  // equals sign in the type is the one after the word boundary.
  const std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(response.body, "--" + boundary +
                               "\r\nContent-Range: bytes 0-1/10\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n01\r\n--" +
                               boundary +
                               "\r\nContent-Range: bytes 5-6/10\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n56\r\n--" +
                               boundary + "--\r\n");
}

TEST(StaticFilesTest, ConditionalRequestsFollowTheModificationTime) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    unsigned status;
  };
  // Dates one second apart find the exact edge: modified at 22:13:20, the file is unchanged since
  // 22:13:20 (304) but changed since 22:13:19 (200, or 412 for If-Unmodified-Since). An unreadable
  // date counts as no condition.
  const std::vector<Case> cases{
      {{{"If-Modified-Since", modifiedText}}, 304},
      {{{"If-Modified-Since", "Tue, 14 Nov 2023 22:13:19 GMT"}}, 200},
      {{{"If-Modified-Since", "Tuesday, 14-Nov-23 22:13:20 GMT"}}, 304},
      {{{"If-Modified-Since", "not a date"}}, 200},
      {{{"If-None-Match", "*"}}, 304},
      // An entity tag never matches (none is sent), and it outranks the date.
      {{{"If-None-Match", "\"x\""}, {"If-Modified-Since", modifiedText}}, 200},
      {{{"If-Unmodified-Since", "Tue, 14 Nov 2023 22:13:19 GMT"}}, 412},
      {{{"If-Unmodified-Since", modifiedText}}, 200},
      {{{"If-Match", "\"x\""}}, 412},
      {{{"If-Match", "*"}}, 200},
      // If-Range with the right date keeps the range, any other drops it.
      {{{"Range", "bytes=0-0"}, {"If-Range", modifiedText}}, 206},
      {{{"Range", "bytes=0-0"}, {"If-Range", "Tue, 14 Nov 2023 22:13:19 GMT"}}, 200},
      {{{"Range", "bytes=0-0"}, {"If-Range", "\"etag\""}}, 200},
  };
  for (const Case& c : cases) {
    const Response response = serve(c.headers);
    EXPECT_EQ(response.status, c.status) << c.headers.front().first << ": " << c.headers.front().second;
    if (c.status == 304) {
      EXPECT_TRUE(response.body.empty());
      EXPECT_FALSE(response.headers.has("Content-Type"));
    }
  }
}

TEST(StaticFilesTest, ServeFileRedirectsIndexAndDropsCachingHeadersOnErrors) {
  Request request;
  request.method = "GET";
  request.path = "/docs/index.html";
  request.rawQuery = "a=1";
  Response redirect;
  // The redirect goes to the folder, relative to the request: from /docs/index.html, ./ is /docs/,
  // and the query string is carried along.
  serveFile(request, redirect, "docs/index.html", OpenedFile::borrowing("<html>"));
  EXPECT_EQ(redirect.status, 301u);
  EXPECT_EQ(redirect.headers.get("Location"), "./?a=1");

  request.path = "/x.png";
  // Four different reasons share the 404, so the status does not tell a client that a refused or
  // unsafe name exists; failed alone is a 500.
  const std::vector<std::pair<OpenError, unsigned>> errors{
      {OpenError::missing, 404}, {OpenError::directory, 404}, {OpenError::unsafe, 404}, {OpenError::refused, 404},
      {OpenError::failed, 500}};
  for (const auto& [error, status] : errors) {
    Response response;
    // These headers are set before the error is known: the two that concern caching must go, or an
    // error could be kept for 86400 seconds, a day, while the unrelated one must stay.
    response.headers.set("Cache-Control", "public, max-age=86400");
    response.headers.set("Last-Modified", modifiedText);
    response.headers.set("X-Frame-Options", "DENY");
    serveFile(request, response, "x.png", std::unexpected(error));
    EXPECT_EQ(response.status, status);
    EXPECT_FALSE(response.headers.has("Cache-Control"));
    EXPECT_FALSE(response.headers.has("Last-Modified"));
    EXPECT_EQ(response.headers.get("X-Frame-Options"), "DENY");
    EXPECT_EQ(response.headers.get("Content-Type"), "text/plain; charset=utf-8");
  }
}

}  // namespace
}  // namespace wardmere::http
