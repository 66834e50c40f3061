// The real server program run as a child process for the tests.
#include "tests/integration/serving/server_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json/parse.hpp>

#include "internal/common/json_writer.hpp"
#include "tests/integration/serving/client.hpp"

namespace wardmere::testing {

using namespace std::chrono_literals;

// Runs the server binary as a child on two loopback addresses chosen beforehand and talks to it
// over HTTP like an outside client. The constructor returns once the listening log line appears or
// 20 seconds pass. Page and API requests go to one address, snapshots to the other, and the cookie
// from a sign-in can be handed to later reads.
std::string freeAddress() {
  boost::asio::io_context io;
  // Port 0 lets the system pick an unused port; the acceptor closes on return, leaving it for the
  // child to bind.
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
}

ServerProcess::ServerProcess(const TempDir& folder, std::map<std::string, std::string> variables,
                             std::vector<std::string> arguments)
    : http_(freeAddress()), ingest_(freeAddress()) {
  // emplace keeps an existing entry, so a caller's value wins over these; overriding a listen
  // address would leave http_ or ingest_ pointing elsewhere.
  variables.emplace("PZ_DATABASE_PATH", folder.file("wardmere.db"));
  variables.emplace("PZ_HTTP_LISTEN", http_);
  variables.emplace("PZ_INGEST_LISTEN", ingest_);
  variables.emplace("PZ_INGEST_KEY", ingestKey);
  process_ = std::make_unique<Process>(programPath("server"), ProcessOptions{std::move(arguments), variables, folder.path()});
  EXPECT_TRUE(process_->waitForOutput("\"msg\":\"server listening\"", 20s)) << process_->out() << process_->err();
}

ServerProcess::~ServerProcess() {
  // A zero wait only polls: after stop() the child has normally exited, and no second signal is
  // sent.
  if (process_->wait(0ms)) return;
  process_->signal(SIGINT);
  process_->wait(10s);
}

boost::json::value ServerProcess::get(std::string_view target, const std::string& cookie) const {
  std::vector<std::pair<std::string, std::string>> headers;
  if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
  const auto reply = fetch(http_, "GET", target, headers);
  EXPECT_EQ(reply.status, 200u) << target << ": " << reply.body;
  // With an error code, parse reports bad JSON without throwing, and the value returned is null.
  boost::system::error_code error;
  auto value = boost::json::parse(reply.body, error);
  EXPECT_FALSE(error) << reply.body;
  return value;
}

std::string ServerProcess::signIn(std::string_view username, std::string_view password) const {
  std::string body;
  JsonWriter(body).beginObject().key("username").string(username).key("password").string(password).endObject();
  // The server's default origin, which a sign-in must come from.
  const auto reply = fetch(http_, "POST", "/api/v1/auth/login", {{"Origin", "http://localhost:3000"}}, body);
  EXPECT_EQ(reply.status, 200u) << reply.body;
  const std::string header = reply.header("Set-Cookie");
  // Keeps only the name and value: "a=b; Path=/" gives "a=b", and a header without a semicolon is
  // returned whole.
  return header.substr(0, header.find(';'));
}

unsigned ServerProcess::postSnapshot(std::string_view body) const {
  return fetch(ingest_, "POST", "/internal/pz/state", {{"X-PZ-Server-Key", ingestKey}}, body).status;
}

int ServerProcess::stop() {
  process_->signal(SIGINT);
  // -1 means no exit status came within 10 seconds.
  return process_->wait(10s).value_or(-1);
}

}  // namespace wardmere::testing
