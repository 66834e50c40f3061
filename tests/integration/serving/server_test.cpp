// Integration test: the HTTP server over real loopback sockets.
// The HTTP server over real loopback sockets: header limit, keep-alive, lazy
// bodies, quick answers, crash handling, the upgrade hook and graceful shutdown.
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <atomic>
#include <future>
#include <thread>

#include "internal/http/decode.hpp"
#include "internal/http/reply.hpp"
#include "internal/api/site/sites.hpp"
#include "internal/http/upgrade.hpp"
#include "internal/metrics/metrics.hpp"
#include "tests/integration/serving/client.hpp"
#include "tests/support/log_capture.hpp"

namespace wardmere::http {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::RunningServer;

std::string headerBlockOf(std::size_t bytes) {
  // "GET / HTTP/1.1\r\nHost: test\r\nX-Fill: ...\r\n\r\n" of exactly `bytes` bytes.
  const std::string head = "GET /echo HTTP/1.1\r\nHost: test\r\nX-Fill: ";
  const std::string tail = "\r\n\r\n";
  return head + std::string(bytes - head.size() - tail.size(), 'a') + tail;
}

// `bytes` bytes in a pattern that shows a piece lost, doubled or moved.
std::string largeBody(const std::string& bytes) {
  std::string body(std::stoul(bytes), '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i / 7 + i) % 26);
  return body;
}

// What the sites below count; no test here reads it.
metrics::Metrics unread;

// Routes used below: /echo answers the method, /body takes a body of up to
// 10 bytes and reads it (limit from the query), /slow sleeps, /crash throws,
// /pieces answers in pieces.
Site testSite(std::atomic<int>* slowStarted = nullptr) {
  Router router;
  router.handle("GET", "/echo", [](Request& request, Response& response) {
    response.headers.set("Content-Type", "text/plain");
    response.body = request.method + " " + request.path + " " + request.query("q") + " " + request.remoteAddress;
  });
  router.handle("POST", "/body", [](Request& request, Response& response) {
    auto body = request.readBody(std::stoul(request.query("limit")));
    if (!body) {
      fail(response, 400, body.error().text());
      return;
    }
    response.body = "read " + std::to_string(body->size());
  }, 10);
  router.handle("GET", "/slow", [slowStarted](Request& request, Response& response) {
    if (slowStarted) ++*slowStarted;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.query("ms"))));
    response.body = "slow done";
  });
  router.handle("GET", "/crash", [](Request&, Response&) { throw std::runtime_error("handler fault"); });
  router.handle("GET", "/pieces", [](Request&, Response& response) {
    const auto big = std::make_shared<const std::string>(100000, 'b');
    const Response::Piece pieces[] = {{"head:", nullptr}, {"", nullptr}, {*big, big}, {":tail", nullptr}};
    response.headers.set("Content-Type", "application/octet-stream");
    response.share(pieces);
  });
  router.handle("GET", "/large", [](Request& request, Response& response) { response.body = largeBody(request.query("n")); });
  router.handle("GET", "/lists", [](Request&, Response& response) {
    // 8 MiB from one shared MiB, as a catalog's lists are sent.
    static const auto mebibyte = std::make_shared<const std::string>(largeBody("1048576"));
    const auto list = std::make_shared<const Response::Pieces>(1, Response::Piece{*mebibyte, mebibyte});
    response.headers.set("Content-Type", "application/octet-stream");
    response.share(Response::PieceLists(8, list));
  });
  // Answered on the I/O thread unless asked to decline (after marking the
  // response, which the handler must not see).
  router.handleQuick(
      "GET", "/quick",
      [](Request& request, Response& response) {
        response.headers.set("X-Quick", "yes");
        response.headers.set("Content-Type", "application/json");
        response.body = "[" + std::string(4000, ' ') + "]";
        return request.query("decline").empty();
      },
      [](Request&, Response& response) {
        response.headers.set("Content-Type", "application/json");
        response.body = "[" + std::string(4000, ' ') + "]";
      });
  router.handleQuick(
      "GET", "/quick-crash", [](Request&, Response&) -> bool { throw std::runtime_error("quick fault"); },
      [](Request&, Response&) {});
  auto upgrade = std::make_shared<UpgradeHandler>();
  upgrade->run = [](UpgradeRequest& taken) -> boost::asio::awaitable<void> {
    // Answers by hand on the raw connection, to show the handler owns it.
    const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nX-Seen: " +
                              std::string(taken.request[boost::beast::http::field::upgrade]) + "\r\n\r\n";
    co_await boost::asio::async_write(taken.stream, boost::asio::buffer(reply), boost::asio::use_awaitable);
  };
  router.upgrade("/ws", upgrade);
  // Blocking work that throws: the throw comes back to the handler.
  auto throwing = std::make_shared<UpgradeHandler>();
  throwing->run = [](UpgradeRequest& taken) -> boost::asio::awaitable<void> {
    std::string caught = "nothing";
    try {
      co_await taken.blocking([] { throw std::runtime_error("work fault"); });
    } catch (const std::exception& error) {
      caught = error.what();
    }
    const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nX-Caught: " + caught + "\r\n\r\n";
    co_await boost::asio::async_write(taken.stream, boost::asio::buffer(reply), boost::asio::use_awaitable);
  };
  router.upgrade("/ws-throwing", throwing);
  // Leaves work behind on the loop that throws there, outside any session.
  auto strayThrow = std::make_shared<UpgradeHandler>();
  strayThrow->run = [](UpgradeRequest& taken) -> boost::asio::awaitable<void> {
    boost::asio::post(taken.stream.get_executor(), [] { throw std::runtime_error("stray fault"); });
    co_return;
  };
  router.upgrade("/ws-stray", strayThrow);
  return api::site::publicPipeline("http://localhost:3000", std::move(router), unread);
}

