// The status line and header fields the server writes before each body:
// field order, Date, the connection's fate per HTTP version and the body's
// framing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/http/response_head.hpp"

namespace wardmere::http {
namespace {

// Builds responses by hand and passes them to writeHead, then compares the exact text it appends
// to a string. The date is handed in as ready text, so no clock takes part and the expected heads
// can be plain literals. Accepted heads, the length of shared bytes and refused fields each have
// their own test.
constexpr std::string_view date = "Tue, 15 Dec 2026 20:00:00 GMT";

// Adds the fields in list order, because the expected heads spell out that order.
Response answer(unsigned status, std::vector<std::pair<std::string, std::string>> fields, std::string body) {
  Response response;
  response.status = status;
  for (const auto& [name, value] : fields) response.headers.add(name, value);
  response.body = std::move(body);
  return response;
}

TEST(ResponseHeadTest, WritesTheFieldsInOrderThenDateConnectionAndLength) {
  struct Case {
    std::string what;
    // Major and minor digits run together: 11 comes out as HTTP/1.1, 10 as HTTP/1.0.
    unsigned version;
    // Shows up in the head only when it departs from the version's default: false adds
    // "Connection: close" to 1.1, true adds "Connection: keep-alive" to 1.0.
    bool keepAlive;
    Response response;
    std::string head;
  };
  const std::vector<Case> cases{
      {"a kept HTTP/1.1 connection", 11, true, answer(200, {{"Content-Type", "image/png"}, {"ETag", "\"a\""}}, "12345"),
       "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nETag: \"a\"\r\nDate: Tue, 15 Dec 2026 20:00:00 GMT\r\n"
       "Content-Length: 5\r\n\r\n"},
      {"a closing HTTP/1.1 connection", 11, false, answer(404, {{"Content-Type", "text/plain"}}, "no\n"),
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nDate: Tue, 15 Dec 2026 20:00:00 GMT\r\n"
       "Connection: close\r\nContent-Length: 3\r\n\r\n"},
      {"a kept HTTP/1.0 connection", 10, true, answer(200, {}, ""),
       "HTTP/1.0 200 OK\r\nDate: Tue, 15 Dec 2026 20:00:00 GMT\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n"},
      {"a closing HTTP/1.0 connection", 10, false, answer(200, {}, "x"),
       "HTTP/1.0 200 OK\r\nDate: Tue, 15 Dec 2026 20:00:00 GMT\r\nContent-Length: 1\r\n\r\n"},
      {"the handler's own Date, values trimmed", 11, true,
       answer(301, {{"date", "Mon, 01 Jan 2024 00:00:00 GMT"}, {"Location", " ./?x=1\t"}}, ""),
       "HTTP/1.1 301 Moved Permanently\r\ndate: Mon, 01 Jan 2024 00:00:00 GMT\r\nLocation: ./?x=1\r\n"
       "Content-Length: 0\r\n\r\n"},
      // The framing is the server's: a handler's own would contradict it.
      {"framing fields left out", 11, true,
       answer(200, {{"Content-Length", "99"}, {"connection", "close"}, {"Transfer-Encoding", "chunked"}, {"X-A", "b"}},
              "ok"),
       "HTTP/1.1 200 OK\r\nX-A: b\r\nDate: Tue, 15 Dec 2026 20:00:00 GMT\r\nContent-Length: 2\r\n\r\n"},
      // No length at all where no body may follow (nor the would-be body's).
      {"304 without a length", 11, true, answer(304, {{"ETag", "\"a\""}}, ""),
       "HTTP/1.1 304 Not Modified\r\nETag: \"a\"\r\nDate: Tue, 15 Dec 2026 20:00:00 GMT\r\n\r\n"},
      {"204 without a length", 11, true, answer(204, {}, ""),
       "HTTP/1.1 204 No Content\r\nDate: Tue, 15 Dec 2026 20:00:00 GMT\r\n\r\n"},
      {"an unknown status", 11, true, answer(299, {}, ""),
       "HTTP/1.1 299 <unknown-status>\r\nDate: Tue, 15 Dec 2026 20:00:00 GMT\r\nContent-Length: 0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // Starting with text in the string shows that writeHead appends and does not overwrite.
    std::string head = "kept";
    EXPECT_TRUE(writeHead(head, c.version, c.response, date, c.keepAlive)) << c.what;
    EXPECT_EQ(head, "kept" + c.head) << c.what;
  }
}

TEST(ResponseHeadTest, LengthCountsSharedBytes) {
  // Static, so the bytes outlast the response that refers to them.
  static const std::string tile(20480, 't');
  Response response;
  // These 8 bytes must not be counted: once bytes are shared, the length is theirs, 20480.
  response.body = "not sent";
  response.share(tile, nullptr);
  std::string head;
  ASSERT_TRUE(writeHead(head, 11, response, date, true));
  // The blank line in the searched text also proves that Content-Length is the last field.
  EXPECT_NE(head.find("\r\nContent-Length: 20480\r\n\r\n"), std::string::npos) << head;
}

TEST(ResponseHeadTest, RefusesFieldsThatWouldSplitTheHeader) {
  // Covers CR LF, a bare LF, a break in the name and a NUL. The NUL value needs its explicit
  // length of 4, since a string built from the literal alone would end at "/a".
  const std::vector<std::pair<std::string, std::string>> fields{
      {"Location", "/a\r\nSet-Cookie: x=1"},
      {"Location", "/a\nX: y"},
      {"X-Bad\r\nX-Other", "v"},
      {"Location", std::string("/a\0b", 4)},
  };
  for (const auto& field : fields) {
    std::string head = "kept";
    EXPECT_FALSE(writeHead(head, 11, answer(302, {field}, ""), date, true)) << field.first << ": " << field.second;
    // A refusal leaves nothing behind, not even the status line, which comes before the bad field.
    EXPECT_EQ(head, "kept");
  }
}

}  // namespace
}  // namespace wardmere::http