TEST(ServerTest, KeepsConnectionsAliveAndPassesTheRequestThrough) {
  RunningServer running(testSite());
  Client client(running.address());
  for (int i = 0; i < 3; ++i) {
    auto reply = client.request("GET", "/echo?q=a%20b");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200u);
    EXPECT_TRUE(reply->body.starts_with("GET /echo a b 127.0.0.1:")) << reply->body;
    EXPECT_FALSE(reply->header("Date").empty());
    EXPECT_EQ(reply->header("X-Frame-Options"), "DENY");
  }
}

TEST(ServerTest, AnAnswerInPiecesIsSentWholeAndFramed) {
  RunningServer running(testSite());
  Client client(running.address());
  // Twice on one connection: a wrong length would spoil the second answer.
  for (int i = 0; i < 2; ++i) {
    auto reply = client.request("GET", "/pieces");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200u);
    EXPECT_EQ(reply->body, "head:" + std::string(100000, 'b') + ":tail");
    EXPECT_EQ(reply->header("Content-Length"), std::to_string(100010));
  }
}

// A header may come whole, with the next request behind it, or in pieces;
// one the parser refuses is answered 400 and the connection closed.
TEST(ServerTest, ReadsHeadersWholeOrInPiecesAndRefusesMalformedOnes) {
  RunningServer running(testSite());
  struct Case {
    std::string what;
    std::vector<std::string> pieces;
    std::vector<unsigned> statuses;
    bool closed;
  };
  const std::vector<Case> cases{
      {"in two pieces", {"GET /echo?q=x HTTP/1.1\r\nHo", "st: t\r\n\r\n"}, {200}, false},
      {"in three pieces", {"GET /ec", "ho HTTP/1.1\r\nHost: t\r\n", "\r\n"}, {200}, false},
      {"two at once", {"GET /echo HTTP/1.1\r\nHost: t\r\n\r\nGET /echo HTTP/1.1\r\nHost: t\r\n\r\n"}, {200, 200}, false},
      {"a bad version", {"GET /echo HTTP/9.x\r\nHost: t\r\n\r\n"}, {400}, true},
      {"a target that is no path", {"GET echo HTTP/1.1\r\nHost: t\r\n\r\n"}, {400}, true},
      {"a bad one behind a good one", {"GET /echo HTTP/1.1\r\nHost: t\r\n\r\nNOT HTTP\r\n\r\n"}, {200, 400}, true},
      {"a bad one in pieces", {"GET /echo HTTP/1.1\r\nHo", "st\r\n\r\n"}, {400}, true},
  };
  for (const Case& c : cases) {
    Client client(running.address());
    for (const std::string& piece : c.pieces) {
      client.send(piece);
      std::this_thread::sleep_for(50ms);
    }
    for (const unsigned status : c.statuses) {
      const auto reply = client.read(3s);
      ASSERT_TRUE(reply) << c.what;
      EXPECT_EQ(reply->status, status) << c.what;
      if (status == 200) {
        EXPECT_TRUE(reply->body.starts_with("GET /echo ")) << c.what << ": " << reply->body;
      }
    }
    if (c.closed) {
      EXPECT_TRUE(client.closedWithin(2s)) << c.what;
      continue;
    }
    const auto next = client.request("GET", "/echo");
    ASSERT_TRUE(next) << c.what << ": the connection was not kept";
    EXPECT_EQ(next->status, 200u) << c.what;
  }
}

// An answer larger than the socket takes at once: the rest follows when the
// client reads, whole and in order, and the connection serves on.
TEST(ServerTest, SendsWhatTheSocketDidNotTakeOnceTheClientReads) {
  RunningServer running(testSite());
  Client client(running.address());
  client.send("GET /large?n=16777216 HTTP/1.1\r\nHost: t\r\n\r\nGET /large?n=100 HTTP/1.1\r\nHost: t\r\n\r\n");
  std::this_thread::sleep_for(300ms);  // the socket's buffers fill meanwhile
  for (const std::string size : {"16777216", "100"}) {
    const auto reply = client.read();
    ASSERT_TRUE(reply) << size;
    EXPECT_EQ(reply->status, 200u) << size;
    EXPECT_TRUE(reply->body == largeBody(size)) << size << ": " << reply->body.size() << " bytes";
  }
}

// Four clients that read an answer far larger than the socket's buffers more
// slowly than the whole write time-out allows, but never pause that long:
// each gets it whole. One that stops reading is cut at the time-out, and that
// is logged, with how far the answer got.
TEST(ServerTest, ASlowReaderGetsALargeAnswerWholeAndAStalledOneIsCutAndLogged) {
  Limits limits;
  limits.write = 400ms;
  RunningServer running(testSite(), limits);
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += largeBody("1048576");
  const auto bodyOf = [](const std::string& reply) { return reply.substr(reply.find("\r\n\r\n") + 4); };
  std::vector<std::future<std::string>> readers;
  for (int i = 0; i < 4; ++i) {
    readers.push_back(std::async(std::launch::async, [&] {
      Client client(running.address());
      client.send("GET /lists HTTP/1.1\r\nHost: t\r\n\r\n");
      std::string received = client.receive(4096, 2s);
      const std::size_t headEnd = received.find("\r\n\r\n");
      if (headEnd == std::string::npos) return received;
      const std::size_t total = headEnd + 4 + expected.size();
      // 8 MiB in 256 KiB reads 40 ms apart: over a second in all.
      while (received.size() < total) {
        std::this_thread::sleep_for(40ms);
        const std::string piece = client.receive(std::min<std::size_t>(256 * 1024, total - received.size()), 2s);
        if (piece.empty()) break;
        received += piece;
      }
      return received;
    }));
  }
  for (auto& reader : readers) {
    const std::string reply = reader.get();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(reply.find("Content-Length: 8388608\r\n"), std::string::npos);
    EXPECT_TRUE(bodyOf(reply) == expected) << bodyOf(reply).size() << " bytes";
  }

  testing::LogCapture log;
  Client stalled(running.address());
  stalled.send("GET /lists HTTP/1.1\r\nHost: t\r\n\r\n");
  std::vector<std::string> cut;
  for (int i = 0; i < 50 && cut.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    cut = log.with("answer cut off");
  }
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_NE(cut[0].find(R"("level":"WARN","msg":"answer cut off: the client took nothing within the write time-out","remote":"127.0.0.1:)"),
            std::string::npos)
      << cut[0];
  EXPECT_NE(cut[0].find(R"("timeoutMs":"400")"), std::string::npos) << cut[0];
  EXPECT_LT(stalled.receive(expected.size() + 1024, 2s).size(), expected.size());
}

TEST(ServerTest, RefusesHeaderBlocksOverTheLimit) {
  RunningServer running(testSite());
  {
    Client client(running.address());
    client.send(headerBlockOf(16000));
    auto reply = client.read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200u);
  }
  Client client(running.address());
  client.send(headerBlockOf(16385 + 1024));
  auto reply = client.read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 431u);
  EXPECT_TRUE(client.closedWithin(2s));
}

TEST(ServerTest, ReadsTheBodyOnlyWhenAskedAndWithinItsLimit) {
  RunningServer running(testSite());
  struct Case {
    std::string limit;
    std::size_t size;
    unsigned status;
    std::string body;
  };
  const std::vector<Case> cases{
      {"10", 10, 200, "read 10"},
      {"10", 11, 400, "{\"error\":\"http: request body too large\"}\n"},
      {"10", 0, 200, "read 0"},
  };
  for (const Case& c : cases) {
    auto reply = testing::fetch(running.address(), "POST", "/body?limit=" + c.limit,
                                {{"Origin", "http://localhost:3000"}}, std::string(c.size, 'x'));
    EXPECT_EQ(reply.status, c.status) << c.size;
    EXPECT_EQ(reply.body, c.body) << c.size;
  }

  // A chunked body over the limit is stopped while it streams.
  Client chunked(running.address());
  chunked.send("POST /body?limit=4 HTTP/1.1\r\nHost: t\r\nOrigin: http://localhost:3000\r\n"
               "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\n");
  auto reply = chunked.read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400u);
}

TEST(ServerTest, AnswersWithoutWaitingForABodyNobodyReads) {
  RunningServer running(testSite());
  // The header announces a large body that never comes; the 403 of the origin
  // check must not wait for it, and the connection is not reused.
  Client client(running.address());
  client.send("POST /body?limit=10 HTTP/1.1\r\nHost: t\r\nContent-Length: 5000000\r\n\r\n");
  auto reply = client.read(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 403u);
  EXPECT_EQ(reply->header("Connection"), "close");
}

// Bodies are read on the I/O side: clients that announce a body and send it
// slowly hold no handler thread, so other requests are still answered.
TEST(ServerTest, SlowBodiesHoldNoHandlerThread) {
  RunningServer running(testSite());
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < 80; ++i) {
    slow.push_back(std::make_unique<Client>(running.address()));
    slow.back()->send("POST /body?limit=10 HTTP/1.1\r\nHost: t\r\nOrigin: http://localhost:3000\r\n"
                      "Content-Length: 5\r\n\r\nab");
  }
  Client other(running.address());
  other.send("GET /echo HTTP/1.1\r\nHost: t\r\n\r\n");
  auto reply = other.read(5s);
  ASSERT_TRUE(reply) << "no answer while slow bodies were pending";
  EXPECT_EQ(reply->status, 200u);
  slow.front()->send("cde");
  auto finished = slow.front()->read(5s);
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->body, "read 5");
}

TEST(ServerTest, SendsContinueBeforeReadingAnExpectedBody) {
  RunningServer running(testSite());
  Client client(running.address());
  client.send("POST /body?limit=100 HTTP/1.1\r\nHost: t\r\nOrigin: http://localhost:3000\r\n"
              "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  auto interim = client.read(3s);
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->status, 100u);
  client.send("hello");
  auto reply = client.read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "read 5");
}

TEST(ServerTest, ACrashingHandlerGets500AndTheServerGoesOn) {
  RunningServer running(testSite());
  ::testing::internal::CaptureStderr();
  auto crashed = testing::fetch(running.address(), "GET", "/crash");
  const std::string trace = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(crashed.status, 500u);
  EXPECT_EQ(crashed.body, "");
  EXPECT_NE(trace.find("handler fault"), std::string::npos) << trace;

  // An upgrade request is not answered with a 500 page; the connection ends.
  Client upgrade(running.address());
  ::testing::internal::CaptureStderr();
  upgrade.send("GET /crash HTTP/1.1\r\nHost: t\r\nConnection: Upgrade\r\n\r\n");
  EXPECT_FALSE(upgrade.read(3s));
  ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(testing::fetch(running.address(), "GET", "/echo").status, 200u);
}

// A quick answer runs on the I/O thread inside the chain its handler runs in:
// the security headers and the crash recovery are there, the compression is
// not (processor work stays off the I/O thread); one that declines leaves
// nothing behind for the handler's answer.
TEST(ServerTest, QuickAnswersRunInTheSameChainAsHandlers) {
  RunningServer running(testSite());
  const std::vector<std::pair<std::string, std::string>> gzip{{"Accept-Encoding", "gzip"}};
  const auto quick = testing::fetch(running.address(), "GET", "/quick", gzip);
  EXPECT_EQ(quick.status, 200u);
  EXPECT_EQ(quick.header("X-Quick"), "yes");
  EXPECT_EQ(quick.body.size(), 4002u);
  EXPECT_EQ(quick.header("X-Frame-Options"), "DENY");
  EXPECT_FALSE(quick.has("Content-Encoding"));

  const auto declined = testing::fetch(running.address(), "GET", "/quick?decline=1", gzip);
  EXPECT_EQ(declined.status, 200u);
  EXPECT_FALSE(declined.has("X-Quick"));
  EXPECT_EQ(declined.header("X-Frame-Options"), "DENY");
  EXPECT_EQ(declined.header("Content-Encoding"), "gzip");

  ::testing::internal::CaptureStderr();
  const auto crashed = testing::fetch(running.address(), "GET", "/quick-crash");
  const std::string trace = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(crashed.status, 500u);
  EXPECT_EQ(crashed.body, "");
  EXPECT_EQ(crashed.header("X-Frame-Options"), "DENY");
  EXPECT_NE(trace.find("quick fault"), std::string::npos) << trace;
}

TEST(ServerTest, UpgradeRoutesTakeTheConnectionOver) {
  RunningServer running(testSite());
  Client client(running.address());
  client.send("GET /ws HTTP/1.1\r\nHost: t\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n");
  auto reply = client.read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 101u);
  EXPECT_EQ(reply->header("X-Seen"), "websocket");
  // The handler's end closes the connection.
  EXPECT_TRUE(client.closedWithin(2s));
  // Blocking work that throws: the handler catches the throw on its own
  // loop, and the server goes on.
  Client throwing(running.address());
  throwing.send("GET /ws-throwing HTTP/1.1\r\nHost: t\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n");
  auto caught = throwing.read();
  ASSERT_TRUE(caught);
  EXPECT_EQ(caught->header("X-Caught"), "work fault");
  EXPECT_EQ(testing::fetch(running.address(), "GET", "/echo").status, 200u);
  // Other methods on the path are not taken over.
  EXPECT_EQ(testing::fetch(running.address(), "POST", "/ws", {{"Origin", "http://localhost:3000"}}).status, 405u);
}

TEST(ServerTest, TimesOutSlowHeadersAndIdleConnections) {
  Limits limits;
  limits.readHeader = 300ms;
  limits.idle = 300ms;
  RunningServer running(testSite(), limits);

  Client slow(running.address());
  slow.send("GET /echo HTTP/1.1\r\nHost:");
  EXPECT_TRUE(slow.closedWithin(3s));

  Client idle(running.address());
  ASSERT_TRUE(idle.request("GET", "/echo"));
  EXPECT_TRUE(idle.closedWithin(3s));
}

TEST(ServerTest, ShutdownFinishesRequestsInFlightAndClosesIdleConnections) {
  std::atomic<int> started = 0;
  auto running = std::make_unique<RunningServer>(testSite(&started));
  Client idle(running->address());
  ASSERT_TRUE(idle.request("GET", "/echo"));

  Client busy(running->address());
  busy.send("GET /slow?ms=500 HTTP/1.1\r\nHost: t\r\n\r\n");
  while (started == 0) std::this_thread::sleep_for(5ms);

  running->server().shutdown(std::chrono::steady_clock::now() + 5s);
  // The idle connection was closed; the busy one got its answer, then closed.
  EXPECT_TRUE(idle.closedWithin(1s));
  auto reply = busy.read(1s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "slow done");
  EXPECT_EQ(reply->header("Connection"), "close");
  // No new connections are taken.
  EXPECT_THROW(Client late(running->address()), std::exception);
}

TEST(ServerTest, ShutdownStopsWaitingAtTheDeadline) {
  std::atomic<int> started = 0;
  RunningServer running(testSite(&started));
  Client busy(running.address());
  busy.send("GET /slow?ms=1500 HTTP/1.1\r\nHost: t\r\n\r\n");
  while (started == 0) std::this_thread::sleep_for(5ms);
  const auto before = std::chrono::steady_clock::now();
  running.server().shutdown(before + 200ms);
  // Waiting for the handler would take the whole 1500 ms; the margin is for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1300ms);
  // The connection was closed under the running handler.
  EXPECT_FALSE(busy.read(3s));
}

std::string chunkedPost(std::string_view chunks) {
  return "POST /body?limit=10 HTTP/1.1\r\nHost: t\r\nOrigin: http://localhost:3000\r\n"
         "Transfer-Encoding: chunked\r\n\r\n" +
         std::string(chunks);
}

constexpr std::string_view smuggled = "GET /echo?q=smuggled HTTP/1.1\r\nHost: t\r\n\r\n";

// Framing a proxy might read otherwise, and parts the parser would buffer
// without bound: each is refused with its one answer, the connection ends,
// and what came behind it is never answered as a request of its own.
TEST(ServerTest, RefusesAmbiguousFramingAndUnboundedChunkPartsAndReadsNothingAfter) {
  RunningServer running(testSite());
  const std::string origin = "Origin: http://localhost:3000\r\n";
  struct Case {
    std::string what;
    std::string request;
    unsigned status;
  };
  const std::vector<Case> cases{
      {"a trailer field of 70,000 bytes", chunkedPost("3\r\nabc\r\n0\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n"), 400},
      {"many trailer fields", chunkedPost("3\r\nabc\r\n0\r\n" + [] {
                                std::string fields;
                                for (int i = 0; i < 3000; ++i) fields += "X-F" + std::to_string(i) + ": v\r\n";
                                return fields;
                              }() + "\r\n"), 400},
      {"a chunk extension of 100,000 bytes", chunkedPost("3;" + std::string(100000, 'e')), 400},
      {"the last chunk's extension of 100,000 bytes", chunkedPost("0;" + std::string(100000, 'e')), 400},
      {"xchunked", "POST /body?limit=10 HTTP/1.1\r\nHost: t\r\n" + origin + "Transfer-Encoding: xchunked\r\n\r\n", 501},
      {"identity", "POST /body?limit=10 HTTP/1.1\r\nHost: t\r\n" + origin + "Transfer-Encoding: identity\r\n\r\n", 501},
      {"chunked, gzip", "POST /body?limit=10 HTTP/1.1\r\nHost: t\r\n" + origin + "Transfer-Encoding: chunked, gzip\r\n\r\n", 501},
      {"gzip, chunked", "POST /body?limit=10 HTTP/1.1\r\nHost: t\r\n" + origin + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
      {"on a GET", "GET /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: xchunked\r\n\r\n", 501},
      {"chunked twice", "POST /body?limit=10 HTTP/1.1\r\nHost: t\r\n" + origin +
                            "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"a folded line", "GET /echo HTTP/1.1\r\nHost: t\r\nX-Long: a\r\n b\r\n\r\n", 400},
      {"a line folded with a tab", "GET /echo HTTP/1.1\r\nX-Long: a\r\n\tb\r\nHost: t\r\n\r\n", 400},
      {"no Host", "GET /echo HTTP/1.1\r\nX-A: b\r\n\r\n", 400},
      {"two Hosts", "GET /echo HTTP/1.1\r\nHost: t\r\nHost: u\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    Client client(running.address());
    client.send(c.request);
    client.send(smuggled);
    const auto reply = client.read(5s);
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->status, c.status) << c.what << ": " << reply->body;
    EXPECT_EQ(reply->header("Connection"), "close") << c.what;
    EXPECT_FALSE(client.read(1500ms)) << c.what << ": what followed was answered";
  }
  // Within the bounds, a chunked body with extensions and a trailer is read
  // as before, and HTTP/1.0 needs no Host.
  Client chunked(running.address());
  chunked.send(chunkedPost("3;a=b\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n"));
  const auto read = chunked.read();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->body, "read 3");
  Client old(running.address());
  old.send("GET /echo HTTP/1.0\r\n\r\n");
  const auto answered = old.read();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200u);
}

// Work that throws on a loop outside any session is logged, and the loop
// serves on: every connection on it is still answered.
TEST(ServerTest, AThrowOnAnEventLoopIsLoggedAndTheLoopGoesOn) {
  testing::LogCapture log;
  RunningServer running(testSite());
  for (int i = 0; i < 4; ++i) {  // on every loop, taken in turn
    Client stray(running.address());
    stray.send("GET /ws-stray HTTP/1.1\r\nHost: t\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n");
    EXPECT_TRUE(stray.closedWithin(2s));
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(testing::fetch(running.address(), "GET", "/echo").status, 200u);
  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("\"msg\":\"event loop handler failed\",\"error\":\"stray fault\""), std::string::npos)
      << lines.front();
}

// At the cap, the connection idle longest is closed to make room, so idle
// keep-alive connections cannot lock others out; busy ones are never closed.
TEST(ServerTest, AtTheCapTheLongestIdleConnectionMakesRoom) {
  std::atomic<int> started = 0;
  Limits limits;
  limits.maxConnections = 3;
  RunningServer running(testSite(&started), limits);
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<Client>(running.address()));
    ASSERT_TRUE(idle.back()->request("GET", "/echo"));
    std::this_thread::sleep_for(20ms);
  }
  // The second and third are used again, so the first is idle longest.
  ASSERT_TRUE(idle[1]->request("GET", "/echo"));
  ASSERT_TRUE(idle[2]->request("GET", "/echo"));
  Client newcomer(running.address(), "127.0.0.2");
  const auto served = newcomer.request("GET", "/echo");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200u);
  EXPECT_TRUE(idle[0]->closedWithin(2s));
  ASSERT_TRUE(idle[1]->request("GET", "/echo")) << "a connection used since was closed";

  // With every place busy, a newcomer is refused. The three held places are
  // made busy by their own clients: new connections would have to evict
  // them first, and one whose request is not read yet still counts as idle.
  for (Client* client : {&newcomer, idle[1].get(), idle[2].get()}) {
    client->send("GET /slow?ms=1500 HTTP/1.1\r\nHost: t\r\n\r\n");
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (started < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(started, 3);
  Client refused(running.address(), "127.0.0.3");
  const auto reply = refused.read(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503u);
  EXPECT_EQ(reply->body, "too many connections\n");
}

TEST(ServerTest, UnderPressureIdleConnectionsWaitLess) {
  Limits limits;
  limits.maxConnections = 4;
  limits.idle = 60s;
  limits.idleUnderPressure = 300ms;
  RunningServer running(testSite(), limits);
  Client calm(running.address());
  ASSERT_TRUE(calm.request("GET", "/echo"));
  std::this_thread::sleep_for(800ms);
  ASSERT_TRUE(calm.request("GET", "/echo")) << "closed with one place of four held";
  std::vector<std::unique_ptr<Client>> more;
  for (int i = 0; i < 2; ++i) more.push_back(std::make_unique<Client>(running.address()));
  std::this_thread::sleep_for(100ms);  // both are taken in
  // Three places of four held: the next idle wait is the short one.
  ASSERT_TRUE(calm.request("GET", "/echo"));
  EXPECT_TRUE(calm.closedWithin(2s));
}

// Reserved places take connections that the caps left no room for, the
// per-address cap included, but serve only the requests they are kept for.
TEST(ServerTest, ReservedPlacesServeOnlyWhatTheyAreKeptFor) {
  Site site = testSite();
  site.reserved = [](const Request& request) { return request.path == "/echo"; };
  Limits limits;
  limits.maxConnectionsPerAddress = 1;
  limits.reservedConnections = 1;
  RunningServer running(std::move(site), limits);
  Client holder(running.address());
  ASSERT_TRUE(holder.request("GET", "/pieces"));

  {
    Client other(running.address());
    const auto refused = other.request("GET", "/pieces");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503u);
    EXPECT_EQ(refused->body, "too many connections\n");
    EXPECT_TRUE(other.closedWithin(2s));
  }
  std::this_thread::sleep_for(200ms);  // its place is given back once the server has closed it too

  Client kept(running.address());
  for (int i = 0; i < 2; ++i) {
    const auto served = kept.request("GET", "/echo");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200u);
  }
  // The one reserved place is held.
  Client over(running.address());
  const auto full = over.read(3s);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 503u);
}

TEST(ServerTest, ListenReportsAnAddressInUse) {
  RunningServer running(testSite());
  Runtime runtime;
  Server second(runtime, testSite(), {});
  auto listening = second.listen(running.address());
  ASSERT_FALSE(listening);
  EXPECT_EQ(listening.error().text(), "listen tcp " + running.address() + ": bind: address already in use");
}

}  // namespace
}  // namespace wardmere::http
